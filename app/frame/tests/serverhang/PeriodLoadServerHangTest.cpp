// The period load of the main frame while its database server stops answering (the server's process stopped with
// SIGSTOP: the connections stay open and nothing answers). On a server instance of the test program's own, which it
// stops and continues.
#include "app/frame/tests/CPeriodLoadServerFixture.h"

#include "app/frame/CSwitchPane.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "app/shell/DisplayDates.h"
#include "app/views/CGraphicView.h"
#include "app/views/CShellGraphWnd.h"
#include "app/views/CTableView.h"
#include "database/CDBArchPeriodDescr.h"
#include "database/CdbLoggers.h"
#include "database/CoFBC.h"
#include "dbclient/FBCServerWait.h"
#include "foundation/CLogger.h"
#include "grid/CDGGrid.h"
#include "testing/firebird/CServerStopper.h"
#include "testing/firebird/OwnLoopbackServer.h"
#include "testing/screenshot/SaveScreenshot.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QProgressBar>
#include <QScreen>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A main frame whose third archive read of a period load first stops the server, until the test continues it. The stop
// waits until the database holds the program's attachments and both of the load's readers': a server stopped in the
// middle of an attach leaves it waiting with nothing to cancel, and a reader still attaching on a busy machine would
// hold the load until the server goes on. When they are not all there within a minute the test fails, and the server is
// not stopped: the load then runs on as on a live server.
class ServerStopFrame : public CMainFrame
{
public:
    ServerStopFrame(CKelvaroApp& application, const OwnLoopbackServer& server, const ProgramServerDatabase& database)
        : CMainFrame(application), stopper(server), m_database(database)
    {
    }

