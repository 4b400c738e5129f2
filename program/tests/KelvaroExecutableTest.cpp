// The program as a whole: start-up and shutdown in-process, the executable, and run.sh's settings steps.
#include "app/frame/ShellStartUp.h"

#include "app/shell/CKelvaroApp.h"
#include "app/frame/CMainFrame.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/pty/CPseudoTerminalPair.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ExecutableTest : public CApplicationFixture
{
protected:
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Runs run.sh's settings step on the program folder.
    void EnsureSettings()
    {
        QProcess bash;
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"), QStringLiteral("source \"$0\" && kelvaro_ensure_embedded_settings \"$1\""),
                    QStringLiteral(KELVARO_SOURCE_DIR "/scripts/settings.sh"),
                    QString::fromStdString(ProgramFolder().string())});
        ASSERT_TRUE(bash.waitForFinished(30000));
        ASSERT_EQ(0, bash.exitCode()) << bash.readAllStandardError().toStdString();
    }

    // Runs run.sh's first-run step on the program folder with a terminal whose keyboard has typed `typed`;
    // returns what it wrote to the terminal.
    std::string FirstSettingsOnATerminal(const std::string& typed)
    {
        CPseudoTerminalPair terminal;
        terminal.WriteMaster(std::vector<std::uint8_t>(typed.begin(), typed.end()));
        const std::string script = KELVARO_SOURCE_DIR "/scripts/settings.sh";
        const std::string folder = ProgramFolder().string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(terminal.SlavePath().c_str(), O_RDWR);
            if (fd < 0 || ::dup2(fd, 0) < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0)
                ::_exit(126);
            ::execl("/bin/bash", "bash", "-c", "source \"$0\" && kelvaro_first_settings \"$1\"", script.c_str(),
                    folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Everything it wrote is waiting in the terminal already.
        const std::vector<std::uint8_t> said = terminal.ReadMaster(1 << 16, 200);
        return std::string(said.begin(), said.end());
    }

    std::string RootPassword() const
    {
        const std::string text = Read(ProgramFolder() / "settings.ini");
        const std::size_t at = text.find("\nroot_password=");
        if (at == std::string::npos)
            return {};
        const std::size_t begin = at + 15;
        return text.substr(begin, text.find('\n', begin) - begin);
    }

    // Whether the process has a handler for the signal (its caught-signal mask in /proc).
    static bool Catches(qint64 pid, int signal)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) == 0)
                return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
        }
        return false;
    }
};

}

// The program's own start-up, in-process: the application object starts on the program folder's new database
// under its main frame, and closing the frame ends the run with status 0 after the shutdown.
TEST_F(ExecutableTest, StartUpShowsTheMainFrameOnItsDatabaseAndCloseEndsWithStatusZero)
{
    CKelvaroApp kelvaro;
    struct Seen {
        bool frame = false;
        QString title;
        bool maximised = false;
        bool connected = false;
    } seen;
    QTimer settled;
    QObject::connect(&settled, &QTimer::timeout, [&] {
        // Start-up has settled once only the main loop runs, with the frame shown and the database connected.
        CMainFrame* frame = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<CMainFrame*>(window); candidate != nullptr && candidate->isVisible())
                frame = candidate;
        }
        if (QThread::currentThread()->loopLevel() != 1 || frame == nullptr || !kelvaro.IsConnected())
            return;
        settled.stop();
        seen = {true, frame->windowTitle(), frame->isMaximized(), kelvaro.IsConnected()};
        ExpectNoMissingTexts(*frame);
        Screenshot(*frame, QStringLiteral("app/main-frame-at-start-up"));
        frame->close();
    });
    settled.start(10);
    // A start-up that never settles ends the run all the same.
    QTimer::singleShot(120000, [&] {
        if (settled.isActive())
            QApplication::closeAllWindows();
    });

    EXPECT_EQ(0, RunShell(kelvaro));

    ASSERT_TRUE(seen.frame) << "start-up did not settle";
    EXPECT_EQ(QStringLiteral("Kelvaro"), seen.title);
    EXPECT_TRUE(seen.maximised);
    EXPECT_TRUE(seen.connected);
    EXPECT_TRUE(std::filesystem::exists(DatabasePath()));
    const std::string log = Read(ProgramFolder() / "Log" / "Kelvaro.log");
    EXPECT_NE(log.find("   INFO: Start\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("   INFO: Stop\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("  ERROR: "), std::string::npos) << log;
}

