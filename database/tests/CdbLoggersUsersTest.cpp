// Tests of the users, groups and rights access of the data-access object on the embedded engine.
#include "database/CdbLoggers.h"

#include "database/tests/CdbLoggersFixture.h"
#include "foundation/CharacterSetConvertTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Reaches the single-row query shape, which the users and rights statements do not use.
class CdbLoggersProbe : public CdbLoggers
{
public:
    // Reads the first row of `sql` as a group into `group`; `rowsRead` counts the rows handed over.
    bool FirstGroup(const std::wstring& sql, CDBGroupDescr& group, int& rowsRead)
    {
        // The probe supplies the statement text itself through m_query before running it.
        m_query = sql;
        // The single-row test below expects the callback to run at most once with true passed
        // here, even when several rows match.
        return QueryRows(
            [&group, &rowsRead](const FBC::Row& row) {
                ++rowsRead;
                std::int32_t id = 0;
                std::string name;
                // A group's name is read from LASTNAME, the column its name is stored in.
                row->Get("ID", id);
                row->Get("LASTNAME", name);
                group = CDBGroupDescr(id, CharacterSetConvertTool::ToWide(name));
            },
            true);
    }
};

// The fixture is built on the probe type, so m_db also offers FirstGroup.
class CdbLoggersUsersTest : public CdbLoggersFixtureOf<CdbLoggersProbe>
{
protected:
    bool Allowed(std::int32_t userId, const std::wstring& key)
    {
        // Starts true, so a false answer must have been written by IsActionAllowed itself.
        bool allowed = true;
        EXPECT_TRUE(m_db.IsActionAllowed(userId, key, allowed));
        return allowed;
    }

    // Per the tests below, autorized 0 makes the action allowed without any grant, and 1 requires
    // one.
    std::int32_t AddAction(const std::wstring& name, std::int16_t autorized)
    {
        // The action's text is its name with " text" appended.
        const std::int32_t id = m_db.AddAction(CDBActionDescr(0, name, name + L" text", autorized));
        EXPECT_GT(id, 0);
        return id;
    }

    std::int32_t AddUser(const std::wstring& lastName, const std::wstring& code = L"code")
    {
        const std::int32_t id = m_db.AddUser(CDBUserDescr(0, L"First", L"Second", lastName), code);
        EXPECT_GT(id, 0);
        return id;
    }

    std::int32_t AddGroup(const std::wstring& name)
    {
        const std::int32_t id = m_db.AddGroup(CDBGroupDescr(0, name));
        EXPECT_GT(id, 0);
        return id;
    }
};

