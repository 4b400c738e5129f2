// The user-group dialog: the name required, storable and not reserved, and the rights lists of the working copy.
#include "users/CDialogUsergroup.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "users/CBuiltInAccounts.h"
#include "users/NameChecks.h"
#include "users/RightsDialogLayout.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdint>

namespace {

constexpr std::uint32_t IDS_NEW_GROUP = 40470;
constexpr std::uint32_t IDS_CREATE_GROUP_TITLE = 40471;
constexpr std::uint32_t IDS_EDIT_GROUP_TITLE = 40472;
constexpr std::uint32_t IDS_ENTER_GROUP_NAME = 40490;
constexpr std::uint32_t IDS_GROUP_NAME_FRAME = 46771;
constexpr std::uint32_t IDS_GROUP_NAME_RESERVED = 46772;

constexpr int kNameFrame = 1015;
constexpr int kNameTop = 7;
constexpr int kNameHeight = 56;

std::unique_ptr<CUsergroup> MakeWorkingCopy(const CUsergroup* source)
{
    if (source)
        return std::make_unique<CUsergroup>(*source);
    auto group = std::make_unique<CUsergroup>();
    group->m_name = ShellText(IDS_NEW_GROUP).toStdWString();
    return group;
}

}

// Member order matters here: m_lists gets a reference to the working copy's m_allowedActions, so
// m_workingCopy is declared, and therefore built, before m_lists. With a source, the copy is
// linked into each of the source's members while the dialog lives.
CDialogUsergroup::CDialogUsergroup(CKelvaroApp& application, CUsergroup* source, QWidget* parent)
    : QDialog(parent),
      m_source(source),
      m_workingCopy(MakeWorkingCopy(source)),
      m_lists(application, *this, m_workingCopy->m_allowedActions)
{
    setObjectName(QString::number(kDialogId));
    setSizeGripEnabled(true);

    auto* frame = new QGroupBox(ShellText(IDS_GROUP_NAME_FRAME), this);
    frame->setObjectName(QString::number(kNameFrame));
    // The frame keeps a 7-pixel margin on each side: 500 - 14 = 486 wide. The edit sits 24 pixels
    // below the frame's top, at 31.
    frame->setGeometry(7, kNameTop, kMinimumWidth - 14, kNameHeight);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QString::number(kNameEdit));
    m_nameEdit->setGeometry(17, kNameTop + 24, 300, 24);

    // The action area starts 6 pixels below the name frame: 7 + 56 + 6 = 69.
    const RightsDialogButtons buttons =
        PlaceActionArea(*this, m_lists, kMinimumWidth, kMinimumHeight, kNameTop + kNameHeight + 6);
    connect(buttons.allow, &QPushButton::clicked, this, &CDialogUsergroup::OnAllow);
    connect(buttons.deny, &QPushButton::clicked, this, &CDialogUsergroup::OnDeny);
    connect(buttons.allowAll, &QPushButton::clicked, this, &CDialogUsergroup::OnAllowAll);
    connect(buttons.denyAll, &QPushButton::clicked, this, &CDialogUsergroup::OnDenyAll);
    // A double click moves the item to the other list: on the deny list it allows, on the allow
    // list it denies.
    connect(m_lists.DenyList(), &QTreeWidget::itemDoubleClicked, this, &CDialogUsergroup::OnAllow);
    connect(m_lists.AllowList(), &QTreeWidget::itemDoubleClicked, this, &CDialogUsergroup::OnDeny);
    connect(buttons.ok, &QPushButton::clicked, this, &CDialogUsergroup::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &CDialogUsergroup::reject);

    resize(kMinimumWidth, kMinimumHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // OnInitDialog runs last, once every widget and connection exists, because it fills the name
    // and builds and widens the lists.
    OnInitDialog();
}

void CDialogUsergroup::OnInitDialog()
{
    // The edit title names the source's stored name, not the name being edited.
    if (m_source)
        setWindowTitle(ShellText(IDS_EDIT_GROUP_TITLE).arg(QString::fromStdWString(m_source->m_name)));
    else
        setWindowTitle(ShellText(IDS_CREATE_GROUP_TITLE));
    // The layout is attached before the lists are built, since WidenForActions is handed m_layout.
    SetUpLayout();
    m_nameEdit->setText(QString::fromStdWString(m_workingCopy->m_name));
    m_lists.Build();
    WidenForActions(*this, m_lists, m_layout);
    m_nameEdit->setFocus();
}

void CDialogUsergroup::SetUpLayout()
{
    m_layout.Attach(this);
    m_layout.TieChild(kNameFrame, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);
    m_layout.TieChild(kNameEdit, LM_SIDE_TOP | LM_SIDE_LEFT, LM_TIE_SAME);
    TieActionArea(m_layout);
}

// The checks run in order: empty, then reserved, then storable. Each refusal shows its box, puts
// the focus back on the edit and leaves the dialog open. The text is not trimmed, so a name of
// spaces passes the empty check.
void CDialogUsergroup::OnOK()
{
    const QString name = m_nameEdit->text();
    if (name.isEmpty()) {
        ShellMessage(this, ShellText(IDS_ENTER_GROUP_NAME), QMessageBox::Information);
        m_nameEdit->setFocus();
        return;
    }
    // Before the storage check, as for users: a look-alike in letters the database cannot store is refused for
    // what it pretends to be.
    if (CBuiltInAccounts::IsReservedName(name.toStdWString())) {
        ShellMessage(this, ShellText(IDS_GROUP_NAME_RESERVED).arg(name), QMessageBox::Warning);
        m_nameEdit->setFocus();
        return;
    }
    // The dialog goes on only when RefuseUnholdableName returns true; on false it stays open.
    if (!RefuseUnholdableName(this, m_nameEdit))
        return;
    // Only the name waits for OK; the rights lists have already changed the working copy's actions
    // directly.
    m_workingCopy->m_name = name.toStdWString();
    accept();
}
