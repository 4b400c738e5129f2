// The user dialog: names checked as free and storable, the password set after the login is confirmed, the rights lists.
#include "users/CDialogUser.h"

#include "app/shell/CDialogOpeners.h"
#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "users/FactoryRefusal.h"
#include "users/NameChecks.h"
#include "users/PasswordCode.h"
#include "users/RightsDialogLayout.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdint>

namespace {

// Resource ids of the texts this dialog shows, looked up through ShellText.
constexpr std::uint32_t IDS_NEW_USER = 40480;
constexpr std::uint32_t IDS_CREATE_USER_TITLE = 40481;
constexpr std::uint32_t IDS_EDIT_USER_TITLE = 40482;
constexpr std::uint32_t IDS_SET_PASSWORD = 40483;
constexpr std::uint32_t IDS_CHANGE_PASSWORD = 40484;
constexpr std::uint32_t IDS_ENTER_USER_DATA = 40485;
constexpr std::uint32_t IDS_ASK_PASSWORD = 40486;
constexpr std::uint32_t IDS_LAST_NAME_LABEL = 46766;
constexpr std::uint32_t IDS_FIRST_NAME_LABEL = 46767;
constexpr std::uint32_t IDS_SECOND_NAME_LABEL = 46768;
constexpr std::uint32_t IDS_NAME_TAKEN = 46769;
constexpr std::uint32_t IDS_WHAT_SET_PASSWORD = 46795;

// The names frame spans 7 to 113 from the top; the rights area is placed below it at 7 + 106 + 6 =
// 119.
constexpr int kNamesFrame = 1015;
constexpr int kNamesTop = 7;
constexpr int kNamesHeight = 106;

std::unique_ptr<CUser> MakeWorkingCopy(const CUser* source)
{
    // An existing user is copied, so edits and a new password reach the source only if the caller
    // takes them from the working copy after OK.
    if (source)
        return std::make_unique<CUser>(*source);
    auto user = std::make_unique<CUser>();
    // A new user starts with the "new user" text as last name and everything else default.
    user->m_lastName = ShellText(IDS_NEW_USER).toStdWString();
    return user;
}

}

