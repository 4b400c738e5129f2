// The period load of the main frame while its database server stops answering (the server's process stopped with
// SIGSTOP: the connections stay open and nothing answers). On a server instance of the test program's own, which it
// stops and continues.
#include "app/frame/tests/CPeriodLoadServerFixture.h"

#include "app/frame/CSwitchPane.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "app/shell/DisplayDates.h"
#include "foundation/CLogger.h"
#include "grid/CDGGrid.h"
#include "testing/firebird/CServerStopper.h"
#include "testing/firebird/OwnLoopbackServer.h"
#include "testing/screenshot/SaveScreenshot.h"

#include <QCursor>
#include <QGuiApplication>
#include <QProgressBar>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A main frame whose third archive read of a period load first stops the server, until the test continues it.
class ServerStopFrame : public CMainFrame
{
public:
    ServerStopFrame(CKelvaroApp& application, const OwnLoopbackServer& server)
        : CMainFrame(application), stopper(server)
    {
    }

    CServerStopper stopper;

protected:
    bool ReadArchSlice(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records) override
    {
        if (++m_reads == 3)
            stopper.StopNow();
        return CMainFrame::ReadArchSlice(paramId, from, to, records);
    }

private:
    int m_reads = 0;
};

// The test's script of boxes, with a look at the window as each box comes up.
class WatchedBoxes : public CScriptedShellHooks
{
public:
    std::function<void()> onBox;

    QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) override
    {
        onBox();
        return CScriptedShellHooks::ShowMessageBox(parent, text, icon, buttons, defaultButton);
    }
};

// The minimum, maximum and average the summary strip shows, row after row, one text between spaces.
std::string SummaryValues(CMainFrame& frame)
{
    auto& strip = *qobject_cast<CToolbarMinmaxView*>(frame.SwitchPane().SummaryStrip());
    QStringList values;
    for (std::int32_t row = 0; row < strip.Grid().GetRowCount(); ++row) {
        for (int column = 1; column <= 3; ++column) {
            QString text;
            strip.Grid().CopyCellText(column, row, &text);
            values.append(text);
        }
    }
    return values.join(QLatin1Char(' ')).toStdString();
}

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
    EXPECT_EQ("", frame->stopper.StopError());
    EXPECT_TRUE(frame->stopper.IsStopped()) << "the load never came to its third read";
    frame->stopper.Continue();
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

// Reproduces a load on a stopped server whose boxes came up over an emptied graph while the summary strip still gave
// the previous load's minimum, maximum and average and the progress bar its "100%". At each box the strip shows
// nothing and the bar starts from 0%.
TEST_F(PeriodLoadServerHangTest, ALoadOnAStoppedServerShowsNothingOfTheLoadBeforeIt)
{
    ASSERT_NO_FATAL_FAILURE(StartWithALogger(L"SN-AGAIN"));
    auto frame = std::make_unique<CMainFrame>(App());
    frame->resize(1280, 800);
    ASSERT_NO_FATAL_FAILURE(ShowWithTheLogger(*frame));
    ASSERT_NO_FATAL_FAILURE(LoadThirtyDaysOn(*frame));
    ASSERT_EQ("20 20 20 20 20 20", SummaryValues(*frame));
    ASSERT_EQ("100%", frame->ProgressBar().text().toStdString());

    struct Seen {
        std::string summary;
        std::string progress;
    };
    std::vector<Seen> seen;
    WatchedBoxes boxes;
    boxes.onBox = [&] {
        if (seen.empty())
            SaveScreenshot(*frame, QStringLiteral("period-load-on-a-stopped-server"));
        seen.push_back({SummaryValues(*frame), frame->ProgressBar().text().toStdString()});
    };
    boxes.ExpectBox(QString::fromStdWString(FormatResourceString(41304, L"SN-AGAIN")) + NoAnswerLine(),
                    QMessageBox::Critical);
    boxes.ExpectBox(NothingReadBox(), QMessageBox::Warning);
    CShellHooks::Install(&boxes);
    {
        const OwnLoopbackServer::Stopped stopped(*s_server);
        LoadThirtyDaysOn(*frame);
    }
    CShellHooks::Install(&Hooks());
    boxes.VerifyAllUsed();

    ASSERT_EQ(2u, seen.size());
    for (const Seen& moment : seen) {
        EXPECT_EQ("--- --- --- --- --- ---", moment.summary);
        EXPECT_EQ("0%", moment.progress);
    }
    frame.reset();
}
