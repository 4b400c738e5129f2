// Test of the application connection across a real restart of the test server instance. It kills the instance's
// server process, so it lives in a test program of its own that runs alone.
#include "database/CoFBC.h"

#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Calls `done` every 200 ms until it answers true or `limit` has passed; answers its last result.
bool PollFor(std::chrono::seconds limit, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(200ms);
    }
    return true;
}

class CoFBCServerRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_fbc.Init(LoopbackServer::Host(), m_server.Path(), LoopbackServer::kAdminUser,
                   LoopbackServer::kAdminPassword);
        ASSERT_TRUE(m_fbc.Open());
    }

    // Kills the server process as a crash would; the instance's guardian starts a new one.
    static void KillServer() { ASSERT_NO_THROW(LoopbackServer::KillServerProcess()); }

    std::vector<std::int32_t> QueryIds()
    {
        std::vector<std::int32_t> ids;
        FBC::Statement statement = m_fbc.NewStatement();
        EXPECT_TRUE(m_fbc.ExecuteQuery(statement, L"select ID from T order by ID"));
        for (FBC::Row row; m_fbc.Fetch(statement, row) == CoFBC::FetchResult::Row;) {
            std::int32_t id = 0;
            row->Get("ID", id);
            ids.push_back(id);
        }
        return ids;
    }

    TemporaryServerDatabase m_server;
    CoFBC m_fbc;
};

TEST_F(CoFBCServerRestartTest, ReattachesAfterTheServerRestartsAndKeepsCommittedRows)
{
    ASSERT_TRUE(m_fbc.Execute(L"create table T (ID integer not null primary key)", true));
    ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID) values (1)", true));
    // Left uncommitted: the restart must not make it permanent.
    ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID) values (2)", false));
    ASSERT_TRUE(m_fbc.IsConnected(false));

    KillServer();
    if (HasFatalFailure())
        return;

    // The attachment is probed once the interval since the last probe has passed.
    EXPECT_TRUE(PollFor(30s, [&] { return !m_fbc.IsConnected(false); }))
        << "the connection still reports itself attached 30 s after the server was killed";
    ASSERT_TRUE(PollFor(60s, [&] { return m_fbc.IsConnected(true); }))
        << "the connection did not attach again within 60 s of the restart";

    EXPECT_TRUE(m_fbc.Execute(L"insert into T (ID) values (3)", true));
    EXPECT_EQ(QueryIds(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(m_fbc.IsConnected(false));
}

}  // namespace
