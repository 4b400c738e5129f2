// The database-error reporter across a real restart of the test server instance. It kills the instance's server
// process, so it lives in a test program of its own that runs alone.
#include "testing/appfixture/CApplicationFixture.h"

#include "database/CoFBC.h"
#include "database/EnsureDatabaseFile.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class AppReporterServerRestartTest : public CApplicationFixture
{
protected:
    void SetUp() override
    {
        // The database file lives in the temporary server instance's folder.
        m_path = (m_server.Folder() / "App.fdb").string();
        std::string error;
        // Only a newly created file passes, so each run starts from an empty database.
        ASSERT_EQ(EnsureDatabaseFile(LoopbackServer::Host(), m_path, LoopbackServer::kAdminUser,
                                     LoopbackServer::kAdminPassword, error),
                  DatabaseFileState::Created)
            << error;
        // The application's main database is this file on the loopback server.
        WriteSettings("[MainDB]\nserver=" + LoopbackServer::Host() + "\ndatabase=" + m_path + "\n");
    }

    // Until the restarted server takes an attachment again.
    bool WaitForServer()
    {
        // Tries once every 200 ms for up to 60 s.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            // A new probe for each try, so a failed attachment is never reused.
            CoFBC probe;
            probe.Init(LoopbackServer::Host(), m_path, LoopbackServer::kAdminUser, LoopbackServer::kAdminPassword);
            if (probe.Open())
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    TemporaryServerDatabase m_server;
    std::string m_path;
};

TEST_F(AppReporterServerRestartTest, RetestReopensTheConnectionWithoutABox)
{
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    // Cleared so only the states reported after the restart are compared.
    StatusView().Clear();

    ASSERT_NO_THROW(LoopbackServer::KillServerProcess());
    ASSERT_TRUE(WaitForServer()) << "the server did not take attachments again within 60 s";

    // Called after the server is back, so the reopen should succeed and leave the states
    // "connected" and then "ready".
    App().ReportDatabaseError(true);
    EXPECT_EQ(StatusView().States(), (std::vector<std::wstring>{L"connected", L"ready"}));
    EXPECT_TRUE(App().IsConnected());
    // One error line is still logged, but there is no missing-connection text.
    EXPECT_EQ(CountLogFile("  ERROR: An error occurred while the database operation"), 1u);
    EXPECT_EQ(CountLogFile("Missing database connection"), 0u);
    CDBActionDescrList actions;
    // A query after the retest proves the reopened connection works.
    EXPECT_TRUE(App().GetDatabase()->GetActions(actions));
    EXPECT_EQ(actions.GetCount(), 11u);
}

}
