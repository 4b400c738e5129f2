// Test of the application connection across a real restart of the Firebird server on 127.0.0.1. It kills the
// shared server, so it lives in a test program of its own that runs alone.
#include "database/CoFBC.h"

#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The id of the running process whose program is `program`, if there is one.
std::optional<pid_t> FindProcess(const std::string& program)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string first;
        if (std::getline(cmdline, first, '\0') && first == program)
            return static_cast<pid_t>(std::stol(name));
    }
    return std::nullopt;
}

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

// Starts the server when it is down and waits until it accepts the administrator; answers the script's status.
int EnsureServerRunning()
{
    const std::string command = std::string("bash '") + KELVARO_FIREBIRD_SERVER_SCRIPT + "'";
    return std::system(command.c_str());
}

class CoFBCServerRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_fbc.Init(LoopbackServer::kHost, m_server.Path(), LoopbackServer::kAdminUser,
                   LoopbackServer::kAdminPassword);
        ASSERT_TRUE(m_fbc.Open());
    }

    // Later tests need the server whatever happened here.
    void TearDown() override { EXPECT_EQ(EnsureServerRunning(), 0); }

    // Kills the server process as a crash would; the guardian starts a new one, or the script when there is no
    // guardian.
    void KillServer()
    {
        const std::optional<pid_t> server = FindProcess("/usr/sbin/firebird");
        ASSERT_TRUE(server) << "no /usr/sbin/firebird process serves 127.0.0.1";
        ASSERT_EQ(kill(*server, SIGKILL), 0)
            << "killing the server process " << *server << ": " << std::strerror(errno);
        ASSERT_TRUE(PollFor(30s, [&] { return FindProcess("/usr/sbin/firebird") != server; }))
            << "the server process " << *server << " is still there 30 s after SIGKILL";
        if (!FindProcess("/usr/sbin/fbguard")) {
            ASSERT_EQ(EnsureServerRunning(), 0);
        }
    }

    std::vector<std::int32_t> QueryIds()
    {
        std::vector<std::int32_t> ids;
        FBC::Statement statement = m_fbc.NewStatement();
        EXPECT_TRUE(m_fbc.ExecuteQuery(statement, L"select ID from T order by ID"));
        for (FBC::Row row; m_fbc.Fetch(statement, row);) {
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
