// Tests of the schema updater on the embedded engine, with scripts in a temporary program folder.
#include "database/CDBUpdateTool.h"

#include "database/CCurrentUpdater.h"
#include "database/CdbAPIBase.h"
#include "database/EnsureDatabaseFile.h"
#include "database/tests/SqlTestSupport.h"
#include "dbclient/FBCSQLException.h"
#include "foundation/CLogger.h"
#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"
#include "foundation/tests/TempFolder.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Scripts that each create one table, named after three ascending dates.
const char* const kFirst = "2020.01.15";
// These names are also the VERSION_DATE values the tests expect after a run, so their text order
// has to be the run order: kFirst before kSecond before kThird.
const char* const kSecond = "2020.02.15";
const char* const kThird = "2020.03.15";

// Points the program folder at a test's folder while it lives.
class ProgramFolderScope
{
public:
    // Sets the program folder on construction and clears it to empty on destruction, so the
    // setting ends with the scope even when an assertion leaves the test early.
    explicit ProgramFolderScope(const std::wstring& folder) { SetProgramFolder(folder); }
    ~ProgramFolderScope() { SetProgramFolder(L""); }
    // Copying is disabled so a copy could not clear the folder a second time.
    ProgramFolderScope(const ProgramFolderScope&) = delete;
    ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;
};

// Builds a one-table script: a block comment naming the table, the create statement and a commit.
// CreateTable("T1") makes table T1, so UserTables shows which scripts ran.
std::string CreateTable(const std::string& name)
{
    return "/* " + name + " */\ncreate table " + name + " (N integer);\ncommit;\n";
}

// Fixture with a new database file in a temporary program folder, one connected data-access
// object, and two log collectors: one for the shared logger, one for the tool's own.
class DBUpdateToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is set here and cleared in TearDown rather than by a ProgramFolderScope
        // member.
        SetProgramFolder(m_program.Wide());
        std::filesystem::create_directories(m_program.Path("Update/ConfDB"));
        m_path = m_program.Path("LoggersDB.fdb").string();
        std::string error;
        // The file must be newly created, so each test starts from an empty database with no
        // stored options.
        ASSERT_EQ(EnsureDatabaseFile("", m_path, "SYSDBA", "pondlarix", error), DatabaseFileState::Created) << error;
        m_dataAccess = std::make_unique<CdbAPIBase>("", m_path);
        ASSERT_TRUE(m_dataAccess->Connect());
        // The shared logger collects every line it is given into m_sharedLines for the checks.
        m_shared.SetCallback([this](std::wstring line) { m_sharedLines.push_back(std::move(line)); });
    }

    void TearDown() override
    {
        // The connection is closed before the program folder setting is cleared and before the
        // fixture's folder is removed with it.
        m_dataAccess.reset();
        SetProgramFolder(L"");
    }

    void WriteScript(const std::string& date, const std::string& text)
    {
        // Scripts go under Update/ConfDB, named by date with .sql appended.
        m_program.Write("Update/ConfDB/" + date + ".sql", text);
    }

    // A tool set up as the program's start-up does it; its own log lines are kept too.
    std::unique_ptr<CDBUpdateTool> MakeTool()
    {
        // The tool gets a raw pointer, so m_dataAccess must outlive it; Update destroys the tool
        // before returning.
        auto tool = std::make_unique<CDBUpdateTool>(m_dataAccess.get());
        tool->SetSharedLogger(&m_shared);
        // The tool's own logger feeds a separate list, so tests can tell which logger a line went
        // to.
        tool->GetLogger().SetCallback([this](std::wstring line) { m_ownLines.push_back(std::move(line)); });
        tool->SetProgramFolder(m_program.Wide());
        tool->SetScriptsFolder(L"Update/ConfDB/");
        return tool;
    }

    // Runs one update registered as the running one; the tool's last error is kept.
    bool Update()
    {
        // Both lists are cleared so each run's checks see only that run's lines.
        m_sharedLines.clear();
        m_ownLines.clear();
        std::unique_ptr<CDBUpdateTool> tool = MakeTool();
        bool updated = false;
        {
            // CCurrentUpdater registers the tool as the running updater for this block; without it
            // UpdateDatabase refuses, as UnregisteredToolRunsNoScript shows.
            CCurrentUpdater current(*tool);
            updated = tool->UpdateDatabase();
        }
        // The error is read once the registration has ended, while the tool still exists.
        m_lastError = tool->GetLastError();
        return updated;
    }

    std::string Option(const std::wstring& name)
    {
        // If GetOption finds nothing the value stays "<missing>", so an absent option is visible
        // in any comparison.
        std::wstring value = L"<missing>";
        m_dataAccess->GetOption(name, value);
        // Each wide character is copied into a char, which is exact only for the ASCII dates and
        // version numbers compared here.
        return std::string(value.begin(), value.end());
    }

    Strings UserTables() const
    {
        // User tables by trimmed name, sorted; OPTIONS is left out so only tables made by scripts
        // show.
        return QueryColumn(m_path, "select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                   "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$RELATION_NAME <> 'OPTIONS' "
                                   "order by 1");
    }

    bool SharedHas(const std::wstring& text) const
    {
        // Matches text anywhere in a line, not whole lines.
        return std::any_of(m_sharedLines.begin(), m_sharedLines.end(),
                           [&](const std::wstring& line) { return line.find(text) != std::wstring::npos; });
    }

    bool OwnHas(const std::wstring& text) const
    {
        return std::any_of(m_ownLines.begin(), m_ownLines.end(),
                           [&](const std::wstring& line) { return line.find(text) != std::wstring::npos; });
    }

    // The temporary program folder; it holds the database, the scripts and the settings file.
    TempFolder m_program;
    std::string m_path;
    std::unique_ptr<CdbAPIBase> m_dataAccess;
    CLogger m_shared;
    // Lines from the shared logger of the current run.
    std::vector<std::wstring> m_sharedLines;
    // Lines from the tool's own logger of the current run.
    std::vector<std::wstring> m_ownLines;
    // Last error of the tool in the most recent Update.
    std::wstring m_lastError;
};