TEST_F(CdbLoggersUsersTest, PasswordCheckTellsMatchMissingRowAndMismatch)
{
    // An arbitrary code; the tests compare it only as stored text.
    const std::wstring code = L"0cc175b9c0f1b6a831c399e269772661";
    const std::int32_t id = AddUser(L"Smith", code);
    std::wstring upper = code;
    // A code differing only in letter case, to show that the comparison is exact.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);

    const struct
    {
        std::int32_t id;
        std::wstring code;
        int result;
    } cases[] = {{id, code, 0}, {id, upper, 2}, {id, L"", 2}, {id + 100, code, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // Preset to -1, so each case shows the check wrote its answer.
        int result = -1;
        EXPECT_TRUE(m_db.CheckUserPassword(CDBUserDescr(c.id, L"", L"", L"x"), c.code, result));
        EXPECT_EQ(result, c.result);
    }

    const std::wstring newCode = L"92eb5ffee6ae2fec3ad71c777531578f";
    ASSERT_TRUE(m_db.SetUserPassword(id, newCode));
    int result = -1;
    EXPECT_TRUE(m_db.CheckUserPassword(CDBUserDescr(id, L"", L"", L"x"), newCode, result));
    EXPECT_EQ(result, 0);
    // After the change, the old code is a mismatch.
    EXPECT_TRUE(m_db.CheckUserPassword(CDBUserDescr(id, L"", L"", L"x"), code, result));
    EXPECT_EQ(result, 2);
}

// A check that failed is no answer: the result is left as the caller set it, never read as a missing row or a
// different code.
TEST_F(CdbLoggersUsersTest, PasswordCheckThatFailsLeavesTheResultUntouched)
{
    const std::int32_t id = AddUser(L"Smith");
    const struct
    {
        const char* breaking;
        const char* mending;
    } cases[] = {
        // Every row's fetch fails.
        {"alter table USERS add BROKEN computed by (1 / 0)", "alter table USERS drop BROKEN"},
        // The row comes without its code.
        {"alter table USERS drop PWDCODE", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.breaking);
        RunElsewhere(c.breaking);
        // A value none of the real answers uses, to show it is left unwritten.
        int result = 9;
        EXPECT_FALSE(m_db.CheckUserPassword(CDBUserDescr(id, L"", L"", L"x"), L"code", result));
        EXPECT_EQ(result, 9);
        if (c.mending != nullptr)
            RunElsewhere(c.mending);
    }
}

// Records every log line of the object and its connection too: the statement texts are written at debug level to
// the connection's own log.
class CdbLoggersPasswordCodeTest : public CdbLoggersUsersTest
{
protected:
    void SetUp() override
    {
        // Without the base set-up's database there is nothing to record.
        ASSERT_NO_FATAL_FAILURE(CdbLoggersUsersTest::SetUp());
        // Hooks both the object and its connection, so lines from either one land in m_lines.
        for (CLoggable* loggable : Loggables())
            loggable->GetLogger().SetCallback([this](std::wstring text) {
                // Each line is appended under m_linesMutex.
                std::lock_guard<std::mutex> lock(m_linesMutex);
                m_lines.push_back(std::move(text));
            });
    }

    // The object outlives the recorded lines and logs as it closes.
    void TearDown() override
    {
        // The callbacks capture this, so they are cleared before the fixture's recorded lines go
        // away.
        for (CLoggable* loggable : Loggables())
            loggable->GetLogger().SetCallback({});
    }

    std::vector<CLoggable*> Loggables() { return {&m_db, &m_db.GetConnection()}; }

    // Fails when no line was logged or a line holds the first 16 characters of `code`.
    void ExpectNoCodeLogged(const std::wstring& code)
    {
        // Searches for the first 16 characters, so even a cut or partly logged code is caught.
        const std::wstring piece = code.substr(0, 16);
        const std::vector<std::wstring> lines = Lines();
        // An empty log would pass the search vacuously, so at least one line is required.
        EXPECT_FALSE(lines.empty());
        for (const std::wstring& line : lines)
            EXPECT_EQ(line.find(piece), std::wstring::npos) << CharacterSetConvertTool::ToMultiByte(line);
    }

    bool HasLineWith(const std::wstring& text)
    {
        const std::vector<std::wstring> lines = Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::wstring& line) { return line.find(text) != std::wstring::npos; });
    }

    std::int32_t StoredWithCode(std::int32_t id, const std::wstring& code)
    {
        // The code is put into the literal unescaped; the codes used with it hold only hex digits.
        return CommittedCount("select count(*) from USERS where ID = " + std::to_string(id) + " and PWDCODE = '" +
                              CharacterSetConvertTool::ToMultiByte(code) + "'");
    }
};

TEST_F(CdbLoggersPasswordCodeTest, CodeIsStoredWithoutReachingAnyLogLine)
{
    const std::wstring code = L"0cc175b9c0f1b6a831c399e269772661";
    const std::wstring newCode = L"92eb5ffee6ae2fec3ad71c777531578f";
    ClearLines();
    // A "?" in a name is text of its literal, not a second parameter.
    const std::int32_t id = m_db.AddUser(CDBUserDescr(0, L"Who?", L"", L"Smith ?"), code);
    ASSERT_GT(id, 0);
    // AddUser stores the code it was given.
    EXPECT_EQ(StoredWithCode(id, code), 1);
    // Only the quotes of each literal are taken as syntax, so both names with "?" are stored
    // exactly as written.
    EXPECT_EQ(CommittedCount("select count(*) from USERS where ID = " + std::to_string(id) +
                             " and ISGROUP = 0 and FIRSTNAME = 'Who?' and LASTNAME = 'Smith ?'"),
              1);
    ASSERT_TRUE(m_db.SetUserPassword(id, newCode));
    EXPECT_EQ(StoredWithCode(id, newCode), 1);
    ExpectNoCodeLogged(code);
    ExpectNoCodeLogged(newCode);
    // The last statement text kept by the object holds no code either.
    EXPECT_EQ(m_db.GetQueryText().find(newCode), std::wstring::npos);

    // A second change of the same row runs the same statement text again.
    ASSERT_TRUE(m_db.SetUserPassword(id, code));
    EXPECT_EQ(StoredWithCode(id, code), 1);
    // A user id no row has changes nothing, as before.
    EXPECT_TRUE(m_db.SetUserPassword(id + 100, newCode));
    EXPECT_EQ(CommittedCount("select count(*) from USERS where PWDCODE = '" +
                             CharacterSetConvertTool::ToMultiByte(newCode) + "'"),
              0);
}

