// The rights manager, driven offscreen as a user would, against an embedded database with injected failures.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/shell/CDialogOpeners.h"
#include "app/frame/CMainFrame.h"
#include "database/tests/SqlTestSupport.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"
#include "users/CDialogUser.h"
#include "users/CDialogUserRightManager.h"
#include "users/CDialogUsergroup.h"
#include "users/PasswordCode.h"
#include "users/RegisterUserOpeners.h"
#include "users/RightsModel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Written to the settings in SetUp, and typed as root's own password wherever a password change
// asks for confirmation.
const QString kRootPassword = QStringLiteral("r00t-secret");
// The warning every refused change to the factory right shows.
const QString kFactoryRefused =
    QStringLiteral("Only the administrator account can grant or withdraw the factory right.");
using Kind = CDialogUserRightManager::ItemKind;

// Expects the conversion to succeed; used only for passwords that convert.
std::wstring Code(const QString& password)
{
    std::wstring code;
    EXPECT_TRUE(MakePasswordCode(password, code));
    return code;
}

std::string Utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// Takes the vector by value and sorts the copy. Each part gets a trailing comma, so {"b", "a"}
// gives "a,b," and an empty list gives "".
std::string SortedJoin(std::vector<std::string> parts)
{
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (const std::string& part : parts)
        out += part + ",";
    return out;
}

// Uses action keys, not shown texts, so the description does not change with the loaded language.
std::string Keys(const CDBActionDescrList& actions)
{
    std::vector<std::string> keys;
    for (const CDBActionDescr& action : actions)
        keys.push_back(Utf8(action.m_name));
    return SortedJoin(keys);
}

// The model as text: every group with its grants and members, every user with its grants and groups.
std::string Describe(const CUserList& users, const CUsergroupList& groups)
{
    std::vector<std::string> lines;
    for (const auto& group : groups) {
        std::vector<std::string> members;
        for (const CUser* member : group->GetMembers())
            members.push_back(Utf8(member->GetFullName()));
        lines.push_back("G " + Utf8(group->m_name) + " [" + Keys(group->m_allowedActions) + "] {" +
                        SortedJoin(members) + "}");
    }
    for (const auto& user : users) {
        std::vector<std::string> memberships;
        for (const CUsergroup* group : user->GetGroups())
            memberships.push_back(Utf8(group->m_name));
        lines.push_back("U " + Utf8(user->GetFullName()) + " [" + Keys(user->m_allowedActions) + "] {" +
                        SortedJoin(memberships) + "}");
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

std::string ChildTexts(const QTreeWidgetItem& node)
{
    std::vector<std::string> texts;
    for (int i = 0; i < node.childCount(); ++i)
        texts.push_back(node.child(i)->text(0).toStdString());
    // Items under a node are kept sorted; the join keeps their order so a wrong order shows.
    std::string out;
    for (const std::string& text : texts)
        out += text + ",";
    return out;
}

// A tree as text, in its own order: each top-level item with its two nodes' children.
std::string DescribeTree(const QTreeWidget& tree)
{
    std::string out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem& item = *tree.topLevelItem(i);
        out += item.text(0).toStdString();
        for (int node = 0; node < item.childCount(); ++node)
            out += " | " + item.child(node)->text(0).toStdString() + ": " + ChildTexts(*item.child(node));
        out += "\n";
    }
    return out;
}

// Each test starts the application on its own settings file and embedded database. m_triggers
// counts the failures injected so far.
class RightsManagerTest : public CApplicationFixture
{
protected:
    void SetUp() override
    {
        // The settings name the test's database with no server and give root's password under
        // Accounts.
        WriteSettings("[MainDB]\nserver=\ndatabase=" + DatabasePath().string() + "\n[Accounts]\nroot_password="
                      + kRootPassword.toStdString() + "\n");
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        RegisterUserOpeners();
    }

    CdbLoggers& Db() { return *App().GetDatabase(); }
    CDBActionDescr Action(const wchar_t* key) { return App().FindActionDescr(key); }
    QString Text(const wchar_t* key) { return QString::fromStdWString(Action(key).m_text); }
    std::int32_t AddUser(const std::wstring& name, std::initializer_list<const wchar_t*> rights = {})
    {
        const std::int32_t id = Db().AddUser(CDBUserDescr(name), Code(QString()));
        EXPECT_NE(id, 0);
        for (const wchar_t* key : rights)
            EXPECT_TRUE(Db().AllowAction(id, Action(key).m_id));
        return id;
    }
    std::int32_t AddGroup(const std::wstring& name, std::initializer_list<const wchar_t*> rights = {})
    {
        const std::int32_t id = Db().AddGroup(CDBGroupDescr(0, name));
        EXPECT_NE(id, 0);
        for (const wchar_t* key : rights)
            EXPECT_TRUE(Db().AllowGroupAction(id, Action(key).m_id));
        return id;
    }
    // The first value of the first column the query returns, as text.
    std::string Count(const std::string& sql) { return QueryColumn(DatabasePath().string(), sql)[0]; }

    // A trigger that raises for `operation` ("insert", "update", "delete") on `table` when `condition` holds.
    void InjectFailure(const std::string& table, const std::string& operation, const std::string& condition)
    {
        Db().GetConnection().Close();
        std::vector<std::string> statements;
        if (m_triggers == 0) {
            statements.push_back("create exception E_INJECTED 'injected failure'");
            statements.push_back("grant usage on exception E_INJECTED to public");
        }
        statements.push_back("create trigger T_INJECTED_" + std::to_string(++m_triggers) + " for " + table +
                             " before " + operation + " as begin if (" + condition +
                             ") then exception E_INJECTED; end");
        ExecuteCommitted(DatabasePath().string(), statements);
        // An ASSERT inside a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(Db().GetConnection().IsConnected(true));
    }

    // The manager's model and trees against a fresh load of the database.
    void ExpectMatchesDatabase(const CDialogUserRightManager& manager)
    {
        CUserList users;
        CUsergroupList groups;
        ASSERT_TRUE(LoadRightsModel(App(), nullptr, users, groups));
        EXPECT_EQ(Describe(manager.Users(), manager.Groups()), Describe(users, groups));
        CDialogUserRightManager fresh(App());
        EXPECT_EQ(DescribeTree(manager.GroupsTree()), DescribeTree(fresh.GroupsTree()));
        EXPECT_EQ(DescribeTree(manager.UsersTree()), DescribeTree(fresh.UsersTree()));
    }

    // The first top-level item whose column-0 text matches, or null.
    static QTreeWidgetItem* TopLevel(QTreeWidget& tree, const QString& text)
    {
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            if (tree.topLevelItem(i)->text(0) == text)
                return tree.topLevelItem(i);
        }
        return nullptr;
    }
    // The item `text` under node `node` (0 or 1) of the top-level item `top`.
    static QTreeWidgetItem* Under(QTreeWidget& tree, const QString& top, int node, const QString& text)
    {
        QTreeWidgetItem* item = TopLevel(tree, top);
        if (!item)
            return nullptr;
        QTreeWidgetItem* folder = item->child(node);
        for (int i = 0; folder && i < folder->childCount(); ++i) {
            if (folder->child(i)->text(0) == text)
                return folder->child(i);
        }
        return nullptr;
    }
    static void Select(QTreeWidget& tree, QTreeWidgetItem* item)
    {
        // A missing item fails here instead of silently selecting nothing.
        ASSERT_NE(item, nullptr);
        tree.setCurrentItem(item);
    }
    static void Click(QWidget& dialog, int number)
    {
        auto* button = FindByNumber<QPushButton>(dialog, number);
        ASSERT_NE(button, nullptr);
        // A click on a disabled button would do nothing, so a disabled button counts as a failure.
        ASSERT_TRUE(button->isEnabled()) << number;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Selects the entries of those texts in one of the dialog's action lists and presses the arrow.
    static void Move(QDialog& dialog, int list, const QStringList& texts, int arrow)
    {
        auto& tree = *FindByNumber<QTreeWidget>(dialog, list);
        for (const QString& text : texts) {
            tree.clearSelection();
            const QList<QTreeWidgetItem*> found = tree.findItems(text, Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty()) << text.toStdString();
            found.front()->setSelected(true);
            Click(dialog, arrow);
        }
    }
    void ExpectGroupDialog(const QString& name, const QStringList& allow, const QStringList& deny = {})
    {
        // Captures by value because the hook runs later, when the dialog opens, after this
        // function has returned. An empty name leaves the name the dialog shows.
        Hooks().ExpectDialog(CDialogUsergroup::kDialogId, [=](QDialog& dialog) {
            if (!name.isEmpty())
                FindByNumber<QLineEdit>(dialog, CDialogUsergroup::kNameEdit)->setText(name);
            // Allow texts are moved from list 1009 with arrow 1011 and deny texts from list 1010
            // with arrow 1012; button 1 is pressed last.
            Move(dialog, 1009, allow, 1011);
            Move(dialog, 1010, deny, 1012);
            Click(dialog, 1);
        });
    }
    void ExpectUserDialog(const QString& lastName, const QStringList& allow, const QStringList& deny = {},
                          std::function<void(QDialog&)> more = {})
    {
        Hooks().ExpectDialog(CDialogUser::kDialogId, [=](QDialog& dialog) {
            if (!lastName.isEmpty())
                FindByNumber<QLineEdit>(dialog, CDialogUser::kLastNameEdit)->setText(lastName);
            Move(dialog, 1009, allow, 1011);
            Move(dialog, 1010, deny, 1012);
            // `more` runs after the moves and before button 1, for steps such as setting a
            // password that open dialogs of their own.
            if (more)
                more(dialog);
            Click(dialog, 1);
        });
    }

    // Also provides the number in each trigger's name.
    int m_triggers = 0;
};

}