TEST_F(DBUpdateToolTest, EmptyOptionsGetTheDefaultsAndEveryLaterScriptRuns)
{
    // With empty OPTIONS the stored date defaults to 2009.11.20, so scripts dated up to and
    // including it count as applied: neither of these two runs.
    WriteScript("2009.11.20", CreateTable("APPLIED_ALREADY"));
    WriteScript("2001.01.01", CreateTable("OLDER"));
    // Written out of order, so the run order has to come from the names.
    WriteScript(kThird, CreateTable("T3"));
    WriteScript(kFirst, CreateTable("T1"));
    WriteScript(kSecond, CreateTable("T2"));

    ASSERT_TRUE(Update()) << std::string(m_lastError.begin(), m_lastError.end());
    EXPECT_EQ(UserTables(), (Strings{"T1", "T2", "T3"}));
    // The version number gets its default too.
    EXPECT_EQ(Option(L"VERSION_NUMB"), "1.01.001");
    EXPECT_EQ(Option(L"VERSION_DATE"), kThird);
    // In name order, each one announced by its full path.
    const std::wstring folder = m_program.Wide() + L"Update/ConfDB/";
    std::vector<std::wstring> announced;
    for (const std::wstring& line : m_sharedLines) {
        // Each announcement is cut from where its text begins, dropping whatever precedes it on
        // the line.
        if (const std::size_t at = line.find(L"Perform the update script file '"); at != std::wstring::npos)
            announced.push_back(line.substr(at));
    }
    EXPECT_EQ(announced, (std::vector<std::wstring>{
                             L"Perform the update script file '" + folder + L"2020.01.15.sql' ...\n",
                             L"Perform the update script file '" + folder + L"2020.02.15.sql' ...\n",
                             L"Perform the update script file '" + folder + L"2020.03.15.sql' ...\n"}));
    EXPECT_TRUE(SharedHas(L"Database structure [:" + m_program.Wide() + L"LoggersDB.fdb] has been successfully updated"));
    // The count includes all five .sql files, the two that are not run too.
    EXPECT_TRUE(OwnHas(L"Loaded 5 script files"));

    // A second run over the same scripts finds nothing pending.
    ASSERT_TRUE(Update());
    EXPECT_TRUE(SharedHas(L"Database structure update is not required"));
}

TEST_F(DBUpdateToolTest, OnlyScriptsAfterTheStoredDateRun)
{
    // With the stored date at kSecond, kFirst and kSecond count as applied; only kThird, strictly
    // later, runs.
    ASSERT_TRUE(m_dataAccess->SetOption(L"VERSION_DATE", L"2020.02.15"));
    WriteScript(kFirst, CreateTable("T1"));
    WriteScript(kSecond, CreateTable("T2"));
    WriteScript(kThird, CreateTable("T3"));

    ASSERT_TRUE(Update());
    EXPECT_EQ(UserTables(), Strings{"T3"});
    EXPECT_EQ(Option(L"VERSION_DATE"), kThird);
    // Only the date was stored beforehand, yet the number comes out as the default.
    EXPECT_EQ(Option(L"VERSION_NUMB"), "1.01.001");
}

TEST_F(DBUpdateToolTest, FailingScriptStopsTheRunAndKeepsTheDateOfTheLastGoodOne)
{
    // The administrator's password of the settings must reach no log line.
    m_program.Write("settings.ini", "[MainDB]\r\nsysdba_password=Secret-Of-Admin\r\n");
    WriteScript(kFirst, CreateTable("T1"));
    WriteScript(kSecond, "create table T2 (N integer);\ninsert into NO_SUCH_TABLE values (1);\n");
    WriteScript(kThird, CreateTable("T3"));

    EXPECT_FALSE(Update());
    // T2 is listed afterwards, so the create of the failed script remained.
    EXPECT_EQ(UserTables(), (Strings{"T1", "T2"}));
    // The date stays at the last script that succeeded, so the next run starts again from kSecond.
    EXPECT_EQ(Option(L"VERSION_DATE"), kFirst);
    const std::wstring start = L"Error while executing script: Statement at line 2 failed: ";
    // Only the start of the error is fixed; the engine's text after it is checked just for the
    // table name.
    EXPECT_EQ(m_lastError.substr(0, start.size()), start) << std::string(m_lastError.begin(), m_lastError.end());
    EXPECT_NE(m_lastError.find(L"NO_SUCH_TABLE"), std::wstring::npos);
    EXPECT_TRUE(SharedHas(L"> ERROR"));
    EXPECT_TRUE(SharedHas(L"requires updating, but its modification errors occurred"));
    // Every line of both logs is scanned, not just the error lines.
    for (const auto* lines : {&m_sharedLines, &m_ownLines}) {
        for (const std::wstring& line : *lines)
            EXPECT_EQ(line.find(L"Secret-Of-Admin"), std::wstring::npos);
    }

    // The next start goes on with the script that failed, once it is mended.
    WriteScript(kSecond, "insert into T1 values (1);\n");
    ASSERT_TRUE(Update());
    EXPECT_EQ(UserTables(), (Strings{"T1", "T2", "T3"}));
    EXPECT_EQ(Option(L"VERSION_DATE"), kThird);
}

// One case of the parameterised test: the second script's text and the expected result, user
// tables, stored date and start of the error.
struct StatusCase
{
    const char* name;
    std::string second;
    bool updated;
    Strings tables;
    const char* date;
    // An empty prefix matches any error, including none.
    std::wstring error;
};

class DBUpdateToolStatusTest : public DBUpdateToolTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(DBUpdateToolStatusTest, EachScriptStandsOnItsOwnStatus)
{
    const StatusCase& c = GetParam();
    WriteScript(kFirst, CreateTable("T1"));
    // Only the second script varies; the first and third always create T1 and T3, so the table
    // list shows whether the run reached the third.
    WriteScript(kSecond, c.second);
    WriteScript(kThird, CreateTable("T3"));
    EXPECT_EQ(Update(), c.updated);
    EXPECT_EQ(UserTables(), c.tables);
    EXPECT_EQ(Option(L"VERSION_DATE"), c.date);
    // Comparing the first c.error.size() characters checks a prefix; with an empty expected error
    // this is always equal.
    EXPECT_EQ(m_lastError.substr(0, c.error.size()), c.error) << std::string(m_lastError.begin(), m_lastError.end());
}