// Each statement fails for a reason of its own; the error is logged, the code is not, and the stored code stays.
TEST_F(CdbLoggersPasswordCodeTest, FailedStatementsLogTheirErrorButNotTheCode)
{
    const std::wstring kept = L"d41d8cd98f00b204e9800998ecf8427e";
    // Every case must leave this code stored unchanged for this user.
    const std::int32_t id = AddUser(L"Smith", kept);
    const std::wstring code = L"e4da3b7fbbce2345d7772b0674a318d5";
    // Longer than the column: the engine refuses it rather than storing a cut code.
    const std::wstring tooLong = code + code + L"0123456789";

    struct Failure
    {
        const char* name;
        std::wstring code;
        const char* setUp;
        std::wstring error;
    };
    const Failure failures[] = {
        {"code longer than the column", tooLong, nullptr, L"string right truncation"},
        {"trigger refuses the row", code,
         "create trigger USERS_REFUSED for USERS before insert or update as begin exception E_USERS_REFUSED; end",
         L"E_USERS_REFUSED"},
    };
    // Created once for both cases; only the second case adds the trigger that raises it.
    RunElsewhere("create exception E_USERS_REFUSED 'Users are read-only'");
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        if (failure.setUp != nullptr)
            RunElsewhere(failure.setUp);
        ClearLines();
        // AddUser answers 0 on failure.
        EXPECT_EQ(m_db.AddUser(CDBUserDescr(0, L"A", L"B", L"Jones"), failure.code), 0);
        // The engine's error is logged, but not with the code in it.
        ExpectNoCodeLogged(failure.code);
        EXPECT_TRUE(HasLineWith(failure.error));
        ClearLines();
        EXPECT_FALSE(m_db.SetUserPassword(id, failure.code));
        ExpectNoCodeLogged(failure.code);
        EXPECT_TRUE(HasLineWith(failure.error));
        EXPECT_EQ(StoredWithCode(id, kept), 1);
        // No failed add left a second row.
        EXPECT_EQ(CommittedCount("select count(*) from USERS"), 1);
    }
}

TEST_F(CdbLoggersUsersTest, ActionNeedingNoGrantIsAllowedToEveryone)
{
    // LOGOUT needs no grant, LOGIN does.
    AddAction(L"LOGOUT", 0);
    const std::int32_t login = AddAction(L"LOGIN", 1);
    const std::int32_t user = AddUser(L"Smith");
    const std::int32_t other = AddUser(L"Jones");

    EXPECT_TRUE(Allowed(user, L"LOGOUT"));
    EXPECT_TRUE(Allowed(other, L"LOGOUT"));
    // LOGIN is not granted to anyone yet.
    EXPECT_FALSE(Allowed(user, L"LOGIN"));

    ASSERT_TRUE(m_db.AllowAction(user, login));
    EXPECT_TRUE(Allowed(user, L"LOGIN"));
    EXPECT_FALSE(Allowed(other, L"LOGIN"));
    // Keys compare exactly; a key no action has is simply not allowed.
    EXPECT_FALSE(Allowed(user, L"login"));
    EXPECT_FALSE(Allowed(user, L"NO SUCH ACTION"));

    CDBActionDescrList own;
    // true asks for the user's own rights; LOGOUT is listed with them although no grant was made
    // for it.
    ASSERT_TRUE(m_db.GetAllowedActions(user, own, true));
    EXPECT_EQ(Column(own, &CDBActionDescr::m_name), (std::vector<std::wstring>{L"LOGIN", L"LOGOUT"}));

    // A second grant of the pair counts as granted and adds no row; withdrawing removes it.
    ClearLines();
    EXPECT_TRUE(m_db.AllowAction(user, login));
    // AllowGroupAction with the user's id finds the same existing pair, so it too answers true
    // without logging.
    EXPECT_TRUE(m_db.AllowGroupAction(user, login));
    EXPECT_TRUE(Lines().empty());
    own.RemoveAll();
    ASSERT_TRUE(m_db.GetAllowedActions(user, own, true));
    EXPECT_EQ(Column(own, &CDBActionDescr::m_name), (std::vector<std::wstring>{L"LOGIN", L"LOGOUT"}));
    ASSERT_TRUE(m_db.DenyAction(user, login));
    EXPECT_FALSE(Allowed(user, L"LOGIN"));
    // Denying a right that is no longer granted still answers true.
    EXPECT_TRUE(m_db.DenyAction(user, login));
}