TEST_F(RightsManagerTest, EveryFailedStepShowsItsBoxAndLeavesModelAndTreesAsTheDatabase)
{
    // Logged in as root, so none of the steps below is refused on the factory or built-in rules.
    ASSERT_TRUE(LogInAs(L"root"));
    // Lab holds LABEL and ARCH_PERIOD. A user holding LABEL and BATTERY is Lab's member, and a
    // third user has nothing.
    const std::int32_t lab = AddGroup(L"Lab", {L"LABEL", L"ARCH_PERIOD"});
    const std::int32_t koval = AddUser(L"Koval", {L"LABEL", L"BATTERY"});
    AddUser(L"Shevchenko");
    ASSERT_TRUE(Db().AddUserToGroup(koval, lab));
    // BATTERY's id lets a trigger fail just that one grant.
    const std::string battery = std::to_string(Action(L"BATTERY").m_id);
    // Grants load by key: ARCH_PERIOD is the group's first.
    const std::string arch = std::to_string(Action(L"ARCH_PERIOD").m_id);
    // The actions' shown texts, as they appear in the dialogs' lists.
    const QString tLabel = Text(L"LABEL"), tArch = Text(L"ARCH_PERIOD"), tBattery = Text(L"BATTERY"),
                  tLogger = Text(L"LOGGER_CONFIG"), tReport = Text(L"ATTESTAT_INFO");

    // In each case, inject adds the failing trigger, and run drives the manager and calls box()
    // where the critical box is to be expected, after any question the step asks. box is that
    // box's text, and logged is a line the log must contain.
    struct Case
    {
        const char* name;
        std::function<void()> inject;
        std::function<void(CDialogUserRightManager&, const std::function<void()>&)> run;
        QString box;
        std::string logged;
    };
    const Case cases[] = {
        {"create group", [&] { InjectFailure("USERS", "insert", "new.ISGROUP = 1"); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             // Group creation fails at the USERS insert, so neither the group nor its grant is
             // written.
             ExpectGroupDialog(QStringLiteral("Fitters"), {tLabel});
             box();
             Click(m, CDialogUserRightManager::kCreateGroupButton);
         },
         QStringLiteral("When creating user group 'Fitters' error occurred. The group is not created."),
         "When creating user group 'Fitters' error occurred"},
        {"second grant of a new group", [&] { InjectFailure("PRIVILEGIES", "insert", "new.ACTIONID = " + battery); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             // The group is created and LABEL granted before the BATTERY grant fails, which is why
             // the cleanup after each case deletes "Fitters".
             ExpectGroupDialog(QStringLiteral("Fitters"), {tLabel, tBattery, tLogger});
             box();
             Click(m, CDialogUserRightManager::kCreateGroupButton);
         },
         QStringLiteral("When assigning rights error occurred. Not all actions were allowed."),
         "When assigning rights error occurred. Not all actions were allowed."},
        {"rename group", [&] { InjectFailure("USERS", "update", "new.ISGROUP = 1"); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             // Every update of a group row fails, so the rename to Laboratory is refused.
             Select(m.GroupsTree(), TopLevel(m.GroupsTree(), QStringLiteral("Lab")));
             ExpectGroupDialog(QStringLiteral("Laboratory"), {tBattery});
             box();
             Click(m, CDialogUserRightManager::kEditGroupButton);
         },
         QStringLiteral("When updating user group 'Laboratory' error occurred. The group is not updated."),
         "When updating user group 'Laboratory' error occurred"},
        {"first withdrawal of a group's two", [&] { InjectFailure("PRIVILEGIES", "delete", "old.ACTIONID = " + arch); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             Select(m.GroupsTree(), TopLevel(m.GroupsTree(), QStringLiteral("Lab")));
             // No new name: the dialog adds BATTERY and withdraws LABEL and ARCH_PERIOD, and the
             // trigger fails only the delete of ARCH_PERIOD's row.
             ExpectGroupDialog(QString(), {tBattery}, {tLabel, tArch});
             box();
             Click(m, CDialogUserRightManager::kEditGroupButton);
         },
         QStringLiteral("When assigning rights to user group error occurred."),
         "When assigning rights to user group error occurred."},
        {"create user", [&] { InjectFailure("USERS", "insert", "new.ISGROUP = 0"); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             // The question about a password comes before the user dialog; answering No opens no
             // password dialog.
             Hooks().ExpectBox(QStringLiteral("By default, users are created without a password.\nSet a password "
                                              "for user 'Bondar'?"),
                               QMessageBox::Question, QMessageBox::No);
             ExpectUserDialog(QStringLiteral("Bondar"), {tLabel});
             box();
             Click(m, CDialogUserRightManager::kCreateUserButton);
         },
         QStringLiteral("When creating a user 'Bondar' error occurred. This user is not created."),
         " > when creating a user 'Bondar' error occurred"},
        {"rename user", [&] { InjectFailure("USERS", "update", "new.ISGROUP = 0"); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             Select(m.UsersTree(), TopLevel(m.UsersTree(), QStringLiteral("Koval")));
             // A rename with one added right; the update of the user row fails.
             ExpectUserDialog(QStringLiteral("Kovalenko"), {tLogger});
             box();
             Click(m, CDialogUserRightManager::kEditUserButton);
         },
         QStringLiteral("When updating user 'Kovalenko' error occurred. This user is not updated."),
         "When updating user 'Kovalenko' error occurred"},
        {"grant while editing a user", [&] { InjectFailure("PRIVILEGIES", "insert", "1 = 1"); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             Select(m.UsersTree(), TopLevel(m.UsersTree(), QStringLiteral("Koval")));
             // The condition 1 = 1 makes every grant insert fail.
             ExpectUserDialog(QString(), {tLogger, tReport});
             box();
             Click(m, CDialogUserRightManager::kEditUserButton);
         },
         QStringLiteral("When assigning rights to user error occurred."),
         "When assigning rights to user error occurred."},
        {"delete group", [&] { InjectFailure("USERS", "delete", "old.ISGROUP = 1"); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             Select(m.GroupsTree(), TopLevel(m.GroupsTree(), QStringLiteral("Lab")));
             // Deleting asks first, and Yes lets the step reach the failing statement.
             Hooks().ExpectBox(QStringLiteral("Delete the user group 'Lab'?"), QMessageBox::Question,
                               QMessageBox::Yes);
             box();
             Click(m, CDialogUserRightManager::kDeleteGroupButton);
         },
         QStringLiteral("When deleting user group 'Lab' error occurred. The group is not deleted."),
         "When deleting user group 'Lab' error occurred"},
        {"delete user", [&] { InjectFailure("USERS", "delete", "old.ISGROUP = 0"); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             Select(m.UsersTree(), TopLevel(m.UsersTree(), QStringLiteral("Koval")));
             Hooks().ExpectBox(QStringLiteral("Delete User 'Koval'?"), QMessageBox::Question, QMessageBox::Yes);
             box();
             Click(m, CDialogUserRightManager::kDeleteUserButton);
         },
         QStringLiteral("When deleting user 'Koval' error occurred. This user is not deleted."),
         "When deleting user 'Koval' error occurred"},
        {"add to group", [&] { InjectFailure("GROUPS", "insert", "1 = 1"); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             // Adding needs a top-level item selected in both trees: the group and the user.
             Select(m.GroupsTree(), TopLevel(m.GroupsTree(), QStringLiteral("Lab")));
             Select(m.UsersTree(), TopLevel(m.UsersTree(), QStringLiteral("Shevchenko")));
             Hooks().ExpectBox(QStringLiteral("Add user 'Shevchenko' into group 'Lab'?"), QMessageBox::Question,
                               QMessageBox::Yes);
             box();
             Click(m, CDialogUserRightManager::kAddToGroupButton);
         },
         QStringLiteral("When adding user 'Shevchenko' into group 'Lab' error occurred. User is not added to group."),
         "User is not added to the group."},
        {"remove from group", [&] { InjectFailure("GROUPS", "delete", "1 = 1"); },
         [&](CDialogUserRightManager& m, const std::function<void()>& box) {
             // The member item under Lab's first node is selected for removal.
             Select(m.GroupsTree(), Under(m.GroupsTree(), QStringLiteral("Lab"), 0, QStringLiteral("Koval")));
             Hooks().ExpectBox(QStringLiteral("Delete user 'Koval' from group 'Lab'?"), QMessageBox::Question,
                               QMessageBox::Yes);
             box();
             Click(m, CDialogUserRightManager::kRemoveFromGroupButton);
         },
         QStringLiteral("When deleting user 'Koval' from group 'Lab' error occurred. The user is not deleted from "
                        "the group."),
         "When deleting user 'Koval' from group 'Lab' error occurred"},
    };
    // Grant and membership counts, as "grants/memberships", before all cases, to compare at the
    // end.
    const std::string before = Count("select count(*) from PRIVILEGIES") + "/" + Count("select count(*) from GROUPS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger is in place before the manager loads, so each manager starts from the
        // database as it is before the step.
        c.inject();
        {
            // A fresh manager for each case, destroyed at the end of this block before the
            // connection is closed.
            CDialogUserRightManager manager(App());
            manager.show();
            c.run(manager, [&] { Hooks().ExpectBox(c.box, QMessageBox::Critical); });
            Hooks().VerifyAllUsed();
            // At least one match, since the log file grows across cases.
            EXPECT_GE(CountLogFile(c.logged), 1u);
            ExpectMatchesDatabase(manager);
        }
        // The application's connection is closed while the trigger is dropped, as when it was
        // created.
        Db().GetConnection().Close();
        ExecuteCommitted(DatabasePath().string(), {"drop trigger T_INJECTED_" + std::to_string(m_triggers)});
        ASSERT_TRUE(Db().GetConnection().IsConnected(true));
        // Undo what a partly successful step created, so each row starts alike.
        ExecuteCommitted(DatabasePath().string(), {"delete from USERS where LASTNAME in ('Fitters', 'Bondar')"});
    }
    // Every case either wrote nothing or was undone, and deleting the created rows took their
    // grants with them, so the counts match the start.
    EXPECT_EQ(Count("select count(*) from PRIVILEGIES") + "/" + Count("select count(*) from GROUPS"), before);
}

