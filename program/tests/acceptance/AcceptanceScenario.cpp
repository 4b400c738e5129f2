// The whole program as a technician uses it, on the X11 platform of a virtual display: the program's own entry
// with the emulated loggers on pseudo-terminals and an embedded database that does not exist yet.
#include "program/tests/acceptance/CScenarioDriver.h"

#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/CShellServices.h"
#include "app/shell/ShellLocale.h"
#include "app/frame/ShellStartUp.h"
#include "foundation/ModulePath.h"
#include "reports/RegisterReportOpeners.h"
#include "settingsui/RegisterSettingsOpeners.h"
#include "testing/appfixture/CScriptedShellHooks.h"
#include "testing/emulatedloggers/CEmulatedLoggers.h"
#include "testing/timezone/ScopedTimeZone.h"
#include "users/RegisterUserOpeners.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <fstream>

namespace {

// A fresh program folder: the update scripts, "settings.ini" with an embedded database not yet created, the root
// password, the emulated loggers' ports and device maps; the user's configuration folder inside it; with
// `languages` the language files of the program and the graph library. Removed at the end; the artefacts live
// elsewhere.
class CProgramFolder
{
public:
    CProgramFolder(const CEmulatedLoggers& loggers, bool languages)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-acceptance-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for " + pattern);
        m_folder = pattern;
        std::filesystem::create_directories(m_folder / "Update" / "ConfDB");
        std::filesystem::copy(KELVARO_CONFDB_SOURCE_DIR, m_folder / "Update" / "ConfDB",
                              std::filesystem::copy_options::recursive);
        std::ofstream(m_folder / "settings.ini", std::ios::binary)
            << "[MainDB]\r\nserver=\r\ndatabase=" << DatabasePath().string() << "\r\n[Accounts]\r\nroot_password="
            << kRootPassword << "\r\n";
        loggers.WriteProgramFolder(m_folder);
        if (languages) {
            for (const char* folder : {"resources/lang", "graphlib/lang"}) {
                for (const auto& file :
                     std::filesystem::directory_iterator(std::filesystem::path(KELVARO_SOURCE_DIR) / folder)) {
                    if (file.path().extension() == ".lng")
                        std::filesystem::copy_file(file.path(), m_folder / file.path().filename());
                }
            }
        }
        SetProgramFolder(m_folder.wstring() + L'/');

        const std::filesystem::path config = m_folder / "config";
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.string()));
    }
    ~CProgramFolder()
    {
        SetProgramFolder(L"");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CProgramFolder(const CProgramFolder&) = delete;
    CProgramFolder& operator=(const CProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return m_folder; }
    std::filesystem::path DatabasePath() const { return m_folder / "Kelvaro.fdb"; }

    static constexpr const char* kRootPassword = "Calibr8-root";

private:
    std::filesystem::path m_folder;
};

// Installs the test's hooks for as long as it lives.
class CInstalledHooks
{
public:
    explicit CInstalledHooks(CShellHooks& hooks) { CShellHooks::Install(&hooks); }
    ~CInstalledHooks() { CShellHooks::Install(nullptr); }
    CInstalledHooks(const CInstalledHooks&) = delete;
    CInstalledHooks& operator=(const CInstalledHooks&) = delete;
};

struct RunOutcome {
    int code = -1;
    bool finished = false;
    QString step;
};

// One run of the program's entry with the driver attached, on a fresh program folder. `setup` gives the run's
// steps and artefact folder; the rest of it is filled here.
RunOutcome RunProgram(CEmulatedLoggers& loggers, CScriptedShellHooks& hooks, CScenarioDriver::Setup setup)
{
    CProgramFolder folder(loggers, setup.language != 0);
    // As the executable's main does, with the test's hooks and driver attached.
    ApplyLocaleRule();
    RegisterSettingsOpeners();
    RegisterReportOpeners();
    RegisterUserOpeners();
    CInstalledHooks installed(hooks);
    CShellServices services;
    CKelvaroApp kelvaro;

    setup.app = &kelvaro;
    setup.hooks = &hooks;
    setup.loggers = &loggers;
    setup.programFolder = folder.Path();
    setup.database = folder.DatabasePath();
    setup.rootPassword = QString::fromLatin1(CProgramFolder::kRootPassword);
    CScenarioDriver driver(setup);
    driver.StartWhenTheMainLoopRuns();
    RunOutcome outcome;
    outcome.code = RunShell(kelvaro);
    outcome.finished = driver.Finished();
    outcome.step = driver.StepName();
    driver.CheckAfterTheEnd();
    return outcome;
}