TEST_F(CdbLoggersUsersTest, RightGrantedThroughAGroupIsAllowedButNotListedAsOwn)
{
    const std::int32_t report = AddAction(L"REPORT", 1);
    const std::int32_t user = AddUser(L"Smith");
    const std::int32_t group = AddGroup(L"Operators");
    ASSERT_TRUE(m_db.AddUserToGroup(user, group));
    // The user never gets the right directly, only through the group.
    ASSERT_TRUE(m_db.AllowGroupAction(group, report));

    EXPECT_TRUE(Allowed(user, L"REPORT"));
    CDBActionDescrList own;
    ASSERT_TRUE(m_db.GetAllowedActions(user, own, true));
    // The own list omits rights that come only through a group.
    EXPECT_TRUE(own.IsEmpty());
    CDBActionDescrList all;
    // false includes rights reached through the user's groups.
    ASSERT_TRUE(m_db.GetAllowedActions(user, all, false));
    EXPECT_EQ(Column(all, &CDBActionDescr::m_name), (std::vector<std::wstring>{L"REPORT"}));

    ASSERT_TRUE(m_db.RemoveUserFromGroup(user, group));
    // Leaving the group removes the right.
    EXPECT_FALSE(Allowed(user, L"REPORT"));
    ASSERT_TRUE(m_db.AddUserToGroup(user, group));
    ASSERT_TRUE(m_db.DenyGroupAction(group, report));
    // The user is back in the group, but the group no longer holds the right.
    EXPECT_FALSE(Allowed(user, L"REPORT"));
}

TEST_F(CdbLoggersUsersTest, MembershipIsAddedOnceAndGroupsAndUsersAreListedApart)
{
    const std::int32_t user = AddUser(L"Smith");
    const std::int32_t loner = AddUser(L"Adams");
    const std::int32_t operators = AddGroup(L"Operators");
    AddGroup(L"Admins");

    ASSERT_TRUE(m_db.AddUserToGroup(user, operators));
    // A repeated add is answered true and, per the list below, adds no second membership.
    EXPECT_TRUE(m_db.AddUserToGroup(user, operators));
    CDBGroupDescrList groups;
    ASSERT_TRUE(m_db.GetUserGroups(user, groups));
    EXPECT_EQ(Column(groups, &CDBGroupDescr::m_name), (std::vector<std::wstring>{L"Operators"}));

    // A query that matches nothing leaves the list as it was; a second call appends again.
    CDBGroupDescrList kept;
    kept.AddTail(CDBGroupDescr(99, L"kept"));
    ASSERT_TRUE(m_db.GetUserGroups(loner, kept));
    // Adams is in no group, so the list keeps only its preset element.
    EXPECT_EQ(Column(kept, &CDBGroupDescr::m_name), (std::vector<std::wstring>{L"kept"}));
    ASSERT_TRUE(m_db.GetGroups(kept));
    ASSERT_TRUE(m_db.GetGroups(kept));
    // Each GetGroups call appends both groups after what the list already holds; nothing is
    // cleared.
    EXPECT_EQ(Column(kept, &CDBGroupDescr::m_name),
        (std::vector<std::wstring>{L"kept", L"Admins", L"Operators", L"Admins", L"Operators"}));

    CDBUserDescrList users;
    ASSERT_TRUE(m_db.GetUsers(users));
    // Groups are left out of the user list.
    EXPECT_EQ(Column(users, &CDBUserDescr::m_lastName), (std::vector<std::wstring>{L"Adams", L"Smith"}));
    // Adams comes first in the list, ahead of Smith.
    EXPECT_EQ(users.begin()->m_id, loner);
    EXPECT_EQ(users.begin()->m_firstName, L"First");
    EXPECT_EQ(users.begin()->m_secondName, L"Second");

    // A group has no names but its own and no password code.
    int result = -1;
    // A group has no password code, so an empty code matches it: result 0.
    EXPECT_TRUE(m_db.CheckUserPassword(CDBUserDescr(operators, L"", L"", L"x"), L"", result));
    EXPECT_EQ(result, 0);
}

