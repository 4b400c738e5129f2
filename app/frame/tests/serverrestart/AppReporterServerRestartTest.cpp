// The database-error reporter across a real restart of the test server instance. It kills the instance's server
// process, so it lives in a test program of its own that runs alone.
#include "app/frame/tests/CPeriodLoadServerFixture.h"

#include "app/frame/CLabelManagerTool.h"
#include "app/frame/CSwitchPane.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "app/shell/CDialogOpeners.h"
#include "database/CoFBC.h"
#include "testing/firebird/LoopbackServer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The line of a try to attach that a server which is down refused.
const std::string kRefusedAttach = "Failed to establish a connection";

class AppReporterServerRestartTest : public CPeriodLoadServerFixture
{
protected:
    void SetUp() override { UseNewServerDatabase(); }
};

// The program idle and connected while the server restarts: each first action after it runs on a new attachment.
class IdleServerRestartTest : public AppReporterServerRestartTest
{
protected:
    void SetUp() override
    {
        AppReporterServerRestartTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWithALogger(L"SN-IDLE"));
        ASSERT_TRUE(LogInAs(L"root"));
        // Past the probe interval at once, as after a while of idleness.
        App().GetDatabase()->GetConnection().SetProbeInterval(std::chrono::milliseconds(0));
    }

    void RestartServer()
    {
        ASSERT_NO_THROW(LoopbackServer::KillServerProcess());
        ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
    }

    // The user events of the action `name`, as another user of the database finds them.
    std::int64_t CountEvents(const std::string& name) const
    {
        return m_database->CommittedRows("EVENTLOG e join ACTIONS a on a.ID = e.ACTION_ID where a.NAME = '" + name +
                                         "'");
    }

    std::int64_t CountLabels(const std::string& text) const
    {
        return m_database->CommittedRows("LABEL where LABEL = '" + text + "'");
    }

    // Creates the label `text` through the label command, answering its input dialog once.
    bool CreateLabel(const QString& text)
    {
        auto answered = std::make_shared<bool>(false);
        CDialogOpeners::Install(ShellDialog::InputValue, [text, answered](const DialogRequest& request) {
            if (std::exchange(*answered, true))
                return static_cast<int>(QDialog::Rejected);
            *request.value = text;
            return static_cast<int>(QDialog::Accepted);
        });
        return CLabelManagerTool(*App().GetCurrentDocument(), nullptr).CreateLabel();
    }

    static QString Format(std::uint32_t id, const std::wstring& argument)
    {
        return QString::fromStdWString(FormatResourceString(id, argument));
    }
};

// Reproduces "The database does not answer." at the first period load after a restart of a server that had been
// answering again for a while: the load runs on the new attachment and shows both parameters' values, no box.
TEST_F(IdleServerRestartTest, FirstPeriodLoadAfterARestartLoadsThePeriodWhole)
{
    CMainFrame frame(App());
    ASSERT_NO_FATAL_FAILURE(ShowWithTheLogger(frame));
    ASSERT_NO_FATAL_FAILURE(RestartServer());

    ASSERT_NO_FATAL_FAILURE(LoadThirtyDaysOn(frame));
    const auto* summary = qobject_cast<CToolbarMinmaxView*>(frame.SwitchPane().SummaryStrip());
    ASSERT_NE(nullptr, summary);
    ASSERT_EQ(2u, summary->Rows().size());
    for (const auto& row : summary->Rows())
        EXPECT_EQ(1, row->m_count);
    EXPECT_EQ(0u, CountLogFile("WARNING: Archive of parameter"));
    EXPECT_EQ(0u, CountLogFile("An error occurred while the database operation"));
}