void ExpectTheXcbPlatform()
{
    ASSERT_EQ(QStringLiteral("xcb"), QGuiApplication::platformName())
        << "The acceptance scenario runs on the X11 platform of a virtual display (xvfb-run)";
}

TEST(AcceptanceScenario, FromStartToClose)
{
    ExpectTheXcbPlatform();
    ScopedTimeZone zone("Europe/Kyiv");
    CEmulatedLoggers loggers;
    CScriptedShellHooks hooks;
    const RunOutcome outcome = RunProgram(loggers, hooks, CScenarioDriver::Setup{});
    EXPECT_TRUE(outcome.finished) << "The scenario stopped at step " << outcome.step.toStdString();
    EXPECT_EQ(0, outcome.code);
    hooks.VerifyAllUsed();
}

// The same run with the interface switched to Ukrainian before the first step.
TEST(AcceptanceScenario, FromStartToCloseInUkrainian)
{
    ExpectTheXcbPlatform();
    ScopedTimeZone zone("Europe/Kyiv");
    CEmulatedLoggers loggers;
    CScriptedShellHooks hooks;
    CScenarioDriver::Setup setup{};
    setup.language = 0x0422;
    setup.artefactFolder = QStringLiteral("acceptance-ukrainian");
    const RunOutcome outcome = RunProgram(loggers, hooks, setup);
    EXPECT_TRUE(outcome.finished) << "The scenario stopped at step " << outcome.step.toStdString();
    EXPECT_EQ(0, outcome.code);
    hooks.VerifyAllUsed();
}

// A logger that loses one record of its archive: the run fails at the download, and says so.
TEST(AcceptanceScenario, ALostArchiveRecordFailsTheDownloadStep)
{
    ExpectTheXcbPlatform();
    ScopedTimeZone zone("Europe/Kyiv");
    CEmulatedLoggers loggers;
    loggers.WithGeneral([](CEmuCompleteLogger& logger) {
        // The archive caught up to the logger's clock, then a record of its middle spoilt.
        const CEmuArchive& made = logger.Archive();
        logger.ArchivePart().Archive().Corrupt(made.Oldest() + (made.Newest() - made.Oldest()) / 2);
    });
    CScriptedShellHooks hooks;
    CScenarioDriver::Setup setup{};
    setup.lastStep = 4;
    setup.artefactFolder = QStringLiteral("acceptance-lost-record");

    ::testing::TestPartResultArray failures;
    RunOutcome outcome;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        outcome = RunProgram(loggers, hooks, setup);
        hooks.VerifyAllUsed();
    }
    EXPECT_EQ(0, outcome.code);
    EXPECT_EQ(QStringLiteral("4 (download)"), outcome.step);
    ASSERT_GT(failures.size(), 0) << "the lost record went unnoticed";
    for (int i = 0; i < failures.size(); ++i) {
        const std::string message = failures.GetTestPartResult(i).message();
        EXPECT_NE(std::string::npos, message.find("Step 4 (download): ARCHDATA holds")) << message;
    }
}

// SIGTERM while the archive downloads: the download stops as Abort stops it, the records read so far are stored
// whole, and the program ends by itself with status 0 and logs its stop.
TEST(AcceptanceScenario, SigtermDuringADownloadStopsItKeepingWhatWasReadAndEndsTheProgram)
{
    ExpectTheXcbPlatform();
    ScopedTimeZone zone("Europe/Kyiv");
    CEmulatedLoggers loggers;
    CScriptedShellHooks hooks;
    CScenarioDriver::Setup setup{};
    setup.lastStep = 4;
    setup.terminateDuringDownload = true;
    setup.artefactFolder = QStringLiteral("acceptance-sigterm");
    const RunOutcome outcome = RunProgram(loggers, hooks, setup);
    EXPECT_EQ(0, outcome.code);
    EXPECT_EQ(QStringLiteral("4 (download)"), outcome.step);
    hooks.VerifyAllUsed();
}

// Each test holds the termination signals again before it makes anything: the run of the test before has released
// them at the end of its main loop, as the program's end does, and a thread made while they are released could take
// the SIGTERM the test sends itself.
class CHoldTerminationSignalsPerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override { HoldTerminationSignals(); }
};

}

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "The acceptance scenario needs an X display: run it under xvfb-run.\n");
        return 1;
    }
    // As the executable's main does: the test sends itself SIGTERM.
    HoldTerminationSignals();
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CHoldTerminationSignalsPerTest);
    return RUN_ALL_TESTS();
}
