// The confirm-login dialog while its database server stops answering (the server's process stopped with SIGSTOP: the
// connections stay open and nothing answers). On a server instance of the test program's own.
#include "users/CDialogConfirmLogin.h"

#include "app/shell/CShellHooks.h"
#include "users/tests/CUsersServerFixture.h"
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

class ConfirmLoginServerHangTest : public CUsersServerFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartOnANewServerDatabase("server_answer_seconds=2\n"));
        ASSERT_TRUE(LogInAs(L"root"));
    }
};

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
    // The user cancels the dialog once the server answers again: the logout at the end reaches it.
    QTest::mouseClick(FindByNumber<QPushButton>(dialog, 2), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}