// m_lists gets a reference to m_workingCopy->m_allowedActions. This works only because
// m_workingCopy is declared before m_lists and so is built first.
CDialogUser::CDialogUser(CKelvaroApp& application, CUser* source, std::vector<CDBUserDescr> otherUsers,
                         QWidget* parent)
    : QDialog(parent),
      m_application(application),
      m_source(source),
      m_workingCopy(MakeWorkingCopy(source)),
      m_otherUsers(std::move(otherUsers)),
      m_lists(application, *this, m_workingCopy->m_allowedActions)
{
    setObjectName(QString::number(kDialogId));
    setSizeGripEnabled(true);

    auto* names = new QGroupBox(this);
    names->setObjectName(QString::number(kNamesFrame));
    // The frame is 500 - 14 = 486 wide, which leaves a margin of 7 on each side.
    names->setGeometry(7, kNamesTop, kMinimumWidth - 14, kNamesHeight);
    const std::uint32_t labels[] = {IDS_LAST_NAME_LABEL, IDS_FIRST_NAME_LABEL, IDS_SECOND_NAME_LABEL};
    // Pointers to the members, so the loop below fills m_lastNameEdit, m_firstNameEdit and
    // m_secondNameEdit in that row order.
    QLineEdit** edits[] = {&m_lastNameEdit, &m_firstNameEdit, &m_secondNameEdit};
    const int numbers[] = {kLastNameEdit, kFirstNameEdit, kSecondNameEdit};
    for (int row = 0; row < 3; ++row) {
        // The rows start at y 21, 51 and 81; each label sits 3 lower, in line with its entry.
        const int y = kNamesTop + 14 + row * 30;
        auto* label = new QLabel(ShellText(labels[row]), this);
        label->setGeometry(17, y + 3, 100, 20);
        *edits[row] = new QLineEdit(this);
        (*edits[row])->setObjectName(QString::number(numbers[row]));
        (*edits[row])->setGeometry(120, y, 228, 24);
    }
    m_passwordButton = new QPushButton(this);
    m_passwordButton->setObjectName(QString::number(kPasswordButton));
    m_passwordButton->setGeometry(356, kNamesTop + 14, 128, 24);
    // Not auto-default, so Enter in a name field does not open the password dialogs.
    m_passwordButton->setAutoDefault(false);

    const RightsDialogButtons buttons =
        PlaceActionArea(*this, m_lists, kMinimumWidth, kMinimumHeight, kNamesTop + kNamesHeight + 6);
    connect(buttons.allow, &QPushButton::clicked, this, &CDialogUser::OnAllow);
    connect(buttons.deny, &QPushButton::clicked, this, &CDialogUser::OnDeny);
    connect(buttons.allowAll, &QPushButton::clicked, this, &CDialogUser::OnAllowAll);
    connect(buttons.denyAll, &QPushButton::clicked, this, &CDialogUser::OnDenyAll);
    // A double-click moves the item across: in the denied list it allows, in the allowed list it
    // denies.
    connect(m_lists.DenyList(), &QTreeWidget::itemDoubleClicked, this, &CDialogUser::OnAllow);
    connect(m_lists.AllowList(), &QTreeWidget::itemDoubleClicked, this, &CDialogUser::OnDeny);
    connect(m_passwordButton, &QPushButton::clicked, this, &CDialogUser::OnChangePassword);
    connect(buttons.ok, &QPushButton::clicked, this, &CDialogUser::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &CDialogUser::reject);

    // Opens at the minimum size; WidenForActions in OnInitDialog may widen it later.
    resize(kMinimumWidth, kMinimumHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    OnInitDialog();
}

void CDialogUser::OnInitDialog()
{
    if (m_source) {
        setWindowTitle(ShellText(IDS_EDIT_USER_TITLE).arg(QString::fromStdWString(m_source->GetFullName())));
        m_passwordButton->setText(ShellText(IDS_CHANGE_PASSWORD));
    } else {
        setWindowTitle(ShellText(IDS_CREATE_USER_TITLE));
        m_passwordButton->setText(ShellText(IDS_SET_PASSWORD));
    }
    SetUpLayout();
    m_firstNameEdit->setText(QString::fromStdWString(m_workingCopy->m_firstName));
    m_secondNameEdit->setText(QString::fromStdWString(m_workingCopy->m_secondName));
    m_lastNameEdit->setText(QString::fromStdWString(m_workingCopy->m_lastName));
    // Decided by id alone, so the built-in accounts keep their names while any other user can be
    // renamed.
    if (m_lists.Accounts().NamesReadOnly(*m_workingCopy)) {
        m_lastNameEdit->setEnabled(false);
        m_firstNameEdit->setEnabled(false);
        m_secondNameEdit->setEnabled(false);
    }
    m_lists.Build();
    // Widened only after Build has filled the lists and SetUpLayout has attached the layout.
    WidenForActions(*this, m_lists, m_layout);
    m_lastNameEdit->setFocus();
}

void CDialogUser::SetUpLayout()
{
    m_layout.Attach(this);
    m_layout.TieChild(kNamesFrame, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);
    for (int edit : {kLastNameEdit, kFirstNameEdit, kSecondNameEdit})
        m_layout.TieChild(edit, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);
    m_layout.TieChild(kPasswordButton, LM_SIDE_TOP | LM_SIDE_RIGHT, LM_TIE_SAME);
    TieActionArea(m_layout);
}

void CDialogUser::OnChangePassword()
{
    // Judged on the source user's stored rights, not on changes made in the lists during this run.
    // A new user (no source) skips the check.
    if (m_source && CBuiltInAccounts::HoldsFactory(*m_source) && !m_lists.Accounts().MayChangeFactory()) {
        ShowFactoryRefusal(m_application, this,
                           ShellText(IDS_WHAT_SET_PASSWORD).arg(QString::fromStdWString(m_source->GetFullName())));
        return;
    }
    // Only an existing user's password needs the logged-in user's confirmation first. A cancelled
    // or failed confirmation changes nothing.
    if (m_source && CDialogOpeners::Open(ShellDialog::ConfirmLogin, {.parent = this}) != QDialog::Accepted)
        return;
    AskNewPassword();
}

bool CDialogUser::AskNewPassword()
{
    std::wstring code;
    if (CDialogOpeners::Open(ShellDialog::ChangePassword, {.parent = this, .passwordCode = &code})
        != QDialog::Accepted)
        return false;
    // Only the working copy changes; nothing is written to a table here.
    m_workingCopy->SetPasswordCode(code);
    return true;
}

bool CDialogUser::CheckNames(const CDBUserDescr& names)
{
    const std::wstring fullName = names.GetFullName();
    // Checked first, so an empty name is never tested as reserved or as taken.
    if (fullName.empty()) {
        ShellMessage(this, ShellText(IDS_ENTER_USER_DATA), QMessageBox::Information);
        m_lastNameEdit->setFocus();
        return false;
    }
    const auto refuseTaken = [&] {
        ShellMessage(this, ShellText(IDS_NAME_TAKEN).arg(QString::fromStdWString(fullName)), QMessageBox::Warning);
        m_lastNameEdit->setFocus();
        return false;
    };
    // Before the storage check: a look-alike of a built-in name in letters the database cannot store (Greek) is
    // refused for what it pretends to be.
    if (m_lists.Accounts().IsReservedNameFor(fullName, m_workingCopy->m_id))
        return refuseTaken();
    QLineEdit* edits[] = {m_lastNameEdit, m_firstNameEdit, m_secondNameEdit};
    for (QLineEdit* edit : edits) {
        // The entries are tested in order last, first, second name, and the first one refused
        // stops the check.
        if (!RefuseUnholdableName(this, edit))
            return false;
    }
    for (const CDBUserDescr& other : m_otherUsers) {
        // The edited user's own id is skipped, so saving without renaming does not clash with its
        // own entry. Names are compared exactly, letter case included.
        if (other.m_id != m_workingCopy->m_id && other.GetFullName() == fullName)
            return refuseTaken();
    }
    return true;
}

void CDialogUser::OnOK()
{
    CDBUserDescr names(m_workingCopy->m_id, m_firstNameEdit->text().trimmed().toStdWString(),
                       m_secondNameEdit->text().trimmed().toStdWString(),
                       m_lastNameEdit->text().trimmed().toStdWString());
    // The trimmed names are written back, so the entries show exactly what is checked and stored.
    m_lastNameEdit->setText(QString::fromStdWString(names.m_lastName));
    m_firstNameEdit->setText(QString::fromStdWString(names.m_firstName));
    m_secondNameEdit->setText(QString::fromStdWString(names.m_secondName));
    if (!CheckNames(names))
        return;
    m_workingCopy->m_lastName = names.m_lastName;
    m_workingCopy->m_firstName = names.m_firstName;
    m_workingCopy->m_secondName = names.m_secondName;

    // Only a new user without a password is asked. An existing user keeps its code unless the
    // password button changed it.
    if (!m_source && m_workingCopy->GetPasswordCode().empty()) {
        if (ShellAskYesNo(this, ShellText(IDS_ASK_PASSWORD).arg(QString::fromStdWString(names.GetFullName()))))
            AskNewPassword();
        // Declining, or cancelling the password dialog, leaves the code empty; the empty
        // password's code is stored instead, so the new user does not end up without a code.
        if (m_workingCopy->GetPasswordCode().empty()) {
            std::wstring emptyCode;
            MakePasswordCode(QString(), emptyCode);
            m_workingCopy->SetPasswordCode(emptyCode);
        }
    }
    accept();
}
