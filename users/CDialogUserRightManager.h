// The rights manager: the user groups and users with their memberships and rights, changed command by command.
#pragma once

#include "toolkit/CTkLayoutManager.h"
#include "users/CBuiltInAccounts.h"
#include "users/RightsModel.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class CKelvaroApp;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Dialog 323. Loads the rights model when built and shows it in two trees (groups, users). Every command writes
// the database first and changes the model and the trees only after each step succeeded, so after a failure
// they still match the database. Owns the model; lives for one modal run; user-interface thread only.
class CDialogUserRightManager : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 323;
    static constexpr int kGroupsTree = 1023;
    static constexpr int kUsersTree = 1024;
    static constexpr int kCreateGroupButton = 1025;
    static constexpr int kDeleteGroupButton = 1026;
    static constexpr int kEditGroupButton = 1027;
    static constexpr int kCreateUserButton = 1028;
    static constexpr int kDeleteUserButton = 1029;
    static constexpr int kEditUserButton = 1031;
    static constexpr int kAddToGroupButton = 1032;
    static constexpr int kRemoveFromGroupButton = 1033;
    static constexpr int kMinimumWidth = 600;
    static constexpr int kMinimumHeight = 450;

    // What a tree item stands for.
    enum class ItemKind { Group = 1, User, MembersNode, GroupRightsNode, MembershipsNode, UserRightsNode, Action };

    CDialogUserRightManager(CKelvaroApp& application, QWidget* parent = nullptr);
    ~CDialogUserRightManager() override;

    void OnCreateGroup();
    void OnEditGroup();
    void OnDeleteGroup();
    void OnCreateUser();
    void OnEditUser();
    void OnDeleteUser();
    void OnAddUserToGroup();
    void OnRemoveUserFromGroup();

    QTreeWidget& GroupsTree() const { return *m_groupsTree; }
    QTreeWidget& UsersTree() const { return *m_usersTree; }
    const CUserList& Users() const { return m_users; }
    const CUsergroupList& Groups() const { return m_groups; }

    static ItemKind KindOf(const QTreeWidgetItem& item);

private:
    void OnInitDialog();
    void SetUpLayout();
    // Widens the dialog (up to the screen's width) until both trees show their widest shown item whole.
    void WidenForTrees();
    void UpdateButtons();

    void InsertGroupBranch(CUsergroup& group);
    void InsertUserBranch(CUser& user);
    void FillUsersTree();
    // Deletes the first item carrying `group` under `user`'s "Group Memberships" node; nothing when the user is
    // not shown.
    void RemoveGroupFromUsersTree(CUser& user, const CUsergroup& group);
    // Deletes the first item carrying `user` under `group`'s "Group Members" node.
    void RemoveUserFromGroupsTree(CUsergroup& group, const CUser& user);
    void FillRightsNode(QTreeWidgetItem& node, const CDBActionDescrList& actions);
    bool IsShownInUsersTree(const CUser& user) const;

    // The selected top-level group or user; null when the selection is anything else.
    CUsergroup* SelectedGroup() const;
    CUser* SelectedUser() const;
    bool MayConfigureUsers();
    CBuiltInAccounts Accounts() const;
    // The logged-in user's full name; empty without one.
    std::wstring LoggedInName() const;
    // True, after the refusal box and a WARNING line naming the logged-in user and `what`, when the logged-in
    // user may not change who holds the factory right.
    bool RefuseFactoryChange(const QString& what);
    // A failed database step: the ERROR line, the error box and the application's reporter with a retest.
    void ReportFailure(const QString& logText, const QString& boxText);
    // Grants a new account `name` its actions one by one, each logged with `logAllow`; at the first refusal the
    // reporter runs, the failure is logged and shown, and `actions` keeps only those granted.
    void GrantNewAccountActions(CDBActionDescrList& actions, std::uint32_t logAllow, const std::wstring& name,
                                const std::function<bool(std::int32_t)>& allow);

    CKelvaroApp& m_application;
    CUserList m_users;
    CUsergroupList m_groups;
    CTkLayoutManager m_layout;
    QTreeWidget* m_groupsTree = nullptr;
    QTreeWidget* m_usersTree = nullptr;
    QPushButton* m_createGroup = nullptr;
    QPushButton* m_editGroup = nullptr;
    QPushButton* m_deleteGroup = nullptr;
    QPushButton* m_createUser = nullptr;
    QPushButton* m_editUser = nullptr;
    QPushButton* m_deleteUser = nullptr;
    QPushButton* m_addToGroup = nullptr;
    QPushButton* m_removeFromGroup = nullptr;
};
