// run.sh's and test.sh's package step for a user who is not root, with stand-ins for the system's package tools.
#include "foundation/tests/TempFolder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A folder of commands that is the whole PATH: an ordinary user (id), a package database that lacks "xvfb"
// (dpkg-query), apt-get and, when `withSudo`, sudo, each writing down that it ran.
void WriteCommands(const TempFolder& folder, bool withSudo)
{
    std::filesystem::create_directory(folder.Path("bin"));
    const std::string log = folder.Path("ran").string();
    const auto command = [&folder](const std::string& name, const std::string& body) {
        folder.Write("bin/" + name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(folder.Path("bin/" + name), std::filesystem::perms::owner_all);
    };
    command("id", "echo 1000\n");
    command("dpkg-query", "for p; do :; done\n[ \"$p\" = xvfb ] || echo 'install ok installed'\n");
    command("apt-get", "echo \"apt-get $*\" >>" + log + "\n");
    if (withSudo)
        command("sudo", "echo \"sudo $1\" >>" + log + "\nexec \"$@\"\n");
    for (const char* tool : {"grep", "basename"})
        std::filesystem::create_symlink(std::filesystem::path("/usr/bin") / tool, folder.Path("bin") / tool);
}

}  // namespace

TEST(PackagesScriptTest, WithoutSudoItNamesWhatIsMissingAndHowToInstallItAndInstallsNothing)
{
    const struct {
        const char* name;
        bool withSudo;
        int exitCode;
        std::string ran;
    } cases[] = {
        {"without sudo", false, 1, ""},
        {"with sudo", true, 0,
         "sudo apt-get\napt-get update -q\nsudo apt-get\napt-get install -y -q xvfb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteCommands(folder, c.withSudo);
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
        if (c.withSudo)
            continue;
        EXPECT_EQ(bash.readAllStandardOutput().toStdString(), "");
        EXPECT_NE(said.find("These Debian packages are missing: xvfb."), std::string::npos) << said;
        EXPECT_NE(said.find("so nothing was installed. Run this as root:\n"
                            "  su -c 'apt-get update && apt-get install -y xvfb'\n"),
                  std::string::npos)
            << said;
    }
}
