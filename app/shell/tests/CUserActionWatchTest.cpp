// The user's presses, and the windows the window manager closes, let the application's lost connection attach anew.
#include "app/shell/CUserActionWatch.h"

#include "database/CoFBC.h"
#include "database/tests/FirebirdTestSql.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

// A connection of the user's actions whose probe interval never passes here: once lost, it attaches anew only when
// an action asks.
class CUserActionWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_connection.Init("", m_file.Path(), "SYSDBA", "pondlarix");
        m_connection.SetReattachLost(true);
        m_connection.SetProbeInterval(std::chrono::hours(1));
        ASSERT_TRUE(m_connection.Open());
    }

    // The attachment ends, and a call finds it lost, as a call meeting a server that went away does.
    void LoseTheAttachment()
    {
        KillOtherAttachments(m_file.Database());
        ASSERT_FALSE(m_connection.ExecuteQuery(FBC::Statement(), L"select 1 from RDB$DATABASE"));
        ASSERT_FALSE(m_connection.IsConnected(false));
    }

    TemporaryDatabase m_file;
    CoFBC m_connection;
    CUserActionWatch m_watch{m_connection};
};

TEST_F(CUserActionWatchTest, PressesAndTheWindowManagersClosesAskForAnAttachTheProgramsOwnCloseDoesNot)
{
    const struct {
        const char* name;
        std::function<void(QDialog&, QPushButton&)> act;
        bool asks;
    } cases[] = {
        {"a mouse press", [](QDialog&, QPushButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }, true},
        {"a key press", [](QDialog&, QPushButton& button) { QTest::keyClick(&button, Qt::Key_Space); }, true},
        // What the platform does when the window manager closes a window: its close box, Alt+F4.
        {"the window manager's close",
         [](QDialog& dialog, QPushButton&) {
             QCloseEvent close;
             QCoreApplication::sendEvent(dialog.windowHandle(), &close);
         },
         true},
        {"the program's own close", [](QDialog& dialog, QPushButton&) { dialog.close(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
        (new QVBoxLayout(&dialog))->addWidget(button);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_NO_FATAL_FAILURE(LoseTheAttachment());

        c.act(dialog, *button);
        EXPECT_EQ(c.asks, m_connection.IsConnected(false));
        ASSERT_TRUE(m_connection.IsConnected(true));
    }
}

}  // namespace
