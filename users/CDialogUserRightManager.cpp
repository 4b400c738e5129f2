// The rights manager: group and user trees; creating, editing, deleting, memberships and rights, stored and logged.
#include "users/CDialogUserRightManager.h"

#include "app/shell/CKelvaroApp.h"
#include "app/shell/CDatabaseWaitCursor.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/DatabaseFailureBox.h"
#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"
#include "users/CDialogUser.h"
#include "users/CDialogUsergroup.h"
#include "users/FactoryRefusal.h"

#include <QGroupBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Resource ids: the IDS_LOG_ texts go to the shell log, the rest to boxes, captions and refusal
// messages. Text fills in their arguments.
constexpr std::uint32_t IDS_GROUP_MEMBERS = 40400;
constexpr std::uint32_t IDS_GROUP_RIGHTS = 40401;
constexpr std::uint32_t IDS_GROUP_MEMBERSHIPS = 40402;
constexpr std::uint32_t IDS_USER_RIGHTS = 40403;
constexpr std::uint32_t IDS_GROUP_NOT_CREATED = 40410;
constexpr std::uint32_t IDS_NOT_ALL_ALLOWED = 40411;
constexpr std::uint32_t IDS_GROUP_NOT_UPDATED = 40412;
constexpr std::uint32_t IDS_GROUP_RIGHTS_FAILED = 40413;
constexpr std::uint32_t IDS_GROUP_NOT_DELETED = 40414;
constexpr std::uint32_t IDS_USER_NOT_CREATED = 40415;
constexpr std::uint32_t IDS_USER_NOT_DELETED = 40416;
constexpr std::uint32_t IDS_USER_NOT_UPDATED = 40417;
constexpr std::uint32_t IDS_USER_RIGHTS_FAILED = 40418;
constexpr std::uint32_t IDS_NOT_ADDED_TO_GROUP = 40419;
constexpr std::uint32_t IDS_NOT_REMOVED_FROM_GROUP = 40420;
constexpr std::uint32_t IDS_ASK_DELETE_GROUP = 40430;
constexpr std::uint32_t IDS_CANNOT_DELETE_USER = 40431;
constexpr std::uint32_t IDS_CANNOT_DELETE_SELF = 40432;
constexpr std::uint32_t IDS_ASK_DELETE_USER = 40433;
constexpr std::uint32_t IDS_ALREADY_IN_GROUP = 40434;
constexpr std::uint32_t IDS_ASK_ADD_TO_GROUP = 40435;
constexpr std::uint32_t IDS_ASK_REMOVE_FROM_GROUP = 40436;
constexpr std::uint32_t IDS_PASSWORD_NOT_CHANGED = 40301;
constexpr std::uint32_t IDS_LOG_PASSWORD_NOT_CHANGED = 45060;
constexpr std::uint32_t IDS_LOG_CREATE_GROUP = 45078;
constexpr std::uint32_t IDS_LOG_GROUP_NOT_CREATED = 45079;
constexpr std::uint32_t IDS_LOG_ALLOW_GROUP = 45080;
constexpr std::uint32_t IDS_LOG_NOT_ALL_ALLOWED = 45081;
constexpr std::uint32_t IDS_LOG_GROUP_NOT_UPDATED = 45082;
constexpr std::uint32_t IDS_LOG_DENY_GROUP = 45083;
constexpr std::uint32_t IDS_LOG_GROUP_RIGHTS_FAILED = 45084;
constexpr std::uint32_t IDS_LOG_DELETE_GROUP = 45085;
constexpr std::uint32_t IDS_LOG_GROUP_NOT_DELETED = 45086;
constexpr std::uint32_t IDS_LOG_CREATE_USER = 45090;
constexpr std::uint32_t IDS_LOG_USER_NOT_CREATED = 45091;
constexpr std::uint32_t IDS_LOG_USER_CREATED = 45092;
constexpr std::uint32_t IDS_LOG_ALLOW_USER = 45093;
constexpr std::uint32_t IDS_LOG_DELETE_USER = 45094;
constexpr std::uint32_t IDS_LOG_USER_NOT_DELETED = 45095;
constexpr std::uint32_t IDS_LOG_USER_NOT_UPDATED = 45096;
constexpr std::uint32_t IDS_LOG_DENY_USER = 45097;
constexpr std::uint32_t IDS_LOG_USER_RIGHTS_FAILED = 45098;
constexpr std::uint32_t IDS_LOG_ADD_TO_GROUP = 45099;
constexpr std::uint32_t IDS_LOG_NOT_ADDED_TO_GROUP = 45100;
constexpr std::uint32_t IDS_LOG_REMOVE_FROM_GROUP = 45101;
constexpr std::uint32_t IDS_LOG_NOT_REMOVED_FROM_GROUP = 45102;
constexpr std::uint32_t IDS_TITLE = 46780;
constexpr std::uint32_t IDS_GROUPS_FRAME = 46781;
constexpr std::uint32_t IDS_USERS_FRAME = 46782;
constexpr std::uint32_t IDS_CREATE = 46783;
constexpr std::uint32_t IDS_EDIT = 46784;
constexpr std::uint32_t IDS_DELETE = 46785;
constexpr std::uint32_t IDS_CLOSE = 46786;
constexpr std::uint32_t IDS_BUILT_IN_MEMBERSHIP_REFUSED = 46787;
constexpr std::uint32_t IDS_LOG_BUILT_IN_MEMBERSHIP_REFUSED = 46788;
constexpr std::uint32_t IDS_WHAT_ADD_TO_GROUP = 46790;
constexpr std::uint32_t IDS_WHAT_REMOVE_FROM_GROUP = 46791;
constexpr std::uint32_t IDS_WHAT_DELETE_GROUP = 46792;
constexpr std::uint32_t IDS_WHAT_GROUP_RIGHTS = 46793;
constexpr std::uint32_t IDS_WHAT_USER_RIGHTS = 46794;
constexpr std::uint32_t IDS_WHAT_SET_PASSWORD = 46795;
constexpr std::uint32_t IDS_LOG_PASSWORD_SET = 46796;
constexpr std::uint32_t IDS_WHAT_DELETE_USER = 46797;

// Control numbers. kCentreLeft and kCentreRight name two hidden 1x1 buttons at the centre line
// that the layout ties the frames and arrows to.
constexpr int kGroupsFrame = 1034;
constexpr int kUsersFrame = 1035;
constexpr int kCentreLeft = 1018;
constexpr int kCentreRight = 1019;
constexpr int kCloseButton = 2;
// kKindRole holds an ItemKind. kObjectRole holds a pointer as an integer, or an action id on
// rights rows.
constexpr int kKindRole = Qt::UserRole;
constexpr int kObjectRole = Qt::UserRole + 1;

