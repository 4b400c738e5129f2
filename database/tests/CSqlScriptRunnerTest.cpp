// Tests of running SQL scripts on the embedded engine.
#include "database/CSqlScriptRunner.h"

#include "database/CSqlConnectionText.h"
#include "database/tests/SqlTestSupport.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// What the runner reported through its callbacks during one test.
struct Reports
{
    // Holds one entry per OnConnectError call, in call order; the refused-connection test expects
    // exactly one per failed Connect.
    std::vector<std::string> connectErrors;
    // Holds (statement text, message) pairs; when the script cannot be read at all, the statement
    // part is an empty string because no statement was cut out.
    std::vector<std::pair<std::string, std::string>> execErrors;
    std::vector<std::pair<std::string, std::string>> progress;
    // Holds (summary, status) pairs; the tests expect status 1 after a full run and 0 when the
    // script stopped or was not run.
    std::vector<std::pair<std::string, int>> finishes;
};

// This is global because the callbacks are plain functions with no context argument. SetUp resets
// it before each test, and a test that runs the runner twice resets it again by hand.
Reports g_reports;

// Each callback copies the C string into an owned std::string, so the record does not depend on
// the runner's buffer once the call returns; each returns 0.
int OnConnectError(const char* message)
{
    g_reports.connectErrors.emplace_back(message);
    return 0;
}

int OnExecError(const char* statement, const char* message)
{
    g_reports.execErrors.emplace_back(statement, message);
    return 0;
}

int OnProgress(const char* position, const char* firstLine)
{
    g_reports.progress.emplace_back(position, firstLine);
    return 0;
}

int OnFinish(const char* summary, int status)
{
    g_reports.finishes.emplace_back(summary, status);
    return 0;
}

// Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's fatal assertions only work in functions
// returning void; on failure the test goes on with whatever Format left in text.
std::string Formatted(const CSqlConnectionText& settings)
{
    std::string text;
    std::string error;
    EXPECT_TRUE(settings.Format(text, error)) << error;
    return text;
}

class SqlScriptRunnerTest : public ::testing::Test
{
protected:
    // Gives every test empty reports, so counts such as finishes.size() == 1 refer only to that
    // test's run.
    void SetUp() override { g_reports = Reports(); }

    std::string ConnectionText() const
    {
        CSqlConnectionText settings;
        settings.database = m_temporary.Path();
        settings.password = "pondlarix";
        return Formatted(settings);
    }

    // Attaches and runs `script`; the status the runner returned.
    int Run(const std::string& script)
    {
        // A nonzero result means the attach was refused. ADD_FAILURE is non-fatal, so the script
        // still runs and the test also fails on the runner's own "No database is attached" report.
        if (m_runner.Connect(ConnectionText().c_str(), OnConnectError) != 0)
            ADD_FAILURE() << "not attached: " << (g_reports.connectErrors.empty() ? "" : g_reports.connectErrors[0]);
        return m_runner.ExecScriptText(script.c_str(), OnExecError, OnProgress, OnFinish);
    }

    // Reads through the database path rather than through m_runner, so the checks see what the
    // script left behind in the file.
    std::vector<std::string> Query(const std::string& sql) const { return QueryColumn(m_temporary.Path(), sql); }

    // Declared before m_runner, so it is built first and destroyed last: the runner is torn down
    // while the temporary database still exists.
    TemporaryDatabase m_temporary;
    CSqlScriptRunner m_runner;
};

using Strings = std::vector<std::string>;

