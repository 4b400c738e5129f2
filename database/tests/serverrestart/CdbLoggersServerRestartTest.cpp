// The data-access object's calls whose attachment a real restart of the test server instance ends while they run. It
// kills the instance's server process, so it lives in a test program of its own that runs alone.
#include "database/CdbLoggers.h"

#include "database/CBinaryData.h"
#include "database/CMemFile.h"
#include "database/tests/CdbLoggersFixture.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/programdatabase/ProgramServerDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The program's data-access object on a program database of the test server, logged in as its administrator.
class ServerLoggers : public CdbLoggers
{
public:
    explicit ServerLoggers(const std::string& path)
    {
        m_server = LoopbackServer::Host();
        m_database = path;
        m_account = LoopbackServer::kAdminUser;
        m_password = LoopbackServer::kAdminPassword;
    }

    using CdbAPIBase::RepeatOnNewAttachment;
};

class CdbLoggersServerRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_file.Create());
        FBC::Database schema = m_file.NewConnection();
        schema->Connect();
        ASSERT_NO_FATAL_FAILURE(RunSchemaScripts(schema));
        schema->Disconnect();
        m_file.Execute("create table T (ID integer not null primary key)");
        ASSERT_TRUE(m_db.Connect());
        // The connection never asks the server between calls: the restart is met inside the call.
        m_db.GetConnection().SetProbeInterval(std::chrono::hours(1));
    }

    // Kills the server process as a crash would and waits until the new one takes attachments.
    void RestartServer()
    {
        ASSERT_NO_THROW(LoopbackServer::KillServerProcess());
        ASSERT_TRUE(m_file.WaitForServer()) << "the server did not take attachments again within 60 s";
    }

    static std::vector<std::wstring> Texts(const CDBLabelDescrList& labels)
    {
        std::vector<std::wstring> texts;
        for (const CDBLabelDescr& label : labels)
            texts.push_back(label.m_label);
        return texts;
    }

    ProgramServerDatabase m_file;
    ServerLoggers m_db{m_file.Path()};
};