TEST_F(CdbLoggersUsersTest, SingleRowQueryFillsTheObjectOnlyWhenARowCame)
{
    const std::int32_t admins = AddGroup(L"Admins");
    AddGroup(L"Operators");

    CDBGroupDescr group(0, L"preset");
    int rowsRead = 0;
    // No row matches: the call still succeeds, the callback never runs and the preset object
    // stays.
    EXPECT_TRUE(m_db.FirstGroup(L"select * from USERS where ISGROUP = 1 and ID = 99999", group, rowsRead));
    EXPECT_EQ(rowsRead, 0);
    EXPECT_EQ(group.m_id, 0);
    EXPECT_EQ(group.m_name, L"preset");

    // Two groups match, ordered by name; only the first, Admins, is handed over, so rowsRead goes
    // from 0 to 1.
    EXPECT_TRUE(m_db.FirstGroup(L"select * from USERS where ISGROUP = 1 order by LASTNAME", group, rowsRead));
    EXPECT_EQ(rowsRead, 1);
    EXPECT_EQ(group.m_id, admins);
    EXPECT_EQ(group.m_name, L"Admins");

    // A query the engine refuses answers false; the connection logs the engine's message.
    ClearLines();
    EXPECT_FALSE(m_db.FirstGroup(L"select * from NO_SUCH_TABLE", group, rowsRead));
    // The failed query leaves the object as the previous call set it.
    EXPECT_EQ(group.m_id, admins);
    const std::vector<std::wstring> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(L"NO_SUCH_TABLE"), std::wstring::npos);
}

TEST_F(CdbLoggersUsersTest, ChangesAndDeletesReachTheRows)
{
    const std::int32_t user = AddUser(L"Smith");
    const std::int32_t group = AddGroup(L"Operators");
    ASSERT_TRUE(m_db.UpdateUser(CDBUserDescr(user, L"Anna", L"", L"Brown")));
    ASSERT_TRUE(m_db.UpdateGroup(CDBGroupDescr(group, L"Operators 2")));

    CDBUserDescrList users;
    ASSERT_TRUE(m_db.GetUsers(users));
    ASSERT_EQ(users.GetCount(), 1u);
    // The full name here is the last name, a space and the first name, with the empty second name
    // left out.
    EXPECT_EQ(users.begin()->GetFullName(), L"Brown Anna");
    CDBGroupDescrList groups;
    ASSERT_TRUE(m_db.GetGroups(groups));
    EXPECT_EQ(Column(groups, &CDBGroupDescr::m_name), (std::vector<std::wstring>{L"Operators 2"}));

    ASSERT_TRUE(m_db.DeleteUser(user));
    // DeleteUser also removes a group, by its id.
    ASSERT_TRUE(m_db.DeleteUser(group));
    // Deleting an id no row has still answers true.
    EXPECT_TRUE(m_db.DeleteUser(group));
    CDBUserDescrList noUsers;
    CDBGroupDescrList noGroups;
    ASSERT_TRUE(m_db.GetUsers(noUsers));
    ASSERT_TRUE(m_db.GetGroups(noGroups));
    EXPECT_TRUE(noUsers.IsEmpty());
    EXPECT_TRUE(noGroups.IsEmpty());
}

