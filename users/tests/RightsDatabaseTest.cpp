// The rights rule, the deletions and the model load against an embedded database.
#include "testing/appfixture/CApplicationFixture.h"

#include "database/CdbAPIBase.h"
#include "database/tests/SqlTestSupport.h"
#include "users/CBuiltInAccounts.h"
#include "users/PasswordCode.h"
#include "users/RegisterUserOpeners.h"
#include "users/RightsModel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class RightsDatabaseTest : public CApplicationFixture
{
protected:
    // Done in SetUp rather than the constructor, so the ASSERT on the connection stops a test that
    // has no database.
    void SetUp() override
    {
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        RegisterUserOpeners();
    }

    // Valid only while connected, which SetUp asserts.
    CdbLoggers& Db() { return *App().GetDatabase(); }
    std::string Path() const { return DatabasePath().string(); }

    std::int32_t AddUser(const std::wstring& fullName)
    {
        std::wstring code;
        // Users are created with the code of an empty password, which must convert.
        EXPECT_TRUE(MakePasswordCode(QString(), code));
        const std::int32_t id = Db().AddUser(CDBUserDescr(fullName), code);
        // An id of 0 is taken as a failed add.
        EXPECT_NE(id, 0);
        return id;
    }
    std::int32_t AddGroup(const std::wstring& name)
    {
        const std::int32_t id = Db().AddGroup(CDBGroupDescr(0, name));
        EXPECT_NE(id, 0);
        return id;
    }
    std::int32_t Action(const wchar_t* key) { return App().FindActionDescr(key).m_id; }

    // Returns false both when the action is not allowed and when the query itself fails; a failed
    // query is also flagged by the EXPECT.
    bool Allowed(std::int32_t userId, const wchar_t* key)
    {
        bool allowed = false;
        EXPECT_TRUE(Db().IsActionAllowed(userId, key, allowed));
        return allowed;
    }

    // Rows of GROUPS and PRIVILEGIES that name the id, as seen by a connection of its own.
    std::string RowsNaming(std::int32_t id)
    {
        // Counts memberships in which the id is either the group or the member, then grants held
        // by the id, giving "memberships grants". "0 0" means nothing names the id any more. Read
        // through QueryColumn on the database path, not through the application's connection.
        const std::string number = std::to_string(id);
        const std::string groups = "select count(*) from GROUPS where GROUPID = " + number + " or USERID = " + number;
        const std::string grants = "select count(*) from PRIVILEGIES where USERID = " + number;
        return QueryColumn(Path(), groups)[0] + " " + QueryColumn(Path(), grants)[0];
    }
};

TEST_F(RightsDatabaseTest, GroupGrantsReachMembersAndGrantsOnlyAddUp)
{
    // A group's grant reaches a user only through membership: the action is refused before joining
    // and allowed after.
    const std::int32_t user = AddUser(L"Operator One");
    const std::int32_t group = AddGroup(L"Labellers");
    ASSERT_TRUE(Db().AllowGroupAction(group, Action(L"LABEL")));
    EXPECT_FALSE(Allowed(user, L"LABEL"));
    ASSERT_TRUE(Db().AddUserToGroup(user, group));
    EXPECT_TRUE(Allowed(user, L"LABEL"));

    // The user's own grant withdrawn: the group's still holds.
    ASSERT_TRUE(Db().AllowAction(user, Action(L"LABEL")));
    // Withdrawing the user's own grant removes only that row, and the group's row still allows
    // LABEL: grants from different rows add up.
    ASSERT_TRUE(Db().DenyAction(user, Action(L"LABEL")));
    EXPECT_TRUE(Allowed(user, L"LABEL"));

    ASSERT_TRUE(Db().RemoveUserFromGroup(user, group));
    // Leaving the group drops the group's grant for the user. Rejoining and then withdrawing the
    // group's grant drops it again.
    EXPECT_FALSE(Allowed(user, L"LABEL"));
    ASSERT_TRUE(Db().AddUserToGroup(user, group));
    ASSERT_TRUE(Db().DenyGroupAction(group, Action(L"LABEL")));
    EXPECT_FALSE(Allowed(user, L"LABEL"));

    // The action needing no grant is everybody's, and the model never lists it, even where a row grants it.
    EXPECT_TRUE(Allowed(user, L"LOGOUT"));
    ASSERT_TRUE(Db().AllowAction(user, Action(L"LOGOUT")));
    ASSERT_TRUE(Db().AllowGroupAction(group, Action(L"LOGOUT")));
    CUserList users;
    CUsergroupList groups;
    // The group's LABEL grant was withdrawn above and its LOGOUT grant is skipped, so an empty
    // group list shows the load drops that action for groups as well as users.
    ASSERT_TRUE(LoadRightsModel(App(), nullptr, users, groups));
    for (const auto& loaded : users) {
        for (const CDBActionDescr& action : loaded->m_allowedActions)
            EXPECT_NE(action.m_name, L"LOGOUT") << loaded->GetFullName();
    }
    for (const auto& loaded : groups)
        EXPECT_TRUE(loaded->m_allowedActions.IsEmpty());
}