TEST_F(RightsManagerTest, ManagerFitsItsTextsInEveryShippedLanguage)
{
    ASSERT_TRUE(LogInAs(L"root"));
    // A group with a grant and a member fills both trees with every kind of item whose text must
    // fit.
    const std::int32_t lab = AddGroup(L"Lab", {L"LABEL"});
    const std::int32_t koval = AddUser(L"Koval", {L"LABEL"});
    ASSERT_TRUE(Db().AddUserToGroup(koval, lab));
    // One pass per shipped language file; the ScopedLanguage object lasts for that pass only.
    for (const char* file : kShippedLanguageFiles) {
        SCOPED_TRACE(file);
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        CDialogUserRightManager manager(App());
        manager.show();
        // Waits until the window is exposed, so layout and sizes are real before anything is
        // measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
        manager.GroupsTree().expandAll();
        manager.UsersTree().expandAll();
        // Pending events are processed so the expanded items are laid out before the screenshot.
        QCoreApplication::processEvents();
        ExpectNoMissingTexts(manager);
        // Only the first 10 characters of the file name go into the screenshot name.
        Screenshot(manager, QStringLiteral("rights-manager-%1").arg(QString::fromLatin1(file, 10)));
        EXPECT_TRUE(TextsFit(manager));
    }
}