// Reproduces the LOGOUT record missing from the user event log, and the label command that did nothing, after a
// restart: each is stored once, with its user event once.
TEST_F(IdleServerRestartTest, LogoutAndALabelAfterARestartAreStoredOnceWithTheirEvents)
{
    ASSERT_NO_FATAL_FAILURE(RestartServer());
    EXPECT_TRUE(CreateLabel(QStringLiteral("after the restart")));
    EXPECT_EQ(1, CountLabels("after the restart"));
    EXPECT_EQ(1, CountEvents("DB_CONFIG"));

    ASSERT_NO_FATAL_FAILURE(RestartServer());
    App().OnUserLogout();
    EXPECT_EQ(1, CountEvents("LOGOUT"));
    EXPECT_EQ(0u, CountLogFile("not written"));
    EXPECT_EQ(0u, CountLogFile("An error occurred while the database operation"));
}

// With the server held down, the label (the server lost while its name is typed) and the logout each say that they
// were not stored; once the server is back nothing of them appears, and the label made again is stored once.
TEST_F(IdleServerRestartTest, LogoutAndALabelWhileTheServerIsDownSayTheyWereNotStored)
{
    std::unique_ptr<ServerOutage> outage;
    CDialogOpeners::Install(ShellDialog::InputValue, [&outage](const DialogRequest& request) {
        if (outage)
            return static_cast<int>(QDialog::Rejected);
        outage = std::make_unique<ServerOutage>();
        *request.value = QStringLiteral("while down");
        return static_cast<int>(QDialog::Accepted);
    });
    Hooks().ExpectBox(QString::fromStdWString(LoadResourceString(40003)) + NoAnswerLine(), QMessageBox::Critical);
    EXPECT_FALSE(CLabelManagerTool(*App().GetCurrentDocument(), nullptr).CreateLabel());
    ASSERT_NE(nullptr, outage);
    Hooks().ExpectBox(Format(46616, LoadResourceString(41014)) + NoAnswerLine(), QMessageBox::Warning);
    App().OnUserLogout();
    Hooks().VerifyAllUsed();
    outage->Restore();
    outage.reset();
    ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
    EXPECT_EQ(0, CountLabels("while down"));
    EXPECT_EQ(0, CountEvents("LOGOUT"));
    EXPECT_EQ(0, CountEvents("DB_CONFIG"));

    // The first action after the outage finds the server back.
    ASSERT_TRUE(LogInAs(L"root"));
    EXPECT_TRUE(CreateLabel(QStringLiteral("while down")));
    EXPECT_EQ(1, CountLabels("while down"));
    EXPECT_EQ(1, CountEvents("DB_CONFIG"));
}

// Reproduces a logout that made no try and said "The database does not answer." to a server answering again, storing
// nothing, when the main window was closed by its close box (or Alt+F4) soon after a loss: the close is the user's,
// and its logout attaches anew as a press's action does; so does the close a termination request makes.
TEST_F(IdleServerRestartTest, ACloseSoonAfterALossStoresTheLogoutOnTheServerThatCameBack)
{
    const struct {
        const char* name;
        std::function<void(CMainFrame&)> close;
    } cases[] = {
        {"the close box or Alt+F4",
         [](CMainFrame& frame) {
             // What the platform does when the window manager closes the window.
             QCloseEvent close;
             QCoreApplication::sendEvent(frame.windowHandle(), &close);
         }},
        // The termination's closing of the windows.
        {"a termination request", [](CMainFrame&) { QApplication::closeAllWindows(); }},
    };
    CoFBC& connection = App().GetDatabase()->GetConnection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(App().GetCurrentUser() != nullptr || LogInAs(L"root"));
        const std::int64_t logouts = CountEvents("LOGOUT");
        // The close comes within the probe interval of the loss: only an action of the user's lets it attach.
        connection.SetProbeInterval(std::chrono::hours(1));
        CMainFrame frame(App());
        frame.SetClosingWork([this] { App().OnUserLogout(); });
        frame.show();
        {
            ServerOutage outage;
            CDBLabelDescrList labels;
            EXPECT_FALSE(App().GetDatabase()->GetLabels(labels));
            outage.Restore();
        }
        ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
        ASSERT_FALSE(connection.IsConnected(false)) << "the connection attached anew before the close";

        c.close(frame);
        EXPECT_FALSE(frame.isVisible());
        EXPECT_EQ(nullptr, App().GetCurrentUser());
        EXPECT_EQ(logouts + 1, CountEvents("LOGOUT"));
        EXPECT_TRUE(frame.StatusPane(3).property("connected").toBool());
    }
}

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
    ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
}