TEST_F(RightsDatabaseTest, OnlyTheRecordedIdsMakeTheBuiltInAccounts)
{
    // A user named "Root" is made through the normal call, then a lower-case "root" is inserted
    // directly, drawing on the same id generator.
    const std::int32_t capital = AddUser(L"Root");
    // A second "root", as a plain statement would make it.
    ASSERT_TRUE(Db().ExecuteSql(L"insert into USERS (ID, ISGROUP, LASTNAME, PWDCODE) values "
                                L"(gen_id(GEN_USERS_ID, 1), 0, 'root', '')",
                                true));
    // The newest id belongs to the inserted row, which must not be the recorded root id.
    const std::int32_t second = std::stoi(QueryColumn(Path(), "select max(ID) from USERS")[0]);
    ASSERT_NE(second, App().GetRootUserId());
    const std::int32_t root = App().GetRootUserId();
    const std::int32_t support = App().GetSupportUserId();

    // Neither name-alike nor the support account may change the factory right; only the recorded
    // root id may, as the next lines show.
    for (std::int32_t loggedIn : {capital, second, support}) {
        const CBuiltInAccounts accounts(root, support, loggedIn);
        EXPECT_FALSE(accounts.MayChangeFactory()) << loggedIn;
    }
    const CBuiltInAccounts asRoot(root, support, root);
    EXPECT_TRUE(asRoot.MayChangeFactory());
    // IsBuiltIn goes by id: the name-alikes are ordinary accounts and support is built in.
    EXPECT_FALSE(asRoot.IsBuiltIn(capital));
    EXPECT_FALSE(asRoot.IsBuiltIn(second));
    EXPECT_TRUE(asRoot.IsBuiltIn(support));
    // Reserved names match regardless of letter case ("Root", "SUPPORT") but only as whole names
    // ("Rooter" fails), and the real root may keep its own name.
    EXPECT_TRUE(asRoot.IsReservedNameFor(L"Root", capital));
    EXPECT_TRUE(asRoot.IsReservedNameFor(L"SUPPORT", second));
    EXPECT_FALSE(asRoot.IsReservedNameFor(L"root", root));
    EXPECT_FALSE(asRoot.IsReservedNameFor(L"Rooter", capital));
    // The name "Root" grants nothing: FACTORY is not allowed to that user.
    EXPECT_FALSE(Allowed(capital, L"FACTORY"));
}