TEST_F(ExecutableTest, DefaultErrorBoxShowsItsText)
{
    // The default hooks, not the script: the real box, shot and closed by a click.
    CShellHooks defaults;
    QString shot;
    QString text;
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        shown.stop();
        text = box->text();
        ExpectNoMissingTexts(*box);
        shot = Screenshot(*box, QStringLiteral("app/default-error-box"));
        box->button(QMessageBox::Ok)->click();
    });
    const QString message =
        QStringLiteral("Can not connect to the database [:/home/lab/.local/share/kelvaro/Kelvaro.fdb]\n"
                       "The database file '/home/lab/.local/share/kelvaro/Kelvaro.fdb' is in use by "
                       "another program.\nThe connection is set in Settings > Database.");
    shown.start(10);
    const auto answer =
        defaults.ShowMessageBox(nullptr, message, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
    EXPECT_EQ(QMessageBox::Ok, answer);
    EXPECT_EQ(message, text);
    EXPECT_FALSE(shot.isEmpty());
}

TEST_F(ExecutableTest, ExecutableOnATemporaryProgramFolderEndsWithStatusZeroWhenClosed)
{
    const std::filesystem::path program = ProgramFolder() / "Kelvaro";
    std::filesystem::copy_file(KELVARO_EXECUTABLE, program);
    QProcess kelvaro;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kelvaro.setProcessEnvironment(environment);
    kelvaro.start(QString::fromStdString(program.string()), {});
    ASSERT_TRUE(kelvaro.waitForStarted(30000));

    // It catches SIGTERM once its main window is up; SIGTERM then closes the window like a user would.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Catches(kelvaro.processId(), SIGTERM) && kelvaro.state() == QProcess::Running
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Catches(kelvaro.processId(), SIGTERM)) << kelvaro.readAllStandardError().toStdString();
    kelvaro.terminate();

    ASSERT_TRUE(kelvaro.waitForFinished(60000));
    EXPECT_EQ(QProcess::NormalExit, kelvaro.exitStatus());
    EXPECT_EQ(0, kelvaro.exitCode()) << kelvaro.readAllStandardError().toStdString();
    // The application object ran: connected to its new database and logged the whole run.
    const std::string log = Read(ProgramFolder() / "Log" / "Kelvaro.log");
    EXPECT_NE(log.find("   INFO: Start\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("   INFO: Stop\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("  ERROR: "), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(ProgramFolder() / "Kelvaro.fdb"));
}

// Reproduces a program that SIGTERM did not end under the start-up's box on a platform without a thread of its own:
// start-up held the signal back in every thread there was, so it waited for the box that nobody closed.
TEST_F(ExecutableTest, SigtermUnderTheStartUpBoxEndsTheExecutableOnAnyPlatform)
{
    std::filesystem::copy_file(KELVARO_EXECUTABLE, ProgramFolder() / "Kelvaro");
    // A server that takes no connection: start-up shows its error box and waits for it.
    WriteSettings("[MainDB]\nserver=127.0.0.1/1\ndatabase=/nowhere/LoggersDB.fdb\n");
    QProcess kelvaro;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kelvaro.setProcessEnvironment(environment);
    kelvaro.start(QString::fromStdString((ProgramFolder() / "Kelvaro").string()), {});
    ASSERT_TRUE(kelvaro.waitForStarted(30000));

    const std::filesystem::path log = ProgramFolder() / "Log" / "Kelvaro.log";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Read(log).find("Can not connect to the database") == std::string::npos
           && kelvaro.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(Read(log).find("Can not connect to the database"), std::string::npos) << Read(log);
    kelvaro.terminate();

    ASSERT_TRUE(kelvaro.waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(QProcess::NormalExit, kelvaro.exitStatus());
    EXPECT_EQ(0, kelvaro.exitCode()) << kelvaro.readAllStandardError().toStdString();
    EXPECT_NE(Read(log).find("   INFO: Stop\r\n"), std::string::npos) << Read(log);
}

TEST_F(ExecutableTest, WithoutADisplayTheExecutableSaysHowToStartIt)
{
    QProcess kelvaro;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    kelvaro.setProcessEnvironment(environment);
    kelvaro.start(QStringLiteral(KELVARO_EXECUTABLE), {});
    ASSERT_TRUE(kelvaro.waitForFinished(60000));

    EXPECT_EQ(1, kelvaro.exitCode());
    const QString said = QString::fromLocal8Bit(kelvaro.readAllStandardError());
    EXPECT_EQ(1, said.count(QLatin1Char('\n'))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("xvfb-run -a " KELVARO_EXECUTABLE))) << said.toStdString();
}