TEST_F(RightsManagerTest, SelectionRulesRefusalsAndMembershipsOfHiddenAccounts)
{
    ASSERT_TRUE(LogInAs(L"root"));
    const std::int32_t lab = AddGroup(L"Lab", {L"LABEL"});
    const std::int32_t service = AddGroup(L"Service");
    const std::int32_t koval = AddUser(L"Koval");
    AddUser(L"Shevchenko");
    ASSERT_TRUE(Db().AddUserToGroup(koval, lab));
    // root joins both groups and support joins Service, so each group lists a built-in member.
    ASSERT_TRUE(Db().AddUserToGroup(App().GetRootUserId(), lab));
    ASSERT_TRUE(Db().AddUserToGroup(App().GetRootUserId(), service));
    ASSERT_TRUE(Db().AddUserToGroup(App().GetSupportUserId(), service));

    CDialogUserRightManager manager(App());
    manager.show();
    QTreeWidget& groups = manager.GroupsTree();
    QTreeWidget& users = manager.UsersTree();
    // Lab lists its two members sorted and its one right; Service lists root and support and no
    // right.
    EXPECT_EQ(DescribeTree(groups), "Lab | Group Members: Koval,root, | Group Rights: " + Text(L"LABEL").toStdString() +
                                        ",\nService | Group Members: root,support, | Group Rights: \n");
    // The users tree must begin with these three items; support is listed because root is logged
    // in.
    EXPECT_EQ(DescribeTree(users).find("Koval | Group Memberships: Lab, | User Rights: \n"
                                       "Shevchenko | Group Memberships:  | User Rights: \n"
                                       "support | Group Memberships: Service, | User Rights: "),
              0u)
        << DescribeTree(users);

    const auto enabled = [&manager](int number) { return FindByNumber<QPushButton>(manager, number)->isEnabled(); };
    // With nothing selected, only creation is possible.
    EXPECT_TRUE(enabled(CDialogUserRightManager::kCreateGroupButton));
    EXPECT_FALSE(enabled(CDialogUserRightManager::kEditGroupButton));
    EXPECT_FALSE(enabled(CDialogUserRightManager::kAddToGroupButton));
    Select(groups, TopLevel(groups, QStringLiteral("Lab")));
    Select(users, TopLevel(users, QStringLiteral("Koval")));
    // With two top-level items selected, editing, deleting and adding are enabled; removing is
    // not, since no member item is selected.
    EXPECT_TRUE(enabled(CDialogUserRightManager::kEditGroupButton));
    EXPECT_TRUE(enabled(CDialogUserRightManager::kDeleteUserButton));
    EXPECT_TRUE(enabled(CDialogUserRightManager::kAddToGroupButton));
    EXPECT_FALSE(enabled(CDialogUserRightManager::kRemoveFromGroupButton));
    // "-" on two top-level items does nothing and asks nothing; "+" for a member says so and asks nothing.
    manager.OnRemoveUserFromGroup();
    Hooks().ExpectBox(QStringLiteral("User 'Koval' is already in group 'Lab'."), QMessageBox::Information);
    Click(manager, CDialogUserRightManager::kAddToGroupButton);
    Hooks().VerifyAllUsed();

    // Neither built-in account can be deleted, and nobody deletes himself; none of these asks first.
    Select(users, TopLevel(users, QStringLiteral("support")));
    Hooks().ExpectBox(QStringLiteral("Caution! You can not delete the user 'support'!"), QMessageBox::Information);
    Click(manager, CDialogUserRightManager::kDeleteUserButton);
    Hooks().VerifyAllUsed();

    // "root", never in the users tree, leaves a group cleanly.
    Select(groups, Under(groups, QStringLiteral("Service"), 0, QStringLiteral("root")));
    // Selecting a member item enables removal.
    EXPECT_TRUE(enabled(CDialogUserRightManager::kRemoveFromGroupButton));
    Hooks().ExpectBox(QStringLiteral("Delete user 'root' from group 'Service'?"), QMessageBox::Question,
                      QMessageBox::Yes);
    Click(manager, CDialogUserRightManager::kRemoveFromGroupButton);
    // A group with "root" among its members is deleted cleanly, and leaves every member's memberships at once.
    Select(groups, TopLevel(groups, QStringLiteral("Lab")));
    Hooks().ExpectBox(QStringLiteral("Delete the user group 'Lab'?"), QMessageBox::Question, QMessageBox::Yes);
    Click(manager, CDialogUserRightManager::kDeleteGroupButton);
    Hooks().VerifyAllUsed();
    // The membership item for Lab disappears from the users tree at once.
    EXPECT_EQ(Under(users, QStringLiteral("Koval"), 0, QStringLiteral("Lab")), nullptr);
    // Lab's memberships and grant rows are gone. Service had root and support and now keeps one
    // row, support's, since root's was removed just before.
    EXPECT_EQ(Count("select count(*) from GROUPS where GROUPID = " + std::to_string(lab)), "0");
    EXPECT_EQ(Count("select count(*) from PRIVILEGIES where USERID = " + std::to_string(lab)), "0");
    EXPECT_EQ(Count("select count(*) from GROUPS where GROUPID = " + std::to_string(service)), "1");

    ExpectMatchesDatabase(manager);
    // A rename shows at once in the groups tree, under the members' memberships at the next opening.
    Select(groups, TopLevel(groups, QStringLiteral("Service")));
    ExpectGroupDialog(QStringLiteral("Service team"), {});
    Click(manager, CDialogUserRightManager::kEditGroupButton);
    // The groups tree shows the new name at once, while this manager's users tree still has the
    // old name under support's memberships.
    EXPECT_NE(TopLevel(groups, QStringLiteral("Service team")), nullptr);
    EXPECT_NE(Under(users, QStringLiteral("support"), 0, QStringLiteral("Service")), nullptr);
    {
        // A manager opened now loads the new name into the memberships too.
        CDialogUserRightManager reopened(App());
        EXPECT_NE(Under(reopened.UsersTree(), QStringLiteral("support"), 0, QStringLiteral("Service team")), nullptr);
    }

    // Deleting a user takes its memberships and grants with it.
    ASSERT_TRUE(Db().AllowAction(koval, Action(L"BATTERY").m_id));
    CDialogUserRightManager again(App());
    Select(again.UsersTree(), TopLevel(again.UsersTree(), QStringLiteral("Koval")));
    Hooks().ExpectBox(QStringLiteral("Delete User 'Koval'?"), QMessageBox::Question, QMessageBox::Yes);
    Click(again, CDialogUserRightManager::kDeleteUserButton);
    EXPECT_EQ(TopLevel(again.UsersTree(), QStringLiteral("Koval")), nullptr);
    // The user's direct grant went with the user.
    EXPECT_EQ(Count("select count(*) from PRIVILEGIES where USERID = " + std::to_string(koval)), "0");
    ExpectMatchesDatabase(again);
}

