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
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The executable started in its program folder on the offscreen platform, in the test's environment; killed when the
// object goes while it still runs.
class CProgramRun
{
public:
    // `ignored`: signals the program inherits as ignored, as from a shell that runs it in the background.
    explicit CProgramRun(const std::filesystem::path& program, std::initializer_list<int> ignored = {})
    {
        const std::string path = program.string();
        // Made before the fork: the child of a process with threads may only call what is async-signal-safe.
        std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0)
                environment.emplace_back(*variable);
        }
        std::vector<char*> pointers;
        for (std::string& variable : environment)
            pointers.push_back(variable.data());
        pointers.push_back(nullptr);
        char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
        const std::vector<int> ignore(ignored);
        m_pid = ::fork();
        if (m_pid == 0) {
            for (int signal : ignore)
                ::signal(signal, SIG_IGN);
            ::execve(path.c_str(), arguments, pointers.data());
            ::_exit(127);
        }
        if (m_pid < 0)
            throw std::system_error(errno, std::generic_category(), "fork for " + path);
    }

    ~CProgramRun()
    {
        if (Running()) {
            ::kill(m_pid, SIGKILL);
            Reap(0);
        }
    }

    CProgramRun(const CProgramRun&) = delete;
    CProgramRun& operator=(const CProgramRun&) = delete;

    bool Running()
    {
        if (m_status.has_value())
            return false;
        Reap(WNOHANG);
        return !m_status.has_value();
    }

    void Signal(int signal) const { ::kill(m_pid, signal); }

    // The wait status once the program ended; a program that has not ended within two minutes is killed.
    int Wait()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Running()) {
            ADD_FAILURE() << "the program did not end";
            ::kill(m_pid, SIGKILL);
            Reap(0);
        }
        return m_status.value_or(-1);
    }

    // For each thread of the running program, whether it blocks `signal`.
    std::map<std::string, bool> ThreadsBlocking(int signal) const
    {
        std::map<std::string, bool> threads;
        const std::filesystem::path tasks = "/proc/" + std::to_string(m_pid) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks)) {
            std::ifstream status(task.path() / "status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("SigBlk:", 0) == 0)
                    threads[task.path().filename().string()] =
                        ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
            }
        }
        return threads;
    }

    static std::string Describe(int status)
    {
        if (WIFEXITED(status))
            return "ended with status " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status))
            return std::string("ended by the signal ") + strsignal(WTERMSIG(status));
        return "wait status " + std::to_string(status);
    }

private:
    void Reap(int options)
    {
        int status = 0;
        pid_t reaped = 0;
        while ((reaped = ::waitpid(m_pid, &status, options)) < 0 && errno == EINTR) {
        }
        if (reaped == m_pid)
            m_status = status;
    }

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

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

    // The program folder `folder` for the executable: the executable, the update scripts and a "settings.ini" naming
    // an embedded database there (not made yet), logging everything.
    void MakeProgramFolder(const std::filesystem::path& folder) const
    {
        std::filesystem::create_directories(folder / "Update" / "ConfDB");
        std::filesystem::copy_file(KELVARO_EXECUTABLE, folder / "Kelvaro");
        std::filesystem::copy(ProgramFolder() / "Update" / "ConfDB", folder / "Update" / "ConfDB");
        std::ofstream(folder / "settings.ini", std::ios::binary)
            << "[MainDB]\nserver=\ndatabase=" << (folder / "Kelvaro.fdb").string() << "\n[Log]\nlevel=0\n";
    }

    static std::string ProgramLog(const std::filesystem::path& folder) { return Read(folder / "Log" / "Kelvaro.log"); }

    // Polls the program log of `folder` until it holds `count` lines with `text` or `run` ended (or two minutes
    // passed); true when they came.
    static bool WaitForLog(const std::filesystem::path& folder, const std::string& text, std::size_t count,
                           CProgramRun& run)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (Count(ProgramLog(folder), text) < count && run.Running()
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Count(ProgramLog(folder), text) >= count;
    }

    static std::size_t Count(const std::string& text, const std::string& part)
    {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    static constexpr const char* kMainLoopRuns = "Start-up done: the main event loop runs.";
    static constexpr const char* kConnected = "has been successfully established";
};

// The executable ended during its start-up: a suite of its own, so that it runs beside the others.
class ExecutableStartUpTest : public ExecutableTest
{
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
    const std::filesystem::path folder = ProgramFolder() / "program";
    MakeProgramFolder(folder);
    CProgramRun kelvaro(folder / "Kelvaro");

    // Once its main loop runs, SIGTERM closes the window like a user would.
    ASSERT_TRUE(WaitForLog(folder, kMainLoopRuns, 1, kelvaro)) << ProgramLog(folder);
    // No thread may take the signal: neither the platform's nor the database engine's.
    for (const auto& [thread, blocks] : kelvaro.ThreadsBlocking(SIGTERM))
        EXPECT_TRUE(blocks) << "thread " << thread << " does not block SIGTERM";
    kelvaro.Signal(SIGTERM);