TEST_F(SqlScriptRunnerTest, RunsTerminatorsCommentsAndQuotedTextAsTheInteractiveToolDoes)
{
    const std::string script =
        "/* header; with 'a quote */\n"
        "SET SQL DIALECT 3;\n"
        "create table T (NAME varchar(40), N integer); -- created; committed before the insert uses it\n"
        "insert into T values ('semi;colon', 1);\n"
        "insert into T values ('it''s; \"double\"', 2);\n"
        "insert into T values ('-- not a comment /* nor this */', 3);\n"
        "set term ^ ;\n"
        "create procedure ADD_ROW (V varchar(40)) as\n"
        "begin\n"
        "  insert into T values (:V, 4); /* ; inside the body */\n"
        "end^\n"
        "set term ; ^\n"
        "execute procedure ADD_ROW('from procedure');\n"
        "COMMIT WORK;\n"
        "insert into T values ('\xEC''\xFF\xF1\xEE', 5);\n";
    EXPECT_EQ(Run(script), CSqlScriptRunner::kStatusSuccess);

    EXPECT_TRUE(g_reports.execErrors.empty());
    ASSERT_EQ(g_reports.finishes.size(), 1u);
    // Status 1 goes with the success summary; the count matches the nine statements traced above.
    EXPECT_EQ(g_reports.finishes[0], std::make_pair(std::string("Script executed: 9 statements"), 1));
    ASSERT_EQ(g_reports.progress.size(), 9u);
    EXPECT_EQ(g_reports.progress[1], std::make_pair(std::string("Statement 2 of 9, line 3"),
                                                    std::string("create table T (NAME varchar(40), N integer)")));
    // Index 5 is the sixth statement, the procedure, whose first line is reported without the body
    // that follows it.
    EXPECT_EQ(g_reports.progress[5].second, "create procedure ADD_ROW (V varchar(40)) as");
    // Ordered by N, the five names come back as inserted: semicolons and comment marks inside
    // quotes stay text, doubled quotes become one, and the row from the last insert, which follows
    // COMMIT WORK with no commit after it, is still kept after a successful run.
    EXPECT_EQ(Query("select NAME from T order by N"),
              (Strings{"semi;colon", "it's; \"double\"", "-- not a comment /* nor this */", "from procedure",
                       "\xEC'\xFF\xF1\xEE"}));
}

TEST_F(SqlScriptRunnerTest, FailingStatementStopsTheScriptWithItsTextAndTheEngineMessage)
{
    const std::string script =
        "create table T (N integer);\n"
        "insert into T values (1);\n"
        "commit;\n"
        "insert into T values (2);\n"
        "insert into MISSING_TABLE\n  values (3);\n"
        "insert into T values (4);\n";
    EXPECT_EQ(Run(script), CSqlScriptRunner::kStatusFailure);

    ASSERT_EQ(g_reports.execErrors.size(), 1u);
    const auto& [statement, message] = g_reports.execErrors[0];
    // The reported statement keeps its inner newline and indentation but loses its terminator.
    EXPECT_EQ(statement, "insert into MISSING_TABLE\n  values (3)");
    // Calling rfind with position 0 and comparing to 0 is a starts-with check on the message.
    EXPECT_EQ(message.rfind("Statement at line 5 failed: ", 0), 0u) << message;
    EXPECT_NE(message.find("Table unknown"), std::string::npos) << message;
    EXPECT_NE(message.find("MISSING_TABLE"), std::string::npos) << message;
    ASSERT_EQ(g_reports.finishes.size(), 1u);
    EXPECT_EQ(g_reports.finishes[0],
              std::make_pair(std::string("Script stopped at line 5; work since the last commit was rolled back"), 0));
    // The committed row stays; the uncommitted one and everything after the failure never happened.
    EXPECT_EQ(Query("select N from T"), Strings{"1"});
}

TEST_F(SqlScriptRunnerTest, StatementThatFailsWhileRunningIsNamedInTheMessage)
{
    const std::string script = "create table T (N integer primary key);\ninsert into T values (1);\n"
                               "insert into T values (1);\n";
    EXPECT_EQ(Run(script), CSqlScriptRunner::kStatusFailure);
    ASSERT_EQ(g_reports.execErrors.size(), 1u);
    const std::string& message = g_reports.execErrors[0].second;
    EXPECT_EQ(message.rfind("Statement at line 3 failed: ", 0), 0u) << message;
    EXPECT_NE(message.find("violation of PRIMARY or UNIQUE KEY"), std::string::npos) << message;
    EXPECT_NE(message.find("insert into T values (1)"), std::string::npos) << message;
    EXPECT_TRUE(Query("select N from T").empty());
}

TEST_F(SqlScriptRunnerTest, RollbackUndoesTheWorkSinceTheLastCommit)
{
    EXPECT_EQ(Run("create table T (N integer);\ninsert into T values (1);\nrollback;\ninsert into T values (2);\n"),
              CSqlScriptRunner::kStatusSuccess);
    EXPECT_EQ(Query("select N from T"), Strings{"2"});
}

