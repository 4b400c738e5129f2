// The login and confirm-login dialogs when their database server is killed and started again by its guardian (a
// crash), or held down, while the program is connected. On a server instance of the test program's own.
#include "users/tests/CUsersServerFixture.h"

#include "app/shell/CDialogOpeners.h"
#include "database/CoFBC.h"
#include "testing/firebird/LoopbackServer.h"
#include "users/CDialogConfirmLogin.h"
#include "users/CDialogLogin.h"
#include "users/PasswordCode.h"
#include "users/RegisterUserOpeners.h"
#include "users/tests/TypeText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

const QString kUser = QStringLiteral("Ivanenko Petro");
const QString kPassword = QStringLiteral("Petro's key");
const QString kWrongPassword = QStringLiteral("Wrong password.");
const QString kNoAnswer =
    QStringLiteral("Login failed. Check the connection to the database.\nThe database does not answer.");
// The reporter's line for each failed call.
const std::string kReported = "  ERROR: An error occurred while the database operation";

// How long the connection takes its attachment as alive after the last contact: a check made at once after the
// restart meets the dead attachment; one made past the probe interval finds it dead before it runs.
struct ProbeCase {
    const char* name;
    std::chrono::milliseconds interval;
};
constexpr ProbeCase kProbeCases[] = {{"at once", 1h}, {"past the probe interval", 0ms}};

class LoginServerRestartTest : public CUsersServerFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartOnANewServerDatabase());
        RegisterUserOpeners();
        std::wstring code;
        ASSERT_TRUE(MakePasswordCode(kPassword, code));
        const std::int32_t id = Db().AddUser(CDBUserDescr(kUser.toStdWString()), code);
        ASSERT_NE(id, 0);
        ASSERT_TRUE(Db().AllowAction(id, App().FindActionDescr(L"LOGIN").m_id));
    }

    CdbLoggers& Db() { return *App().GetDatabase(); }

    // The server killed while the program is idle and connected; back once it takes connections again.
    static void RestartServer() { ASSERT_NO_THROW(LoopbackServer::KillServerProcess()); }

    // Types the user and the password into the login dialog and presses "Login"; whether the dialog stayed open.
    static bool PressLogin(QDialog& dialog, const QString& password)
    {
        auto* combo = FindByNumber<QComboBox>(dialog, CDialogLogin::kUserCombo);
        auto* edit = FindByNumber<QLineEdit>(dialog, CDialogLogin::kPasswordEdit);
        combo->setEditText(QString());
        edit->clear();
        TypeText(combo, kUser);
        TypeText(edit, password);
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, 1), Qt::LeftButton);
        return dialog.isVisible();
    }

    static int Listed(QDialog& dialog) { return FindByNumber<QComboBox>(dialog, CDialogLogin::kUserCombo)->count(); }
};

// Reproduces "Wrong password." for the right password on the first OK after a restart: the check failed on the dead
// attachment and the reporter reconnected before the box was chosen.
TEST_F(LoginServerRestartTest, ConfirmLoginAfterARestartChecksThePasswordOnTheNewConnection)
{
    ASSERT_TRUE(LogInAs(kUser.toStdWString()));
    for (const ProbeCase& probe : kProbeCases) {
        for (const bool right : {true, false}) {
            SCOPED_TRACE(std::string(probe.name) + (right ? ", the right password" : ", a wrong password"));
            Db().GetConnection().SetProbeInterval(probe.interval);
            RestartServer();
            const std::size_t reports = CountLogFile(kReported);
            if (!right)
                Hooks().ExpectBox(kWrongPassword, QMessageBox::Critical);
            int confirmed = -1;
            Hooks().ExpectDialog(CDialogConfirmLogin::kDialogId, [&](QDialog& dialog) {
                TypeText(FindByNumber<QLineEdit>(dialog, CDialogConfirmLogin::kPasswordEdit),
                         right ? kPassword : QStringLiteral("petro's key"));
                QTest::mouseClick(FindByNumber<QPushButton>(dialog, 1), Qt::LeftButton);
                confirmed = static_cast<CDialogConfirmLogin&>(dialog).GetConfirmed();
            });
            EXPECT_EQ(CDialogOpeners::Open(ShellDialog::ConfirmLogin, {}),
                      right ? QDialog::Accepted : QDialog::Rejected);
            EXPECT_EQ(confirmed, right ? 1 : 0);
            Hooks().VerifyAllUsed();
            // The check met no failure: the connection replaced the dead attachment, or made the check once more
            // on a new one.
            EXPECT_EQ(CountLogFile(kReported), reports);
        }
    }
}