template <typename... Args>
QString Text(std::uint32_t id, const Args&... args)
{
    // Formats the resource string with its arguments and converts the wide result to a QString.
    return QString::fromStdWString(FormatResourceString(id, args...));
}

QString Name(const CUser& user)
{
    return QString::fromStdWString(user.GetFullName());
}

QString Name(const CUsergroup& group)
{
    return QString::fromStdWString(group.m_name);
}

bool HoldsFactory(const CDBActionDescrList& actions)
{
    // True when any action passes CBuiltInAccounts::IsFactory; an empty list gives false.
    return std::any_of(actions.begin(), actions.end(), &CBuiltInAccounts::IsFactory);
}

bool Holds(const CDBActionDescrList& actions, std::int32_t id)
{
    // A linear search by id.
    return std::any_of(actions.begin(), actions.end(), [id](const CDBActionDescr& action) { return action.m_id == id; });
}

// The tree images, drawn here: a person, two persons, a key-like action mark, a closed and an open folder.
enum class Image { User, Group, Action, Folder, OpenFolder };

QIcon MakeImage(Image image)
{
    // Each image is drawn on a transparent 16x16 pixmap.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Draws a head circle with a body below it. For example, {8, 2} gives a head spanning x 5.5 to
    // 10.5 and y 2 to 7, and a body spanning x 4 to 12 and y 8 to 14.
    const auto person = [&painter](QPointF at, const QColor& colour) {
        painter.setPen(colour.darker(160));
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(at.x() - 2.5, at.y(), 5, 5));
        painter.drawRoundedRect(QRectF(at.x() - 4, at.y() + 6, 8, 6), 2, 2);
    };
    switch (image) {
    case Image::User:
        person({8, 2}, QColor(70, 120, 200));
        break;
    case Image::Group:
        person({5, 2}, QColor(90, 160, 90));
        person({11, 3}, QColor(70, 120, 200));
        break;
    case Image::Action:
        painter.setPen(QColor(150, 110, 20));
        painter.setBrush(QColor(230, 190, 60));
        painter.drawEllipse(QRectF(1.5, 4.5, 7, 7));
        painter.drawRect(QRectF(8, 7, 7, 2));
        painter.drawRect(QRectF(12, 9, 2, 3));
        break;
    case Image::Folder:
    case Image::OpenFolder:
        painter.setPen(QColor(160, 120, 30));
        painter.setBrush(QColor(240, 200, 90));
        painter.drawRect(QRectF(1.5, 3.5, 5, 2));
        painter.drawRect(QRectF(1.5, 5.5, 13, 8));
        if (image == Image::OpenFolder) {
            painter.setBrush(QColor(250, 225, 140));
            painter.drawPolygon(QPolygonF({{3.5, 8.5}, {15.5, 8.5}, {13.5, 13.5}, {1.5, 13.5}}));
        }
        break;
    }
    painter.end();
    return QIcon(pixmap);
}

const QIcon& Icon(Image image)
{
    // Built once, on the first call. The array is indexed by the enum's value, so its order must
    // follow Image.
    static const QIcon images[] = {MakeImage(Image::User), MakeImage(Image::Group), MakeImage(Image::Action),
                                   MakeImage(Image::Folder), MakeImage(Image::OpenFolder)};
    return images[static_cast<int>(image)];
}

// Stores the kind and the object's address as integers; ObjectOf reads the address back.
// FillRightsNode overwrites the object role with an action id.
QTreeWidgetItem* MakeItem(const QString& text, CDialogUserRightManager::ItemKind kind, const void* object,
                          Image image)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, kKindRole, static_cast<int>(kind));
    item->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    item->setIcon(0, Icon(image));
    return item;
}

// A folder node: the open-folder image while selected.
QTreeWidgetItem* MakeNode(const QString& text, CDialogUserRightManager::ItemKind kind)
{
    // The view shows an icon's Selected pixmap while the row is selected, so the folder opens only
    // then.
    QTreeWidgetItem* item = MakeItem(text, kind, nullptr, Image::Folder);
    QIcon icon;
    icon.addPixmap(Icon(Image::Folder).pixmap(16, 16), QIcon::Normal);
    icon.addPixmap(Icon(Image::OpenFolder).pixmap(16, 16), QIcon::Selected);
    item->setIcon(0, icon);
    return item;
}

// The width the widest item needs beside its indentation, whether its branch is expanded or not.
int WidestItem(const QTreeView& tree)
{
    // An iterative walk over every row, collapsed branches included. With root decoration, top
    // rows count as depth 1; a user under a group's members node is at depth 3, so with
    // indentation 20 it needs 60 plus its own width.
    const QAbstractItemModel& model = *tree.model();
    int widest = 0;
    std::vector<std::pair<QModelIndex, int>> branches{{QModelIndex(), tree.rootIsDecorated() ? 1 : 0}};
    while (!branches.empty()) {
        const auto [parent, depth] = branches.back();
        branches.pop_back();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            widest = std::max(widest, depth * tree.indentation() + tree.sizeHintForIndex(index).width());
            branches.emplace_back(index, depth + 1);
        }
    }
    return widest;
}

// Puts `item` among the children of `parent` (top level when null) in sorted order.
void InsertSorted(QTreeWidget& tree, QTreeWidgetItem* parent, QTreeWidgetItem* item)
{
    // A linear scan that inserts before the first sibling that sorts after the item. An equal name
    // goes after the existing ones.
    const int count = parent ? parent->childCount() : tree.topLevelItemCount();
    int index = 0;
    while (index < count) {
        const QTreeWidgetItem* sibling = parent ? parent->child(index) : tree.topLevelItem(index);
        if (QString::localeAwareCompare(item->text(0), sibling->text(0)) < 0)
            break;
        ++index;
    }
    if (parent)
        parent->insertChild(index, item);
    else
        tree.insertTopLevelItem(index, item);
}