// The second of three scripts varies. One that never reports its end must not inherit the success of the
// script before it; an empty one is a success that runs nothing.
INSTANTIATE_TEST_SUITE_P(
    SecondScript, DBUpdateToolStatusTest,
    ::testing::Values(
        StatusCase{"Empty", "", true, {"T1", "T3"}, kThird, L""},
        StatusCase{"CommentsOnly", "-- nothing to do\n", true, {"T1", "T3"}, kThird, L""},
        StatusCase{"ZeroByte", std::string("create table T2 (N integer);\0", 29), false, {"T1"}, kFirst,
                   L"The script file '"},
        StatusCase{"UnreadableText", "create table T2 (N integer);\ninsert into T1 values ('open);\n", false, {"T1"},
                   kFirst,
                   L"Error while executing script: The script can not be read: "
                   L"Quoted text opened on line 2 is not closed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DBUpdateToolTest, FirstScriptOfARunMayBeEmpty)
{
    // An empty first script still counts as run: the date moves to kFirst though nothing was
    // executed.
    WriteScript(kFirst, "");
    ASSERT_TRUE(Update()) << std::string(m_lastError.begin(), m_lastError.end());
    EXPECT_EQ(Option(L"VERSION_DATE"), kFirst);
}

TEST_F(DBUpdateToolTest, LostDateFailsTheUpdate)
{
    // The script succeeds, but from then on OPTIONS refuses every change.
    WriteScript(kFirst, "create exception READ_ONLY 'options are read-only';\n"
                        "set term ^ ;\n"
                        "create trigger OPTIONS_READ_ONLY for OPTIONS before insert or update as\n"
                        "begin\n  exception READ_ONLY;\nend^\n"
                        "set term ; ^\n");
    WriteScript(kSecond, CreateTable("T2"));
    // The first script runs and its trigger takes effect, but recording its date is refused, so
    // the run stops there and T2 is never created.
    EXPECT_FALSE(Update());
    EXPECT_EQ(m_lastError, L"Unable to write to the database the date of last update of its structure");
    // The stored date stays at the default.
    EXPECT_EQ(Option(L"VERSION_DATE"), "2009.11.20");
    // The exception and trigger are not tables, so the user table list stays empty.
    EXPECT_TRUE(UserTables().empty());
}

TEST_F(DBUpdateToolTest, FolderWithoutScriptsNeedsNoUpdate)
{
    // A file without .sql is ignored.
    m_program.Write("Update/ConfDB/readme.txt", "not a script");
    // A folder named like a script is not counted as one.
    std::filesystem::create_directories(m_program.Path("Update/ConfDB/2030.01.01.sql"));
    ASSERT_TRUE(Update());
    EXPECT_TRUE(OwnHas(L"Loaded 0 script files"));
    EXPECT_TRUE(SharedHas(L"Database structure update is not required"));
    // The loading step is expected to be skipped when no script exists.
    EXPECT_FALSE(OwnHas(L"Load library to update the database structure..."));
    EXPECT_EQ(Option(L"VERSION_DATE"), "2009.11.20");
}

// Reproduces a silent stop of every later update: a script not named after a date sorted after the dates, ran,
// and left its name as VERSION_DATE, so no dated script ever counted as pending again. A name that is no date
// now stops the update before any script runs, wherever it sorts.
TEST_F(DBUpdateToolTest, ScriptNotNamedAfterADateStopsTheUpdateBeforeAnyScriptRuns)
{
    // Each name breaks yyyy.mm.dd differently: no date, one-digit month and day, a suffix after a
    // valid date, a letter in the day.
    for (const char* name : {"readme", "2020.1.5", "2020.01.15-fix", "2020.01.1x"}) {
        SCOPED_TRACE(name);
        // The folder is rebuilt each round so only kFirst and the odd name are in it.
        std::filesystem::remove_all(m_program.Path("Update/ConfDB"));
        std::filesystem::create_directories(m_program.Path("Update/ConfDB"));
        WriteScript(kFirst, CreateTable("T1"));
        WriteScript(name, CreateTable("ODD"));

        EXPECT_FALSE(Update());
        const std::wstring expected = L"The update script '" + m_program.Wide() + L"Update/ConfDB/" +
                                      Utf8ToWide(name) + L".sql' is not named after a date (yyyy.mm.dd); no " +
                                      L"script is run";
        EXPECT_EQ(m_lastError, expected) << std::string(m_lastError.begin(), m_lastError.end());
        // kFirst is valid and sorts before some of these names, yet it must not run either.
        EXPECT_TRUE(UserTables().empty());
        EXPECT_EQ(Option(L"VERSION_DATE"), "2009.11.20");
    }
}

TEST_F(DBUpdateToolTest, ServerTheConnectionTextCannotHoldStopsTheUpdateBeforeAnyScriptRuns)
{
    WriteScript(kFirst, CreateTable("T1"));
    // The address holds colons; the test expects the refusal to come before kFirst runs, leaving
    // no table and the default date.
    m_dataAccess->SetServer("fe80::1");
    EXPECT_FALSE(Update());
    EXPECT_EQ(m_lastError, L"Can not connect the update scripts to the database: The server 'fe80::1' for the "
                           L"connection text holds ':'; write an IPv6 address between brackets ([fe80::1])");
    EXPECT_TRUE(UserTables().empty());
    EXPECT_EQ(Option(L"VERSION_DATE"), "2009.11.20");
}

TEST_F(DBUpdateToolTest, UnregisteredToolRunsNoScript)
{
    WriteScript(kFirst, CreateTable("T1"));
    // Built as the others are but never registered through CCurrentUpdater.
    std::unique_ptr<CDBUpdateTool> tool = MakeTool();
    EXPECT_FALSE(tool->UpdateDatabase());
    EXPECT_EQ(tool->GetLastError(), L"The updater is not registered as the running one; no script is run");
    EXPECT_TRUE(UserTables().empty());
}

TEST_F(DBUpdateToolTest, MissingSettingsAndConnectionAreReported)
{
    std::unique_ptr<CDBUpdateTool> tool = MakeTool();
    // Each tool lacks exactly one thing: a database, a program folder, a scripts folder, or a
    // database it can connect to.
    CDBUpdateTool noDatabase(nullptr);
    noDatabase.SetProgramFolder(m_program.Wide());
    noDatabase.SetScriptsFolder(L"Update/ConfDB/");
    CDBUpdateTool noProgramFolder(m_dataAccess.get());
    noProgramFolder.SetScriptsFolder(L"Update/ConfDB/");
    CDBUpdateTool noScriptsFolder(m_dataAccess.get());
    noScriptsFolder.SetProgramFolder(m_program.Wide());
    // The file does not exist, so this object cannot connect.
    CdbAPIBase unreachable("", m_program.Path("missing.fdb").string());
    CDBUpdateTool notConnected(&unreachable);
    notConnected.SetProgramFolder(m_program.Wide());
    notConnected.SetScriptsFolder(L"Update/ConfDB/");
    const struct
    {
        CDBUpdateTool* tool;
        const wchar_t* error;
    } cases[] = {
        {&noDatabase, L"Not specified database"},
        {&noProgramFolder, L"Not specified root directory of the program"},
        {&noScriptsFolder, L"Not specified directory with scripts for updating"},
        {&notConnected, L"No database connection"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE takes narrow text; each wide character of the ASCII message is copied into
        // a char.
        SCOPED_TRACE(std::string(c.error, c.error + std::wcslen(c.error)));
        EXPECT_FALSE(c.tool->UpdateDatabase());
        EXPECT_EQ(c.tool->GetLastError(), c.error);
    }
}

}  // namespace

// Through the server the scripts attach with the administrator's password of the settings.
TEST(DBUpdateToolOnServer, ScriptsLogInWithTheAdministratorPasswordOfTheSettings)
{
    // Starts a server whose databases live in its own folder, reached through LoopbackServer's
    // host.
    TemporaryServerDatabase server;
    TempFolder program;
    // The scope clears the program folder at the end of the test, including an early return from a
    // failed assertion.
    const ProgramFolderScope programFolder(program.Wide());
    std::filesystem::create_directories(program.Path("Update/ConfDB"));
    program.Write("Update/ConfDB/2020.01.15.sql", CreateTable("T1"));
    const std::string path = (server.Folder() / "app.fdb").string();
    std::string error;
    // The database is created through the server with its administrator account.
    ASSERT_EQ(EnsureDatabaseFile(LoopbackServer::Host(), path, LoopbackServer::kAdminUser,
                                 LoopbackServer::kAdminPassword, error),
              DatabaseFileState::Created)
        << error;
    CdbAPIBase dataAccess(LoopbackServer::Host(), path);
    ASSERT_TRUE(dataAccess.Connect());

    const struct
    {
        std::string password;
        bool updated;
        std::wstring error;
    } cases[] = {
        {"wrong-secret", false,
         L"Error while connecting to database: Can not attach database " + Utf8ToWide(LoopbackServer::Host()) + L":" + Utf8ToWide(path) + L": "},
        {LoopbackServer::kAdminPassword, true, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        // settings.ini is rewritten before each case, so each new tool meets that case's password.
        program.Write("settings.ini", "[MainDB]\r\nsysdba_password=" + c.password + "\r\n");
        std::vector<std::wstring> lines;
        CLogger shared;
        shared.SetCallback([&](std::wstring line) { lines.push_back(std::move(line)); });
        // A new tool per case, so no error or state carries over from the failed case.
        CDBUpdateTool tool(&dataAccess);
        tool.SetSharedLogger(&shared);
        tool.SetProgramFolder(program.Wide());
        tool.SetScriptsFolder(L"Update/ConfDB/");
        bool updated = false;
        {
            CCurrentUpdater current(tool);
            updated = tool.UpdateDatabase();
        }
        EXPECT_EQ(updated, c.updated);
        EXPECT_EQ(tool.GetLastError().substr(0, c.error.size()), c.error);
        for (const std::wstring& line : lines)
            EXPECT_EQ(line.find(L"secret"), std::wstring::npos);
    }
    // After both cases the stored date is the script's: the failed case did not record it, the
    // second did.
    std::wstring date;
    ASSERT_TRUE(dataAccess.GetOption(L"VERSION_DATE", date));
    EXPECT_EQ(date, L"2020.01.15");
}

// The shipped scripts, run by the updater on a new database, give the application's schema.
class ApplicationSchemaTest : public DBUpdateToolTest
{
protected:
    void SetUp() override
    {
        DBUpdateToolTest::SetUp();
        // Copies every shipped script from the source folder given at build time into the fresh
        // scripts folder.
        for (const auto& entry : std::filesystem::directory_iterator(KELVARO_CONFDB_SOURCE_DIR))
            std::filesystem::copy_file(entry.path(), m_program.Path("Update/ConfDB") / entry.path().filename());
        // SetUp runs the full update once, so each test starts from the complete schema.
        ASSERT_TRUE(Update()) << std::string(m_lastError.begin(), m_lastError.end());
    }
};

TEST_F(ApplicationSchemaTest, EveryTableColumnAndTypeIsThereAndASecondRunHasNothingToDo)
{
    // Renders each user column as TABLE.COLUMN TYPE, turning the engine's type codes into names
    // and adding the character set for VARCHAR; an unlisted code shows as TYPE n, so a new type
    // fails the comparison.
    const Strings columns = QueryColumn(
        m_path,
        "select trim(rf.RDB$RELATION_NAME) || '.' || trim(rf.RDB$FIELD_NAME) || ' ' || "
        "case f.RDB$FIELD_TYPE when 7 then 'SMALLINT' when 8 then 'INTEGER' when 27 then 'DOUBLE PRECISION' "
        "when 35 then 'TIMESTAMP' when 261 then 'BLOB' "
        "when 37 then 'VARCHAR ' || coalesce(trim(cs.RDB$CHARACTER_SET_NAME), '?') "
        "else 'TYPE ' || f.RDB$FIELD_TYPE end "
        "from RDB$RELATION_FIELDS rf "
        "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
        "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
        "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 order by 1");
    const Strings expected = {
        "ACTIONS.AUTORIZED SMALLINT",
        "ACTIONS.ID INTEGER",
        "ACTIONS.NAME VARCHAR WIN1251",
        "ACTIONS.TEXT VARCHAR WIN1251",
        "ARCHDATA.DATA DOUBLE PRECISION",
        "ARCHDATA.DATETIME TIMESTAMP",
        "ARCHDATA.PARAM_ID INTEGER",
        "ARCHDATA.STATE SMALLINT",
        "ARCHPERIOD.DATETIME TIMESTAMP",
        "ARCHPERIOD.DEVICE_ID INTEGER",
        "ARCHPERIOD.PERIOD INTEGER",
        "DEVICE.DEV_TYPE_ID INTEGER",
        "DEVICE.HAS_LOGIC INTEGER",
        "DEVICE.ID INTEGER",
        "DEVICE.SERIAL_NO VARCHAR WIN1251",
        "DEVICE.STATE INTEGER",
        "DEVICEHISTORY.BIT_ACTIVE INTEGER",
        "DEVICEHISTORY.BIT_INDEX INTEGER",
        "DEVICEHISTORY.DATETIME TIMESTAMP",
        "DEVICEHISTORY.DEVICE_ID INTEGER",
        "DEVICEHISTORY.NUMBER INTEGER",
        "DEVICEHISTORY.TEXT BLOB",
        "DEVICELABEL.BEGIN_TIME TIMESTAMP",
        "DEVICELABEL.DEVICE_ID INTEGER",
        "DEVICELABEL.END_TIME TIMESTAMP",
        "DEVICELABEL.ID INTEGER",
        "DEVICELABEL.ISACTIVE INTEGER",
        "DEVICELABEL.LABEL_ID INTEGER",
        "DEVICELOGIC.ARCHIVAL INTEGER",
        "DEVICELOGIC.DEVICE_ID INTEGER",
        "DEVICELOGIC.DEVVAR_ID INTEGER",
        "DEVICELOGIC.DEVVAR_INDEX INTEGER",
        "DEVICELOGIC.ID INTEGER",
        "DEVICELOGIC.MEASUNIT_ID INTEGER",
        "DEVICELOGIC.SHOWTEXT VARCHAR WIN1251",
        "DEVTEMPLATE.ARCHIVAL INTEGER",
        "DEVTEMPLATE.DEVTYPE_ID INTEGER",
        "DEVTEMPLATE.DEVVAR_ID INTEGER",
        "DEVTEMPLATE.DEVVAR_INDEX INTEGER",
        "DEVTEMPLATE.ID INTEGER",
        "DEVTEMPLATE.MEASUNIT_ID INTEGER",
        "DEVTEMPLATE.SHOWTEXT VARCHAR WIN1251",
        "DEVVAR.DEVTYPE_ID INTEGER",
        "DEVVAR.ID INTEGER",
        "DEVVAR.SHOWTEXT VARCHAR WIN1251",
        "DEVVAR.VARADDR INTEGER",
        "DEVVAR.VARNAME VARCHAR WIN1251",
        "DEVVAR.VARSIZE INTEGER",
        "DEVVAR.VARTYPE INTEGER",
        "DEVVAR.WRITABLE INTEGER",
        "EVENTLOG.ACTION_ID INTEGER",
        "EVENTLOG.DATETIME TIMESTAMP",
        "EVENTLOG.HOST_ID INTEGER",
        "EVENTLOG.TEXT BLOB",
        "EVENTLOG.USER_ID INTEGER",
        "GROUPS.GROUPID INTEGER",
        "GROUPS.USERID INTEGER",
        "HOST.ID INTEGER",
        "HOST.IP VARCHAR WIN1251",
        "HOST.TEXT VARCHAR WIN1251",
        "LABEL.ID INTEGER",
        "LABEL.LABEL VARCHAR WIN1251",
        "OPTIONS.DATA VARCHAR WIN1251",
        "OPTIONS.NAME VARCHAR WIN1251",
        "PRIVILEGIES.ACTIONID INTEGER",
        "PRIVILEGIES.ALLOW INTEGER",
        "PRIVILEGIES.USERID INTEGER",
        "SUPDEVTYPE.DATA BLOB",
        "SUPDEVTYPE.DEV_NAME VARCHAR WIN1251",
        "SUPDEVTYPE.DEV_VERS VARCHAR WIN1251",
        "SUPDEVTYPE.HAS_TEMPLATE INTEGER",
        "SUPDEVTYPE.HAS_VARS INTEGER",
        "SUPDEVTYPE.ID INTEGER",
        "SUPDEVTYPE.PROTOCOL_VERS INTEGER",
        "USERS.FIRSTNAME VARCHAR WIN1251",
        "USERS.ID INTEGER",
        "USERS.ISGROUP INTEGER",
        "USERS.LASTNAME VARCHAR WIN1251",
        "USERS.PWDCODE VARCHAR WIN1251",
        "USERS.SECONDNAME VARCHAR WIN1251",
    };
    EXPECT_EQ(columns, expected);
    // 17 user tables, OPTIONS among them, the same as the distinct tables in the list above.
    EXPECT_EQ(QueryColumn(m_path, "select count(distinct RDB$RELATION_NAME) from RDB$RELATIONS "
                                  "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
              Strings{"17"});

    // The two lengths the program relies on: a serial number of exactly 16 characters, a 32-digit password code.
    const std::string length = "select f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS rf join RDB$FIELDS f "
                               "on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$FIELD_NAME = ";
    // The query matches by column name alone; SERIAL_NO and PWDCODE each occur in one table, so
    // one row comes back.
    EXPECT_EQ(QueryColumn(m_path, length + "'SERIAL_NO'"), Strings{"16"});
    const Strings pwdCode = QueryColumn(m_path, length + "'PWDCODE'");
    ASSERT_EQ(pwdCode.size(), 1u);
    // At least 32, so a longer column also passes.
    EXPECT_GE(std::stoi(pwdCode[0]), 32);

    // The stored date must be that of the newest shipped script.
    EXPECT_EQ(Option(L"VERSION_DATE"), "2026.12.16");
    // A second run over the shipped scripts must find nothing pending.
    ASSERT_TRUE(Update());
    EXPECT_TRUE(SharedHas(L"Database structure update is not required"));
}

TEST_F(ApplicationSchemaTest, IdProceduresGiveNewPositiveIdsInAReadOnlyTransaction)
{
    const Strings tables = {"ACTIONS", "USERS", "LABEL", "SUPDEVTYPE", "DEVICE", "DEVICELABEL", "DEVVAR",
                            "HOST", "DEVTEMPLATE", "DEVICELOGIC"};
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        const std::string call = "execute procedure SP_GEN_" + table + "_ID";
        // The tables are empty, and the second call must still give a larger id than the first, so
        // each call advances.
        const Strings first = QueryColumn(m_path, call);
        const Strings second = QueryColumn(m_path, call);
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_GT(std::stoi(first[0]), 0);
        EXPECT_GT(std::stoi(second[0]), std::stoi(first[0]));
    }
    // The procedures starting with SP_GEN_ must give as many rows here as there are tables in the
    // list.
    EXPECT_EQ(QueryColumn(m_path, "select trim(RDB$PROCEDURE_NAME) || ' ' || trim(RDB$PARAMETER_NAME) "
                                  "from RDB$PROCEDURE_PARAMETERS where RDB$PARAMETER_TYPE = 1 "
                                  "and RDB$PROCEDURE_NAME starting with 'SP_GEN_' order by 1")
                  .size(),
              tables.size());
}

TEST_F(ApplicationSchemaTest, AnArchivedValueIsStoredOncePerParameterAndTime)
{
    const std::string insert = "insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) "
                               "values (7, '04.03.2011 23:30:00.0000', 0, 1.5)";
    // The first insert is accepted; the same PARAM_ID and DATETIME again is refused, while another
    // parameter at the same time is accepted.
    ExecuteCommitted(m_path, {insert});
    EXPECT_THROW(ExecuteCommitted(m_path, {insert}), FBC::SQLException);
    ExecuteCommitted(m_path, {"insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) "
                              "values (8, '04.03.2011 23:30:00.0000', 0, 1.5)"});
    EXPECT_EQ(QueryColumn(m_path, "select count(*) from ARCHDATA"), Strings{"2"});
}

// A database made before the logger events had their key holds repeated events from repeated downloads.
TEST_F(DBUpdateToolTest, UpdateKeepsOneOfEachStoredLoggerEventAndThenRefusesRepeats)
{
    const auto copyScript = [this](const char* name) {
        std::filesystem::copy_file(std::filesystem::path(KELVARO_CONFDB_SOURCE_DIR) / name,
                                   m_program.Path("Update/ConfDB") / name);
    };
    // Only the script before the key is present at first, so repeated events can still be stored.
    copyScript("2026.12.12.sql");
    ASSERT_TRUE(Update()) << std::string(m_lastError.begin(), m_lastError.end());
    const auto event = [](int device, int number, const char* time, const char* text) {
        // A negative number is written as null; each call builds one insert.
        return "insert into DEVICEHISTORY (DEVICE_ID, DATETIME, NUMBER, BIT_INDEX, BIT_ACTIVE, TEXT) values (" +
               std::to_string(device) + ", '" + time + "', " + (number < 0 ? "null" : std::to_string(number)) +
               ", 1, 1, '" + text + "')";
    };
    // Nine events: three identical (1, 5, :00), two (1, 6), one each of (2, 5) and (1, 5, :01),
    // two identical with a null number.
    ExecuteCommitted(m_path, {event(1, 5, "04.03.2011 23:30:00", "a"), event(1, 5, "04.03.2011 23:30:00", "a"),
                              event(1, 5, "04.03.2011 23:30:00", "a"), event(1, 6, "04.03.2011 23:30:00", "b"),
                              event(2, 5, "04.03.2011 23:30:00", "c"), event(1, 5, "04.03.2011 23:30:01", "d"),
                              event(1, 6, "04.03.2011 23:30:00", "b"), event(1, -1, "04.03.2011 23:30:00", "e"),
                              event(1, -1, "04.03.2011 23:30:00", "e")});

    // Copying the next script makes it the only one pending.
    copyScript("2026.12.13.sql");
    ASSERT_TRUE(Update()) << std::string(m_lastError.begin(), m_lastError.end());
    EXPECT_EQ(Option(L"VERSION_DATE"), "2026.12.13");
    // The key takes two events without a number at the same time for the same.
    EXPECT_EQ(QueryColumn(m_path, "select DEVICE_ID || ' ' || coalesce(NUMBER, 0) || ' ' || "
                                  "cast(extract(second from DATETIME) as integer) from DEVICEHISTORY order by 1"),
              (Strings{"1 0 0", "1 5 0", "1 5 1", "1 6 0", "2 5 0"}));
    // A repeat of (1, 5, :00) with different text is refused, so the text is not part of the key;
    // number 7 is new and accepted.
    EXPECT_THROW(ExecuteCommitted(m_path, {event(1, 5, "04.03.2011 23:30:00", "again")}), FBC::SQLException);
    ExecuteCommitted(m_path, {event(1, 7, "04.03.2011 23:30:00", "new")});
    EXPECT_EQ(QueryColumn(m_path, "select count(*) from DEVICEHISTORY"), Strings{"6"});
}

// A database made before deletions took memberships and grants with them holds rows naming deleted ids.
TEST_F(DBUpdateToolTest, UpdateRemovesMembershipsAndGrantsOfDeletedIdsAndDeletionsCascadeAfterIt)
{
    const auto copyScript = [this](const char* name) {
        std::filesystem::copy_file(std::filesystem::path(KELVARO_CONFDB_SOURCE_DIR) / name,
                                   m_program.Path("Update/ConfDB") / name);
    };
    copyScript("2026.12.12.sql");
    copyScript("2026.12.13.sql");
    // The first two scripts run before the orphan rows are stored.
    ASSERT_TRUE(Update()) << std::string(m_lastError.begin(), m_lastError.end());
    // Users 1 and 2 and group 10 exist; 3 and group 11 were deleted and left their rows behind.
    ExecuteCommitted(m_path, {"insert into USERS (ID, ISGROUP, LASTNAME) values (1, 0, 'One')",
                              "insert into USERS (ID, ISGROUP, LASTNAME) values (2, 0, 'Two')",
                              "insert into USERS (ID, ISGROUP, LASTNAME) values (10, 1, 'Kept')",
                              "insert into GROUPS (GROUPID, USERID) values (10, 1)",
                              "insert into GROUPS (GROUPID, USERID) values (10, 3)",
                              "insert into GROUPS (GROUPID, USERID) values (11, 1)",
                              "insert into GROUPS (GROUPID, USERID) values (10, null)",
                              "insert into PRIVILEGIES (USERID, ACTIONID, ALLOW) values (1, 5, 1)",
                              "insert into PRIVILEGIES (USERID, ACTIONID, ALLOW) values (10, 5, 1)",
                              "insert into PRIVILEGIES (USERID, ACTIONID, ALLOW) values (3, 5, 1)",
                              "insert into PRIVILEGIES (USERID, ACTIONID, ALLOW) values (11, 6, 1)",
                              "insert into EVENTLOG (DATETIME, USER_ID, HOST_ID, ACTION_ID) "
                              "values ('13.12.2026 10:00:00', 3, 0, 5)"});

    // The deleted ids' rows are in place; now the cleanup script runs.
    copyScript("2026.12.14.sql");
    ASSERT_TRUE(Update()) << std::string(m_lastError.begin(), m_lastError.end());
    EXPECT_EQ(Option(L"VERSION_DATE"), "2026.12.14");
    const std::string groups = "select GROUPID || ':' || USERID from GROUPS order by 1";
    const std::string grants = "select USERID || ':' || ACTIONID from PRIVILEGIES order by 1";
    // Only user 1's membership in group 10 remains: the rows of user 3, group 11 and the null user
    // are gone.
    EXPECT_EQ(QueryColumn(m_path, groups), Strings{"10:1"});
    // Text order puts 10:5 before 1:5 because '0' sorts before ':'.
    EXPECT_EQ(QueryColumn(m_path, grants), (Strings{"10:5", "1:5"}));

    // After the update, deleting group 10 removes its membership of user 2 and its grant; user 2's
    // own grant stays.
    ExecuteCommitted(m_path, {"insert into GROUPS (GROUPID, USERID) values (10, 2)",
                              "insert into PRIVILEGIES (USERID, ACTIONID, ALLOW) values (2, 6, 1)",
                              "delete from USERS where ID = 10"});
    EXPECT_EQ(QueryColumn(m_path, groups), Strings{});
    EXPECT_EQ(QueryColumn(m_path, grants), (Strings{"1:5", "2:6"}));
    // Deleting user 2 removes both the membership row naming it and its grant.
    ExecuteCommitted(m_path, {"insert into GROUPS (GROUPID, USERID) values (1, 2)", "delete from USERS where ID = 2"});
    EXPECT_EQ(QueryColumn(m_path, groups), Strings{});
    EXPECT_EQ(QueryColumn(m_path, grants), Strings{"1:5"});
    // The user event log keeps the rows of deleted users.
    EXPECT_EQ(QueryColumn(m_path, "select count(*) from EVENTLOG where USER_ID = 3"), Strings{"1"});
}

// A database made before deletions of types and variables cascaded holds catalogue rows pointing nowhere, and a
// logger whose type is gone.
TEST_F(DBUpdateToolTest, UpdateRemovesOrphanCatalogueRowsKeepsOrphanLoggersAndTypeDeletionsCascadeAfterIt)
{
    // The three earlier scripts bring the database to the state before the cleanup script.
    for (const char* name : {"2026.12.12.sql", "2026.12.13.sql", "2026.12.14.sql"})
        std::filesystem::copy_file(std::filesystem::path(KELVARO_CONFDB_SOURCE_DIR) / name,
                                   m_program.Path("Update/ConfDB") / name);
    ASSERT_TRUE(Update()) << std::string(m_lastError.begin(), m_lastError.end());
    const auto variable = [](int id, int type) {
        return "insert into DEVVAR (ID, DEVTYPE_ID, SHOWTEXT, VARNAME, VARTYPE, VARSIZE) values (" + std::to_string(id)
               + ", " + std::to_string(type) + ", 'v', 'v', 0, 1)";
    };
    const auto devTemplate = [](int id, int type, int var) {
        return "insert into DEVTEMPLATE (ID, DEVTYPE_ID, DEVVAR_ID, DEVVAR_INDEX, SHOWTEXT) values ("
               + std::to_string(id) + ", " + std::to_string(type) + ", " + std::to_string(var) + ", 0, 't')";
    };
    // Loggers 5 (type 9, gone) and 6 (type 1), each with a parameter, a value, an event, a label link, a period.
    std::vector<std::string> rows{"insert into SUPDEVTYPE (ID, DEV_NAME, DEV_VERS) values (1, 'A', '1')",
                                  "insert into SUPDEVTYPE (ID, DEV_NAME, DEV_VERS) values (2, 'B', '1')",
                                  variable(10, 1), variable(11, 1), variable(20, 2), variable(30, 9),
                                  devTemplate(100, 1, 10), devTemplate(101, 1, 31), devTemplate(102, 1, 11),
                                  devTemplate(200, 2, 20), devTemplate(300, 9, 30)};
    // Logger 5 gets type 9, which no type row holds; logger 6 gets type 1.
    for (const int device : {5, 6}) {
        const std::string id = std::to_string(device);
        // Parameter ids are device * 10, 50 and 60; the per-logger query relies on this to find
        // ARCHDATA by D.ID * 10.
        const std::string logic = std::to_string(device * 10);
        const std::string type = device == 5 ? "9" : "1";
        rows.push_back("insert into DEVICE (ID, DEV_TYPE_ID, SERIAL_NO, STATE, HAS_LOGIC) values (" + id + ", "
                       + type + ", 'SN" + id + "', 0, 1)");
        rows.push_back("insert into DEVICELOGIC (ID, DEVICE_ID, DEVVAR_ID, DEVVAR_INDEX, MEASUNIT_ID, SHOWTEXT, "
                       "ARCHIVAL) values (" + logic + ", " + id + ", 10, 0, 1, 'T', 1)");
        rows.push_back("insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) values (" + logic
                       + ", '01.01.2020 00:00:00.0000', 0, 1)");
        rows.push_back("insert into DEVICEHISTORY (DEVICE_ID, DATETIME, NUMBER, BIT_INDEX, BIT_ACTIVE) values (" + id
                       + ", '01.01.2020 00:00:00.0000', 1, 2, 1)");
        rows.push_back("insert into DEVICELABEL (ID, DEVICE_ID, LABEL_ID, ISACTIVE, BEGIN_TIME, END_TIME) values ("
                       + id + ", " + id + ", 1, 1, '01.01.2020 00:00:00.0000', '01.01.2020 00:00:00.0000')");
        rows.push_back("insert into ARCHPERIOD (DEVICE_ID, DATETIME, PERIOD) values (" + id
                       + ", '01.01.2020 00:00:00.0000', 120)");
    }
    // The catalogue orphans: variable 30 and template 300 of missing type 9, and template 101
    // naming missing variable 31.
    ExecuteCommitted(m_path, rows);

    std::filesystem::copy_file(std::filesystem::path(KELVARO_CONFDB_SOURCE_DIR) / "2026.12.16.sql",
                               m_program.Path("Update/ConfDB") / "2026.12.16.sql");
    ASSERT_TRUE(Update()) << std::string(m_lastError.begin(), m_lastError.end());
    EXPECT_EQ(Option(L"VERSION_DATE"), "2026.12.16");
    // Variable 30 and templates 101 and 300 are gone; the rest stays.
    EXPECT_EQ(QueryColumn(m_path, "select ID from DEVVAR order by ID"), (Strings{"10", "11", "20"}));
    EXPECT_EQ(QueryColumn(m_path, "select ID from DEVTEMPLATE order by ID"), (Strings{"100", "102", "200"}));
    const std::string perLogger =
        "select D.ID || ':' || (select count(*) from DEVICELOGIC L where L.DEVICE_ID = D.ID) || "
        "(select count(*) from ARCHDATA A where A.PARAM_ID = D.ID * 10) || "
        "(select count(*) from DEVICEHISTORY H where H.DEVICE_ID = D.ID) || "
        "(select count(*) from DEVICELABEL B where B.DEVICE_ID = D.ID) || "
        "(select count(*) from ARCHPERIOD P where P.DEVICE_ID = D.ID) from DEVICE D order by D.ID";
    // Each logger keeps one row in each of the five tables, shown as five 1s after its id, logger
    // 5 too.
    EXPECT_EQ(QueryColumn(m_path, perLogger), (Strings{"5:11111", "6:11111"}));
    EXPECT_TRUE(SharedHas(L"Kept data logger ID 5 (serial number SN5) whose device type 9 does not exist"));
    // Only a logger whose type is missing is reported.
    EXPECT_FALSE(SharedHas(L"Kept data logger ID 6"));

    // Another program deletes a variable, then a type.
    ExecuteCommitted(m_path, {"delete from DEVVAR where ID = 11"});
    // Deleting variable 11 takes template 102 with it.
    EXPECT_EQ(QueryColumn(m_path, "select ID from DEVTEMPLATE order by ID"), (Strings{"100", "200"}));
    ExecuteCommitted(m_path, {"delete from SUPDEVTYPE where ID = 1"});
    // Deleting type 1 takes logger 6 with all its rows, plus variable 10 and template 100; logger
    // 5 and type 2's rows stay.
    EXPECT_EQ(QueryColumn(m_path, perLogger), Strings{"5:11111"});
    EXPECT_EQ(QueryColumn(m_path, "select count(*) from ARCHDATA"), Strings{"1"});
    EXPECT_EQ(QueryColumn(m_path, "select ID from DEVVAR order by ID"), Strings{"20"});
    EXPECT_EQ(QueryColumn(m_path, "select ID from DEVTEMPLATE order by ID"), Strings{"200"});
}

TEST_F(ApplicationSchemaTest, DeletingALoggerRemovesWhatWasRecordedForIt)
{
    std::vector<std::string> rows;
    for (const int device : {1, 2}) {
        const std::string id = std::to_string(device);
        const std::string logic = std::to_string(device * 10);
        // Fifteen fixed characters plus the id make 16, the length the schema test checks.
        rows.push_back("insert into DEVICE (ID, DEV_TYPE_ID, SERIAL_NO, STATE, HAS_LOGIC) values (" + id
                       + ", 1, '1234567890ABCDE" + id + "', 0, 1)");
        rows.push_back("insert into DEVICELOGIC (ID, DEVICE_ID, DEVVAR_ID, DEVVAR_INDEX, MEASUNIT_ID, SHOWTEXT, "
                       "ARCHIVAL) values (" + logic + ", " + id + ", 1, 0, 1, 'T', 1)");
        rows.push_back("insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) values (" + logic
                       + ", '01.01.2020 00:00:00.0000', 0, 1)");
        rows.push_back("insert into DEVICEHISTORY (DEVICE_ID, DATETIME, NUMBER, BIT_INDEX, BIT_ACTIVE) values (" + id
                       + ", '01.01.2020 00:00:00.0000', 1, 2, 1)");
        rows.push_back("insert into DEVICELABEL (ID, DEVICE_ID, LABEL_ID, ISACTIVE, BEGIN_TIME, END_TIME) values ("
                       + id + ", " + id + ", 1, 1, '01.01.2020 00:00:00.0000', '01.01.2020 00:00:00.0000')");
        rows.push_back("insert into ARCHPERIOD (DEVICE_ID, DATETIME, PERIOD) values (" + id
                       + ", '01.01.2020 00:00:00.0000', 120)");
    }
    ExecuteCommitted(m_path, rows);
    // Deleting logger 1 must remove its row from each of the five related tables, leaving one row
    // in every table.
    ExecuteCommitted(m_path, {"delete from DEVICE where ID = 1"});

    const std::string count =
        "select (select count(*) from DEVICE) || ' ' || (select count(*) from DEVICELOGIC) || ' ' || "
        "(select count(*) from ARCHDATA) || ' ' || (select count(*) from DEVICEHISTORY) || ' ' || "
        "(select count(*) from DEVICELABEL) || ' ' || (select count(*) from ARCHPERIOD) from RDB$DATABASE";
    EXPECT_EQ(QueryColumn(m_path, count), Strings{"1 1 1 1 1 1"});
    // The remaining rows belong to logger 2: its parameter 20 and its DEVICELOGIC row.
    EXPECT_EQ(QueryColumn(m_path, "select (select max(DEVICE_ID) from DEVICELOGIC) || ' ' || "
                                  "(select max(PARAM_ID) from ARCHDATA) from RDB$DATABASE"),
              Strings{"2 20"});
}
