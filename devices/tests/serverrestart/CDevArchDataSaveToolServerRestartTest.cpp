// The archive-save worker across a real restart of the test server instance. It kills the instance's server process,
// so it lives in a test program of its own that runs alone.
#include "devices/CDevArchDataSaveTool.h"

#include "comm/CoDevArchRecord.h"
#include "database/CSqlScriptSplitter.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/values/TimestampConversions.h"
#include "devices/CDevice.h"
#include "foundation/CLogger.h"
#include "foundation/ModulePath.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr std::uint32_t kRecords = 1000;
constexpr std::int32_t kChannels = 4;
constexpr std::int32_t kFirstParameter = 1;
// 1 September 2026 00:00:00 UTC; one record a minute.
constexpr CTime kStart = 1788220800;

// The shipped schema scripts in the order the updater runs them, committed after metadata changes.
void ApplySchema(const FBC::Database& database)
{
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(KELVARO_CONFDB_SOURCE_DIR))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 1, 1, 0);
    for (const std::filesystem::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<CSqlScriptStatement> statements;
        std::string error;
        ASSERT_TRUE(CSqlScriptSplitter().Split(text.str(), statements, error)) << error;
        for (const CSqlScriptStatement& statement : statements) {
            if (statement.kind == CSqlScriptStatement::Kind::ClientSetting)
                continue;
            transaction->Start();
            if (statement.kind == CSqlScriptStatement::Kind::Sql)
                FBC::StatementFactory(database, transaction)->Execute(statement.text);
            if (statement.kind != CSqlScriptStatement::Kind::Sql || statement.isDdl)
                transaction->Commit();
        }
    }
    if (transaction->IsStarted())
        transaction->Commit();
}

double Value(std::uint32_t record, std::int32_t channel)
{
    return record * 0.25 + channel * 1e-9;
}

// (PARAM_ID, DATETIME) -> DATA
using Stored = std::map<std::pair<std::int32_t, CTime>, double>;

class CDevArchDataSaveToolServerRestartTest : public ::testing::Test
{
protected:
    CDevArchDataSaveToolServerRestartTest()
    {
        const std::string folder = m_server.Folder().string();
        SetProgramFolder(std::wstring(folder.begin(), folder.end()) + L"/");
        for (std::int32_t channel = 0; channel < kChannels; ++channel) {
            CDeviceLogic logic(CDBDevLogicDescr(kFirstParameter + channel, 1, 1, channel, L"P", 1, 1));
            CDBDevVarDescr variable;
            variable.m_varName = L"Ch";
            logic.SetVariable(variable);
            m_device.m_logic.push_back(logic);
        }
        m_device.m_logicLoaded = true;
        m_log.SetCallback([this](std::wstring text) {
            std::lock_guard lock(m_linesMutex);
            m_lines.push_back(std::move(text));
        });
    }
    ~CDevArchDataSaveToolServerRestartTest() override { SetProgramFolder(L""); }

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(ApplySchema(m_server.Database())); }

    // Pushes every value of the period (as a download that outruns the worker does), runs the worker until the
    // list is empty or the worker has stopped; once `killAfter` values have been taken, kills the server and keeps
    // it down for `downtime`.
    void Save(CDevArchDataSaveTool& saver, std::uint32_t killAfter, std::chrono::seconds downtime = {})
    {
        saver.SetSharedLogger(&m_log);
        for (std::uint32_t record = 0; record < kRecords; ++record) {
            std::vector<CoDevArchRecord> values;
            for (std::int32_t channel = 0; channel < kChannels; ++channel) {
                CoDevArchRecord value;
                value.m_address = 0x100 + static_cast<std::uint32_t>(channel);
                value.m_channel = static_cast<std::uint8_t>(channel);
                value.m_name = "Ch";
                value.m_timestamp = CTimeToTimestamp(kStart + CTime{record} * 60);
                value.m_value = Value(record, channel);
                values.push_back(value);
            }
            saver.RecordList.PushWholeRecord(std::move(values));
        }
        const std::uint32_t total = saver.RecordList.GetCount();
        ASSERT_TRUE(saver.Start());
        if (killAfter != 0) {
            while (saver.RecordList.GetCount() > total - killAfter && saver.IsAlive())
                std::this_thread::yield();
            ASSERT_GT(saver.RecordList.GetCount(), 0u) << "the worker was done before the server went down";
            ASSERT_NO_THROW(LoopbackServer::KillServerProcess(downtime));
        }
        while (saver.RecordList.GetCount() > 0 && saver.IsAlive())
            std::this_thread::yield();
        saver.StopAndWait();
    }

    // What another user of the database finds, on an attachment of its own.
    Stored Committed()
    {
        FBC::Database database = m_server.NewConnection();
        database->Connect();
        FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 0, 1, 0);
        transaction->Start();
        FBC::Statement select = FBC::StatementFactory(database, transaction);
        select->Execute("select PARAM_ID, DATETIME, DATA from ARCHDATA");
        Stored stored;
        for (FBC::Row row; select->Fetch(row);) {
            std::int32_t parameter = 0;
            FBC::Timestamp time;
            double data = 0;
            row->Get(1, parameter);
            row->Get(2, time);
            row->Get(3, data);
            EXPECT_TRUE(stored.emplace(std::make_pair(parameter, TimestampToCTime(time)), data).second);
        }
        transaction->Commit();
        database->Disconnect();
        return stored;
    }

    // The values of the period that are not stored as they were sent.
    static std::size_t Missing(const Stored& stored)
    {
        std::size_t missing = 0;
        for (std::uint32_t record = 0; record < kRecords; ++record) {
            for (std::int32_t channel = 0; channel < kChannels; ++channel) {
                const auto found = stored.find({kFirstParameter + channel, kStart + CTime{record} * 60});
                missing += found == stored.end() || found->second != Value(record, channel) ? 1 : 0;
            }
        }
        return missing;
    }

    std::vector<std::wstring> Lines()
    {
        std::lock_guard lock(m_linesMutex);
        return m_lines;
    }

    TemporaryServerDatabase m_server;
    CDevice m_device{CDBDeviceDescr()};
    CLogger m_log;
    std::mutex m_linesMutex;
    std::vector<std::wstring> m_lines;
};