template <typename T>
T* ObjectOf(const QTreeWidgetItem* item)
{
    // A null item gives null; otherwise it casts back the integer MakeItem stored, so the caller
    // picks T to match the row's kind.
    return item ? reinterpret_cast<T*>(item->data(0, kObjectRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* Selected(const QTreeWidget& tree)
{
    // The trees allow single selection, so this is the one selected row or null.
    const QList<QTreeWidgetItem*> items = tree.selectedItems();
    return items.isEmpty() ? nullptr : items.front();
}

// Deletes the first child of `node` that carries `object`.
void DeleteFirstCarrying(QTreeWidgetItem* node, const void* object)
{
    // A null node, as for an account without a branch, does nothing. Deleting the item also
    // detaches it from its parent.
    if (!node)
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        if (ObjectOf<const void>(node->child(i)) == object) {
            delete node->child(i);
            return;
        }
    }
}

// The place is absolute; m_layout moves the button once the dialog resizes.
QPushButton* MakeButton(QWidget& dialog, int number, const QString& text, const QRect& place)
{
    auto* button = new QPushButton(text, &dialog);
    button->setObjectName(QString::number(number));
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

}

// Places every control by fixed arithmetic at the minimum size; the layout ties set in SetUpLayout
// then keep them placed as the dialog resizes. OnInitDialog fills the trees and may widen the
// dialog.
CDialogUserRightManager::CDialogUserRightManager(CKelvaroApp& application, QWidget* parent)
    : QDialog(parent), m_application(application)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_TITLE));
    setSizeGripEnabled(true);

    constexpr int margin = 7;
    constexpr int buttonHeight = 24;
    constexpr int centre = kMinimumWidth / 2;
    constexpr int arrowWidth = 30;
    // Each frame ends 23 px from the centre (7 + 15 + 8 less one margin), leaving a gap wide
    // enough for the 30-px arrow buttons.
    constexpr int frameWidth = centre - margin - arrowWidth / 2 - 8;
    // Below the frames there is room for a margin, the Close row and another margin.
    constexpr int frameBottom = kMinimumHeight - 2 * margin - buttonHeight;
    // Inside a frame, below its tree, there are 8 px, a button row and 6 px.
    constexpr int treeBottom = frameBottom - 8 - buttonHeight - 6;

    auto* groupsFrame = new QGroupBox(ShellText(IDS_GROUPS_FRAME), this);
    groupsFrame->setObjectName(QString::number(kGroupsFrame));
    groupsFrame->setGeometry(margin, margin, frameWidth, frameBottom - margin);
    auto* usersFrame = new QGroupBox(ShellText(IDS_USERS_FRAME), this);
    usersFrame->setObjectName(QString::number(kUsersFrame));
    usersFrame->setGeometry(kMinimumWidth - margin - frameWidth, margin, frameWidth, frameBottom - margin);

    const auto makeTree = [this](int number, const QGroupBox& frame) {
        auto* tree = new QTreeWidget(this);
        tree->setObjectName(QString::number(number));
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        // Each tree is inset 8 px from its frame's sides and 22 px from its top, below the frame's
        // title.
        tree->setGeometry(frame.x() + 8, frame.y() + 22, frame.width() - 16, treeBottom - frame.y() - 22);
        connect(tree, &QTreeWidget::itemSelectionChanged, this, &CDialogUserRightManager::UpdateButtons);
        return tree;
    };
    m_groupsTree = makeTree(kGroupsTree, *groupsFrame);
    m_usersTree = makeTree(kUsersTree, *usersFrame);

    const int rowTop = treeBottom + 6;
    // Places three 80-px buttons right-aligned under a tree, 6 px apart: Delete ends at the tree's
    // right edge, Edit at right - 86, Create at right - 172.
    const auto placeRow = [&](const QGroupBox& frame, int create, int edit, int remove, QPushButton*& createButton,
                              QPushButton*& editButton, QPushButton*& deleteButton) {
        const int right = frame.x() + frame.width() - 8;
        deleteButton = MakeButton(*this, remove, ShellText(IDS_DELETE), QRect(right - 80, rowTop, 80, buttonHeight));
        editButton = MakeButton(*this, edit, ShellText(IDS_EDIT), QRect(right - 166, rowTop, 80, buttonHeight));
        createButton = MakeButton(*this, create, ShellText(IDS_CREATE), QRect(right - 252, rowTop, 80, buttonHeight));
    };
    placeRow(*groupsFrame, kCreateGroupButton, kEditGroupButton, kDeleteGroupButton, m_createGroup, m_editGroup,
             m_deleteGroup);
    placeRow(*usersFrame, kCreateUserButton, kEditUserButton, kDeleteUserButton, m_createUser, m_editUser,
             m_deleteUser);

    // The "+" button ends at the middle of the tree span and "-" starts 6 px below it, so the pair
    // is centred there.
    const int arrowsTop = margin + (treeBottom - margin) / 2 - buttonHeight;
    m_addToGroup = MakeButton(*this, kAddToGroupButton, QStringLiteral("+"),
                              QRect(centre - arrowWidth / 2, arrowsTop, arrowWidth, buttonHeight));
    m_removeFromGroup = MakeButton(*this, kRemoveFromGroupButton, QStringLiteral("-"),
                                   QRect(centre - arrowWidth / 2, arrowsTop + buttonHeight + 6, arrowWidth,
                                         buttonHeight));
    // Hidden anchors that mark the centre line for the layout constraints; they never show.
    MakeButton(*this, kCentreLeft, QString(), QRect(centre, margin, 1, 1))->hide();
    MakeButton(*this, kCentreRight, QString(), QRect(centre - 1, margin, 1, 1))->hide();
    QPushButton* close = MakeButton(*this, kCloseButton, ShellText(IDS_CLOSE),
                                    QRect(kMinimumWidth - margin - 80, kMinimumHeight - margin - buttonHeight, 80,
                                          buttonHeight));

    connect(m_createGroup, &QPushButton::clicked, this, &CDialogUserRightManager::OnCreateGroup);
    connect(m_editGroup, &QPushButton::clicked, this, &CDialogUserRightManager::OnEditGroup);
    connect(m_deleteGroup, &QPushButton::clicked, this, &CDialogUserRightManager::OnDeleteGroup);
    connect(m_createUser, &QPushButton::clicked, this, &CDialogUserRightManager::OnCreateUser);
    connect(m_editUser, &QPushButton::clicked, this, &CDialogUserRightManager::OnEditUser);
    connect(m_deleteUser, &QPushButton::clicked, this, &CDialogUserRightManager::OnDeleteUser);
    connect(m_addToGroup, &QPushButton::clicked, this, &CDialogUserRightManager::OnAddUserToGroup);
    connect(m_removeFromGroup, &QPushButton::clicked, this, &CDialogUserRightManager::OnRemoveUserFromGroup);
    connect(close, &QPushButton::clicked, this, &CDialogUserRightManager::reject);

    // resize comes before setMinimumSize, then OnInitDialog runs with both in place.
    resize(kMinimumWidth, kMinimumHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    OnInitDialog();
}

