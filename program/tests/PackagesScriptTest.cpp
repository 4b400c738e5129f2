// run.sh's and test.sh's package step for a user who is not root, with stand-ins for the system's package tools.
#include "foundation/tests/TempFolder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A folder of commands that is the whole PATH: the user `uid` (id), a package database that lacks "xvfb"
// (dpkg-query), apt-get, which writes down what it was asked and the DEBIAN_FRONTEND it saw, and, when `withSudo`,
// sudo, which writes down what it runs and runs it as sudo does by default: in an environment of its own that
// keeps none of the caller's variables, with its own PATH.
void WriteCommands(const TempFolder& folder, int uid, bool withSudo)
{
    std::filesystem::create_directory(folder.Path("bin"));
    const std::string bin = folder.Path("bin").string();
    const std::string log = folder.Path("ran").string();
    const auto command = [&folder](const std::string& name, const std::string& body) {
        folder.Write("bin/" + name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(folder.Path("bin/" + name), std::filesystem::perms::owner_all);
    };
    command("id", "echo " + std::to_string(uid) + "\n");
    command("dpkg-query", "for p; do :; done\n[ \"$p\" = xvfb ] || echo 'install ok installed'\n");
    command("apt-get", "echo \"apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND-unset})\" >>" + log + "\n");
    if (withSudo)
        command("sudo", "echo \"sudo $1\" >>" + log + "\nexec /usr/bin/env -i PATH=" + bin + " \"$@\"\n");
    for (const char* tool : {"grep", "basename", "env"})
        std::filesystem::create_symlink(std::filesystem::path("/usr/bin") / tool, folder.Path("bin") / tool);
}

}  // namespace

// The install asks no question (DEBIAN_FRONTEND reaches apt-get, through sudo too); without sudo nothing is installed.
TEST(PackagesScriptTest, InstallsWithoutQuestionsOrWithoutSudoNamesWhatIsMissingAndHowToInstallIt)
{
    const struct {
        const char* name;
        int uid;
        bool withSudo;
        int exitCode;
        std::string ran;
    } cases[] = {
        {"without sudo", 1000, false, 1, ""},
        {"with sudo", 1000, true, 0,
         "sudo apt-get\napt-get update -q (DEBIAN_FRONTEND=unset)\n"
         "sudo env\napt-get install -y -q xvfb (DEBIAN_FRONTEND=noninteractive)\n"},
        {"as root", 0, false, 0,
         "apt-get update -q (DEBIAN_FRONTEND=unset)\napt-get install -y -q xvfb (DEBIAN_FRONTEND=noninteractive)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteCommands(folder, c.uid, c.withSudo);
        QProcess bash;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QString::fromStdString(folder.Path("bin").string()));
        bash.setProcessEnvironment(environment);
        bash.start(QStringLiteral("/bin/bash"),
                   {QStringLiteral("-c"),
                    QStringLiteral("set -euo pipefail; source \"$0\"; kelvaro_install_packages; echo went on"),
                    QStringLiteral(KELVARO_SOURCE_DIR "/scripts/packages.sh")});
        ASSERT_TRUE(bash.waitForFinished(30000));
        const std::string said = bash.readAllStandardError().toStdString();
        EXPECT_EQ(bash.exitCode(), c.exitCode) << said;
        EXPECT_EQ(folder.Read("ran"), c.ran);
        if (c.exitCode == 0)
            continue;
        EXPECT_EQ(bash.readAllStandardOutput().toStdString(), "");
        EXPECT_NE(said.find("These Debian packages are missing: xvfb."), std::string::npos) << said;
        EXPECT_NE(said.find("so nothing was installed. Run this as root:\n"
                            "  su -c 'apt-get update && apt-get install -y xvfb'\n"),
                  std::string::npos)
            << said;
    }
}