TEST_F(SqlScriptRunnerTest, ScriptsWithoutStatementsSucceedAndUnreadableOnesRunNothing)
{
    // A script of comments only still counts as a success, with 0 statements and status 1.
    EXPECT_EQ(Run("-- nothing here\n/* at all */\n"), CSqlScriptRunner::kStatusSuccess);
    EXPECT_EQ(g_reports.finishes.back(), std::make_pair(std::string("Script executed: 0 statements"), 1));

    // Reset by hand because SetUp ran only once for this test, and the checks below use size() and
    // back().
    g_reports = Reports();
    EXPECT_EQ(Run("create table T (N integer);\ninsert into T values ('open);\n"), CSqlScriptRunner::kStatusFailure);
    ASSERT_EQ(g_reports.execErrors.size(), 1u);
    EXPECT_EQ(g_reports.execErrors[0].first, "");
    EXPECT_EQ(g_reports.execErrors[0].second, "The script can not be read: Quoted text opened on line 2 is not closed");
    EXPECT_EQ(g_reports.finishes.back(), std::make_pair(std::string("Script not run"), 0));
    EXPECT_TRUE(g_reports.progress.empty());
    // Looks up the system table for T, confirming the line-1 create table never ran.
    EXPECT_TRUE(Query("select RDB$RELATION_NAME from RDB$RELATIONS where RDB$RELATION_NAME = 'T'").empty());
}

// A runner that never called Connect fails every script with one exec error and a finish status of
// 0.
TEST_F(SqlScriptRunnerTest, ScriptWithoutAttachmentFails)
{
    CSqlScriptRunner runner;
    EXPECT_EQ(runner.ExecScriptText("create table T (N integer);", OnExecError, OnProgress, OnFinish),
              CSqlScriptRunner::kStatusFailure);
    ASSERT_EQ(g_reports.execErrors.size(), 1u);
    EXPECT_EQ(g_reports.execErrors[0].second, "No database is attached");
    EXPECT_EQ(g_reports.finishes.back().second, 0);
    // Null callbacks are skipped.
    EXPECT_EQ(runner.ExecScriptText("", nullptr, nullptr, nullptr), CSqlScriptRunner::kStatusFailure);
}

// Each case gets a fresh runner and fresh reports. The message must start with the expected
// prefix, contain the expected part and never contain the password; the first case's empty
// contains-part always matches.
TEST_F(SqlScriptRunnerTest, RefusedConnectionsSayWhyWithoutThePassword)
{
    CSqlConnectionText missingFile;
    missingFile.database = (m_temporary.Folder() / "missing.fdb").string();
    missingFile.password = "secret-word";
    CSqlConnectionText otherDialect;
    otherDialect.database = m_temporary.Path();
    otherDialect.password = "secret-word";
    // The temporary database is dialect 3, so asking for 1 must be refused with both numbers
    // named.
    otherDialect.dialect = 1;
    const struct
    {
        std::string text;
        std::string start;
        std::string contains;
    } cases[] = {
        {"db_name=:/x.fdb; password=secret-word;", "The connection text has no user_name", ""},
        {Formatted(missingFile), "Can not attach database " + missingFile.database + ": ", "I/O error"},
        {Formatted(otherDialect), "Database " + m_temporary.Path() + " has SQL dialect 3, expected 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        g_reports = Reports();
        CSqlScriptRunner runner;
        EXPECT_EQ(runner.Connect(c.text.c_str(), OnConnectError), 1);
        ASSERT_EQ(g_reports.connectErrors.size(), 1u);
        const std::string& message = g_reports.connectErrors[0];
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
        EXPECT_NE(message.find(c.contains), std::string::npos) << message;
        // The password must not leak into the error, whichever step refused the connection.
        EXPECT_EQ(message.find("secret-word"), std::string::npos) << message;
        // A refused connection leaves nothing attached.
        EXPECT_EQ(runner.ExecScriptText("select 1 from RDB$DATABASE;", nullptr, nullptr, nullptr),
                  CSqlScriptRunner::kStatusFailure);
    }
}

}  // namespace
