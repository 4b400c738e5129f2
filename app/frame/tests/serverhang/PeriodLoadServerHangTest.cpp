// The period load of the main frame while its database server stops answering (the server's process stopped with
// SIGSTOP: the connections stay open and nothing answers). On a server instance of the test program's own, which it
// stops and continues.
#include "app/frame/tests/CPeriodLoadServerFixture.h"

#include "app/shell/DisplayDates.h"
#include "foundation/CLogger.h"
#include "testing/firebird/OwnLoopbackServer.h"

#include <QCursor>
#include <QGuiApplication>

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Reproduces a period load on a server stopped before it began: the window's thread waited in the logging period's
// read with the status "Ready", and the box that followed gave no reason. While the window's thread waits on the
// server the wait cursor is shown and the status tells the load; the read's box and the load's say that the database
// does not answer, and the cursor is gone after.
TEST_F(PeriodLoadServerHangTest, APeriodLoadOnAStoppedServerSaysTheDatabaseDoesNotAnswer)
{
    ASSERT_NO_FATAL_FAILURE(StartWithALogger(L"SN-STOP"));
    auto frame = std::make_unique<CMainFrame>(App());
    ASSERT_NO_FATAL_FAILURE(ShowWithTheLogger(*frame));

    // What the window shows as each statement goes to the stopped server, and as each failure is logged.
    struct Shown {
        std::wstring line;
        Qt::CursorShape cursor;
        QString status;
    };
    std::vector<Shown> shown;
    CLogger& statements = App().GetDatabase()->GetConnection().GetLogger();
    statements.SetMinLevel(0);
    statements.SetCallback([&](const std::wstring& line) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shown.push_back({line, cursor != nullptr ? cursor->shape() : Qt::ArrowCursor, frame->StatusPane(0).text()});
    });
    Hooks().ExpectBox(QString::fromStdWString(FormatResourceString(41304, L"SN-STOP")) + NoAnswerLine(),
                      QMessageBox::Critical);
    Hooks().ExpectBox(NothingReadBox(), QMessageBox::Warning);
    {
        const OwnLoopbackServer::Stopped stopped(*s_server);
        ASSERT_NO_FATAL_FAILURE(LoadThirtyDaysOn(*frame));
    }
    statements.SetCallback({});

    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::wstring::npos, shown.front().line.find(L"from ARCHPERIOD")) << shown.front().line;
    EXPECT_EQ(QString::fromStdWString(FormatResourceString(40351, L"SN-STOP",
                                                           FormatDisplayDateTime(kFrom - 1).toStdWString(),
                                                           FormatDisplayDateTime(kFrom + 30 * 86400).toStdWString())),
              shown.front().status);
    for (const Shown& moment : shown)
        EXPECT_EQ(Qt::WaitCursor, moment.cursor) << moment.line;
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
    EXPECT_FALSE(frame->StatusPane(3).property("connected").toBool());
    frame.reset();
}