    const int status = kelvaro.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << CProgramRun::Describe(status);
    // The application object ran: connected to its new database and logged the whole run.
    const std::string log = ProgramLog(folder);
    EXPECT_NE(log.find("   INFO: Start\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("   INFO: Stop\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("  ERROR: "), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(folder / "Kelvaro.fdb"));
}

// Reproduces "Cannot create the database file ...: connection shutdown" and a database file left unusable: SIGTERM
// during start-up reached a thread where the database client's own handler shut the engine down under the
// creation. Ended at moments spread over its start-up (most of them within the database's creation), the executable
// ends with status 0 (or by the signal itself before it took the signal, when it has logged nothing yet), logs no
// error, and its next start finds its database whole.
TEST_F(ExecutableStartUpTest, SigtermAtAnyMomentOfStartUpEndsWithStatusZeroAndTheNextStartFindsAWholeDatabase)
{
    const struct {
        // The line of the program log after which the signal goes; at once after the start when null.
        const char* after;
        int delayMs;
    } moments[] = {
        {nullptr, 0},
        {nullptr, 30},
        {"   INFO: Start\r\n", 0},
        // The creation of the database follows the line naming it.
        {"INFO: Database coordinates", 0},
        {"INFO: Database coordinates", 15},
        {"INFO: Database coordinates", 30},
        {"INFO: Database coordinates", 50},
        {"INFO: Database coordinates", 75},
        {"INFO: Database coordinates", 100},
        {"INFO: Database coordinates", 150},
        // The structure's update scripts.
        {"INFO: Check version of the database", 0},
        {"INFO: Statement 40 of", 0},
        {kMainLoopRuns, 0},
    };
    int index = 0;
    for (const auto& moment : moments) {
        SCOPED_TRACE(std::string("SIGTERM ") + std::to_string(moment.delayMs) + " ms after "
                     + (moment.after != nullptr ? "\"" + std::string(moment.after) + "\"" : "the start"));
        const std::filesystem::path folder = ProgramFolder() / ("moment-" + std::to_string(index++));
        MakeProgramFolder(folder);
        {
            CProgramRun kelvaro(folder / "Kelvaro");
            if (moment.after != nullptr) {
                ASSERT_TRUE(WaitForLog(folder, moment.after, 1, kelvaro)) << ProgramLog(folder);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(moment.delayMs));
            kelvaro.Signal(SIGTERM);
            const int status = kelvaro.Wait();
            const std::string log = ProgramLog(folder);
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(SIGTERM, WTERMSIG(status)) << CProgramRun::Describe(status);
                EXPECT_EQ(log.find("   INFO: Start\r\n"), std::string::npos)
                    << "the signal ended a program that had started:\n" << log;
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << CProgramRun::Describe(status);
                EXPECT_NE(log.find("   INFO: Stop\r\n"), std::string::npos) << log;
            }
            EXPECT_EQ(log.find("  ERROR: "), std::string::npos) << log;
        }
        // The next start finds its database (made whole, or not begun) and connects to it without an error; so did
        // every start before it that logged its start.
        const std::size_t loops = Count(ProgramLog(folder), kMainLoopRuns);
        CProgramRun next(folder / "Kelvaro");
        ASSERT_TRUE(WaitForLog(folder, kMainLoopRuns, loops + 1, next)) << ProgramLog(folder);
        next.Signal(SIGTERM);
        const int status = next.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << CProgramRun::Describe(status);
        const std::string log = ProgramLog(folder);
        EXPECT_EQ(Count(log, "   INFO: Start\r\n"), Count(log, kConnected)) << log;
        EXPECT_EQ(log.find("  ERROR: "), std::string::npos) << log;
    }
}

// Reproduces a program closed by the Ctrl+C meant for the script that started it in the background: a termination
// signal inherited as ignored stays ignored, and SIGTERM still ends the program with status 0.
TEST_F(ExecutableTest, SigintInheritedAsIgnoredLeavesTheProgramRunningAndSigtermEndsIt)
{
    const std::filesystem::path folder = ProgramFolder() / "background";
    MakeProgramFolder(folder);
    CProgramRun kelvaro(folder / "Kelvaro", {SIGINT});
    ASSERT_TRUE(WaitForLog(folder, kMainLoopRuns, 1, kelvaro)) << ProgramLog(folder);
    kelvaro.Signal(SIGINT);
    // A request that is taken ends the program within moments; this one must leave it running.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(kelvaro.Running());
    kelvaro.Signal(SIGTERM);
    const int status = kelvaro.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << CProgramRun::Describe(status);
    EXPECT_NE(ProgramLog(folder).find("   INFO: Stop\r\n"), std::string::npos) << ProgramLog(folder);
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