TEST_F(RightsDatabaseTest, DeletingAGroupTakesItsMembershipsAndGrantsWithIt)
{
    const std::int32_t user = AddUser(L"Operator One");
    // One group is deleted through DeleteUser and the other by a plain statement on a separate
    // connection. Both must take their memberships and grants with them, so the cleanup cannot
    // depend on DeleteUser alone.
    const std::int32_t viaCall = AddGroup(L"Labellers");
    const std::int32_t viaStatement = AddGroup(L"Batteries");
    ASSERT_TRUE(Db().AllowGroupAction(viaCall, Action(L"LABEL")));
    ASSERT_TRUE(Db().AllowGroupAction(viaStatement, Action(L"BATTERY")));
    ASSERT_TRUE(Db().AddUserToGroup(user, viaCall));
    ASSERT_TRUE(Db().AddUserToGroup(user, viaStatement));
    ASSERT_TRUE(Allowed(user, L"LABEL"));
    ASSERT_TRUE(Allowed(user, L"BATTERY"));

    // A group is deleted by the same call that deletes a user.
    ASSERT_TRUE(Db().DeleteUser(viaCall));
    EXPECT_EQ(RowsNaming(viaCall), "0 0");
    EXPECT_FALSE(Allowed(user, L"LABEL"));

    ExecuteCommitted(Path(), {"delete from USERS where ID = " + std::to_string(viaStatement)});
    EXPECT_EQ(RowsNaming(viaStatement), "0 0");
    EXPECT_FALSE(Allowed(user, L"BATTERY"));
    // The user's memberships of both groups went with the groups, and the user has no grants of
    // its own, so nothing names it.
    EXPECT_EQ(RowsNaming(user), "0 0");
}

TEST_F(RightsDatabaseTest, DeletingAUserTakesItsMembershipsAndGrantsButNotItsEvents)
{
    const std::int32_t user = AddUser(L"Operator One");
    const std::int32_t stays = AddUser(L"Operator Two");
    const std::int32_t group = AddGroup(L"Labellers");
    for (std::int32_t id : {user, stays}) {
        ASSERT_TRUE(Db().AddUserToGroup(id, group));
        ASSERT_TRUE(Db().AllowAction(id, Action(L"LABEL")));
    }
    // An event that names the user, written directly to the log table.
    ExecuteCommitted(Path(), {"insert into EVENTLOG (DATETIME, USER_ID, HOST_ID, ACTION_ID) values "
                              "('13.12.2026 10:00:00', " + std::to_string(user) + ", 0, " +
                              std::to_string(Action(L"LOGIN")) + ")"});

    ASSERT_TRUE(Db().DeleteUser(user));
    EXPECT_EQ(RowsNaming(user), "0 0");
    // The other member keeps its membership and its grant.
    EXPECT_EQ(RowsNaming(stays), "1 1");
    // The group's one remaining membership is the other user's.
    EXPECT_EQ(QueryColumn(Path(), "select count(*) from GROUPS where GROUPID = " + std::to_string(group)),
              Strings{"1"});
    // The event row outlives the user it names.
    EXPECT_EQ(QueryColumn(Path(), "select count(*) from EVENTLOG where USER_ID = " + std::to_string(user)),
              Strings{"1"});
}

TEST_F(RightsDatabaseTest, ModelLinksMembersKeepsCatalogueTextsAndSkipsMembershipsOfNoLoadedGroup)
{
    const std::int32_t one = AddUser(L"Operator One");
    const std::int32_t two = AddUser(L"Operator Two");
    const std::int32_t labellers = AddGroup(L"Labellers");
    const std::int32_t keepers = AddGroup(L"Keepers");
    ASSERT_TRUE(Db().AllowGroupAction(labellers, Action(L"LABEL")));
    ASSERT_TRUE(Db().AllowAction(two, Action(L"BATTERY")));
    ASSERT_TRUE(Db().AddUserToGroup(one, labellers));
    ASSERT_TRUE(Db().AddUserToGroup(two, labellers));
    ASSERT_TRUE(Db().AddUserToGroup(two, keepers));
    // A membership of a user id and one of an id that names nothing.
    ExecuteCommitted(Path(), {"insert into GROUPS (GROUPID, USERID) values (" + std::to_string(two) + ", " +
                                  std::to_string(one) + ")",
                              "insert into GROUPS (GROUPID, USERID) values (987654, " + std::to_string(one) + ")"});

    // The load meets two stray memberships: one whose group id is the second user's id, and one
    // whose group id names nothing. Both must be skipped.
    CUserList users;
    CUsergroupList groups;
    ASSERT_TRUE(LoadRightsModel(App(), nullptr, users, groups));
    std::vector<std::wstring> groupNames;
    for (const auto& group : groups)
        groupNames.push_back(group->m_name);
    // Groups come back ordered by name, not by creation, since Labellers was added first.
    EXPECT_EQ(groupNames, (std::vector<std::wstring>{L"Keepers", L"Labellers"}));
    // The lambda dereferences the found entry, so both ids must have loaded.
    const auto find = [&](std::int32_t id) {
        return std::find_if(users.begin(), users.end(), [id](const auto& user) { return user->m_id == id; })->get();
    };
    CUser* first = find(one);
    CUser* second = find(two);
    CUsergroup* labellersGroup = groups.back().get();
    // A raw row puts the first user under the second user's id, yet its group list holds Labellers
    // only.
    EXPECT_EQ(first->GetGroups(), std::list<CUsergroup*>{labellersGroup});
    EXPECT_EQ(second->GetGroups().size(), 2u);
    // Labellers lists both users, the first before the second.
    EXPECT_EQ(labellersGroup->GetMembers(), (std::list<CUser*>{first, second}));
    ASSERT_EQ(labellersGroup->m_allowedActions.GetCount(), 1u);
    // The loaded action carries the catalogue's text for its key.
    EXPECT_EQ(labellersGroup->m_allowedActions.begin()->m_text, App().FindActionDescr(L"LABEL").m_text);
    ASSERT_EQ(second->m_allowedActions.GetCount(), 1u);
    EXPECT_EQ(second->m_allowedActions.begin()->m_name, L"BATTERY");

    // A second load starts afresh.
    ASSERT_TRUE(LoadRightsModel(App(), nullptr, users, groups));
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups.back()->GetMembers().size(), 2u);
}

