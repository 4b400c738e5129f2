// The logout, from the menu and from the window's close, while the database server stops answering (its process
// stopped with SIGSTOP). On a server instance of the test program's own, which it stops and continues.
#include "app/frame/tests/CPeriodLoadServerFixture.h"

#include "app/shell/CBusyState.h"
#include "testing/firebird/CServerStopper.h"
#include "testing/firebird/OwnLoopbackServer.h"
#include "testing/language/ScopedLanguage.h"
#include "testing/screenshot/SaveScreenshot.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>

#include <memory>
#include <string>

namespace {

// What the window shows at a moment of the logout.
struct Seen {
    QString status;
    QString login;
    bool busy = false;
    bool waitCursor = false;
    bool windowShown = false;
};

Seen Look(CMainFrame& frame)
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return {frame.StatusPane(0).text(), frame.StatusPane(2).text(), CBusyState::Instance().IsBusy(),
            cursor != nullptr && cursor->shape() == Qt::WaitCursor, frame.isVisible()};
}

class LogoutServerHangTest : public CPeriodLoadServerFixture
{
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnLoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        UseNewServerDatabase("server_answer_seconds=2\n");
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
    }

    void TearDown() override
    {
        StopApplication();
        m_database.reset();
    }

    // Logs out through `logOut` while the server stops answering at the logout's record: what the window showed
    // inside that wait and when the box saying the record was not written came. The server answers again once the
    // box is up. The record's statement, which the server leaves unanswered, is the logout's one try: nothing
    // attaches after it.
    void LogOutOnAStoppedServer(CMainFrame& frame, const std::function<void()>& logOut, const QString& shotName,
                                Seen& waiting, Seen& atBox)
    {
        const std::size_t unanswered = CountLogFile("s; the call was cancelled");
        const std::size_t attaches = CountLogFile("connection rejected by remote interface");
        CServerStopper stopper(*s_server);
        stopper.StopAtStatement(App().GetDatabase()->GetConnection().GetLogger(), L"EVENTLOG", 1, [&] {
            waiting = Look(frame);
            SaveScreenshot(frame, shotName);
        });
        const QString notWritten = QString::fromStdWString(FormatResourceString(46616, LoadResourceString(41014)));
        Hooks().ExpectBoxAndLook(notWritten + NoAnswerLine(), QMessageBox::Warning, [&] {
            atBox = Look(frame);
            stopper.Continue();
        });
        logOut();
        Hooks().VerifyAllUsed();
        EXPECT_EQ("", stopper.StopError());
        EXPECT_TRUE(stopper.HasStopped()) << "the logout never wrote its record";
        EXPECT_EQ(nullptr, App().GetCurrentUser());
        EXPECT_GT(CountLogFile("s; the call was cancelled"), unanswered);
        EXPECT_EQ(attaches, CountLogFile("connection rejected by remote interface"));
    }

    static std::unique_ptr<OwnLoopbackServer> s_server;
};

std::unique_ptr<OwnLoopbackServer> LogoutServerHangTest::s_server;

// Reproduces a logout that froze the window with no busy pointer, the old status text and the user still shown
// logged in, then told the record missing by the action's key ("LOGOUT"): the logout shows its wait as the login
// does, and its box names the action as the user event log does, in the user's language, once the user is shown
// logged out.
TEST_F(LogoutServerHangTest, TheLogoutShowsItsWaitAndNamesTheActionInTheUsersLanguage)
{
    for (const char* file : {static_cast<const char*>(nullptr), "KelvaroRUS.lng"}) {
        SCOPED_TRACE(LanguageName(file));
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        ASSERT_TRUE(App().ConnectDatabase());
        CMainFrame frame(App());
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        ASSERT_TRUE(LogInAs(L"root"));
        const QString loggedIn = frame.StatusPane(2).text();
        Seen waiting;
        Seen atBox;
        ASSERT_NO_FATAL_FAILURE(LogOutOnAStoppedServer(
            frame, [&] { FindAction(frame, CMainFrame::kCommandLogout)->trigger(); },
            QStringLiteral("app/logout-waiting-%1").arg(QLatin1String(LanguageName(file))), waiting, atBox));

        EXPECT_EQ(QString::fromStdWString(FormatResourceString(40005, std::wstring(L"root"))), loggedIn);
        EXPECT_EQ(QString::fromStdWString(LoadResourceString(46619)), waiting.status);
        EXPECT_EQ(loggedIn, waiting.login);
        EXPECT_TRUE(waiting.busy);
        EXPECT_TRUE(waiting.waitCursor);
        EXPECT_NE(waiting.status, atBox.status);
        EXPECT_EQ(QString::fromStdWString(LoadResourceString(40000)), atBox.login);
        EXPECT_FALSE(atBox.busy);
        EXPECT_FALSE(atBox.waitCursor);
        ASSERT_TRUE(m_database->WaitForServer());
    }
}

// Reproduces the box of a logout not recorded standing alone on the screen after File > Exit, the main window gone:
// the close records the logout while the window stands, shows its wait there, and its box comes over the window.
TEST_F(LogoutServerHangTest, TheCloseRecordsTheLogoutWhileTheWindowStands)
{
    CMainFrame frame(App());
    frame.SetClosingWork([this] { App().OnUserLogout(); });
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_TRUE(LogInAs(L"root"));
    Seen waiting;
    Seen atBox;
    ASSERT_NO_FATAL_FAILURE(LogOutOnAStoppedServer(
        frame, [&] { FindAction(frame, CMainFrame::kCommandExit)->trigger(); }, QStringLiteral("app/exit-waiting"),
        waiting, atBox));
    EXPECT_EQ(QString::fromStdWString(LoadResourceString(46619)), waiting.status);
    EXPECT_TRUE(waiting.windowShown);
    EXPECT_TRUE(waiting.waitCursor);
    EXPECT_TRUE(atBox.windowShown);
    EXPECT_FALSE(frame.isVisible());
}

}  // namespace