CDialogUserRightManager::~CDialogUserRightManager()
{
    // The trees go after the model: no selection signal may reach an item whose object is gone.
    m_groupsTree->blockSignals(true);
    m_usersTree->blockSignals(true);
    m_groupsTree->clear();
    m_usersTree->clear();
}

void CDialogUserRightManager::OnInitDialog()
{
    // The ties are set first, so the ApplyLayout call in WidenForTrees places the controls by
    // them.
    SetUpLayout();
    // Whatever was read before a failure is shown.
    LoadRightsModel(m_application, this, m_users, m_groups);
    // Every group gets a branch; users go through the filter in FillUsersTree.
    for (const auto& group : m_groups)
        InsertGroupBranch(*group);
    FillUsersTree();
    WidenForTrees();
    UpdateButtons();
}

void CDialogUserRightManager::WidenForTrees()
{
    // The widest shortfall of the two trees. For example, a 300-px tree that needs 340 gives 40,
    // and the dialog grows by 81.
    int missing = 0;
    for (QTreeWidget* tree : {m_groupsTree, m_usersTree}) {
        // Beside a vertical scroll bar whether or not one shows, so that a longer list cuts nothing either.
        const int needed = WidestItem(*tree) + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width();
        missing = std::max(missing, needed - tree->width());
    }
    if (missing <= 0)
        return;
    // Each tree gets half of what the dialog grows (the centre line stays at half the width); one more pixel covers
    // the rounding of that half.
    int wider = width() + 2 * missing + 1;
    if (const QScreen* shown = screen())
        wider = std::min(wider, shown->availableGeometry().width());
    // The width is capped at the screen's free width, but std::max never lets it shrink below the
    // current width.
    resize(std::max(wider, width()), height());
    m_layout.ApplyLayout();
}

void CDialogUserRightManager::SetUpLayout()
{
    // The two centre anchors are kept at 50 proportional. Each frame is tied to the dialog on its
    // outer sides and to an anchor on its inner side. The trees follow their frames, the arrows
    // the centre, and the button rows their tree.
    m_layout.Attach(this);
    m_layout.SetConstraint(kCentreLeft, LM_SIDE_LEFT, LM_TIE_PROPORTIONAL, 50);
    m_layout.SetConstraint(kCentreRight, LM_SIDE_RIGHT, LM_TIE_PROPORTIONAL, 50);
    m_layout.TieChild(kGroupsFrame, LM_SIDE_TOP | LM_SIDE_BOTTOM | LM_SIDE_LEFT, LM_TIE_SAME);
    m_layout.TieChild(kGroupsFrame, LM_SIDE_RIGHT, LM_TIE_OPPOSITE, kCentreRight);
    m_layout.TieChild(kUsersFrame, LM_SIDE_TOP | LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME);
    m_layout.TieChild(kUsersFrame, LM_SIDE_LEFT, LM_TIE_OPPOSITE, kCentreLeft);
    const int allSides = LM_SIDE_TOP | LM_SIDE_BOTTOM | LM_SIDE_LEFT | LM_SIDE_RIGHT;
    m_layout.TieChild(kGroupsTree, allSides, LM_TIE_SAME, kGroupsFrame);
    m_layout.TieChild(kUsersTree, allSides, LM_TIE_SAME, kUsersFrame);
    for (int button : {kAddToGroupButton, kRemoveFromGroupButton})
        m_layout.TieChild(button, LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME, kCentreLeft);
    for (int button : {kCreateGroupButton, kEditGroupButton, kDeleteGroupButton})
        m_layout.TieChild(button, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME, kGroupsTree);
    for (int button : {kCreateUserButton, kEditUserButton, kDeleteUserButton})
        m_layout.TieChild(button, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME, kUsersTree);
    m_layout.TieChild(kCloseButton, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME);
}

CDialogUserRightManager::ItemKind CDialogUserRightManager::KindOf(const QTreeWidgetItem& item)
{
    // Reads back the ItemKind stored by MakeItem.
    return static_cast<ItemKind>(item.data(0, kKindRole).toInt());
}

CBuiltInAccounts CDialogUserRightManager::Accounts() const
{
    // Built anew at each call from the application's current state.
    return CBuiltInAccounts::FromApplication(m_application);
}

bool CDialogUserRightManager::IsShownInUsersTree(const CUser& user) const
{
    // The root is never listed. Other built-in accounts are listed only when the logged-in user
    // may change the factory right. Everyone else is listed.
    const CBuiltInAccounts accounts = Accounts();
    if (accounts.IsRoot(user.m_id))
        return false;
    if (accounts.IsBuiltIn(user.m_id))
        return accounts.MayChangeFactory();
    return true;
}

void CDialogUserRightManager::FillRightsNode(QTreeWidgetItem& node, const CDBActionDescrList& actions)
{
    // Rebuilt from scratch, so calling it again after an edit leaves no stale rows. Actions with
    // m_autorized 0 are skipped.
    qDeleteAll(node.takeChildren());
    for (const CDBActionDescr& action : actions) {
        if (action.m_autorized == 0)
            continue;
        QTreeWidgetItem* item = MakeItem(QString::fromStdWString(action.m_text), ItemKind::Action, nullptr,
                                         Image::Action);
        // On rights rows the object role holds the action id, not an address.
        item->setData(0, kObjectRole, QVariant::fromValue(static_cast<quintptr>(action.m_id)));
        InsertSorted(*node.treeWidget(), &node, item);
    }
}

void CDialogUserRightManager::InsertGroupBranch(CUsergroup& group)
{
    // The members and rights nodes are kept on the group, so edits, additions and removals find
    // them later without searching the tree.
    QTreeWidgetItem* item = MakeItem(Name(group), ItemKind::Group, &group, Image::Group);
    InsertSorted(*m_groupsTree, nullptr, item);
    group.m_membersNode = MakeNode(ShellText(IDS_GROUP_MEMBERS), ItemKind::MembersNode);
    group.m_rightsNode = MakeNode(ShellText(IDS_GROUP_RIGHTS), ItemKind::GroupRightsNode);
    item->addChild(group.m_membersNode);
    item->addChild(group.m_rightsNode);
    for (CUser* member : group.GetMembers())
        InsertSorted(*m_groupsTree, group.m_membersNode, MakeItem(Name(*member), ItemKind::User, member, Image::User));
    FillRightsNode(*group.m_rightsNode, group.m_allowedActions);
}