TEST_F(CdbLoggersUsersTest, TextsWithQuotesAndPlaceholdersAreStoredExactly)
{
    // Quotes, statement-like text, percent placeholders, a backslash and non-ASCII characters;
    // each must come back unchanged through every kind of statement below.
    const std::wstring texts[] = {
        L"O'Brien",
        L"м'ясо",
        L"''",
        L"'; delete from USERS; --",
        L"%id%",
        L"rate %id% and %id1%",
        L"back\\slash",
        L"Ёё \x0098 \x00A0",
    };
    for (const std::wstring& text : texts) {
        // The index of the text in the array tells which one failed.
        SCOPED_TRACE(testing::Message() << "text " << (&text - texts));
        const std::int32_t user = m_db.AddUser(CDBUserDescr(0, text, text, text), text);
        ASSERT_GT(user, 0);
        const std::int32_t group = AddGroup(text);
        const std::int32_t action = m_db.AddAction(CDBActionDescr(0, text, text, 1));
        ASSERT_GT(action, 0);

        CDBUserDescrList users;
        ASSERT_TRUE(m_db.GetUsers(users));
        const auto stored = std::find_if(
            users.begin(), users.end(), [user](const CDBUserDescr& row) { return row.m_id == user; });
        ASSERT_NE(stored, users.end());
        EXPECT_EQ(stored->m_lastName, text);
        EXPECT_EQ(stored->m_firstName, text);
        EXPECT_EQ(stored->m_secondName, text);
        int result = -1;
        // The same text also serves as the password code and must match exactly.
        EXPECT_TRUE(m_db.CheckUserPassword(*stored, text, result));
        EXPECT_EQ(result, 0);

        CDBGroupDescrList groups;
        ASSERT_TRUE(m_db.GetGroups(groups));
        EXPECT_TRUE(std::any_of(groups.begin(), groups.end(),
            [&](const CDBGroupDescr& row) { return row.m_id == group && row.m_name == text; }));

        CDBActionDescrList actions;
        ASSERT_TRUE(m_db.GetActions(actions));
        EXPECT_TRUE(std::any_of(actions.begin(), actions.end(), [&](const CDBActionDescr& row) {
            return row.m_id == action && row.m_name == text && row.m_text == text;
        }));
        // The action's key is the text itself, so IsActionAllowed must find the action by it.
        EXPECT_TRUE(m_db.AllowAction(user, action));
        EXPECT_TRUE(Allowed(user, text));

        // The update replaces all of the names, so the first name comes back empty.
        ASSERT_TRUE(m_db.UpdateUser(CDBUserDescr(user, L"", L"", text + L"'")));
        ASSERT_TRUE(m_db.UpdateGroup(CDBGroupDescr(group, text + L"'")));
        users.RemoveAll();
        groups.RemoveAll();
        ASSERT_TRUE(m_db.GetUsers(users));
        ASSERT_TRUE(m_db.GetGroups(groups));
        EXPECT_TRUE(std::any_of(users.begin(), users.end(), [&](const CDBUserDescr& row) {
            return row.m_id == user && row.m_lastName == text + L"'" && row.m_firstName.empty();
        }));
        EXPECT_TRUE(std::any_of(groups.begin(), groups.end(),
            [&](const CDBGroupDescr& row) { return row.m_id == group && row.m_name == text + L"'"; }));

        // Both rows are removed, so each text starts from the same state.
        ASSERT_TRUE(m_db.DeleteUser(user));
        ASSERT_TRUE(m_db.DeleteUser(group));
    }
}

TEST_F(CdbLoggersUsersTest, NulCharactersAreDroppedAndTheRestKept)
{
    // The explicit length keeps the NUL character inside the string.
    const std::int32_t group = AddGroup(std::wstring(L"a\0b'c", 5));
    CDBGroupDescrList groups;
    ASSERT_TRUE(m_db.GetGroups(groups));
    ASSERT_EQ(groups.GetCount(), 1u);
    EXPECT_EQ(groups.begin()->m_id, group);
    // The NUL is dropped, while the quote after it is kept.
    EXPECT_EQ(groups.begin()->m_name, L"ab'c");
}

TEST_F(CdbLoggersUsersTest, CharactersOutsideTheCodePageAreStoredAsQuestionMarks)
{
    const std::int32_t group = AddGroup(L"\u65E5 \u0416\u20BF");
    CDBGroupDescrList groups;
    ASSERT_TRUE(m_db.GetGroups(groups));
    ASSERT_EQ(groups.GetCount(), 1u);
    EXPECT_EQ(groups.begin()->m_id, group);
    // Characters the stored code page lacks become "?", while the Cyrillic letter is kept.
    EXPECT_EQ(groups.begin()->m_name, L"? \u0416?");
}

