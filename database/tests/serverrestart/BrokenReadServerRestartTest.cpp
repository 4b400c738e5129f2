// Reads whose server is killed while their rows come. It kills the test server instance's process, so it lives in a
// test program of its own that runs alone.
#include "database/CdbLoggers.h"

#include "database/tests/CdbLoggersFixture.h"
#include "testing/firebird/BrokenReads.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kRows = 20000;
const CTime kFirst = Utc(2026, 3, 1, 0, 0);
const CTime kFrom = kFirst - 1;
const CTime kTo = kFirst + 10 * kRows;

class AdminLoggers : public CdbLoggers
{
public:
    explicit AdminLoggers(const std::string& path)
    {
        m_server = LoopbackServer::Host();
        m_database = path;
        m_account = LoopbackServer::kAdminUser;
        m_password = LoopbackServer::kAdminPassword;
    }
};

// kRows archive values of parameter 1, every 10 s from kFirst, value i carrying i, on the test server.
class BrokenReadServerRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RunSchemaScripts(m_file.Database()));
        RunCommitted(m_file.Database(), "execute block as declare i integer = 0; begin while (i < " +
                                            std::to_string(kRows) + ") do begin insert into ARCHDATA (PARAM_ID, "
                                            "DATETIME, STATE, DATA) values (1, dateadd(:i * 10 second to timestamp "
                                            "'2026-03-01 00:00:00'), 0, :i); i = i + 1; end end");
        m_db = std::make_unique<AdminLoggers>(m_file.Path());
        ASSERT_TRUE(m_db->Connect());
    }

    // Whether `numbers` are 0, 1, 2, ... in turn.
    static bool InTurn(const std::vector<std::int64_t>& numbers)
    {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (numbers[i] != static_cast<std::int64_t>(i))
                return false;
        }
        return true;
    }

    TemporaryServerDatabase m_file;
    std::unique_ptr<AdminLoggers> m_db;
};

// The values handed over before the server died are the caller's, once each; the read answers false, is not made
// again, and a reconnected object reads the values whole.
TEST_F(BrokenReadServerRestartTest, ReadHandingValuesOverAnswersFalseWhenTheServerDies)
{
    std::vector<std::int64_t> numbers;
    const bool read = m_db->GetArchRecords(1, kFrom, kTo, [&numbers](const CDBArchRecord& record) {
        if (numbers.size() == 100)
            LoopbackServer::KillServerProcess();
        numbers.push_back(static_cast<std::int64_t>(record.m_data));
        return true;
    });
    EXPECT_FALSE(read);
    EXPECT_GT(numbers.size(), 100u);
    EXPECT_LT(numbers.size(), static_cast<std::size_t>(kRows));
    EXPECT_TRUE(InTurn(numbers));
    EXPECT_EQ(1u, m_db->GetConnection().GetLostAttachmentCount());

    ASSERT_TRUE(m_db->GetConnection().IsConnected(true));
    CDBArchRecordList records;
    EXPECT_TRUE(m_db->GetArchRecords(1, kFrom, kTo, records));
    EXPECT_EQ(static_cast<std::size_t>(kRows), records.GetCount());
}

// A list read whose server dies midway and stays down cannot be made again: it answers false and the list keeps
// the values read before the server died.
TEST_F(BrokenReadServerRestartTest, ListReadKeepsItsValuesWhenTheServerDiesAndStaysDown)
{
    FBC::Database admin = m_file.NewConnection();
    admin->Connect();
    BrokenReads broken(admin, "ARCHDATA", "DATA", "double precision");
    broken.HoldAt("DATETIME >= dateadd(" + std::to_string(kRows / 2 * 10) +
                  " second to timestamp '2026-03-01 00:00:00')");
    CDBArchRecordList records;
    bool read = true;
    std::thread reader([&] { read = m_db->GetArchRecords(1, kFrom, kTo, records); });
    EXPECT_TRUE(broken.WaitUntilHeld(1, 60s)) << "the read never reached the held row";
    std::optional<ServerOutage> outage;
    EXPECT_NO_THROW(outage.emplace());
    reader.join();

    EXPECT_FALSE(read);
    std::vector<std::int64_t> numbers;
    for (const CDBArchRecord& record : records)
        numbers.push_back(static_cast<std::int64_t>(record.m_data));
    EXPECT_FALSE(numbers.empty());
    EXPECT_LE(numbers.size(), static_cast<std::size_t>(kRows / 2));
    EXPECT_TRUE(InTurn(numbers));
    EXPECT_EQ(1u, m_db->GetConnection().GetLostAttachmentCount());
    if (outage)
        EXPECT_NO_THROW(outage->Restore());
}

}
