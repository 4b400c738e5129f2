// The program as a whole: start-up and shutdown in-process, the executable, and run.sh's settings step.
#include "app/ShellStartUp.h"

#include "app/CKelvaroApp.h"
#include "app/CMainFrame.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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
    shown.start(10);
    const auto answer = defaults.ShowMessageBox(nullptr, QStringLiteral("Can not connect to the database"),
                                                QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
    EXPECT_EQ(QMessageBox::Ok, answer);
    EXPECT_EQ(QStringLiteral("Can not connect to the database"), text);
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