TEST_F(ExecutableTest, RunScriptWritesAnEmbeddedDatabaseOnlyWhereNoneIsNamed)
{
    const std::filesystem::path settings = ProgramFolder() / "settings.ini";
    const std::string embedded = "[MainDB]\nserver=\ndatabase=" + (ProgramFolder() / "Kelvaro.fdb").string() + "\n";

    std::filesystem::remove(settings);
    EnsureSettings();
    EXPECT_EQ(embedded, Read(settings));

    // Other sections are kept; a last line without its end gets one.
    std::ofstream(settings, std::ios::binary) << "[Log]\r\nlevel=0";
    EnsureSettings();
    EXPECT_EQ("[Log]\r\nlevel=0\n" + embedded, Read(settings));

    const std::string server =
        "; the lab's server\r\n[Log]\r\nlevel=2\r\n[MainDB]\r\nserver=10.0.0.5\r\ndatabase=LoggersDB";
    std::ofstream(settings, std::ios::binary) << server;
    EnsureSettings();
    EXPECT_EQ(server, Read(settings)) << "byte for byte";
}

TEST_F(ExecutableTest, RunScriptAsksForTheRootPasswordOnATerminalOnlyOnTheFirstRun)
{
    const std::filesystem::path settings = ProgramFolder() / "settings.ini";
    const struct {
        const char* name;
        std::string typed;
        std::string password;    // empty: a random one
        std::vector<std::string> said;
    } cases[] = {
        {"Cyrillic, the same twice", "Секрет-1\nСекрет-1\n", "Секрет-1",
         {"Log in as root with the password you gave"}},
        {"refused, then differing, then the same", " lead\nPass-ğ\nfirst\nsecond\nSame-1\nSame-1\n", "Same-1",
         {"begins or ends with a blank", "a character that Kelvaro cannot code", "The two passwords differ"}},
        {"nothing: a random one", "\n", "", {"Log in as root with the password in " + ProgramFolder().string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(settings);
        const std::string said = FirstSettingsOnATerminal(c.typed);
        for (const std::string& part : c.said)
            EXPECT_NE(said.find(part), std::string::npos) << part << " in: " << said;
        const std::string password = RootPassword();
        if (c.password.empty()) {
            EXPECT_EQ(password.size(), 16u) << password;
        } else {
            EXPECT_EQ(password, c.password);
        }
        EXPECT_EQ(said.find(password), std::string::npos) << "the password was shown";
        EXPECT_EQ(std::filesystem::status(settings).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    // A later run asks nothing and keeps the file.
    const std::string kept = Read(settings);
    EXPECT_EQ(FirstSettingsOnATerminal("ignored\nignored\n"), "");
    EXPECT_EQ(Read(settings), kept);

    // Settings lost beside an existing database: no password is written, since root has one already.
    std::filesystem::remove(settings);
    std::ofstream(DatabasePath()) << "a database";
    EXPECT_NE(FirstSettingsOnATerminal("").find("exists already"), std::string::npos);
    EXPECT_EQ(RootPassword(), "");
    EXPECT_NE(Read(settings).find("database=" + DatabasePath().string()), std::string::npos);
}
