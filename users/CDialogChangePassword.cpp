// The change-password dialog: the two entries compared and the password turned into its code on OK.
#include "users/CDialogChangePassword.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "users/PasswordCode.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace {

// Resource ids of the texts this dialog shows, each looked up through ShellText when a widget is
// built or a message is shown.
constexpr std::uint32_t IDS_PASSWORDS_DIFFER = 40554;
constexpr std::uint32_t IDS_CANCEL_BUTTON = 46704;
constexpr std::uint32_t IDS_OK_BUTTON = 46707;
constexpr std::uint32_t IDS_CHANGE_TITLE = 46708;
constexpr std::uint32_t IDS_NEW_PASSWORD_LABEL = 46709;
constexpr std::uint32_t IDS_CONFIRM_PASSWORD_LABEL = 46710;

}

CDialogChangePassword::CDialogChangePassword(QWidget* parent) : QDialog(parent)
{
    // The dialog and each control carry a number as object name, here "333", the entries 1004 and
    // 1005, OK "1" and Cancel "2", so each can be found by that number.
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_CHANGE_TITLE));

    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QString::number(kPasswordEdit));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setMinimumWidth(220);
    m_confirmEdit = new QLineEdit(this);
    m_confirmEdit->setObjectName(QString::number(kConfirmEdit));
    m_confirmEdit->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ShellText(IDS_OK_BUTTON), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(ShellText(IDS_CANCEL_BUTTON), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    // OK goes through OnOK, which accepts only after its checks. Cancel rejects at once and leaves
    // the code empty.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogChangePassword::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialogChangePassword::reject);

    auto* fields = new QFormLayout;
    fields->addRow(ShellText(IDS_NEW_PASSWORD_LABEL), m_passwordEdit);
    fields->addRow(ShellText(IDS_CONFIRM_PASSWORD_LABEL), m_confirmEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    // Starts with both entries and the code empty, so GetPasswordCode stays empty unless OnOK
    // accepts.
    OnInitDialog();
}

void CDialogChangePassword::OnInitDialog()
{
    m_passwordCode.clear();
    m_passwordEdit->clear();
    m_confirmEdit->clear();
}

void CDialogChangePassword::OnOK()
{
    const QString password = m_passwordEdit->text();
    // An exact comparison: letter case counts and nothing is trimmed, so "abc" and "abc " differ.
    // The message is shown and the dialog stays open for another try.
    if (password != m_confirmEdit->text()) {
        ShellMessage(this, ShellText(IDS_PASSWORDS_DIFFER), QMessageBox::Critical);
        return;
    }
    std::wstring code;
    // On false nothing is stored and the dialog stays open.
    if (!MakePasswordCodeOrTell(this, password, code))
        return;
    // The code is stored only here, just before accept, so a rejected run never hands one back.
    m_passwordCode = code;
    accept();
}