TEST_F(RightsManagerTest, PasswordsAndRepeatedGrantsOfOneUser)
{
    ASSERT_TRUE(LogInAs(L"root"));
    const std::int32_t koval = AddUser(L"Koval");
    // The user's stored password code, as text.
    const auto storedCode = [&] { return Count("select PWDCODE from USERS where ID = " + std::to_string(koval)); };
    const std::string emptyCode = storedCode();
    CDialogUserRightManager manager(App());
    manager.show();
    Select(manager.UsersTree(), TopLevel(manager.UsersTree(), QStringLiteral("Koval")));

    // No password set in this run: none is written, whatever happens to the stored one meanwhile.
    ExecuteCommitted(DatabasePath().string(),
                     {"update USERS set PWDCODE = 'elsewhere' where ID = " + std::to_string(koval)});
    ExpectUserDialog(QString(), {}, {});
    Click(manager, CDialogUserRightManager::kEditUserButton);
    // An edit without a password step writes no password, so the outside change stays.
    EXPECT_EQ(storedCode(), "elsewhere");

    // Once set, every later edit writes the same code again; ">>" twice ends without a box.
    const std::wstring code = Code(QStringLiteral("n3w"));
    ExpectUserDialog(QString(), {}, {}, [&](QDialog& dialog) {
        // The hooks for the nested dialogs are registered before the password button is pressed.
        // The dialog numbered 335 gets root's own password in field 1004, and the one numbered 333
        // gets the new password in 1004 and again in 1005.
        Hooks().ExpectDialog(335, [](QDialog& confirm) {
            FindByNumber<QLineEdit>(confirm, 1004)->setText(kRootPassword);
            Click(confirm, 1);
        });
        Hooks().ExpectDialog(333, [](QDialog& change) {
            FindByNumber<QLineEdit>(change, 1004)->setText(QStringLiteral("n3w"));
            FindByNumber<QLineEdit>(change, 1005)->setText(QStringLiteral("n3w"));
            Click(change, 1);
        });
        // The password is set first, then every action is allowed.
        Click(dialog, CDialogUser::kPasswordButton);
        Click(dialog, CDialogUser::kAllowAllButton);
    });
    Click(manager, CDialogUserRightManager::kEditUserButton);
    // The stored code is the code of the new password.
    EXPECT_EQ(QString::fromStdString(storedCode()).toStdWString(), code);
    ExecuteCommitted(DatabasePath().string(),
                     {"update USERS set PWDCODE = 'elsewhere' where ID = " + std::to_string(koval)});
    // The stored code is overwritten again, and this edit only allows all actions once more.
    ExpectUserDialog(QString(), {}, {}, [](QDialog& dialog) { Click(dialog, CDialogUser::kAllowAllButton); });
    Click(manager, CDialogUserRightManager::kEditUserButton);
    Hooks().VerifyAllUsed();
    EXPECT_EQ(QString::fromStdString(storedCode()).toStdWString(), code);
    // Allowing all a second time adds no duplicate rows: there is one row per distinct action and
    // one for each action in ACTIONS.
    EXPECT_EQ(Count("select count(*) from PRIVILEGIES where USERID = " + std::to_string(koval)),
              Count("select count(distinct ACTIONID) from PRIVILEGIES where USERID = " + std::to_string(koval)));
    EXPECT_EQ(Count("select count(*) from PRIVILEGIES where USERID = " + std::to_string(koval)),
              Count("select count(*) from ACTIONS"));

    // A failed password write is reported, and the rights are applied all the same.
    InjectFailure("USERS", "update", "new.PWDCODE = '" + QString::fromStdWString(Code(QStringLiteral("other"))).toStdString() + "'");
    CDialogUserRightManager reopened(App());
    reopened.show();
    Select(reopened.UsersTree(), TopLevel(reopened.UsersTree(), QStringLiteral("Koval")));
    // The same edit withdraws BATTERY and sets the password "other", whose write fails.
    ExpectUserDialog(QString(), {}, {Text(L"BATTERY")}, [&](QDialog& dialog) {
        Hooks().ExpectDialog(335, [](QDialog& confirm) {
            FindByNumber<QLineEdit>(confirm, 1004)->setText(kRootPassword);
            Click(confirm, 1);
        });
        Hooks().ExpectDialog(333, [](QDialog& change) {
            FindByNumber<QLineEdit>(change, 1004)->setText(QStringLiteral("other"));
            FindByNumber<QLineEdit>(change, 1005)->setText(QStringLiteral("other"));
            Click(change, 1);
        });
        Click(dialog, CDialogUser::kPasswordButton);
    });
    Hooks().ExpectBox(QStringLiteral("When changing password for user 'Koval' error occurred. Password is not changed."),
                      QMessageBox::Critical);
    Click(reopened, CDialogUserRightManager::kEditUserButton);
    Hooks().VerifyAllUsed();
    EXPECT_GE(CountLogFile("When changing password for user 'Koval' error occurred"), 1u);
    // BATTERY's grant row is gone although the password write failed.
    EXPECT_EQ(Count("select count(*) from PRIVILEGIES where USERID = " + std::to_string(koval) +
                    " and ACTIONID = " + std::to_string(Action(L"BATTERY").m_id)),
              "0");
    ExpectMatchesDatabase(reopened);
    (void)emptyCode;
}

