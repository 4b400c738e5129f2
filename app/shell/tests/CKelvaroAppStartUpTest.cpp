// Start-up, shutdown, settings and the program log of the application object.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/shell/CKelvaroAppSettings.h"
#include "dbclient/FBCServerWait.h"
#include "foundation/CLogger.h"
#include "foundation/tests/TempFolder.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

namespace {

// Each test here writes its own settings.ini and log through the fixture, then reads back what the
// application left in the program folder.
class AppStartUpTest : public CApplicationFixture
{
protected:
    // Binary mode keeps the file's bytes and line endings as they are, so tests can compare the
    // written file with exactly what they wrote.
    std::string ReadSettings() const
    {
        std::ifstream in(ProgramFolder() / "settings.ini", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Settings whose embedded database cannot be made (its folder is missing), at the given log level.
    void WriteUnreachableSettings(int level)
    {
        // The database path lies under a "missing" folder that nothing creates, so the embedded
        // attachment (empty server) fails at start-up; the level goes into [Log] to set which
        // lines reach the log.
        WriteSettings("[MainDB]\nserver=\ndatabase=" + (ProgramFolder() / "missing/none.fdb").string()
                      + "\n[Log]\nlevel=" + std::to_string(level) + "\n");
    }
};

TEST_F(AppStartUpTest, EmptyFolderGetsLogHeaderAndProfileFolder)
{
    // Nothing is written into the folder beforehand, so the settings, the database and the Profile
    // folder all come from start-up itself.
    StartApplication();
    EXPECT_TRUE(App().IsConnected());
    // The indicator shows the attachment as it is made, and the connection once it is ready.
    EXPECT_EQ(StatusView().States(),
              (std::vector<std::wstring>{L"disconnected", L"connected", L"connected", L"ready", L"load"}));
    StopApplication();

    // Each stamped line starts with a time stamp, so the header checks use ends_with, and the
    // first line only has to contain the row of 80 asterisks.
    const std::vector<std::string> lines = ProgramLogFileLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("   INFO: " + std::string(80, '*')), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("   INFO: Start")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("   INFO: Version 0.1.0.0")) << lines[2];
    EXPECT_TRUE(lines.back().ends_with("   INFO: Stop")) << lines.back();
    EXPECT_TRUE(std::filesystem::is_directory(ProgramFolder() / "Profile"));
    EXPECT_EQ(CountLogFile("  ERROR: "), 0u);
}

TEST_F(AppStartUpTest, FileInTheWayOfTheProfileFolderIsLoggedAndStartUpGoesOn)
{
    // A plain file named Profile makes the folder impossible to create; the logged code is the one
    // for an existing entry (17) with its text, and start-up must still reach the database.
    std::ofstream(ProgramFolder() / "Profile") << "not a folder";
    StartApplication();
    EXPECT_EQ(CountLogFile("  ERROR: Folder '" + ProgramFolder().string() + "/Profile/' does not exist. An error "
                           "occurred while attempt to create it. Error code: 17 (File exists)."),
              1u);
    EXPECT_TRUE(App().IsConnected());
}

// Stopping with root logged in must write the logout both to the program log, just before "Stop",
// and to the event table.
TEST_F(AppStartUpTest, ClosingWithAUserLoggedInWritesTheLogoutEventThenStop)
{
    StartApplication();
    ASSERT_TRUE(LogInAs(L"root"));
    const std::int32_t rootId = App().GetRootUserId();
    StopApplication();

    const std::vector<std::string> lines = ProgramLogFileLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].ends_with("   INFO: User logout: root")) << lines[lines.size() - 2];
    EXPECT_TRUE(lines.back().ends_with("   INFO: Stop"));