void CDialogUserRightManager::InsertUserBranch(CUser& user)
{
    // The memberships and rights nodes are kept on the user, just as they are for groups.
    QTreeWidgetItem* item = MakeItem(Name(user), ItemKind::User, &user, Image::User);
    InsertSorted(*m_usersTree, nullptr, item);
    user.m_membershipsNode = MakeNode(ShellText(IDS_GROUP_MEMBERSHIPS), ItemKind::MembershipsNode);
    user.m_rightsNode = MakeNode(ShellText(IDS_USER_RIGHTS), ItemKind::UserRightsNode);
    item->addChild(user.m_membershipsNode);
    item->addChild(user.m_rightsNode);
    for (CUsergroup* group : user.GetGroups())
        InsertSorted(*m_usersTree, user.m_membershipsNode, MakeItem(Name(*group), ItemKind::Group, group, Image::Group));
    FillRightsNode(*user.m_rightsNode, user.m_allowedActions);
}

void CDialogUserRightManager::FillUsersTree()
{
    // Users that fail IsShownInUsersTree get no branch, so their node pointers are not set here.
    // OnAddUserToGroup and DeleteFirstCarrying test those pointers for null.
    for (const auto& user : m_users) {
        if (IsShownInUsersTree(*user))
            InsertUserBranch(*user);
    }
}

void CDialogUserRightManager::RemoveGroupFromUsersTree(CUser& user, const CUsergroup& group)
{
    DeleteFirstCarrying(user.m_membershipsNode, &group);
}

void CDialogUserRightManager::RemoveUserFromGroupsTree(CUsergroup& group, const CUser& user)
{
    DeleteFirstCarrying(group.m_membersNode, &user);
}

CUsergroup* CDialogUserRightManager::SelectedGroup() const
{
    const QTreeWidgetItem* item = Selected(*m_groupsTree);
    // Only a top-level row counts; a selected member, node or rights row gives null.
    return item && !item->parent() ? ObjectOf<CUsergroup>(item) : nullptr;
}

CUser* CDialogUserRightManager::SelectedUser() const
{
    const QTreeWidgetItem* item = Selected(*m_usersTree);
    return item && !item->parent() ? ObjectOf<CUser>(item) : nullptr;
}

void CDialogUserRightManager::UpdateButtons()
{
    // Create is always enabled. Edit and Delete need a top-level row. Add needs a top-level row in
    // both trees. Remove needs a member row under a members node or a membership row under a
    // memberships node.
    const bool group = SelectedGroup() != nullptr;
    const bool user = SelectedUser() != nullptr;
    m_createGroup->setEnabled(true);
    m_createUser->setEnabled(true);
    m_editGroup->setEnabled(group);
    m_deleteGroup->setEnabled(group);
    m_editUser->setEnabled(user);
    m_deleteUser->setEnabled(user);
    m_addToGroup->setEnabled(group && user);
    const QTreeWidgetItem* inGroups = Selected(*m_groupsTree);
    const QTreeWidgetItem* inUsers = Selected(*m_usersTree);
    const bool member = inGroups && inGroups->parent() && KindOf(*inGroups->parent()) == ItemKind::MembersNode;
    const bool membership = inUsers && inUsers->parent() && KindOf(*inUsers->parent()) == ItemKind::MembershipsNode;
    m_removeFromGroup->setEnabled(member || membership);
}

std::wstring CDialogUserRightManager::LoggedInName() const
{
    const CDBUserDescr* user = m_application.GetCurrentUser();
    // Empty when nobody is logged in.
    return user ? user->GetFullName() : std::wstring();
}

bool CDialogUserRightManager::MayConfigureUsers()
{
    return m_application.IsActionAllowed(ActionKey::kUserConfig, false);
}

bool CDialogUserRightManager::RefuseFactoryChange(const QString& what)
{
    // Returns false when the logged-in user may change the factory right, and the caller goes on.
    // Otherwise it shows the refusal and returns true, which stops the caller.
    if (Accounts().MayChangeFactory())
        return false;
    ShowFactoryRefusal(m_application, this, what);
    return true;
}

void CDialogUserRightManager::ReportFailure(const QString& logText, const QString& boxText)
{
    // Logs, shows the database failure box, and reports the error with true.
    ShellLog(ShellLogLevel::Error, logText);
    ShellMessage(this, DatabaseFailureBox(boxText), QMessageBox::Critical);
    m_application.ReportDatabaseError(true);
}

// Order: permission, the dialog, the factory refusal, the log line, then AddGroup, where id 0
// means failure. Next come the grants. Only then are the model and the tree changed, so a failed
// create leaves both untouched.
void CDialogUserRightManager::OnCreateGroup()
{
    if (!MayConfigureUsers())
        return;
    CDialogUsergroup dialog(m_application, nullptr, this);
    if (CShellHooks::Current().ExecDialog(dialog) != QDialog::Accepted)
        return;
    const CDatabaseWaitCursor wait;
    CUsergroup& copy = dialog.GetWorkingCopy();
    const std::wstring name = copy.m_name;
    if (HoldsFactory(copy.m_allowedActions) && RefuseFactoryChange(Text(IDS_WHAT_GROUP_RIGHTS, name)))
        return;
    ShellLog(ShellLogLevel::Info, Text(IDS_LOG_CREATE_GROUP, name));
    CdbLoggers& db = *m_application.GetDatabase();
    copy.m_id = db.AddGroup(copy);
    if (copy.m_id == 0) {
        ReportFailure(Text(IDS_LOG_GROUP_NOT_CREATED, name), Text(IDS_GROUP_NOT_CREATED, name));
        return;
    }
    GrantNewAccountActions(copy.m_allowedActions, IDS_LOG_ALLOW_GROUP, name,
                           [&](std::int32_t action) { return db.AllowGroupAction(copy.m_id, action); });
    // The model holds its own copy of the dialog's working copy, and the tree row points at that
    // copy.
    m_groups.push_back(std::make_unique<CUsergroup>(copy));
    InsertGroupBranch(*m_groups.back());
}