// Reproduces the empty list and "Wrong username." of a login dialog opened after a restart.
TEST_F(LoginServerRestartTest, LoginDialogOpenedAfterARestartListsTheUsersAndLogsIn)
{
    for (const ProbeCase& probe : kProbeCases) {
        SCOPED_TRACE(probe.name);
        Db().GetConnection().SetProbeInterval(probe.interval);
        RestartServer();
        const std::size_t reports = CountLogFile(kReported);
        int listed = -1;
        Hooks().ExpectDialog(CDialogLogin::kDialogId, [&](QDialog& dialog) {
            listed = Listed(dialog);
            EXPECT_FALSE(PressLogin(dialog, kPassword));
        });
        App().OnUserLogin();
        EXPECT_EQ(listed, 1);
        ASSERT_NE(App().GetCurrentUser(), nullptr);
        EXPECT_EQ(QString::fromStdWString(App().GetCurrentUser()->GetFullName()), kUser);
        EXPECT_EQ(CountLogFile(kReported), reports);
        App().OnUserLogout();
    }
}

// Reproduces "Wrong password." for the right password pressed within the probe interval of the dialog's last contact
// with a server that has restarted since. A wrong password is still refused.
TEST_F(LoginServerRestartTest, LoginDialogOpenWhileTheServerRestartsChecksOnTheNewConnection)
{
    Db().GetConnection().SetProbeInterval(1h);
    const std::size_t reports = CountLogFile(kReported);
    Hooks().ExpectBox(kWrongPassword, QMessageBox::NoIcon);
    Hooks().ExpectDialog(CDialogLogin::kDialogId, [&](QDialog& dialog) {
        EXPECT_EQ(Listed(dialog), 1);
        RestartServer();
        EXPECT_TRUE(PressLogin(dialog, QStringLiteral("petro's key")));
        RestartServer();
        EXPECT_FALSE(PressLogin(dialog, kPassword));
    });
    App().OnUserLogin();
    ASSERT_NE(App().GetCurrentUser(), nullptr);
    EXPECT_EQ(QString::fromStdWString(App().GetCurrentUser()->GetFullName()), kUser);
    EXPECT_EQ(CountLogFile(kReported), reports);
}

// With the server held down, the login dialog says that the database does not answer, never that the password is
// wrong; once the server is back, the same dialog logs in. A dialog opened during the outage, whose list could not be
// read, reads it at the next OK instead of calling the name wrong.
TEST_F(LoginServerRestartTest, LoginDialogWhileTheServerIsDownSaysTheDatabaseDoesNotAnswer)
{
    Db().GetConnection().SetProbeInterval(1h);
    for (const bool openedDuringTheOutage : {false, true}) {
        SCOPED_TRACE(openedDuringTheOutage ? "opened during the outage" : "open when the server went down");
        std::optional<ServerOutage> outage;
        if (openedDuringTheOutage) {
            ASSERT_NO_THROW(outage.emplace());
        }
        Hooks().ExpectBox(kNoAnswer, QMessageBox::NoIcon);
        Hooks().ExpectBox(kNoAnswer, QMessageBox::NoIcon);
        int listedAtFirst = -1;
        Hooks().ExpectDialog(CDialogLogin::kDialogId, [&](QDialog& dialog) {
            listedAtFirst = Listed(dialog);
            if (!outage) {
                ASSERT_NO_THROW(outage.emplace());
            }
            EXPECT_TRUE(PressLogin(dialog, kPassword));
            EXPECT_TRUE(PressLogin(dialog, kPassword));
            ASSERT_NO_THROW(outage->Restore());
            EXPECT_FALSE(PressLogin(dialog, kPassword));
            EXPECT_EQ(Listed(dialog), 1);
        });
        App().OnUserLogin();
        EXPECT_EQ(listedAtFirst, openedDuringTheOutage ? 0 : 1);
        ASSERT_NE(App().GetCurrentUser(), nullptr);
        App().OnUserLogout();
    }
}

}  // namespace