TEST_F(CdbLoggersUsersTest, RefusedArgumentsAreLoggedAndReachNoStatement)
{
    // The four messages logged for the refused arguments, each as a separate line.
    const std::wstring surname = L"User surname is not specified!";
    const std::wstring userId = L"User id is not specified!";
    const std::wstring groupName = L"User group name is not specified!";
    const std::wstring groupId = L"User group id is not specified!";
    const std::wstring actionId = L"Action id is not specified!";
    const struct
    {
        const char* name;
        std::function<bool(CdbLoggers&)> call;
        std::wstring message;
    } cases[] = {
        {"AddUser", [](CdbLoggers& db) { return db.AddUser(CDBUserDescr(0, L"A", L"B", L""), L"c") != 0; },
            surname},
        {"UpdateUser", [](CdbLoggers& db) { return db.UpdateUser(CDBUserDescr(0, L"A", L"B", L"C")); }, userId},
        {"AddGroup", [](CdbLoggers& db) { return db.AddGroup(CDBGroupDescr(0, L"")) != 0; }, groupName},
        {"UpdateGroup", [](CdbLoggers& db) { return db.UpdateGroup(CDBGroupDescr(0, L"G")); }, groupId},
        {"AddUserToGroup user", [](CdbLoggers& db) { return db.AddUserToGroup(0, 0); }, userId},
        {"AddUserToGroup group", [](CdbLoggers& db) { return db.AddUserToGroup(5, 0); }, groupId},
        {"AllowAction user", [](CdbLoggers& db) { return db.AllowAction(0, 0); }, userId},
        {"AllowAction action", [](CdbLoggers& db) { return db.AllowAction(5, 0); }, actionId},
        {"DenyAction user", [](CdbLoggers& db) { return db.DenyAction(0, 3); }, userId},
        {"DenyAction action", [](CdbLoggers& db) { return db.DenyAction(5, 0); }, actionId},
        {"AllowGroupAction group", [](CdbLoggers& db) { return db.AllowGroupAction(0, 3); }, groupId},
        {"AllowGroupAction action", [](CdbLoggers& db) { return db.AllowGroupAction(5, 0); }, actionId},
        {"DenyGroupAction group", [](CdbLoggers& db) { return db.DenyGroupAction(0, 0); }, groupId},
        {"DenyGroupAction action", [](CdbLoggers& db) { return db.DenyGroupAction(5, 0); }, actionId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLines();
        CDBUserDescrList users;
        // Reading the users first gives a known statement text to compare against.
        ASSERT_TRUE(m_db.GetUsers(users));
        const std::wstring query = m_db.GetQueryText();
        EXPECT_FALSE(c.call(m_db));
        // The statement text is unchanged, so nothing was prepared for the refused call.
        EXPECT_EQ(m_db.GetQueryText(), query);
        const std::vector<std::wstring> lines = Lines();
        // Exactly one line: the refusal itself, at error level, naming the missing argument.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.message), std::wstring::npos);
        EXPECT_NE(lines[0].find(L"ERROR"), std::wstring::npos);
    }
    CDBUserDescrList users;
    CDBActionDescrList actions;
    ASSERT_TRUE(m_db.GetUsers(users));
    ASSERT_TRUE(m_db.GetActions(actions));
    // No refused call added a user, a group or an action.
    EXPECT_TRUE(users.IsEmpty());
    EXPECT_TRUE(actions.IsEmpty());
}

TEST_F(CdbLoggersUsersTest, UnreadableRowFailsTheReadAndTheListKeepsWhatItHeld)
{
    AddAction(L"A", 1);
    AddAction(L"B", 1);
    // Dropping AUTORIZED makes every stored action row unreadable.
    RunElsewhere("alter table ACTIONS drop AUTORIZED");

    CDBActionDescrList actions;
    actions.AddTail(CDBActionDescr(7, L"kept", L"", 1));
    ClearLines();
    EXPECT_FALSE(m_db.GetActions(actions));
    // The failed read adds none of its rows, so the list keeps only the preset one.
    EXPECT_EQ(Column(actions, &CDBActionDescr::m_name), (std::vector<std::wstring>{L"kept"}));
    const std::vector<std::wstring> lines = Lines();
    // A single error line, naming the missing column.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(L"AUTORIZED"), std::wstring::npos) << std::string(lines[0].begin(), lines[0].end());

    // A statement that names the dropped column is refused by the engine.
    bool allowed = true;
    EXPECT_FALSE(m_db.IsActionAllowed(1, L"A", allowed));
    // The failed check still sets the answer to false, the value it started from being true.
    EXPECT_FALSE(allowed);
}

TEST_F(CdbLoggersUsersTest, ConnectionDownAnswersFailureAndLeavesOutputsUntouched)
{
    const std::int32_t user = AddUser(L"Smith");
    const std::int32_t group = AddGroup(L"Operators");
    const std::int32_t action = AddAction(L"LOGIN", 0);
    // With the connection closed, every call below must fail without writing anything.
    ASSERT_TRUE(m_db.GetConnection().Close());
    ClearLines();

    CDBActionDescrList actions;
    actions.AddTail(CDBActionDescr(7, L"kept", L"", 1));
    CDBUserDescrList users;
    users.AddTail(CDBUserDescr(L"Kept"));
    CDBGroupDescrList groups;
    groups.AddTail(CDBGroupDescr(8, L"kept"));
    EXPECT_FALSE(m_db.GetActions(actions));
    EXPECT_FALSE(m_db.GetAllowedActions(user, actions, false));
    EXPECT_FALSE(m_db.GetUsers(users));
    EXPECT_FALSE(m_db.GetGroups(groups));
    EXPECT_FALSE(m_db.GetUserGroups(user, groups));
    // No failed read adds to a list that already held an element.
    EXPECT_EQ(actions.GetCount(), 1u);
    EXPECT_EQ(users.GetCount(), 1u);
    EXPECT_EQ(groups.GetCount(), 1u);

    int result = 9;
    EXPECT_FALSE(m_db.CheckUserPassword(CDBUserDescr(user, L"", L"", L"x"), L"code", result));
    // The password check leaves the result as set, while IsActionAllowed below writes false.
    EXPECT_EQ(result, 9);
    bool allowed = true;
    EXPECT_FALSE(m_db.IsActionAllowed(user, L"LOGIN", allowed));
    EXPECT_FALSE(allowed);

    EXPECT_EQ(m_db.AddAction(CDBActionDescr(0, L"X", L"", 1)), 0);
    EXPECT_EQ(m_db.AddUser(CDBUserDescr(0, L"", L"", L"Jones"), L"code"), 0);
    EXPECT_EQ(m_db.AddGroup(CDBGroupDescr(0, L"Admins")), 0);
    EXPECT_FALSE(m_db.UpdateUser(CDBUserDescr(user, L"", L"", L"Brown")));
    EXPECT_FALSE(m_db.UpdateGroup(CDBGroupDescr(group, L"Admins")));
    EXPECT_FALSE(m_db.AddUserToGroup(user, group));
    EXPECT_FALSE(m_db.RemoveUserFromGroup(user, group));
    EXPECT_FALSE(m_db.AllowAction(user, action));
    EXPECT_FALSE(m_db.DenyAction(user, action));
    EXPECT_FALSE(m_db.AllowGroupAction(group, action));
    EXPECT_FALSE(m_db.DenyGroupAction(group, action));
    EXPECT_FALSE(m_db.SetUserPassword(user, L"other"));
    EXPECT_FALSE(m_db.DeleteUser(user));
    // These failures log nothing.
    EXPECT_TRUE(Lines().empty());

    // Nothing was written meanwhile.
    ASSERT_TRUE(m_db.GetConnection().IsConnected(true));
    CDBUserDescrList stored;
    ASSERT_TRUE(m_db.GetUsers(stored));
    ASSERT_EQ(stored.GetCount(), 1u);
    EXPECT_EQ(stored.begin()->m_lastName, L"Smith");
    // The failed SetUserPassword left the original code in place.
    EXPECT_TRUE(m_db.CheckUserPassword(CDBUserDescr(user, L"", L"", L"x"), L"code", result));
    EXPECT_EQ(result, 0);
}

}

// A grant refused by the engine is reported as a failure, not as a grant that already exists.
TEST_F(CdbLoggersUsersTest, GrantRefusedForAnotherReasonThanAnExistingGrantFails)
{
    const std::int32_t login = AddAction(L"LOGIN", 1);
    const std::int32_t user = AddUser(L"Smith");
    RunElsewhere("create exception E_REFUSED 'grant refused'");
    // The trigger refuses every new row of PRIVILEGIES, so the grant's insert fails.
    RunElsewhere("create trigger T_REFUSE for PRIVILEGIES before insert as begin exception E_REFUSED; end");
    ClearLines();
    EXPECT_FALSE(m_db.AllowAction(user, login));
    const std::vector<std::wstring> lines = Lines();
    // The engine's error, naming the exception, reaches the log.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::wstring& line) { return line.find(L"E_REFUSED") != std::wstring::npos; }));
    bool allowed = true;
    ASSERT_TRUE(m_db.IsActionAllowed(user, L"LOGIN", allowed));
    // Nothing was granted, so LOGIN stays not allowed.
    EXPECT_FALSE(allowed);
}