void CDialogUserRightManager::GrantNewAccountActions(CDBActionDescrList& actions, std::uint32_t logAllow,
                                                     const std::wstring& name,
                                                     const std::function<bool(std::int32_t)>& allow)
{
    // Each action is logged before it is allowed. At the first failure the list is replaced by
    // those granted so far: with A, B, C and B failing, it becomes just A.
    CDBActionDescrList granted;
    for (const CDBActionDescr& action : actions) {
        ShellLog(ShellLogLevel::Info, Text(logAllow, name, action.m_text));
        if (!allow(action.m_id)) {
            m_application.ReportDatabaseError(true);
            ShellLog(ShellLogLevel::Error, Text(IDS_LOG_NOT_ALL_ALLOWED));
            ShellMessage(this, DatabaseFailureBox(Text(IDS_NOT_ALL_ALLOWED)), QMessageBox::Critical);
            actions = granted;
            return;
        }
        granted.AddTail(action);
    }
}

void CDialogUserRightManager::OnCreateUser()
{
    if (!MayConfigureUsers())
        return;
    // The dialog gets a copy of every account held here, taken as a CDBUserDescr.
    std::vector<CDBUserDescr> known;
    for (const auto& user : m_users)
        known.push_back(*user);
    CDialogUser dialog(m_application, nullptr, std::move(known), this);
    if (CShellHooks::Current().ExecDialog(dialog) != QDialog::Accepted)
        return;
    const CDatabaseWaitCursor wait;
    CUser& copy = dialog.GetWorkingCopy();
    const std::wstring name = copy.GetFullName();
    if (HoldsFactory(copy.m_allowedActions) && RefuseFactoryChange(Text(IDS_WHAT_USER_RIGHTS, name)))
        return;
    ShellLog(ShellLogLevel::Info, Text(IDS_LOG_CREATE_USER, name));
    CdbLoggers& db = *m_application.GetDatabase();
    // Stores the account together with its password code; id 0 means the account was not created.
    copy.m_id = db.AddUser(copy, copy.GetPasswordCode());
    if (copy.m_id == 0) {
        ReportFailure(Text(IDS_LOG_USER_NOT_CREATED, name), Text(IDS_USER_NOT_CREATED, name));
        return;
    }
    ShellLog(ShellLogLevel::Info, Text(IDS_LOG_USER_CREATED, name, copy.m_id));
    GrantNewAccountActions(copy.m_allowedActions, IDS_LOG_ALLOW_USER, name,
                           [&](std::int32_t action) { return db.AllowAction(copy.m_id, action); });
    m_users.push_back(std::make_unique<CUser>(copy));
    InsertUserBranch(*m_users.back());
}

namespace {

// The source's actions split against the edited copy's: kept (in both), withdrawn (only in the source) and
// added (only in the copy).
struct ActionSplit
{
    CDBActionDescrList kept;
    CDBActionDescrList withdrawn;
    CDBActionDescrList added;
};

// Compares by id, so the cost is the product of the two sizes. For example, source {1, 2, 3} and
// edited {2, 3, 4} give kept {2, 3}, withdrawn {1} and added {4}.
ActionSplit SplitActions(const CDBActionDescrList& source, const CDBActionDescrList& edited)
{
    ActionSplit split;
    for (const CDBActionDescr& action : source) {
        if (Holds(edited, action.m_id))
            split.kept.AddTail(action);
        else
            split.withdrawn.AddTail(action);
    }
    for (const CDBActionDescr& action : edited) {
        if (!Holds(source, action.m_id))
            split.added.AddTail(action);
    }
    return split;
}

bool ChangesFactory(const ActionSplit& split)
{
    // A factory action found only in kept is no change, so it needs no permission.
    return HoldsFactory(split.withdrawn) || HoldsFactory(split.added);
}

enum class ApplyResult { Done, WithdrawalFailed, GrantFailed };

// Withdraws, then grants, stopping at the first failure; `target` ends with every action still granted: a failed
// withdrawal keeps that one and the rest and grants nothing.
template <typename Deny, typename Allow>
ApplyResult ApplySplit(const ActionSplit& split, CDBActionDescrList& target, Deny deny, Allow allow)
{
    // The || stops deny from being called once a withdrawal has failed. With withdrawn {1, 5, 9}
    // and 5 failing, target gains 5 and 9, action 1 stays withdrawn, and nothing is granted.
    bool failed = false;
    for (const CDBActionDescr& action : split.withdrawn) {
        failed = failed || !deny(action);
        if (failed)
            target.AddTail(action);
    }
    if (failed)
        return ApplyResult::WithdrawalFailed;
    // A failed grant stops the loop; actions granted before it stay in target, while the failing
    // one and the rest are not added.
    for (const CDBActionDescr& action : split.added) {
        if (!allow(action))
            return ApplyResult::GrantFailed;
        target.AddTail(action);
    }
    return ApplyResult::Done;
}


// The texts of one kind of account's rights change: its log lines and its failure box.
struct RightsTexts {
    std::uint32_t logDeny;
    std::uint32_t logAllow;
    std::uint32_t logFailed;
    std::uint32_t failed;
};

// Stores the split for the account `name`, each withdrawal and grant logged; a failure is logged and shown, and a
// failed grant runs the database-error reporter (a failed withdrawal has run it already).
void ApplyRightsChange(CKelvaroApp& application, QWidget* parent, const ActionSplit& split, CDBActionDescrList& target,
                       const std::wstring& name, const RightsTexts& texts,
                       const std::function<bool(std::int32_t)>& deny, const std::function<bool(std::int32_t)>& allow)
{
    // Both lambdas log the attempt before the database call, so the last logged action is the one
    // that failed.
    const ApplyResult result = ApplySplit(
        split, target,
        [&](const CDBActionDescr& action) {
            ShellLog(ShellLogLevel::Info, Text(texts.logDeny, name, action.m_text));
            if (deny(action.m_id))
                return true;
            application.ReportDatabaseError(true);
            return false;
        },
        [&](const CDBActionDescr& action) {
            ShellLog(ShellLogLevel::Info, Text(texts.logAllow, name, action.m_text));
            return allow(action.m_id);
        });
    if (result == ApplyResult::Done)
        return;
    ShellLog(ShellLogLevel::Error, Text(texts.logFailed));
    ShellMessage(parent, DatabaseFailureBox(Text(texts.failed)), QMessageBox::Critical);
    if (result == ApplyResult::GrantFailed)
        application.ReportDatabaseError(true);
}

}

