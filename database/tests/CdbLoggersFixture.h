// CdbLoggersFixture: a fresh database with the application schema and a data-access object connected to it.
#pragma once

#include "database/CSqlScriptSplitter.h"
#include "database/CdbLoggers.h"
#include "database/tests/FirebirdTestSql.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "foundation/CLogger.h"
#include "foundation/ModulePath.h"
#include "foundation/tests/TempFolder.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// The shipped update scripts in the order the updater runs them.
inline std::vector<std::string> ReadSchemaScripts()
{
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(KELVARO_CONFDB_SOURCE_DIR))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> scripts;
    for (const std::filesystem::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        scripts.push_back(text.str());
    }
    return scripts;
}

// Runs one script on an attached database, committing after metadata changes.
inline void RunSchemaScript(const FBC::Database& database, const std::string& script)
{
    std::vector<CSqlScriptStatement> statements;
    std::string error;
    ASSERT_TRUE(CSqlScriptSplitter().Split(script, statements, error)) << error;
    ASSERT_FALSE(statements.empty());
    FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 1, 1, 0);
    for (const CSqlScriptStatement& statement : statements) {
        if (statement.kind == CSqlScriptStatement::Kind::ClientSetting)
            continue;
        transaction->Start();
        if (statement.kind == CSqlScriptStatement::Kind::Sql)
            FBC::StatementFactory(database, transaction)->Execute(statement.text);
        if (statement.kind != CSqlScriptStatement::Kind::Sql || statement.isDdl)
            transaction->Commit();
    }
    if (transaction->IsStarted())
        transaction->Commit();
}

// The application schema on an attached database.
inline void RunSchemaScripts(const FBC::Database& database)
{
    for (const std::string& script : ReadSchemaScripts())
        ASSERT_NO_FATAL_FAILURE(RunSchemaScript(database, script));
}

// Runs the schema scripts on the fixture's own attachment, committing after metadata changes, then connects the
// object under test through the embedded engine and records what it writes to its shared logger. The fixture's
// attachment sees only committed work, so tests ask it what another user of the database would find. `Dao` is
// the object under test: CdbLoggers, or a test's subclass that reaches its protected query shapes.
template <typename Dao>
class CdbLoggersFixtureOf : public ::testing::Test
{
protected:
    CdbLoggersFixtureOf()
    {
        SetProgramFolder(m_folder.Wide());
        m_shared.SetCallback([this](std::wstring text) {
            std::lock_guard<std::mutex> lock(m_linesMutex);
            m_lines.push_back(std::move(text));
        });
    }
    ~CdbLoggersFixtureOf() override { SetProgramFolder(L""); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RunSchemaScripts(m_temp.Database()));
        m_db.SetServer("");
        m_db.SetDatabase(m_temp.Path());
        ASSERT_TRUE(m_db.Connect());
        m_db.SetSharedLogger(&m_shared);
    }

    std::vector<std::wstring> Lines()
    {
        std::lock_guard<std::mutex> lock(m_linesMutex);
        return m_lines;
    }

    void ClearLines()
    {
        std::lock_guard<std::mutex> lock(m_linesMutex);
        m_lines.clear();
    }

    // The committed rows of `sql` ("select count(*) ..." answers one number).
    std::vector<std::int32_t> Committed(const std::string& sql) { return SelectIntegers(m_temp.Database(), sql); }
    std::int32_t CommittedCount(const std::string& sql) { return Committed(sql).at(0); }
    // Runs `sql` on the fixture's attachment and commits.
    void RunElsewhere(const std::string& sql) { RunCommitted(m_temp.Database(), sql); }

    TempFolder m_folder;
    TemporaryDatabase m_temp;
    CLogger m_shared;
    Dao m_db;
    std::mutex m_linesMutex;
    std::vector<std::wstring> m_lines;

};

using CdbLoggersFixture = CdbLoggersFixtureOf<CdbLoggers>;

// The time of a calendar date and time of day in UTC.
inline CTime Utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return timegm(&parts);
}

// One field of every row of a list, in the list's order.
template <typename List, typename Row, typename Value>
std::vector<Value> Column(const List& list, Value Row::*field)
{
    std::vector<Value> values;
    for (const Row& row : list)
        values.push_back(row.*field);
    return values;
}
