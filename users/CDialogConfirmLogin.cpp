// The confirm-login dialog: the logged-in user's name shown and the password checked against the users table.
#include "users/CDialogConfirmLogin.h"

#include "app/shell/CDatabaseWait.h"
#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/DatabaseFailureBox.h"
#include "app/shell/ReconnectingCall.h"
#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"
#include "users/PasswordCode.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace {

// Resource ids of the texts this dialog shows, looked up through ShellText or LoadResourceString.
constexpr std::uint32_t IDS_WRONG_PASSWORD = 40552;
constexpr std::uint32_t IDS_LOGIN_FAILED = 40553;
constexpr std::uint32_t IDS_PASSWORD_LABEL = 46702;
constexpr std::uint32_t IDS_CANCEL_BUTTON = 46704;
constexpr std::uint32_t IDS_CONFIRM_TITLE = 46705;
constexpr std::uint32_t IDS_USER_LABEL = 46706;
constexpr std::uint32_t IDS_OK_BUTTON = 46707;
constexpr std::uint32_t IDS_CHECKING_USER = 46712;

}

// The user is kept by value in a const member, so the dialog checks the user it was opened for
// even if the caller's object changes meanwhile.
CDialogConfirmLogin::CDialogConfirmLogin(CKelvaroApp& application, const CDBUserDescr& user, QWidget* parent)
    : QDialog(parent), m_application(application), m_user(user)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_CONFIRM_TITLE));

    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(QString::number(kUserEdit));
    m_userEdit->setReadOnly(true);
    m_userEdit->setMinimumWidth(260);

    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QString::number(kPasswordEdit));
    m_passwordEdit->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ShellText(IDS_OK_BUTTON), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(ShellText(IDS_CANCEL_BUTTON), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogConfirmLogin::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialogConfirmLogin::reject);

    auto* fields = new QFormLayout;
    fields->addRow(ShellText(IDS_USER_LABEL), m_userEdit);
    fields->addRow(ShellText(IDS_PASSWORD_LABEL), m_passwordEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    OnInitDialog();
    // The user field is read-only, so the focus starts where the operator has to type.
    m_passwordEdit->setFocus();
}

void CDialogConfirmLogin::OnInitDialog()
{
    // Reset on opening, so only an accepted run reports 1.
    m_confirmed = 0;
    m_userEdit->setText(QString::fromStdWString(m_user.GetFullName()));
    m_passwordEdit->clear();
}

void CDialogConfirmLogin::OnOK()
{
    std::wstring code;
    if (!MakePasswordCodeOrTell(this, m_passwordEdit->text(), code))
        return;
    // Starts at -1, not 0, so it never reads as a match by itself; it is looked at only when the
    // check was made.
    int result = -1;
    bool checked = false;
    {
        const CDatabaseWait wait(m_application.GetStatusView(), LoadResourceString(IDS_CHECKING_USER));
        CdbLoggers& database = *m_application.GetDatabase();
        // False means the database made no comparison at all, even after the reconnection and the
        // extra try; `result` is then not used.
        checked = CallReconnecting(m_application, [&] { return database.CheckUserPassword(m_user, code, result); });
    }
    // Only a password the database compared is called wrong.
    if (!checked) {
        ShellMessage(this, DatabaseFailureBox(ShellText(IDS_LOGIN_FAILED)), QMessageBox::Critical);
        return;
    }
    // Any non-zero answer counts as a wrong password; this dialog has no separate wrong-user case.
    if (result != 0) {
        ShellMessage(this, ShellText(IDS_WRONG_PASSWORD), QMessageBox::Critical);
        return;
    }
    // The flag is set only here, right before accept, so an accepted dialog always has it at 1.
    m_confirmed = 1;
    accept();
}