void CDialogUserRightManager::OnEditGroup()
{
    // The split is taken against the source before the copy overwrites it. UpdateGroup runs before
    // any right is changed; if it fails, the model and the tree stay as they were.
    CUsergroup* source = SelectedGroup();
    if (!source || !MayConfigureUsers())
        return;
    CDialogUsergroup dialog(m_application, source, this);
    if (CShellHooks::Current().ExecDialog(dialog) != QDialog::Accepted)
        return;
    const CDatabaseWaitCursor wait;
    CUsergroup& copy = dialog.GetWorkingCopy();
    const ActionSplit split = SplitActions(source->m_allowedActions, copy.m_allowedActions);
    if (ChangesFactory(split) && RefuseFactoryChange(Text(IDS_WHAT_GROUP_RIGHTS, source->m_name)))
        return;
    CdbLoggers& db = *m_application.GetDatabase();
    if (!db.UpdateGroup(copy)) {
        ReportFailure(Text(IDS_LOG_GROUP_NOT_UPDATED, copy.m_name), Text(IDS_GROUP_NOT_UPDATED, copy.m_name));
        return;
    }
    Selected(*m_groupsTree)->setText(0, Name(copy));
    // The copy's list is emptied, so the assignment cannot carry the edited rights. The source
    // then starts from kept, and ApplyRightsChange appends what was actually stored.
    copy.m_allowedActions.RemoveAll();
    *source = copy;
    source->m_allowedActions = split.kept;
    const std::int32_t id = source->m_id;
    ApplyRightsChange(
        m_application, this, split, source->m_allowedActions, source->m_name,
        {IDS_LOG_DENY_GROUP, IDS_LOG_ALLOW_GROUP, IDS_LOG_GROUP_RIGHTS_FAILED, IDS_GROUP_RIGHTS_FAILED},
        [&](std::int32_t action) { return db.DenyGroupAction(id, action); },
        [&](std::int32_t action) { return db.AllowGroupAction(id, action); });
    // The rights node is rebuilt from what was stored, not from what the dialog asked for.
    FillRightsNode(*source->m_rightsNode, source->m_allowedActions);
    m_groupsTree->viewport()->update();
}

void CDialogUserRightManager::OnEditUser()
{
    // Follows the same order as OnEditGroup, with a password step between UpdateUser and the
    // rights change.
    CUser* source = SelectedUser();
    if (!source || !MayConfigureUsers())
        return;
    std::vector<CDBUserDescr> known;
    for (const auto& user : m_users)
        known.push_back(*user);
    CDialogUser dialog(m_application, source, std::move(known), this);
    if (CShellHooks::Current().ExecDialog(dialog) != QDialog::Accepted)
        return;
    const CDatabaseWaitCursor wait;
    CUser& copy = dialog.GetWorkingCopy();
    const ActionSplit split = SplitActions(source->m_allowedActions, copy.m_allowedActions);
    if (ChangesFactory(split) && RefuseFactoryChange(Text(IDS_WHAT_USER_RIGHTS, source->GetFullName())))
        return;
    // Whoever sets a holder's password can log in with the factory right; the dialog refuses it too, and it is
    // checked again here where the code is written.
    const bool setsPassword = !copy.GetPasswordCode().empty();
    if (setsPassword && CBuiltInAccounts::HoldsFactory(*source)
        && RefuseFactoryChange(Text(IDS_WHAT_SET_PASSWORD, source->GetFullName())))
        return;
    CdbLoggers& db = *m_application.GetDatabase();
    const std::wstring name = copy.GetFullName();
    if (!db.UpdateUser(copy)) {
        ReportFailure(Text(IDS_LOG_USER_NOT_UPDATED, name), Text(IDS_USER_NOT_UPDATED, name));
        return;
    }
    Selected(*m_usersTree)->setText(0, Name(copy));
    if (setsPassword) {
        // The password is set only after UpdateUser has succeeded. If it fails, the failure is
        // reported, but the rights change below still runs.
        if (db.SetUserPassword(copy.m_id, copy.GetPasswordCode()))
            ShellLog(ShellLogLevel::Info, Text(IDS_LOG_PASSWORD_SET, name, LoggedInName()));
        else
            ReportFailure(Text(IDS_LOG_PASSWORD_NOT_CHANGED, name), Text(IDS_PASSWORD_NOT_CHANGED, name));
    }
    copy.m_allowedActions.RemoveAll();
    *source = copy;
    source->m_allowedActions = split.kept;
    const std::int32_t id = source->m_id;
    ApplyRightsChange(
        m_application, this, split, source->m_allowedActions, name,
        {IDS_LOG_DENY_USER, IDS_LOG_ALLOW_USER, IDS_LOG_USER_RIGHTS_FAILED, IDS_USER_RIGHTS_FAILED},
        [&](std::int32_t action) { return db.DenyAction(id, action); },
        [&](std::int32_t action) { return db.AllowAction(id, action); });
    FillRightsNode(*source->m_rightsNode, source->m_allowedActions);
    m_usersTree->viewport()->update();
}

void CDialogUserRightManager::OnDeleteGroup()
{
    // A factory group with members is refused unless the factory may be changed. An empty factory
    // group may be deleted without that permission.
    CUsergroup* group = SelectedGroup();
    if (!group || !MayConfigureUsers())
        return;
    const std::wstring name = group->m_name;
    if (HoldsFactory(group->m_allowedActions) && !group->GetMembers().empty()
        && RefuseFactoryChange(Text(IDS_WHAT_DELETE_GROUP, name)))
        return;
    if (!ShellAskYesNo(this, Text(IDS_ASK_DELETE_GROUP, name)))
        return;
    ShellLog(ShellLogLevel::Info, Text(IDS_LOG_DELETE_GROUP, name));
    if (!m_application.GetDatabase()->DeleteUser(group->m_id)) {
        ReportFailure(Text(IDS_LOG_GROUP_NOT_DELETED, name), Text(IDS_GROUP_NOT_DELETED, name));
        return;
    }
    // Deleting the top-level row also deletes its members and rights nodes, so the pointers to
    // them are cleared next.
    delete Selected(*m_groupsTree);
    group->m_membersNode = nullptr;
    group->m_rightsNode = nullptr;
    // The membership rows in the users tree are removed while the group still exists. remove_if
    // then destroys it, so group must not be used afterwards.
    for (CUser* member : group->GetMembers())
        RemoveGroupFromUsersTree(*member, *group);
    m_groups.remove_if([group](const std::unique_ptr<CUsergroup>& held) { return held.get() == group; });
    UpdateButtons();
}

