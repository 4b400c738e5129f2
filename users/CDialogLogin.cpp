// The login dialog: the sorted names without the built-in ones, name completion, the password check and its answers.
#include "users/CDialogLogin.h"

#include "app/shell/CDatabaseWait.h"
#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/DatabaseFailureBox.h"
#include "app/shell/ReconnectingCall.h"
#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"
#include "users/PasswordCode.h"

#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Resource ids of the texts this dialog shows, looked up through ShellText or LoadResourceString.
constexpr std::uint32_t IDS_WRONG_USER = 40551;
constexpr std::uint32_t IDS_WRONG_PASSWORD = 40552;
constexpr std::uint32_t IDS_LOGIN_FAILED = 40553;
constexpr std::uint32_t IDS_LOGIN_TITLE = 46700;
constexpr std::uint32_t IDS_USER_NAME_LABEL = 46701;
constexpr std::uint32_t IDS_PASSWORD_LABEL = 46702;
constexpr std::uint32_t IDS_LOGIN_BUTTON = 46703;
constexpr std::uint32_t IDS_CANCEL_BUTTON = 46704;
constexpr std::uint32_t IDS_CHECKING_USER = 46712;

}

CDialogLogin::CDialogLogin(CKelvaroApp& application, QWidget* parent) : QDialog(parent), m_application(application)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_LOGIN_TITLE));

    m_userCombo = new QComboBox(this);
    m_userCombo->setObjectName(QString::number(kUserCombo));
    m_userCombo->setEditable(true);
    // Typed names are never added as new list items; the list holds only what the database gave.
    m_userCombo->setInsertPolicy(QComboBox::NoInsert);
    // The dialog completes the typed name itself.
    m_userCombo->setCompleter(nullptr);
    m_userCombo->setMinimumWidth(260);
    // Keys reach the edit through the combo box when it has the focus, or the edit itself.
    m_userCombo->installEventFilter(this);
    m_userCombo->lineEdit()->installEventFilter(this);
    // textEdited fires only on the operator's edits, not on setText, so the completion's own
    // setText in OnEditChangeUser does not start it again.
    connect(m_userCombo->lineEdit(), &QLineEdit::textEdited, this, &CDialogLogin::OnEditChangeUser);

    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QString::number(kPasswordEdit));
    m_passwordEdit->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* login = buttons->addButton(ShellText(IDS_LOGIN_BUTTON), QDialogButtonBox::AcceptRole);
    login->setObjectName(QStringLiteral("1"));
    login->setDefault(true);
    QPushButton* cancel = buttons->addButton(ShellText(IDS_CANCEL_BUTTON), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogLogin::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialogLogin::reject);

    auto* fields = new QFormLayout;
    fields->addRow(ShellText(IDS_USER_NAME_LABEL), m_userCombo);
    fields->addRow(ShellText(IDS_PASSWORD_LABEL), m_passwordEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    OnInitDialog();
}

void CDialogLogin::OnInitDialog()
{
    {
        // The wait is shown only while the database is read; m_listed records whether that read
        // succeeded, so a failed read is made again in CheckTypedUser.
        const CDatabaseWait wait(m_application.GetStatusView(), LoadResourceString(IDS_CHECKING_USER));
        m_listed = ReadUsers();
    }
    ListUsers();
    m_passwordEdit->clear();
}

bool CDialogLogin::ReadUsers()
{
    CdbLoggers& database = *m_application.GetDatabase();
    return CallReconnecting(m_application, [&] {
        // The list is emptied inside the repeated call, so a second try starts from nothing rather
        // than adding to what a failed first try left.
        m_users.RemoveAll();
        return database.GetUsers(m_users);
    });
}

void CDialogLogin::ListUsers()
{
    std::vector<std::pair<QString, std::int32_t>> entries;
    for (const CDBUserDescr& user : m_users) {
        // The two built-in accounts are left out of the box. They can still be typed, and
        // FindCandidate finds them in m_users.
        if (!IsBuiltIn(user))
            entries.emplace_back(QString::fromStdWString(user.GetFullName()), user.m_id);
    }
    // A sorted list, as the operator reads it: letter case ignored, in the user's language.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps names that compare equal, such as "Ivanov" and "ivanov", in the order
    // the database gave them.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    // clear() also empties the edit, so the typed text is saved first. Index -1 leaves no item
    // picked, and then the text is put back as it was.
    const QString typed = m_userCombo->currentText();
    m_userCombo->clear();
    for (const auto& [name, id] : entries)
        m_userCombo->addItem(name, id);
    m_userCombo->setCurrentIndex(-1);
    m_userCombo->setEditText(typed);
}