TEST_F(CdbLoggersServerRestartTest, CallsWhoseAttachmentTheRestartEndedAreMadeOnceMoreOnANewOne)
{
    ASSERT_NE(0, m_db.AddLabel(CDBLabelDescr(0, L"before")));

    ASSERT_NO_FATAL_FAILURE(RestartServer());
    EXPECT_NE(0, m_db.AddLabel(CDBLabelDescr(0, L"after")));
    EXPECT_EQ(2, m_file.CommittedRows("LABEL"));
    EXPECT_EQ(1u, m_db.GetConnection().GetLostAttachmentCount());

    // A list read takes back what the failed run appended: the caller's rows stay, each stored row comes once.
    ASSERT_NO_FATAL_FAILURE(RestartServer());
    CDBLabelDescrList labels;
    labels.AddTail(CDBLabelDescr(7, L"kept"));
    EXPECT_TRUE(m_db.GetLabels(labels));
    EXPECT_EQ(Texts(labels), (std::vector<std::wstring>{L"kept", L"after", L"before"}));

    ASSERT_NO_FATAL_FAILURE(RestartServer());
    EXPECT_TRUE(m_db.AddEvent(CDBEventRecord(1'772'316'000, 1, 1, 1)));
    EXPECT_EQ(1, m_file.CommittedRows("EVENTLOG"));
    EXPECT_EQ(3u, m_db.GetConnection().GetLostAttachmentCount());
}

// Reproduces a device event log not saved after a restart, on a connection used a moment before: the restart was met
// first by the start of a blob's transaction, whose failure left the lost attachment taken for a live one, so no try
// attached anew. A call that meets the restart first in a blob is made once more on a new attachment, and stores
// its row once.
TEST_F(CdbLoggersServerRestartTest, ACallThatMeetsTheRestartInItsBlobIsMadeOnceMoreOnANewAttachment)
{
    m_file.Execute("create table B (ID integer not null primary key, DATA blob)");
    m_file.Execute("insert into B (ID) values (1)");
    const std::int32_t deviceId = m_db.AddDevice(CDBDeviceDescr(0, 1, L"SN-BLOB", 0, 1));
    ASSERT_NE(0, deviceId);
    const struct {
        const char* name;
        std::function<bool()> call;
        const char* stored;  // counts what the call stores
    } cases[] = {
        {"device event with its text",
         [&] {
             return m_db.AddDeviceEvent(CDBDeviceEventRecord(deviceId, 1'772'316'000, 3, 0, 1, L"Battery low")) &&
                    m_db.GetConnection().Commit();
         },
         "DEVICEHISTORY where DEVICE_ID > 0"},
        {"blob written",
         [&] {
             CBinaryData data;
             data.GetMemFile().Write("abc", 3);
             return m_db.WriteBlob(L"update B set DATA = ? where ID = 1", data, true);
         },
         "B where DATA is not null"},
    };
    std::uint64_t lost = m_db.GetConnection().GetLostAttachmentCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(RestartServer());
        EXPECT_TRUE(c.call());
        EXPECT_EQ(1, m_file.CommittedRows(c.stored));
        EXPECT_EQ(++lost, m_db.GetConnection().GetLostAttachmentCount());
    }
}

TEST_F(CdbLoggersServerRestartTest, ACommitLeftUnansweredIsNeverSentAgain)
{
    int runs = 0;
    const bool stored = m_db.RepeatOnNewAttachment([&] {
        ++runs;
        if (!m_db.ExecuteSql(L"insert into T (ID) values (1)", false))
            return false;
        if (runs == 1)
            RestartServer();
        return m_db.GetConnection().Commit();
    });
    EXPECT_FALSE(stored);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(1u, m_db.GetConnection().GetUnconfirmedCommitCount());
    // The attachment went with the commit, whatever a rollback on it answered.
    EXPECT_FALSE(m_db.GetConnection().IsConnected(false));
    EXPECT_EQ(0, m_file.CommittedRows("T"));
}

TEST_F(CdbLoggersServerRestartTest, AChangeAfterUncommittedWorkTheRestartTookIsNotMadeAlone)
{
    ASSERT_TRUE(m_db.ExecuteSql(L"insert into T (ID) values (1)", false));
    ASSERT_NO_FATAL_FAILURE(RestartServer());

    EXPECT_FALSE(m_db.ExecuteSql(L"insert into T (ID) values (2)", true));
    EXPECT_FALSE(m_db.GetConnection().Commit());
    EXPECT_EQ(0, m_file.CommittedRows("T"));

    ASSERT_TRUE(m_db.GetConnection().IsConnected(true));
    EXPECT_TRUE(m_db.ExecuteSql(L"insert into T (ID) values (2)", true));
    EXPECT_EQ(1, m_file.CommittedRows("T"));
}

// Reproduces a label not stored and a device type reported as not saved though it was, after a unit whose check
// before its commit found the attachment gone: the changes that went with it kept the connection from attaching anew
// and failed the next commit of another caller. The failed unit ends them, so the next calls are stored once and say
// so.
TEST_F(CdbLoggersServerRestartTest, AUnitWhoseAttachmentWentBeforeItsCommitLeavesNothingBehind)
{
    m_db.GetConnection().SetReattachLost(true);
    CDBDeviceTypeDescr type(0, 4, L"KT-100", L"1.01", 1, 0);
    const std::int32_t typeId = m_db.SaveDeviceType(type);
    ASSERT_NE(0, typeId);
    // The check before the unit's commit asks the server.
    m_db.GetConnection().SetProbeInterval(std::chrono::milliseconds(0));
    EXPECT_FALSE(m_db.ChangeDeviceTypeParts(typeId, [&] {
        if (!m_db.ExecuteSql(L"update SUPDEVTYPE set HAS_TEMPLATE = 1 where ID = " + std::to_wstring(typeId), false))
            return false;
        RestartServer();
        return true;
    }));
    EXPECT_EQ(0, m_file.CommittedRows("SUPDEVTYPE where HAS_TEMPLATE = 1"));
    EXPECT_FALSE(m_db.GetConnection().HasPendingChanges());

    EXPECT_NE(0, m_db.AddLabel(CDBLabelDescr(0, L"after the unit")));
    EXPECT_EQ(1, m_file.CommittedRows("LABEL where LABEL = 'after the unit'"));
    CDBDeviceTypeDescr second(0, 4, L"KT-200", L"2.10", 1, 0);
    EXPECT_NE(0, m_db.SaveDeviceType(second));
    EXPECT_EQ(1, m_file.CommittedRows("SUPDEVTYPE where DEV_NAME = 'KT-200'"));
    EXPECT_TRUE(m_db.AddEvent(CDBEventRecord(1'772'316'000, 1, 1, 1)));
    EXPECT_EQ(1, m_file.CommittedRows("EVENTLOG"));
}

}  // namespace
