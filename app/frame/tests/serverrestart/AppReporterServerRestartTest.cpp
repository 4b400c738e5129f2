// The database-error reporter across a real restart of the test server instance. It kills the instance's server
// process, so it lives in a test program of its own that runs alone.
#include "app/frame/tests/CPeriodLoadServerFixture.h"

#include "database/CoFBC.h"
#include "testing/firebird/LoopbackServer.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class AppReporterServerRestartTest : public CPeriodLoadServerFixture
{
protected:
    void SetUp() override { UseNewServerDatabase(); }

    // Until the restarted server takes an attachment again.
    bool WaitForServer()
    {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            CoFBC probe;
            probe.Init(LoopbackServer::Host(), m_database->Path(), LoopbackServer::kAdminUser,
                       LoopbackServer::kAdminPassword);
            if (probe.Open())
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
};

// A main frame whose third archive read of a period load first takes the server down, until the test ends the
// outage.
class ServerLossFrame : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;

    // Lets the server come back and waits for it; the error of taking it down or back up, empty when both went.
    std::string EndOutage()
    {
        try {
            if (m_outage) {
                m_outage->Restore();
                m_outage.reset();
            }
        } catch (const std::exception& error) {
            m_outageError += error.what();
        }
        return m_outageError;
    }

protected:
    bool ReadArchSlice(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records) override
    {
        if (++m_reads == 3) {
            try {
                // Returns once the old process is gone.
                m_outage = std::make_unique<ServerOutage>();
            } catch (const std::exception& error) {
                m_outageError = error.what();
            }
        }
        return CMainFrame::ReadArchSlice(paramId, from, to, records);
    }

private:
    int m_reads = 0;
    std::unique_ptr<ServerOutage> m_outage;
    std::string m_outageError;
};

TEST_F(AppReporterServerRestartTest, PeriodLoadLosingTheServerNamesWhatItCouldNotRead)
{
    ASSERT_NO_FATAL_FAILURE(StartWithALogger(L"SN-LOST"));
    auto frame = std::make_unique<ServerLossFrame>(App());
    ASSERT_NO_FATAL_FAILURE(LoadThirtyDays(*frame));

    ExpectTheServerLost(*frame);
    EXPECT_EQ("", frame->EndOutage());
    frame.reset();
    ASSERT_TRUE(WaitForServer()) << "the server did not take attachments again within 60 s";
}

TEST_F(AppReporterServerRestartTest, RetestReopensTheConnectionWithoutABox)
{
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    StatusView().Clear();

    ASSERT_NO_THROW(LoopbackServer::KillServerProcess());
    ASSERT_TRUE(WaitForServer()) << "the server did not take attachments again within 60 s";

    App().ReportDatabaseError(true);
    EXPECT_EQ(StatusView().States(), (std::vector<std::wstring>{L"connected", L"ready"}));
    EXPECT_TRUE(App().IsConnected());
    EXPECT_EQ(CountLogFile("  ERROR: An error occurred while the database operation"), 1u);
    EXPECT_EQ(CountLogFile("Missing database connection"), 0u);
    CDBActionDescrList actions;
    EXPECT_TRUE(App().GetDatabase()->GetActions(actions));
    EXPECT_EQ(actions.GetCount(), 11u);
}

}