TEST_F(RightsManagerTest, OnlyRootChangesWhoHoldsTheFactoryRightOrTheBuiltInMemberships)
{
    // Operator One holds LOGIN and USER_CONFIG but not FACTORY.
    const std::int32_t operatorOne = AddUser(L"Operator One", {L"LOGIN", L"USER_CONFIG"});
    // FACTORY reaches Tech and Welder through the crew and Fitter directly. Newbie and Plain have
    // no grants, and support is Plain's member.
    const std::int32_t crew = AddGroup(L"Factory crew", {L"FACTORY"});
    const std::int32_t plain = AddGroup(L"Plain");
    const std::int32_t tech = AddUser(L"Tech");
    AddUser(L"Newbie");
    AddUser(L"Fitter", {L"FACTORY"});
    const std::int32_t welder = AddUser(L"Welder");
    ASSERT_TRUE(Db().AddUserToGroup(tech, crew));
    ASSERT_TRUE(Db().AddUserToGroup(welder, crew));
    ASSERT_TRUE(Db().AddUserToGroup(App().GetSupportUserId(), plain));
    // The GROUPS, PRIVILEGIES and USERS counts joined by "/", to see whether a step wrote
    // anything.
    const auto rows = [&] {
        return Count("select count(*) from GROUPS") + "/" + Count("select count(*) from PRIVILEGIES") + "/" +
               Count("select count(*) from USERS");
    };
    const auto allowed = [&](std::int32_t user) {
        bool result = false;
        EXPECT_TRUE(Db().IsActionAllowed(user, L"FACTORY", result));
        return result;
    };
    const QString builtInRefused =
        QStringLiteral("Only the administrator account can change the group memberships of the built-in accounts.");

    // A path holds its name, the warning shown when it is refused, the question root is asked, how
    // to select, and the button pressed.
    struct Path
    {
        const char* name;
        QString refusal;
        QString question;
        std::function<void(CDialogUserRightManager&)> select;
        int button;
    };
    // Each path would add or remove a holder of FACTORY, delete one, or change a built-in
    // account's membership.
    const Path paths[] = {
        {"join a group holding it", kFactoryRefused, QStringLiteral("Add user 'Newbie' into group 'Factory crew'?"),
         [](CDialogUserRightManager& m) {
             Select(m.GroupsTree(), TopLevel(m.GroupsTree(), QStringLiteral("Factory crew")));
             Select(m.UsersTree(), TopLevel(m.UsersTree(), QStringLiteral("Newbie")));
         },
         CDialogUserRightManager::kAddToGroupButton},
        {"leave a group holding it", kFactoryRefused, QStringLiteral("Delete user 'Tech' from group 'Factory crew'?"),
         [](CDialogUserRightManager& m) {
             Select(m.GroupsTree(),
                    Under(m.GroupsTree(), QStringLiteral("Factory crew"), 0, QStringLiteral("Tech")));
         },
         CDialogUserRightManager::kRemoveFromGroupButton},
        {"built-in account leaves a group", builtInRefused, QStringLiteral("Delete user 'support' from group 'Plain'?"),
         [](CDialogUserRightManager& m) {
             Select(m.GroupsTree(), Under(m.GroupsTree(), QStringLiteral("Plain"), 0, QStringLiteral("support")));
         },
         CDialogUserRightManager::kRemoveFromGroupButton},
        {"delete a user holding it himself", kFactoryRefused, QStringLiteral("Delete User 'Fitter'?"),
         [](CDialogUserRightManager& m) { Select(m.UsersTree(), TopLevel(m.UsersTree(), QStringLiteral("Fitter"))); },
         CDialogUserRightManager::kDeleteUserButton},
        {"delete a member of a group holding it", kFactoryRefused, QStringLiteral("Delete User 'Welder'?"),
         [](CDialogUserRightManager& m) { Select(m.UsersTree(), TopLevel(m.UsersTree(), QStringLiteral("Welder"))); },
         CDialogUserRightManager::kDeleteUserButton},
        {"delete a group holding it", kFactoryRefused, QStringLiteral("Delete the user group 'Factory crew'?"),
         [](CDialogUserRightManager& m) {
             Select(m.GroupsTree(), TopLevel(m.GroupsTree(), QStringLiteral("Factory crew")));
         },
         CDialogUserRightManager::kDeleteGroupButton},
    };

    // Every path first as a holder of the user-rights right, then as "root".
    for (const wchar_t* loggedIn : {L"Operator One", L"root"}) {
        // The operator's pass must leave the database unchanged, so root's pass meets the same
        // data.
        const bool asRoot = std::wstring(loggedIn) == L"root";
        ASSERT_TRUE(LogInAs(loggedIn));
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(path.name) + (asRoot ? " as root" : " as operator"));
            // A group dialog's own result is checked again too: withdrawing it from the group.
            const std::string before = rows();
            // Warnings are counted before the step; a refused step must add exactly one.
            const std::size_t warnings = CountLogFile("was refused");
            CDialogUserRightManager manager(App());
            manager.show();
            path.select(manager);
            // Root is asked and answers Yes; the operator gets the refusal with no question first.
            if (asRoot)
                Hooks().ExpectBox(path.question, QMessageBox::Question, QMessageBox::Yes);
            else
                Hooks().ExpectBox(path.refusal, QMessageBox::Warning);
            Click(manager, path.button);
            Hooks().VerifyAllUsed();
            if (asRoot) {
                // Each of root's steps changes at least one count.
                EXPECT_NE(rows(), before);
            } else {
                EXPECT_EQ(rows(), before);
                EXPECT_EQ(CountLogFile("was refused"), warnings + 1);
                // The log names the refused user.
                EXPECT_GE(CountLogFile("User 'Operator One' may not"), 1u);
            }
            ExpectMatchesDatabase(manager);
        }
        if (!asRoot) {
            // After the operator's pass, the operator still lacks FACTORY and Tech still holds it
            // through the crew.
            EXPECT_FALSE(allowed(operatorOne));
            EXPECT_TRUE(allowed(tech));
        }
    }
    // After root's pass, Tech has left the crew and the crew is deleted, so neither holds FACTORY.
    EXPECT_FALSE(allowed(tech));
    EXPECT_FALSE(allowed(operatorOne));

    // The refusal box on its own, to check that its text fits.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kelvaro"), kFactoryRefused);
    box.show();
    Screenshot(box, QStringLiteral("users/factory-right-refused"));
    EXPECT_TRUE(TextsFit(box));
}