void CDialogUserRightManager::OnDeleteUser()
{
    CUser* user = SelectedUser();
    if (!user || !MayConfigureUsers())
        return;
    const std::wstring name = user->GetFullName();
    // Built-in accounts and the logged-in user's own account are turned down with an information
    // box before any factory check or question.
    if (Accounts().IsBuiltIn(user->m_id)) {
        ShellMessage(this, Text(IDS_CANNOT_DELETE_USER, name), QMessageBox::Information);
        return;
    }
    const CDBUserDescr* loggedIn = m_application.GetCurrentUser();
    if (loggedIn && loggedIn->m_id == user->m_id) {
        ShellMessage(this, Text(IDS_CANNOT_DELETE_SELF, name), QMessageBox::Information);
        return;
    }
    if (CBuiltInAccounts::HoldsFactory(*user) && RefuseFactoryChange(Text(IDS_WHAT_DELETE_USER, name)))
        return;
    if (!ShellAskYesNo(this, Text(IDS_ASK_DELETE_USER, name)))
        return;
    ShellLog(ShellLogLevel::Info, Text(IDS_LOG_DELETE_USER, name, user->m_id));
    if (!m_application.GetDatabase()->DeleteUser(user->m_id)) {
        ReportFailure(Text(IDS_LOG_USER_NOT_DELETED, name), Text(IDS_USER_NOT_DELETED, name));
        return;
    }
    delete Selected(*m_usersTree);
    user->m_membershipsNode = nullptr;
    user->m_rightsNode = nullptr;
    for (CUsergroup* group : user->GetGroups())
        RemoveUserFromGroupsTree(*group, *user);
    // This destroys the CUser; the pointer is not used after this line.
    m_users.remove_if([user](const std::unique_ptr<CUser>& held) { return held.get() == user; });
    UpdateButtons();
}

void CDialogUserRightManager::OnAddUserToGroup()
{
    CUsergroup* group = SelectedGroup();
    CUser* user = SelectedUser();
    if (!group || !user || !MayConfigureUsers())
        return;
    const std::wstring userName = user->GetFullName();
    const std::wstring groupName = group->m_name;
    // An existing membership is turned down before the factory check and the question.
    if (group->HasMember(user)) {
        ShellMessage(this, Text(IDS_ALREADY_IN_GROUP, userName, groupName), QMessageBox::Information);
        return;
    }
    if (HoldsFactory(group->m_allowedActions)
        && RefuseFactoryChange(Text(IDS_WHAT_ADD_TO_GROUP, userName, groupName)))
        return;
    if (!ShellAskYesNo(this, Text(IDS_ASK_ADD_TO_GROUP, userName, groupName)))
        return;
    ShellLog(ShellLogLevel::Info, Text(IDS_LOG_ADD_TO_GROUP, userName, groupName));
    if (!m_application.GetDatabase()->AddUserToGroup(user->m_id, group->m_id)) {
        ReportFailure(Text(IDS_LOG_NOT_ADDED_TO_GROUP, userName, groupName),
                      Text(IDS_NOT_ADDED_TO_GROUP, userName, groupName));
        return;
    }
    group->AddMember(user);
    // Groups are always in the groups tree, so the members node exists. A user hidden from the
    // users tree has no memberships node, which the next check covers.
    InsertSorted(*m_groupsTree, group->m_membersNode, MakeItem(Name(*user), ItemKind::User, user, Image::User));
    if (user->m_membershipsNode)
        InsertSorted(*m_usersTree, user->m_membershipsNode,
                     MakeItem(Name(*group), ItemKind::Group, group, Image::Group));
    m_groupsTree->viewport()->update();
    m_usersTree->viewport()->update();
}

void CDialogUserRightManager::OnRemoveUserFromGroup()
{
    if (!MayConfigureUsers())
        return;
    QTreeWidgetItem* inGroups = Selected(*m_groupsTree);
    QTreeWidgetItem* inUsers = Selected(*m_usersTree);
    CUser* user = nullptr;
    CUsergroup* group = nullptr;
    QTreeWidgetItem* selected = nullptr;
    bool fromGroupsTree = false;
    // The groups tree is checked first: if both trees have a removable row selected, the groups
    // tree's row wins. A row's parent's parent is the top-level account the row belongs to.
    if (inGroups && inGroups->parent() && KindOf(*inGroups->parent()) == ItemKind::MembersNode) {
        user = ObjectOf<CUser>(inGroups);
        group = ObjectOf<CUsergroup>(inGroups->parent()->parent());
        selected = inGroups;
        fromGroupsTree = true;
    } else if (inUsers && inUsers->parent() && KindOf(*inUsers->parent()) == ItemKind::MembershipsNode) {
        group = ObjectOf<CUsergroup>(inUsers);
        user = ObjectOf<CUser>(inUsers->parent()->parent());
        selected = inUsers;
    }
    if (!user || !group)
        return;
    const std::wstring userName = user->GetFullName();
    const std::wstring groupName = group->m_name;
    const CBuiltInAccounts accounts = Accounts();
    // A built-in account's membership is turned down with a warning unless the factory may be
    // changed, whatever the group's rights.
    if (accounts.IsBuiltIn(user->m_id) && !accounts.MayChangeFactory()) {
        ShellLog(ShellLogLevel::Warning, Text(IDS_LOG_BUILT_IN_MEMBERSHIP_REFUSED, LoggedInName(), userName));
        ShellMessage(this, ShellText(IDS_BUILT_IN_MEMBERSHIP_REFUSED), QMessageBox::Warning);
        return;
    }
    if (HoldsFactory(group->m_allowedActions)
        && RefuseFactoryChange(Text(IDS_WHAT_REMOVE_FROM_GROUP, userName, groupName)))
        return;
    if (!ShellAskYesNo(this, Text(IDS_ASK_REMOVE_FROM_GROUP, userName, groupName)))
        return;
    ShellLog(ShellLogLevel::Info, Text(IDS_LOG_REMOVE_FROM_GROUP, userName, groupName));
    if (!m_application.GetDatabase()->RemoveUserFromGroup(user->m_id, group->m_id)) {
        ReportFailure(Text(IDS_LOG_NOT_REMOVED_FROM_GROUP, userName, groupName),
                      Text(IDS_NOT_REMOVED_FROM_GROUP, userName, groupName));
        return;
    }
    group->RemoveMember(user);
    // The selected row goes first; the partner row in the other tree is removed next.
    delete selected;
    // The partner's node is missing for a member the users tree does not show.
    if (fromGroupsTree)
        RemoveGroupFromUsersTree(*user, *group);
    else
        RemoveUserFromGroupsTree(*group, *user);
    // The selected row is gone, so the buttons are recomputed.
    UpdateButtons();
}