TEST_F(CDevArchDataSaveToolServerRestartTest, ServerDownForTwentySecondsMidSaveLosesNothing)
{
    const std::size_t total = kRecords * kChannels;
    {
        CDevArchDataSaveTool saver(&m_device, LoopbackServer::Host(), m_server.Path());
        ASSERT_NO_FATAL_FAILURE(Save(saver, static_cast<std::uint32_t>(total / 4), std::chrono::seconds(20)));
        // The outage hit the save (an insert or a commit of the period was refused): the worker sought the server
        // while it was down.
        const std::vector<std::wstring> lines = Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::wstring& line) {
            return line.find(L"Unable to complete network request") != std::wstring::npos;
        }));
        EXPECT_EQ(saver.GetResultCode(), 0) << saver.GetResultText();
        EXPECT_EQ(saver.GetStoredCount(), total);
        EXPECT_EQ(saver.GetNotStoredRecordCount(), 0u);
        EXPECT_EQ(saver.GetStoredRecordCount(), kRecords);
        const Stored stored = Committed();
        EXPECT_EQ(stored.size(), total);
        EXPECT_EQ(Missing(stored), 0u);
    }

    // The same period again: every value is found present and nothing is added.
    CDevArchDataSaveTool again(&m_device, LoopbackServer::Host(), m_server.Path());
    ASSERT_NO_FATAL_FAILURE(Save(again, 0));
    EXPECT_EQ(again.GetResultCode(), 0) << again.GetResultText();
    EXPECT_EQ(again.GetAlreadyPresentCount(), total);
    EXPECT_EQ(again.GetStoredCount(), 0u);
    EXPECT_EQ(Committed().size(), total);
}

}  // namespace

// The server goes down after six values were committed, with the last value in hand. A stop rides the outage out,
// as the end of every download asks for one: once the server is back that value is stored too. Reproduces an Abort
// that took effect only when the worker gave the outage up: giving the wait up ends it at once, keeps what was
// committed and counts what was not.
TEST_F(CDevArchDataSaveToolServerRestartTest, AStopRidesAnOutageOutAndGivingTheWaitUpEndsIt)
{
    for (const bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "wait given up" : "stopped");
        {
            FBC::Database database = m_server.NewConnection();
            database->Connect();
            FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 1, 1, 0);
            transaction->Start();
            FBC::StatementFactory(database, transaction)->Execute("delete from ARCHDATA");
            transaction->Commit();
            database->Disconnect();
        }
        CDevArchDataSaveTool saver(&m_device, LoopbackServer::Host(), m_server.Path());
        saver.SetSharedLogger(&m_log);
        // Far longer than any test runs: only the server's return or giving the wait up ends it.
        saver.SetOutageLimit(std::chrono::hours(1));
        const auto value = [](std::uint32_t record, std::int32_t channel) {
            CoDevArchRecord pushed;
            pushed.m_address = 0x100 + static_cast<std::uint32_t>(channel);
            pushed.m_channel = static_cast<std::uint8_t>(channel);
            pushed.m_name = "Ch";
            pushed.m_timestamp = CTimeToTimestamp(kStart + CTime{record} * 60);
            pushed.m_value = Value(record, channel);
            return pushed;
        };
        for (std::uint32_t record = 0; record < 3; ++record) {
            saver.RecordList.PushRecord(value(record, 0));
            saver.RecordList.PushRecord(value(record, 1));
        }
        ASSERT_TRUE(saver.Start());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (saver.GetStoredCount() != 6 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(saver.GetStoredCount(), 6u);

        std::optional<ServerOutage> outage;
        ASSERT_NO_THROW(outage.emplace());
        const std::size_t linesBefore = Lines().size();
        saver.RecordList.PushRecord(value(3, 0));
        // The worker took the value and met the outage.
        while ((saver.RecordList.GetCount() != 0 || Lines().size() == linesBefore)
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GT(Lines().size(), linesBefore) << "the worker never met the outage";
        if (giveUp) {
            saver.GiveUpWaiting();
            saver.StopAndWait();
            ASSERT_NO_THROW(outage->Restore());
        } else {
            saver.RequestStop();
            ASSERT_NO_THROW(outage->Restore());
            saver.StopAndWait();
        }

        EXPECT_EQ(saver.GetStoredRecordCount(), giveUp ? 3u : 4u);
        EXPECT_EQ(saver.GetLastStoredTime(), kStart + (giveUp ? 2 : 3) * 60);
        EXPECT_EQ(Committed().size(), giveUp ? 6u : 7u);
        if (giveUp) {
            EXPECT_EQ(saver.GetResultCode(), CDevArchDataSaveTool::kResultStopped);
            EXPECT_EQ(saver.GetResultText(),
                      L"Saving stopped before every record was stored. 1 records were not stored in the database");
        } else {
            EXPECT_EQ(saver.GetResultCode(), CDevArchDataSaveTool::kResultSuccess) << saver.GetResultText();
        }
    }
}