TEST_F(RightsManagerTest, ImpostorOfRootIsAnOrdinaryUserAndNobodyDeletesHimself)
{
    const std::int32_t operatorOne = AddUser(L"Operator One", {L"LOGIN", L"USER_CONFIG"});
    // A second "root", inserted directly with the empty-password code and an id from the
    // generator.
    ASSERT_TRUE(Db().ExecuteSql(L"insert into USERS (ID, ISGROUP, LASTNAME, PWDCODE) values "
                                L"(gen_id(GEN_USERS_ID, 1), 0, 'root', '" + Code(QString()) + L"')",
                                true));
    std::int32_t impostor = 0;
    CDBUserDescrList rows;
    ASSERT_TRUE(Db().GetUsers(rows));
    // The impostor is the row named root whose id differs from the recorded root id.
    for (const CDBUserDescr& row : rows) {
        if (row.GetFullName() == L"root" && row.m_id != App().GetRootUserId())
            impostor = row.m_id;
    }
    // The generator gave it a later id than the recorded root.
    ASSERT_GT(impostor, App().GetRootUserId());
    ASSERT_TRUE(Db().AllowAction(impostor, Action(L"LOGIN").m_id));
    // Though it holds LOGIN, the impostor is offered none of the reserved actions.
    EXPECT_FALSE(CBuiltInAccounts(App().GetRootUserId(), App().GetSupportUserId(), impostor).OffersReservedActions());

    ASSERT_TRUE(LogInAs(L"Operator One"));
    {
        CDialogUserRightManager manager(App());
        manager.show();
        // Deleting the logged-in user is refused with an information box, and no question comes
        // first.
        Select(manager.UsersTree(), TopLevel(manager.UsersTree(), QStringLiteral("Operator One")));
        Hooks().ExpectBox(QStringLiteral("You are trying to delete the user on whose behalf you are logged into the "
                                         "program. To remove a user 'Operator One' you must login as another user "
                                         "with administrator privileges."),
                          QMessageBox::Information);
        Click(manager, CDialogUserRightManager::kDeleteUserButton);
        // The impostor is listed and deleted as anybody else.
        Select(manager.UsersTree(), TopLevel(manager.UsersTree(), QStringLiteral("root")));
        Hooks().ExpectBox(QStringLiteral("Delete User 'root'?"), QMessageBox::Question, QMessageBox::Yes);
        Click(manager, CDialogUserRightManager::kDeleteUserButton);
        Hooks().VerifyAllUsed();
    }
    // The impostor's row and grants are gone, and the recorded root's row stays.
    EXPECT_EQ(Count("select count(*) from USERS where ID = " + std::to_string(impostor)), "0");
    EXPECT_EQ(Count("select count(*) from PRIVILEGIES where USERID = " + std::to_string(impostor)), "0");
    EXPECT_NE(Count("select count(*) from USERS where ID = " + std::to_string(App().GetRootUserId())), "0");
    (void)operatorOne;
}

TEST_F(RightsManagerTest, OpenedFromTheMainFrameAsRootShowsBothTrees)
{
    const std::int32_t lab = AddGroup(L"Lab", {L"LABEL", L"ARCH_PERIOD"});
    const std::int32_t service = AddGroup(L"Service", {L"BATTERY"});
    const std::int32_t koval = AddUser(L"Koval", {L"LOGIN"});
    const std::int32_t bondar = AddUser(L"Bondar", {L"LOGIN", L"LOGGER_CONFIG"});
    AddUser(L"Shevchenko");
    ASSERT_TRUE(Db().AddUserToGroup(koval, lab));
    ASSERT_TRUE(Db().AddUserToGroup(bondar, lab));
    ASSERT_TRUE(Db().AddUserToGroup(bondar, service));
    // root logs in only after the seeding, and the frame opens under that login.
    ASSERT_TRUE(LogInAs(L"root"));
    CMainFrame frame(App());
    // 1280 by 800 pixels leaves the dialog room for at least its checked width.
    frame.resize(1280, 800);
    frame.show();
    bool opened = false;
    Hooks().ExpectDialog(CDialogUserRightManager::kDialogId, [&](QDialog& dialog) {
        opened = true;
        // The hook receives the dialog the frame opened, which is the manager.
        auto& manager = static_cast<CDialogUserRightManager&>(dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Administration of User Rights"));
        EXPECT_GE(dialog.width(), 600);
        for (QTreeWidget* tree : {&manager.GroupsTree(), &manager.UsersTree()}) {
            // Every top-level item is expanded so the screenshot shows all nodes.
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                tree->topLevelItem(i)->setExpanded(true);
        }
        QTreeWidgetItem* lab = TopLevel(manager.GroupsTree(), QStringLiteral("Lab"));
        ASSERT_NE(lab, nullptr);
        EXPECT_EQ(lab->child(0)->text(0), QStringLiteral("Group Members"));
        EXPECT_EQ(lab->child(1)->text(0), QStringLiteral("Group Rights"));
        QTreeWidgetItem* bondarItem = TopLevel(manager.UsersTree(), QStringLiteral("Bondar"));
        ASSERT_NE(bondarItem, nullptr);
        EXPECT_EQ(bondarItem->child(0)->text(0), QStringLiteral("Group Memberships"));
        EXPECT_EQ(bondarItem->child(1)->text(0), QStringLiteral("User Rights"));
        // Memberships are listed sorted by name.
        EXPECT_EQ(ChildTexts(*bondarItem->child(0)), "Lab,Service,");
        Select(manager.GroupsTree(), lab);
        // A membership item under a user is not top-level: editing the group stays enabled,
        // adding, which needs a top-level user, is off, and removing is on.
        Select(manager.UsersTree(), bondarItem->child(0)->child(1));
        EXPECT_TRUE(FindByNumber<QPushButton>(dialog, CDialogUserRightManager::kEditGroupButton)->isEnabled());
        EXPECT_FALSE(FindByNumber<QPushButton>(dialog, CDialogUserRightManager::kAddToGroupButton)->isEnabled());
        EXPECT_TRUE(FindByNumber<QPushButton>(dialog, CDialogUserRightManager::kRemoveFromGroupButton)->isEnabled());
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("users/rights-manager"));
        EXPECT_TRUE(TextsFit(dialog));
    });
    // Calls the frame's handler directly; the hook runs while the dialog is open.
    frame.OnUserRights();
    EXPECT_TRUE(opened);
}

