// The confirm-login dialog while its database server stops answering (the server's process stopped with SIGSTOP: the
// connections stay open and nothing answers). On a server instance of the test program's own.
#include "users/CDialogConfirmLogin.h"

#include "app/shell/CShellHooks.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/firebird/OwnLoopbackServer.h"
#include "testing/programdatabase/ProgramServerDatabase.h"
#include "users/tests/TypeText.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Answers every box with OK and keeps its text and icon.
class RecordingBoxes : public CShellHooks
{
public:
    QMessageBox::StandardButton ShowMessageBox(QWidget*, const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        boxes.emplace_back(text, icon);
        return QMessageBox::Ok;
    }

    std::vector<std::pair<QString, QMessageBox::Icon>> boxes;
};

class ConfirmLoginServerHangTest : public CApplicationFixture
{
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnLoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        m_database.emplace();
        ASSERT_TRUE(m_database->Create());
        WriteSettings(m_database->MainDbSettings("server_answer_seconds=2\n"));
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        ASSERT_TRUE(LogInAs(L"root"));
    }

    void TearDown() override
    {
        StopApplication();
        m_database.reset();
    }

    static std::unique_ptr<OwnLoopbackServer> s_server;
    std::optional<ProgramServerDatabase> m_database;
};

std::unique_ptr<OwnLoopbackServer> ConfirmLoginServerHangTest::s_server;

}  // namespace

// Reproduces "Wrong password." for a password the database never checked: with the server stopped the check ends once
// the bound has passed, and the box says that the login failed because the database does not answer; the dialog stays
// open and confirms nothing.
TEST_F(ConfirmLoginServerHangTest, APasswordCheckTheServerLeavesUnansweredIsNoWrongPassword)
{
    CDialogConfirmLogin dialog(App(), *App().GetCurrentUser());
    dialog.show();
    TypeText(FindByNumber<QLineEdit>(dialog, CDialogConfirmLogin::kPasswordEdit),
             QStringLiteral("any password"));
    RecordingBoxes boxes;
    CShellHooks::Install(&boxes);
    {
        OwnLoopbackServer::Stopped stopped(*s_server);
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, 1), Qt::LeftButton);
    }
    CShellHooks::Install(&Hooks());

    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ("Login failed. Check the connection to the database.\nThe database does not answer.",
              boxes.boxes.back().first.toStdString());
    EXPECT_EQ(QMessageBox::Critical, boxes.boxes.back().second);
    for (const auto& [text, icon] : boxes.boxes)
        EXPECT_FALSE(text.contains(QStringLiteral("Wrong password"))) << text.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(0, dialog.GetConfirmed());
}