TEST_F(RightsDatabaseTest, FailedReadKeepsWhatWasReadAndShowsItsBox)
{
    const std::int32_t group = AddGroup(L"Labellers");
    ASSERT_TRUE(Db().AllowGroupAction(group, Action(L"LABEL")));
    // Memberships can no longer be read: GROUPS becomes a view whose every read raises.
    Db().GetConnection().Close();
    {
        // A separate owner connection replaces GROUPS with a view over a procedure that raises on
        // every read. The application's own connection was closed first and is restored
        // afterwards.
        CdbAPIBase owner("", Path());
        ASSERT_TRUE(owner.Connect());
        for (const wchar_t* statement : {
                 L"drop trigger USERS_AD0",
                 L"drop table GROUPS",
                 L"create exception E_GROUPS_BROKEN 'memberships cannot be read'",
                 L"create procedure BROKEN_GROUPS returns (GROUPID integer, USERID integer) as begin "
                 L"exception E_GROUPS_BROKEN; suspend; end",
                 L"create view GROUPS as select * from BROKEN_GROUPS",
                 L"grant execute on procedure BROKEN_GROUPS to view GROUPS",
                 L"grant select on GROUPS to public",
             }) {
            ASSERT_TRUE(owner.ExecuteSql(statement, true)) << QString::fromStdWString(statement).toStdString();
        }
        owner.GetConnection().Close();
    }
    // The application's connection must be back before the load runs.
    ASSERT_TRUE(Db().GetConnection().IsConnected(true));

    CUserList users;
    CUsergroupList groups;
    // An entry placed beforehand shows that the failed load still empties the user list.
    users.push_back(std::make_unique<CUser>());
    CDBUserDescrList rows;
    ASSERT_TRUE(Db().GetUsers(rows));
    // The box names the first row GetUsers returns, the user whose memberships the load reads
    // first.
    const std::wstring firstUser = rows.begin()->GetFullName();
    const QString text = QStringLiteral("Failed to load the list of groups to which the user '%1' belongs to")
                             .arg(QString::fromStdWString(firstUser));
    Hooks().ExpectBox(text, QMessageBox::Critical);
    // Counting before the load isolates the one report this load adds.
    const std::size_t reportsBefore = CountLogFile("  ERROR: An error occurred while the database operation");
    EXPECT_FALSE(LoadRightsModel(App(), nullptr, users, groups));
    // Users are dropped on failure, while the group and its grant, read before the failure, stay.
    EXPECT_TRUE(users.empty());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.front()->m_name, L"Labellers");
    EXPECT_EQ(groups.front()->m_allowedActions.GetCount(), 1u);
    EXPECT_EQ(CountLogFile(text.toStdString()), 1u);
    EXPECT_EQ(CountLogFile("  ERROR: An error occurred while the database operation"), reportsBefore + 1);
}

}