    CServerStopper stopper;

protected:
    bool ReadArchSlice(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records) override
    {
        if (++m_reads == 3) {
            constexpr std::int64_t kExpected = 3;
            constexpr std::chrono::seconds kLimit{60};
            const auto limit = std::chrono::steady_clock::now() + kLimit;
            std::int64_t attachments = OtherAttachments();
            while (attachments < kExpected && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                attachments = OtherAttachments();
            }
            if (attachments < kExpected)
                ADD_FAILURE() << "the database held " << attachments << " attachments of the program and the load's "
                              << "readers after " << kLimit.count() << " s, " << kExpected
                              << " expected; the server was not stopped";
            else
                stopper.StopNow();
        }
        return CMainFrame::ReadArchSlice(paramId, from, to, records);
    }

private:
    // The attachments to the database other than the one that counts them.
    std::int64_t OtherAttachments() const
    {
        return m_database.CommittedRows("MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                                        "MON$ATTACHMENT_ID <> current_connection");
    }

    const ProgramServerDatabase& m_database;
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

// What the screen shows of `widget`'s window where the widget lies: the picture last painted there.
QImage Shown(QWidget& widget)
{
    QWidget& window = *widget.window();
    const QRect area(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return window.screen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

// Saves what the screen shows of `window` as "<name>.png" among the test's artefacts.
void SaveShown(QWidget& window, const QString& name)
{
    const QString path = ArtifactPath(name + QStringLiteral(".png"));
    if (path.isEmpty() || !Shown(window).save(path))
        ADD_FAILURE() << "Cannot save the screenshot " << name.toStdString();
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

    // T1 a slope and T2 a wave, logged every minute for two hours from the value ten seconds after kFrom, with the
    // logging period of a minute recorded the day before.
    void AddTwoHoursLoggedEveryMinute()
    {
        CdbLoggers& db = *App().GetDatabase();
        CDBArchPeriodDescr period;
        period.m_deviceId = m_logger.m_id;
        period.m_dateTime = kFrom - 86400;
        period.m_period = 120;
        ASSERT_TRUE(db.AddArchPeriod(period));
        for (int minute = 1; minute < 120; ++minute) {
            for (std::size_t i = 0; i < m_parameters.size(); ++i) {
                CDBArchRecord value;
                value.m_paramId = m_parameters[i];
                value.m_state = 0;
                value.m_dateTime = kFrom + 10 + 60 * minute;
                value.m_data = i == 0 ? 20.0 + 0.05 * minute : 20.0 + 5.0 * std::sin(minute / 10.0);
                ASSERT_TRUE(db.AddArchRecord(value));
            }
        }
        ASSERT_TRUE(db.GetConnection().Commit());
    }

    // The program log, line after line.
    std::string LogFileText() const
    {
        std::string text;
        for (const std::string& line : ProgramLogFileLines())
            text += line + "\n";
        return text;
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
    auto frame = std::make_unique<ServerStopFrame>(App(), *s_server, *m_database);
    ASSERT_NO_FATAL_FAILURE(LoadThirtyDays(*frame));
    EXPECT_EQ("", frame->stopper.StopError());
    EXPECT_TRUE(frame->stopper.IsStopped()) << "the load never came to its third read";
    frame->stopper.Continue();
    ExpectTheServerLost(*frame);
    frame.reset();
}

// Reproduces a period load on a server stopped before it began: the window's thread waited in the logging period's
// read with the status "Ready", and the box that followed gave no reason. While the window's thread waits on the
// server the wait cursor is shown and the status tells the load; the read's box, which ends the load, says that the
// database does not answer, and the cursor is gone after. The server is first met by the load's first statement when
// the connection was used a moment before, and by the connection's check when it has been idle for a while.
TEST_F(PeriodLoadServerHangTest, APeriodLoadOnAStoppedServerSaysTheDatabaseDoesNotAnswer)
{
    const struct {
        const char* name;
        std::chrono::milliseconds probeInterval;
        const wchar_t* firstLine;
    } cases[] = {{"used a moment before", std::chrono::hours(1), L"from ARCHPERIOD"},
                 {"idle for a while", std::chrono::milliseconds(0), L"lost while idle"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            StopApplication();
            ASSERT_NO_FATAL_FAILURE(UseNewServerDatabase("server_answer_seconds=2\n"));
        }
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
        CoFBC& connection = App().GetDatabase()->GetConnection();
        connection.SetProbeInterval(c.probeInterval);
        CLogger& statements = connection.GetLogger();
        statements.SetMinLevel(0);
        statements.SetCallback([&](const std::wstring& line) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            shown.push_back(
                {line, cursor != nullptr ? cursor->shape() : Qt::ArrowCursor, frame->StatusPane(0).text()});
        });
        Hooks().ExpectBox(QString::fromStdWString(FormatResourceString(41304, L"SN-STOP")) + NoAnswerLine(),
                          QMessageBox::Critical);
        {
            const OwnLoopbackServer::Stopped stopped(*s_server);
            ASSERT_NO_FATAL_FAILURE(LoadThirtyDaysOn(*frame));
        }
        statements.SetCallback({});

        ASSERT_FALSE(shown.empty());
        EXPECT_NE(std::wstring::npos, shown.front().line.find(c.firstLine)) << shown.front().line;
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
}

// Reproduces a press of Load on a stopped server that made three attaches, one after another, before its box: each
// press makes one try, whatever the server does. With the connection attached, the statement the server leaves
// unanswered is that try (its probe found the server not taking connections), and nothing attaches after it; with
// the connection lost, the one attach. Then box 41304 says that the database does not answer, and pane 3 shows the
// connection lost; once the server answers again, the next press attaches anew, pane 3 shows the connection, and
// the program log says so.
TEST_F(PeriodLoadServerHangTest, EachPressOnAStoppedServerMakesOneTry)
{
    ASSERT_NO_FATAL_FAILURE(StartWithALogger(L"SN-PRESS"));
    auto frame = std::make_unique<CMainFrame>(App());
    ASSERT_NO_FATAL_FAILURE(ShowWithTheLogger(*frame));
    CoFBC& connection = App().GetDatabase()->GetConnection();
    const QString box = QString::fromStdWString(FormatResourceString(41304, L"SN-PRESS")) + NoAnswerLine();
    const struct {
        const char* name;
        // The probe interval: the connection is used a moment before; once it is lost, a try that failed is not made
        // again within an interval as long as the try itself, unless a press asks (a try at a stopped server lasts
        // the connect time of the answer bound: 2 s under 9 s).
        std::chrono::milliseconds probeInterval;
        bool statementUnanswered;
        std::size_t attaches;
    } presses[] = {{"attached", std::chrono::hours(1), true, 0}, {"lost", std::chrono::seconds(2), false, 1}};
    {
        OwnLoopbackServer::Stopped stopped(*s_server);
        FBC::ServerWait::SetProcessBound(std::chrono::seconds(9));
        for (const auto& press : presses) {
            SCOPED_TRACE(press.name);
            connection.SetProbeInterval(press.probeInterval);
            const std::size_t unanswered = CountLogFile("s; the call was cancelled");
            const std::size_t attaches = CountLogFile("connection rejected by remote interface");
            Hooks().ExpectBox(box, QMessageBox::Critical);
            ASSERT_NO_FATAL_FAILURE(PressLoad(*frame, kFrom, kFrom + 30 * 86400));
            Hooks().VerifyAllUsed();
            EXPECT_EQ(press.statementUnanswered, CountLogFile("s; the call was cancelled") > unanswered)
                << LogFileText();
            EXPECT_EQ(attaches + press.attaches, CountLogFile("connection rejected by remote interface"))
                << LogFileText();
            EXPECT_FALSE(frame->StatusPane(3).property("connected").toBool());
        }
    }
    ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
    connection.SetProbeInterval(std::chrono::hours(1));
    ASSERT_NO_FATAL_FAILURE(PressLoad(*frame, kFrom, kFrom + 30 * 86400));
    EXPECT_EQ(QString::fromStdWString(LoadResourceString(57345)), frame->StatusPane(0).text());
    EXPECT_TRUE(frame->StatusPane(3).property("connected").toBool());
    EXPECT_EQ(1u, CountLogFile("a new attachment was made"));
    frame.reset();
}

// Reproduces a load on a stopped server that showed the load before it while the window's thread waited on the
// logging period's read (the graph's curves, the summary strip's values and the table's rows beside the new period's
// status) and, with the server back once that read had failed, went on with a period of 0: the graph drew the values
// with a step of 1 s, as if values were missing. Inside the read the graph, the strip and the table are empty and
// painted so, in graph and in table mode, and the bar starts from 0%; the failed read ends the load with its box, and
// nothing is drawn.
TEST_F(PeriodLoadServerHangTest, ALoadShowsNothingOfTheLoadBeforeWhileItWaitsAndAFailedPeriodReadDrawsNothing)
{
    const struct {
        const char* name;
        CMainFrame::ViewMode mode;
    } cases[] = {{"graph", CMainFrame::ModeGraph}, {"table", CMainFrame::ModeTable}};
    ASSERT_NO_FATAL_FAILURE(StartWithALogger(L"SN-AGAIN"));
    ASSERT_NO_FATAL_FAILURE(AddTwoHoursLoggedEveryMinute());
    auto frame = std::make_unique<CMainFrame>(App());
    frame->resize(1280, 800);
    ASSERT_NO_FATAL_FAILURE(ShowWithTheLogger(*frame));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    CSwitchPane& pane = frame->SwitchPane();
    CShellGraphWnd& graph = pane.GraphView()->Graph();
    auto& table = *qobject_cast<CTableView*>(pane.TableView());
    const std::string nothing = "--- --- --- --- --- ---";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame->OnViewMode(c.mode);
        // Pressed as the user does: the load after a failed one attaches anew.
        ASSERT_NO_FATAL_FAILURE(PressLoad(*frame, kFrom, kFrom + 7200));
        ASSERT_EQ(120, table.Grid().GetRowCount());
        ASSERT_NE(nothing, SummaryValues(*frame));
        ASSERT_GT(graph.getStoredTimeInterval(), 0);
        // What the screen shows of the load, once the window has painted it.
        QCoreApplication::processEvents();
        QWidget& view = *pane.CurrentView();
        QWidget& strip = *pane.SummaryStrip();
        const QImage viewLoaded = Shown(view);
        const QImage stripLoaded = Shown(strip);

        struct {
            std::string summary;
            std::int32_t rows = -1;
            int graphInterval = -1;
            std::string progress;
            bool viewRepainted = false;
            bool stripRepainted = false;
        } waiting;
        CServerStopper stopper(*s_server);
        stopper.StopAtStatement(App().GetDatabase()->GetConnection().GetLogger(), L"from ARCHPERIOD", 1, [&] {
            waiting = {SummaryValues(*frame), table.Grid().GetRowCount(), graph.getStoredTimeInterval(),
                       frame->ProgressBar().text().toStdString(), Shown(view) != viewLoaded,
                       Shown(strip) != stripLoaded};
            SaveShown(*frame, QStringLiteral("app/period-load-waiting-in-%1-mode").arg(QLatin1String(c.name)));
        });
        // The server answers again once the read has failed, before the program reconnects.
        WatchedBoxes boxes;
        boxes.onBox = [&] { stopper.Continue(); };
        boxes.ExpectBox(QString::fromStdWString(FormatResourceString(41304, L"SN-AGAIN")) + NoAnswerLine(),
                        QMessageBox::Critical);
        CShellHooks::Install(&boxes);
        LoadOn(*frame, kFrom + 3600, kFrom + 7200);
        CShellHooks::Install(&Hooks());
        boxes.VerifyAllUsed();
        ASSERT_EQ("", stopper.StopError());
        ASSERT_TRUE(stopper.HasStopped()) << "the load never read the logging period";

        EXPECT_EQ(nothing, waiting.summary);
        EXPECT_EQ(0, waiting.rows);
        EXPECT_EQ(0, waiting.graphInterval);
        EXPECT_EQ("0%", waiting.progress);
        EXPECT_TRUE(waiting.viewRepainted) << "the screen shows the view as the load before left it";
        EXPECT_TRUE(waiting.stripRepainted) << "the screen shows the summary strip as the load before left it";

        EXPECT_EQ(0, graph.getStoredTimeInterval());
        EXPECT_EQ(0, table.Grid().GetRowCount());
        EXPECT_EQ(nothing, SummaryValues(*frame));
        EXPECT_EQ(QString::fromStdWString(LoadResourceString(40341)), frame->StatusPane(0).text());
        EXPECT_TRUE(App().IsConnected());
        QCoreApplication::processEvents();
        SaveScreenshot(*frame, QStringLiteral("app/period-load-failed-in-%1-mode").arg(QLatin1String(c.name)));
    }
    frame.reset();
}