    // A second connection of its own, embedded because the server is empty, opens the database
    // file after the application has stopped, so only what was really written is seen.
    CdbLoggers db;
    db.SetServer("");
    db.SetDatabase(DatabasePath().string());
    ASSERT_TRUE(db.Connect());
    CDBActionDescrList actions;
    ASSERT_TRUE(db.GetActions(actions));
    // Events store action ids; mapping them to names lets the check compare the sequence LOGIN,
    // LOGOUT and not ids that depend on the catalogue.
    std::map<std::int32_t, std::wstring> names;
    for (const CDBActionDescr& action : actions)
        names[action.m_id] = action.m_name;
    CDBRowList<CDBEventRecord> events;
    ASSERT_TRUE(db.GetEvents(0, 4'000'000'000LL, events));
    std::vector<std::wstring> written;
    for (const CDBEventRecord& event : events) {
        EXPECT_EQ(event.m_userId, rootId);
        written.push_back(names[event.m_actionId]);
    }
    EXPECT_EQ(written, (std::vector<std::wstring>{L"LOGIN", L"LOGOUT"}));
}

// Cases: an empty file takes the defaults; "+++" values are replaced by the defaults and not
// written back; given values are kept; an empty server stays empty (an embedded database) and
// level 0 stays 0.
TEST_F(AppStartUpTest, SettingsFillInTheirDefaultsAndWriteThemBack)
{
    struct Case {
        const char* file;
        const char* server;
        const char* database;
        int level;
    };
    const Case cases[] = {
        {"", "127.0.0.1", "LoggersDB", 1},
        {"[MainDB]\nserver=+++\ndatabase=+++\n", "127.0.0.1", "LoggersDB", 1},
        {"[MainDB]\nserver=db.lab\ndatabase=/srv/k.fdb\n[Log]\nlevel=3\n", "db.lab", "/srv/k.fdb", 3},
        {"[MainDB]\nserver=\ndatabase=x.fdb\n[Log]\nlevel=0\n", "", "x.fdb", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteSettings(c.file);
        {
            // Closing the block ends the settings object before the file is read back, so the
            // checks see the file as the object leaves it.
            CKelvaroAppSettings settings;
            EXPECT_EQ(settings.GetServer(), c.server);
            EXPECT_EQ(settings.GetDatabase(), c.database);
            EXPECT_EQ(settings.GetLogLevel(), c.level);
        }
        const std::string written = ReadSettings();
        EXPECT_NE(written.find(std::string("server=") + c.server), std::string::npos) << written;
        EXPECT_NE(written.find(std::string("database=") + c.database), std::string::npos) << written;
        EXPECT_NE(written.find("level=" + std::to_string(c.level)), std::string::npos) << written;
        EXPECT_EQ(written.find("+++"), std::string::npos) << written;
    }
}

TEST_F(AppStartUpTest, AccountPasswordsAreReadOnlyFromActiveKeysInCodePage1251AndNeverWritten)
{
    using Password = CKelvaroAppSettings::AccountPassword;
    // "Секрет-1" as code page 1251 keeps it, which is also what the login dialog codes when it is typed.
    const std::string cp1251 = "\xD1\xE5\xEA\xF0\xE5\xF2-1";
    const struct {
        const char* name;
        std::string line;
        Password expected;
        std::string password;
    } cases[] = {
        {"plain text", "root_password=Secret 1", Password::Given, "Secret 1"},
        {"UTF-8 Cyrillic", "root_password=\xD0\xA1\xD0\xB5\xD0\xBA\xD1\x80\xD0\xB5\xD1\x82-1", Password::Given,
         cp1251},
        {"code page 1251 Cyrillic", "root_password=" + cp1251, Password::Given, cp1251},
        {"a character outside code page 1251", "root_password=Pass-\xC4\x9F", Password::Unconvertible, "untouched"},
        {"empty", "root_password=", Password::NotGiven, "untouched"},
        {"commented out", ";root_password=old", Password::NotGiven, "untouched"},
        {"absent", "other=1", Password::NotGiven, "untouched"},
    };
    // For example, UTF-8 "Секрет-1" comes back as the cp1251 bytes, the same as a line already in
    // cp1251, while a character cp1251 cannot hold gives Unconvertible and leaves the password
    // alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "[Accounts]\n" + c.line + "\n";
        WriteSettings(file);
        // The sentinel "untouched" shows whether the out-parameter was written: only the Given
        // cases change it.
        std::string password = "untouched";
        EXPECT_EQ(CKelvaroAppSettings().GetAccountPassword("root_password", password), c.expected);
        EXPECT_EQ(password, c.password);
        // Unlike the database and log keys, the account keys are never written back: the file must
        // stay byte for byte as written.
        EXPECT_EQ(ReadSettings(), file);
    }
}

// The bound accepts whole numbers from 2 to 3600 inclusive; anything else gives 15, and the
// out-parameter gets the rejected text, e.g. "20s" gives 15 and "20s", "1" gives 15 and "1".
TEST_F(AppStartUpTest, TheServerAnswerBoundIsReadOnlyAndAWrongValueIsNamedInTheLog)
{
    const struct {
        const char* name;
        const char* line;
        int seconds;
        const char* refused;
    } cases[] = {
        {"absent", "other=1", 15, ""},
        {"given", "server_answer_seconds=40", 40, ""},
        {"the shortest", "server_answer_seconds=2", 2, ""},
        {"the longest", "server_answer_seconds=3600", 3600, ""},
        {"too short", "server_answer_seconds=1", 15, "1"},
        {"too long", "server_answer_seconds=3601", 15, "3601"},
        {"with a unit", "server_answer_seconds=20s", 15, "20s"},
        {"negative", "server_answer_seconds=-20", 15, "-20"},
        {"empty", "server_answer_seconds=", 15, ""},
        {"commented out", ";server_answer_seconds=40", 15, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("[MainDB]\n") + c.line + "\n";
        WriteSettings(file);
        // "stale" checks that the refused text is cleared to empty even when nothing is wrong, as
        // for an absent, empty or commented-out key.
        std::string refused = "stale";
        EXPECT_EQ(CKelvaroAppSettings().GetServerAnswerSeconds(refused), c.seconds);
        EXPECT_EQ(refused, c.refused);
        // Reading the bound writes nothing, so the file must be unchanged.
        EXPECT_EQ(ReadSettings(), file);
    }

    // The connection gives the bound to every server attachment of the program; a wrong value is named, and the
    // default taken.
    const std::string database = "[MainDB]\nserver=\ndatabase=" + DatabasePath().string() + "\n";
    // Start-up passes the setting to the process-wide bound of FBC::ServerWait, so each start is
    // checked against it; "soon" falls back to 15 and is named once in the log.
    WriteSettings(database + "server_answer_seconds=7\n");
    StartApplication();
    EXPECT_EQ(FBC::ServerWait::ProcessBound(), std::chrono::seconds(7));
    StopApplication();
    WriteSettings(database + "server_answer_seconds=soon\n");
    StartApplication();
    EXPECT_EQ(FBC::ServerWait::ProcessBound(), std::chrono::seconds(15));
    EXPECT_EQ(CountLogFile("WARNING: settings.ini, [MainDB] server_answer_seconds=soon is not a whole number of "
                           "seconds from 2 to 3600; a database server may leave a call unanswered for 15 s."),
              1u);
    StopApplication();
}

TEST_F(AppStartUpTest, LevelThreeLetsOnlyErrorsIntoTheLogAndTheStatusView)
{
    WriteUnreachableSettings(3);
    const QString database = QString::fromStdString((ProgramFolder() / "missing/none.fdb").string());
    // The box must be expected before StartApplication, because the connection failure shows it
    // during start-up.
    Hooks().ExpectBox(QStringLiteral("Can not connect to the database [:%1]\nThe database file '%1' was not found.\n"
                                     "The connection is set in Settings > Database.")
                          .arg(database),
                      QMessageBox::Critical);
    StartApplication();
    // Level 4 is logged after start-up to check that a fatal line passes the level-3 filter;
    // processEvents delivers queued lines to the status view.
    App().GetProgramLog()->Log(4, L"fatal line");
    QCoreApplication::processEvents();

    // A text of several lines continues without a stamp.
    std::vector<std::string> lines = ProgramLogFileLines();
    // The connection error's text spans several lines; its continuation lines carry no stamp and
    // are dropped, so each record counts once.
    std::erase_if(lines, [](const std::string& line) { return !line.starts_with("["); });
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_TRUE(line.find("  ERROR: ") != line.npos || line.find("  FATAL: ") != line.npos) << line;
    EXPECT_EQ(CountLogFile("Can not connect to the database"), 1u);
    const std::vector<std::wstring> shown = StatusView().LogLines();
    // The status view holds one entry per stamped record, so its count must match the filtered
    // file lines.
    EXPECT_EQ(shown.size(), lines.size());
    for (const std::wstring& line : shown)
        EXPECT_TRUE(line.find(L"  ERROR: ") != line.npos || line.find(L"  FATAL: ") != line.npos);
}

TEST_F(AppStartUpTest, LinesOfAWorkerReachTheStatusViewInOrderWithoutTheWorkerWaiting)
{
    StartApplication();
    QCoreApplication::processEvents();
    StatusView().Clear();

    // The user-interface thread is blocked in join until the worker has written every line.
    CLogger& log = *App().GetProgramLog();
    // The worker writes 10000 lines while the user-interface thread sits in join; if logging
    // waited for the view, this would deadlock.
    std::thread worker([&log] {
        for (int i = 0; i < 10000; ++i)
            log.Log(1, L"worker line " + std::to_wstring(i));
    });
    worker.join();
    // Nothing reaches the view until the event loop runs, so the lines are queued for the
    // user-interface thread, not shown directly.
    EXPECT_TRUE(StatusView().LogLines().empty());
    QCoreApplication::processEvents();

    const std::vector<std::wstring> shown = StatusView().LogLines();
    ASSERT_EQ(shown.size(), 10000u);
    for (int i = 0; i < 10000; ++i)
        ASSERT_NE(shown[i].find(L"worker line " + std::to_wstring(i) + L"\n"), std::wstring::npos) << i;
}

using LockFolderBoxDeathTest = CApplicationFixture;

// Reproduces the lock folder's refusal box giving its reason in English inside the translated sentence. A user's folder
// inside a folder every user may write to is refused: the start-up box names both folders and why in the user's
// language, with no English word in it but the names of folders and of FIREBIRD_LOCK, and nothing is made in the
// folder. The engine takes its lock folder once a process, so each language runs in a process of its own.
TEST_F(LockFolderBoxDeathTest, TheRefusalNamesTheFolderAndWhyInTheUsersLanguage)
{
    // The threadsafe style re-runs the test binary for the child, so each language gets a fresh
    // process in which the engine takes its lock folder anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // LANGUAGE is saved here and restored after the loop, since the test sets it for each
    // language.
    std::optional<std::string> savedLanguage;
    if (const char* language = std::getenv("LANGUAGE"))
        savedLanguage = language;
    const struct {
        const char* file;
        const char* locale;
    } languages[] = {{"KelvaroUKR.lng", "uk_UA.UTF-8"}, {"KelvaroRUS.lng", "ru_RU.UTF-8"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.file);
        const TempFolder locks;
        const std::filesystem::path open = locks.Path("open");
        const std::filesystem::path mine = open / "mine";
        std::filesystem::create_directories(mine);
        // open gets every permission, so any user may write to it; mine is for its owner only,
        // which is the case the start-up check refuses.
        std::filesystem::permissions(open, std::filesystem::perms::all);
        std::filesystem::permissions(mine, std::filesystem::perms::owner_all);
        // Both variables are set in the parent and passed on to the child: FIREBIRD_LOCK names the
        // lock folder, LANGUAGE gives the language of the reason text.
        setenv("FIREBIRD_LOCK", mine.c_str(), 1);
        setenv("LANGUAGE", language.locale, 1);
        // The child reports through stderr, which is matched against the expected lines. The count
        // of openPath is at least 2 because minePath already contains it once. The child clears
        // its temporary folders itself, since _Exit runs no destructors.
        EXPECT_EXIT(
            {
                std::filesystem::copy_file(std::filesystem::path(KELVARO_LANGUAGE_DIR) / language.file,
                                           ProgramFolder() / language.file);
                Hooks().ExpectBoxBeginning(QString(), QMessageBox::Critical);
                StartApplication();
                const QString box = Hooks().Boxes().empty() ? QString() : Hooks().Boxes().front().text;
                const QString minePath = QString::fromStdString(mine.string());
                const QString openPath = QString::fromStdString(open.string());
                // The lock folder, and the folder it lies in on its own as the reason names it.
                const bool namesBoth = box.contains(minePath) && box.count(openPath) >= 2;
                // What is left once the names are taken out must be the language's own words.
                QString words = box;
                for (const std::string& name : {mine.string(), open.string(), DatabasePath().string()})
                    words.remove(QString::fromStdString(name));
                words.remove(QStringLiteral("FIREBIRD_LOCK"));
                QStringList english;
                for (const QRegularExpressionMatch& word :
                     QRegularExpression(QStringLiteral("[A-Za-z]+")).globalMatch(words))
                    english << word.captured();
                std::error_code error;
                const auto entries = std::distance(std::filesystem::directory_iterator(mine, error),
                                                   std::filesystem::directory_iterator());
                std::fprintf(stderr,
                             "box: %s\nEnglish words: %s\nnames the folder and the one it lies in: %s\n"
                             "database made: %s\nentries in the folder: %ld\n",
                             box.toStdString().c_str(),
                             english.isEmpty() ? "none" : english.join(QLatin1Char(' ')).toStdString().c_str(),
                             namesBoth ? "yes" : "no",
                             std::filesystem::exists(DatabasePath()) ? "yes" : "no", static_cast<long>(entries));
                // The child's own folders go: _Exit runs no destructor.
                std::filesystem::remove_all(locks.Path(), error);
                std::filesystem::remove_all(ProgramFolder(), error);
                std::filesystem::remove_all(DocumentsFolder(), error);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0),
            "\nEnglish words: none\nnames the folder and the one it lies in: yes\ndatabase made: no\n"
            "entries in the folder: 0\n");
    }
    // The saved LANGUAGE is put back, or unset if there was none, so later tests keep the caller's
    // environment.
    if (savedLanguage)
        setenv("LANGUAGE", savedLanguage->c_str(), 1);
    else
        unsetenv("LANGUAGE");
    // FIREBIRD_LOCK is removed so no later test in this process gets the refused lock folder.
    unsetenv("FIREBIRD_LOCK");
}

}