bool CDialogLogin::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_userCombo || watched == m_userCombo->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Set on every key press, so any other key clears it again. The event is passed on below,
        // so typing is never swallowed.
        m_deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    }
    return QDialog::eventFilter(watched, event);
}

void CDialogLogin::OnEditChangeUser(const QString& typed)
{
    // Completing a deletion would put back what the operator has just removed.
    if (std::exchange(m_deleting, false) || typed.isEmpty())
        return;
    // The search starts at item 1 and wraps to item 0: with 3 items the steps 1, 2, 3 visit
    // indexes 1, 2, 0. With no items the loop does not run, so there is no modulo by zero.
    const int count = m_userCombo->count();
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        const QString entry = m_userCombo->itemText(index);
        if (entry.startsWith(typed, Qt::CaseInsensitive)) {
            QLineEdit* edit = m_userCombo->lineEdit();
            // The whole entry replaces the text, letter case included. Typed "iv" with "Ivanov"
            // listed shows "Ivanov" with "anov" selected (start 2, length 4), so further typing
            // overwrites the added part.
            edit->setText(entry);
            edit->setSelection(int(typed.size()), int(entry.size() - typed.size()));
            return;
        }
    }
}

bool CDialogLogin::IsBuiltIn(const CDBUserDescr& user) const
{
    // Id 0 is never built-in, even when a recorded id is 0.
    return user.m_id != 0
           && (user.m_id == m_application.GetRootUserId() || user.m_id == m_application.GetSupportUserId());
}

CDBUserDescr CDialogLogin::FindCandidate(const std::wstring& fullName) const
{
    const CDBUserDescr* first = nullptr;
    for (const CDBUserDescr& user : m_users) {
        // An exact comparison: letter case and spaces count.
        if (user.GetFullName() != fullName)
            continue;
        // A built-in account wins over an ordinary user of the same full name, even one met
        // earlier.
        if (IsBuiltIn(user))
            return user;
        if (!first)
            first = &user;
    }
    // With no match, a default user is returned and still checked, so the database decides that
    // the user is wrong.
    return first ? *first : CDBUserDescr();
}

bool CDialogLogin::CheckTypedUser(const std::wstring& passwordCode, CDBUserDescr& candidate, int& result)
{
    const CDatabaseWait wait(m_application.GetStatusView(), LoadResourceString(IDS_CHECKING_USER));
    // A name is judged only against a list that the database gave.
    if (!m_listed) {
        m_listed = ReadUsers();
        if (!m_listed)
            return false;
        // A fresh read is shown in the box at once, and the typed text is kept.
        ListUsers();
    }
    // The text is used as typed, without trimming, so a trailing space finds no user.
    candidate = FindCandidate(m_userCombo->currentText().toStdWString());
    CdbLoggers& database = *m_application.GetDatabase();
    return CallReconnecting(m_application,
                            [&] { return database.CheckUserPassword(candidate, passwordCode, result); });
}

void CDialogLogin::OnOK()
{
    std::wstring code;
    if (!MakePasswordCodeOrTell(this, m_passwordEdit->text(), code))
        return;

    CDBUserDescr candidate;
    int result = -1;
    // Only a user and a password that the database compared are called wrong.
    if (!CheckTypedUser(code, candidate, result)) {
        // The database made no comparison, so neither the user nor the password is called wrong;
        // the reason box is shown instead.
        ShellMessage(this, DatabaseFailureBox(ShellText(IDS_LOGIN_FAILED)), QMessageBox::NoIcon);
        return;
    }
    if (result != 0) {
        // Result 1 means a wrong user; any other non-zero value, such as 2, means a wrong
        // password.
        ShellMessage(this, ShellText(result == 1 ? IDS_WRONG_USER : IDS_WRONG_PASSWORD), QMessageBox::NoIcon);
        return;
    }
    // The result user is set only on success, so GetResultUser stays a default user after failed
    // tries.
    m_resultUser = candidate;
    accept();
}
