// The period load of the main frame while its database server stops answering (the server's process stopped with
// SIGSTOP: the connections stay open and nothing answers). On a server instance of the test program's own, which it
// stops and continues.
#include "app/frame/tests/CPeriodLoadServerFixture.h"

#include "testing/firebird/OwnLoopbackServer.h"

#include <memory>
#include <optional>
#include <string>

namespace {

// A main frame whose third archive read of a period load first stops the server, until the test continues it.
class ServerStopFrame : public CMainFrame
{
public:
    ServerStopFrame(CKelvaroApp& application, const OwnLoopbackServer& server)
        : CMainFrame(application), m_server(server)
    {
    }

    std::optional<OwnLoopbackServer::Stopped> stopped;
    std::string stopError;

protected:
    bool ReadArchSlice(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records) override
    {
        if (++m_reads == 3) {
            try {
                stopped.emplace(m_server);
            } catch (const std::exception& error) {
                stopError = error.what();
            }
        }
        return CMainFrame::ReadArchSlice(paramId, from, to, records);
    }

private:
    const OwnLoopbackServer& m_server;
    int m_reads = 0;
};

class PeriodLoadServerHangTest : public CPeriodLoadServerFixture
{
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnLoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override { UseNewServerDatabase("server_answer_seconds=2\n"); }

    void TearDown() override
    {
        StopApplication();
        m_database.reset();
    }

    static std::unique_ptr<OwnLoopbackServer> s_server;
};

std::unique_ptr<OwnLoopbackServer> PeriodLoadServerHangTest::s_server;

}  // namespace

// Reproduces a window frozen for as long as its server was stopped: the period load, whose reads wait on the window's
// thread, ends once the bound has passed with the box of a lost server, naming what it could not read.
TEST_F(PeriodLoadServerHangTest, APeriodLoadWhoseServerStopsAnsweringEndsAsForALostServer)
{
    ASSERT_NO_FATAL_FAILURE(StartWithALogger(L"SN-HUNG"));
    auto frame = std::make_unique<ServerStopFrame>(App(), *s_server);
    ASSERT_NO_FATAL_FAILURE(LoadThirtyDays(*frame));
    EXPECT_EQ("", frame->stopError);
    EXPECT_TRUE(frame->stopped.has_value()) << "the load never came to its third read";
    frame->stopped.reset();
    ExpectTheServerLost(*frame);
    frame.reset();
}