// Reproduces a Load pressed after a period load that lost the server, with the server answering again, that ended with
// 41304 and "The database does not answer." without trying to attach: the reporter had closed the connection and
// could not open it again, and a connection closed so was never attached anew. Now each press makes its own try:
// while the server stays down one try a press, the status saying the load ended as its box comes; once the server
// is back the load is whole. Reproduces too the database indicator that went on showing no connection after that
// load: it shows the connection lost while the server is down, and the new attachment once it is made.
TEST_F(AppReporterServerRestartTest, LoadPressedAfterALoadThatLostTheServerTriesOnceAndLoadsOnceItIsBack)
{
    ASSERT_NO_FATAL_FAILURE(StartWithALogger(L"SN-AGAIN"));
    // Only a press lets the connection try to attach.
    App().GetDatabase()->GetConnection().SetProbeInterval(std::chrono::hours(1));
    auto frame = std::make_unique<ServerLossFrame>(App());
    ASSERT_NO_FATAL_FAILURE(LoadThirtyDays(*frame));

    const QString notLoaded = QString::fromStdWString(LoadResourceString(40341));
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press) + " while the server is down");
        const std::size_t refused = CountLogFile(kRefusedAttach);
        Hooks().ExpectBoxAndLook(QString::fromStdWString(FormatResourceString(41304, std::wstring(L"SN-AGAIN")))
                                     + NoAnswerLine(),
                                 QMessageBox::Critical,
                                 [&] { EXPECT_EQ(notLoaded, frame->StatusPane(0).text()); });
        ASSERT_NO_FATAL_FAILURE(PressLoad(*frame, kFrom, kFrom + 30 * 86400));
        Hooks().VerifyAllUsed();
        EXPECT_EQ(refused + 1, CountLogFile(kRefusedAttach));
        EXPECT_EQ(notLoaded, frame->StatusPane(0).text());
        EXPECT_FALSE(frame->StatusPane(3).property("connected").toBool());
    }

    EXPECT_EQ("", frame->EndOutage());
    ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
    ASSERT_NO_FATAL_FAILURE(PressLoad(*frame, kFrom, kFrom + 30 * 86400));
    const auto* summary = qobject_cast<CToolbarMinmaxView*>(frame->SwitchPane().SummaryStrip());
    ASSERT_NE(nullptr, summary);
    ASSERT_EQ(2u, summary->Rows().size());
    for (const auto& row : summary->Rows())
        EXPECT_EQ(1, row->m_count);
    EXPECT_EQ(QString::fromStdWString(LoadResourceString(57345)), frame->StatusPane(0).text());
    // The database indicator shows the new attachment, and the program log tells it.
    EXPECT_TRUE(frame->StatusPane(3).property("connected").toBool());
    EXPECT_EQ(1u, CountLogFile("a new attachment was made"));
}

TEST_F(AppReporterServerRestartTest, RetestReopensTheConnectionWithoutABox)
{
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    StatusView().Clear();

    ASSERT_NO_THROW(LoopbackServer::KillServerProcess());
    ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";

    // The pane follows the attachment the retest drops and the one it makes, then the reporter says it is connected.
    App().ReportDatabaseError(true);
    EXPECT_EQ(StatusView().States(),
              (std::vector<std::wstring>{L"disconnected", L"connected", L"connected", L"ready"}));
    EXPECT_EQ(CountLogFile("a new attachment was made"), 1u);
    EXPECT_TRUE(App().IsConnected());
    EXPECT_EQ(CountLogFile("  ERROR: An error occurred while the database operation"), 1u);
    EXPECT_EQ(CountLogFile("Missing database connection"), 0u);
    CDBActionDescrList actions;
    EXPECT_TRUE(App().GetDatabase()->GetActions(actions));
    EXPECT_EQ(actions.GetCount(), 11u);
}

}