TEST_F(RightsManagerTest, OnlyRootSetsThePasswordOfAFactoryHolderAndEveryWriteIsLogged)
{
    AddUser(L"Operator One", {L"LOGIN", L"USER_CONFIG"});
    // Tech holds FACTORY through the crew and Fitter holds it directly; the last user holds only
    // LABEL.
    const std::int32_t crew = AddGroup(L"Factory crew", {L"FACTORY"});
    const std::int32_t tech = AddUser(L"Tech");
    ASSERT_TRUE(Db().AddUserToGroup(tech, crew));
    AddUser(L"Fitter", {L"FACTORY"});
    AddUser(L"Koval", {L"LABEL"});
    // The support account as a new database has it without a configured password: nobody knows its code.
    ExecuteCommitted(DatabasePath().string(), {"update USERS set PWDCODE = '0123456789abcdef0123456789abcdef' "
                                               "where ID = " + std::to_string(App().GetSupportUserId())});
    // Looks the code up by name among non-group rows.
    const auto storedCode = [&](const QString& name) {
        return QString::fromStdString(Count("select PWDCODE from USERS where ISGROUP = 0 and LASTNAME = '" +
                                            name.toStdString() + "'"));
    };

    struct Case
    {
        const wchar_t* loggedIn;
        QString ownPassword;
        QString user;
        bool allowed;
    };
    // The operator may set passwords only for users without FACTORY, whether it is held directly
    // or through a group. Root may set any, support's included.
    const Case cases[] = {
        {L"Operator One", QString(), QStringLiteral("Fitter"), false},
        {L"Operator One", QString(), QStringLiteral("Tech"), false},
        {L"Operator One", QString(), QStringLiteral("Koval"), true},
        {L"root", kRootPassword, QStringLiteral("Fitter"), true},
        {L"root", kRootPassword, QStringLiteral("Tech"), true},
        {L"root", kRootPassword, QStringLiteral("support"), true},
    };
    // n gives each case its own password, "Pa55-1" to "Pa55-6", so a log search cannot match
    // another case's password.
    int n = 0;
    for (const Case& c : cases) {
        const QString who = QString::fromWCharArray(c.loggedIn);
        SCOPED_TRACE((c.user + " by " + who).toStdString());
        ASSERT_TRUE(LogInAs(c.loggedIn));
        const QString password = QStringLiteral("Pa55-%1").arg(++n);
        const QString before = storedCode(c.user);
        CDialogUserRightManager manager(App());
        manager.show();
        Select(manager.UsersTree(), TopLevel(manager.UsersTree(), c.user));
        // The lambda captures by reference; it runs during the click below, while this pass's
        // locals still live.
        ExpectUserDialog(QString(), {}, {}, [&](QDialog& dialog) {
            if (c.allowed) {
                // The confirmation takes the logged-in user's own password: empty for the
                // operator, and root's from the settings.
                Hooks().ExpectDialog(335, [&](QDialog& confirm) {
                    FindByNumber<QLineEdit>(confirm, 1004)->setText(c.ownPassword);
                    Click(confirm, 1);
                });
                Hooks().ExpectDialog(333, [&](QDialog& change) {
                    FindByNumber<QLineEdit>(change, 1004)->setText(password);
                    FindByNumber<QLineEdit>(change, 1005)->setText(password);
                    Click(change, 1);
                });
            } else {
                // Refused before anybody types a password.
                Hooks().ExpectBox(kFactoryRefused, QMessageBox::Warning);
            }
            Click(dialog, CDialogUser::kPasswordButton);
        });
        Click(manager, CDialogUserRightManager::kEditUserButton);
        Hooks().VerifyAllUsed();
        // The log line that records whose password was set and by whom.
        const std::string setLine =
            ("The password of user '" + c.user + "' was set by user '" + who + "'.").toStdString();
        if (c.allowed) {
            EXPECT_EQ(storedCode(c.user).toStdWString(), Code(password));
            EXPECT_EQ(CountLogFile(setLine), 1u);
        } else {
            EXPECT_EQ(storedCode(c.user), before);
            EXPECT_EQ(CountLogFile(setLine), 0u);
            EXPECT_EQ(CountLogFile("may not change who holds the factory right: setting the password of user '" +
                                   c.user.toStdString() + "' was refused"),
                      1u);
        }
        // Neither the password nor its code may appear in the log.
        EXPECT_EQ(CountLogFile(password.toStdString()), 0u);
        EXPECT_EQ(CountLogFile(QString::fromStdWString(Code(password)).toStdString()), 0u);
        ExpectMatchesDatabase(manager);
    }

    // The built-in support account stays out of sight for everybody but "root".
    ASSERT_TRUE(LogInAs(L"Operator One"));
    CDialogUserRightManager manager(App());
    manager.show();
    // The support account is absent from the operator's tree.
    EXPECT_EQ(TopLevel(manager.UsersTree(), QStringLiteral("support")), nullptr);

    // A dialog result carrying a holder's password is refused where it would be written, and nothing is.
    const QString fitterCode = storedCode(QStringLiteral("Fitter"));
    Select(manager.UsersTree(), TopLevel(manager.UsersTree(), QStringLiteral("Fitter")));
    Hooks().ExpectDialog(CDialogUser::kDialogId, [&](QDialog& dialog) {
        // The code is put straight into the dialog's working copy, past the password button and
        // its check, and a rename is made with it.
        static_cast<CDialogUser&>(dialog).GetWorkingCopy().SetPasswordCode(Code(QStringLiteral("sneaked")));
        FindByNumber<QLineEdit>(dialog, CDialogUser::kLastNameEdit)->setText(QStringLiteral("Fitter Two"));
        Click(dialog, 1);
    });
    // The refusal comes when the manager would write the result.
    Hooks().ExpectBox(kFactoryRefused, QMessageBox::Warning);
    Click(manager, CDialogUserRightManager::kEditUserButton);
    Hooks().VerifyAllUsed();
    // The code is unchanged, and the query by name still finds "Fitter", so the rename was not
    // written either.
    EXPECT_EQ(storedCode(QStringLiteral("Fitter")), fitterCode);
    ExpectMatchesDatabase(manager);
}
