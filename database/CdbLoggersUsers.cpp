// Users, groups and rights: the statements of ACTIONS, USERS, GROUPS and PRIVILEGIES.
#include "database/CdbLoggers.h"

#include "database/CdbLoggers_p.h"
#include "foundation/CharacterSetConvertTool.h"

#include <algorithm>
#include <mutex>

using cdbloggers::Assignments;
using cdbloggers::ColumnLiterals;
using cdbloggers::ColumnNames;
using cdbloggers::ColumnValues;
using cdbloggers::GetInt16;
using cdbloggers::GetInt32;
using cdbloggers::GetText;
using cdbloggers::Number;
using cdbloggers::Quoted;
using cdbloggers::TruncateTo;

namespace {

const wchar_t kNoSurname[] = L"User surname is not specified!";
const wchar_t kNoUserId[] = L"User id is not specified!";
const wchar_t kNoGroupName[] = L"User group name is not specified!";
const wchar_t kNoGroupId[] = L"User group id is not specified!";
const wchar_t kNoActionId[] = L"Action id is not specified!";

// The password code goes to the engine only as a bound parameter, so no statement text (and no log line) holds
// it. The cast keeps the engine's own length check: a bound text would be cut at the column's length silently.
const wchar_t kPasswordCodeParameter[] = L"cast(? as varchar(32765) character set WIN1251)";

// The code as code page 1251 bytes, NUL characters dropped, as its literal used to reach the engine; a character
// the code page cannot hold becomes '?', with a warning line that leaves the code out.
std::string PasswordCodeBytes(const std::wstring& passwordCode, CLoggable& log)
{
    std::wstring storable = passwordCode;
    // NUL characters are removed from a copy, so the caller's code is left as it was.
    storable.erase(std::remove(storable.begin(), storable.end(), L'\0'), storable.end());
    std::string bytes;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(storable, bytes))
        log.LogBoth(2, L"Characters that code page 1251 cannot hold are stored as '?' in the password code");
    return bytes;
}

// The three name columns of a USERS row.
ColumnValues UserNameColumns(const CDBUserDescr& user)
{
    // AddUser and UpdateUser both build on this list, so both write the same three columns in the
    // same order; Quoted doubles quotes, so O'Neil goes in as 'O''Neil'.
    return {{L"FIRSTNAME", Quoted(user.m_firstName)},
            {L"SECONDNAME", Quoted(user.m_secondName)},
            {L"LASTNAME", Quoted(user.m_lastName)}};
}

}

CDBActionDescr CdbLoggers::ReadActionRow(const FBC::Row& row)
{
    // Named locals fix the order in which the columns are read, which the arguments of one
    // constructor call would leave unspecified; a NULL column reads as 0 or empty, and a missing
    // one throws naming it.
    const std::int32_t id = GetInt32(row, "ID");
    const std::wstring name = GetText(row, "NAME");
    const std::wstring text = GetText(row, "TEXT");
    return CDBActionDescr(id, name, text, GetInt16(row, "AUTORIZED"));
}

CDBUserDescr CdbLoggers::ReadUserRow(const FBC::Row& row)
{
    const std::int32_t id = GetInt32(row, "ID");
    const std::wstring lastName = GetText(row, "LASTNAME");
    const std::wstring firstName = GetText(row, "FIRSTNAME");
    // The constructor takes first, second and last name in that order, unlike the order the
    // columns are read here.
    return CDBUserDescr(id, firstName, GetText(row, "SECONDNAME"), lastName);
}

CDBGroupDescr CdbLoggers::ReadGroupRow(const FBC::Row& row)
{
    const std::int32_t id = GetInt32(row, "ID");
    // A group is a USERS row whose name is kept in LASTNAME, the column AddGroup writes it to.
    return CDBGroupDescr(id, GetText(row, "LASTNAME"));
}

bool CdbLoggers::GetActions(CDBActionDescrList& actions)
{
    m_query = L"select * from ACTIONS";
    // TruncateTo records the list's count now, so the discard cuts a read that is made once more
    // back to that count; rows the caller had put in before stay.
    return QueryRows([&actions](const FBC::Row& row) { actions.AddTail(ReadActionRow(row)); }, false, TruncateTo(actions));
}

std::int32_t CdbLoggers::AddAction(const CDBActionDescr& action)
{
    const ColumnValues columns{
        {L"NAME", Quoted(action.m_name)}, {L"TEXT", Quoted(action.m_text)}, {L"AUTORIZED", Number(action.m_autorized)}};
    return InsertRow("SP_GEN_ACTIONS_ID", L"ACTIONS", ColumnNames(columns), ColumnLiterals(columns), true);
}

bool CdbLoggers::GetUsers(CDBUserDescrList& users)
{
    // Groups share the USERS table, so only rows with ISGROUP = 0 are users.
    m_query = L"select * from USERS where ISGROUP = 0 order by LASTNAME, FIRSTNAME, SECONDNAME";
    return QueryRows([&users](const FBC::Row& row) { users.AddTail(ReadUserRow(row)); }, false, TruncateTo(users));
}

std::int32_t CdbLoggers::AddUser(const CDBUserDescr& user, const std::wstring& passwordCode)
{
    // An empty last name stops the insert before any statement is built, and 0 comes back in place
    // of an id.
    if (!Require(!user.m_lastName.empty(), kNoSurname))
        return 0;
    ColumnValues columns = UserNameColumns(user);
    // ColumnNames and ColumnLiterals keep the vector's order, so ISGROUP goes first and PWDCODE
    // last in both lists; PWDCODE's value is the parameter text, so the statement holds one '?',
    // bound at index 1 below.
    columns.emplace(columns.begin(), L"ISGROUP", L"0");
    columns.emplace_back(L"PWDCODE", kPasswordCodeParameter);
    // The bytes are made before InsertRow and outlive it, so the lambda that captures them by
    // reference binds a live string.
    const std::string code = PasswordCodeBytes(passwordCode, *this);
    return InsertRow("SP_GEN_USERS_ID", L"USERS", ColumnNames(columns), ColumnLiterals(columns), true,
                     [&code](FBC::IStatement& statement) { statement.Set(1, code); });
}

bool CdbLoggers::UpdateUser(const CDBUserDescr& user)
{
    if (!Require(user.m_id != 0, kNoUserId))
        return false;
    // Only the three name columns are rewritten; PWDCODE and ISGROUP keep their values, and an id
    // of 0 is refused before any statement.
    return UpdateRow(L"USERS", Assignments(UserNameColumns(user)), user.m_id, true);
}

bool CdbLoggers::GetGroups(CDBGroupDescrList& groups)
{
    // LASTNAME holds the group name, so this orders groups by name.
    m_query = L"select * from USERS where ISGROUP = 1 order by LASTNAME";
    return QueryRows([&groups](const FBC::Row& row) { groups.AddTail(ReadGroupRow(row)); }, false, TruncateTo(groups));
}

std::int32_t CdbLoggers::AddGroup(const CDBGroupDescr& group)
{
    if (!Require(!group.m_name.empty(), kNoGroupName))
        return 0;
    // A group row gets empty first and second names and an empty PWDCODE literal; its name goes to
    // LASTNAME.
    const ColumnValues columns{{L"ISGROUP", L"1"},
                               {L"FIRSTNAME", L"''"},
                               {L"SECONDNAME", L"''"},
                               {L"LASTNAME", Quoted(group.m_name)},
                               {L"PWDCODE", L"''"}};
    return InsertRow("SP_GEN_USERS_ID", L"USERS", ColumnNames(columns), ColumnLiterals(columns), true);
}

bool CdbLoggers::UpdateGroup(const CDBGroupDescr& group)
{
    if (!Require(group.m_id != 0, kNoGroupId))
        return false;
    // Only the name changes; an id of 0 is refused first.
    return UpdateRow(L"USERS", Assignments({{L"LASTNAME", Quoted(group.m_name)}}), group.m_id, true);
}

bool CdbLoggers::DeleteUser(std::int32_t id)
{
    // The statement does not test ISGROUP, so it deletes a group row the same way as a user row.
    m_query = L"delete from USERS where ID = " + Number(id);
    return ExecuteSql(m_query, true);
}

bool CdbLoggers::GetUserGroups(std::int32_t userId, CDBGroupDescrList& groups)
{
    // The subselect collects the group ids of the user's GROUPS rows; no ORDER BY, so the rows
    // come in the engine's order.
    m_query = L"select * from USERS where ID IN (select GROUPID from GROUPS where USERID = " + Number(userId) + L")";
    return QueryRows([&groups](const FBC::Row& row) { groups.AddTail(ReadGroupRow(row)); }, false, TruncateTo(groups));
}

bool CdbLoggers::AddUserToGroup(std::int32_t userId, std::int32_t groupId)
{
    // The || stops at the first zero id, so only that id's message is given.
    if (!Require(userId != 0, kNoUserId) || !Require(groupId != 0, kNoGroupId))
        return false;
    // A membership that already exists returns true without a second GROUPS row.
    return InsertUnlessFound(
        L"select * from GROUPS where GROUPID = " + Number(groupId) + L" and USERID = " + Number(userId),
        L"insert into GROUPS (GROUPID, USERID) values (" + Number(groupId) + L", " + Number(userId) + L")");
}

bool CdbLoggers::InsertUnlessFound(const std::wstring& select, const std::wstring& insert)
{
    return RepeatOnNewAttachment([&] {
        // IsConnected(false) can still attach anew when the old attachment died idle, but not when
        // it went with changes still uncommitted.
        if (!m_fbc.IsConnected(false))
            return false;
        // The test and the insert stay together against other users of the connection.
        std::lock_guard<std::recursive_mutex> lock(m_fbc.GetLock());
        try {
            m_query = select;
            FBC::Statement statement;
            FBC::Row row;
            const CoFBC::FetchResult fetched = m_fbc.QueryFirstRow(m_query, statement, row);
            // Failed means the query itself did not run, which is reported as false, not as a
            // missing row.
            if (fetched == CoFBC::FetchResult::Failed)
                return false;
            // A row with a non-NULL USERID means the pair is there already; no row, or a NULL
            // USERID, goes on to the insert.
            if (fetched == CoFBC::FetchResult::Row && !row->IsNull("USERID"))
                return true;
            // m_query is switched to the insert so that it holds the statement running now.
            m_query = insert;
            return m_fbc.Execute(m_query, true);
        } catch (const std::exception& error) {
            // An exception while reading the row or running the insert is logged and reported as
            // false.
            LogException(error);
            return false;
        }
    });
}

bool CdbLoggers::RemoveUserFromGroup(std::int32_t userId, std::int32_t groupId)
{
    m_query = L"delete from GROUPS where GROUPID = " + Number(groupId) + L" and USERID = " + Number(userId);
    return ExecuteSql(m_query, true);
}

bool CdbLoggers::GetAllowedActions(std::int32_t userId, CDBActionDescrList& actions, bool ownOnly)
{
    const std::wstring user = Number(userId);
    // With ownOnly only grants in the user's own name count; otherwise grants to any group the
    // user is in count too, e.g. user 5 in group 9 with a grant for 9 gets that action only when
    // ownOnly is false.
    if (ownOnly)
        m_query = L"select * from ACTIONS where AUTORIZED = 0 or ID in (select ACTIONID from PRIVILEGIES where "
                  L"ALLOW = 1 and USERID = " + user + L") order by NAME";
    else
        m_query = L"select * from ACTIONS where AUTORIZED = 0 or ID in (select ACTIONID from PRIVILEGIES where "
                  L"ALLOW = 1 and (USERID = " + user + L" or USERID in (select GROUPID from GROUPS where USERID = " +
                  user + L"))) order by NAME";
    return QueryRows([&actions](const FBC::Row& row) { actions.AddTail(ReadActionRow(row)); }, false, TruncateTo(actions));
}

bool CdbLoggers::IsActionAllowed(std::int32_t userId, const std::wstring& actionKey, bool& allowed)
{
    // Set before the query, so a failed query also leaves allowed false.
    allowed = false;
    CDBActionDescrList actions;
    if (!GetAllowedActions(userId, actions, false))
        return false;
    for (const CDBActionDescr& action : actions) {
        // actionKey is compared with the action's NAME exactly, case included.
        if (action.m_name == actionKey) {
            allowed = true;
            break;
        }
    }
    // True means the query ran; the answer is in allowed.
    return true;
}

bool CdbLoggers::AllowAction(std::int32_t userOrGroupId, std::int32_t actionId)
{
    // Both ids must be nonzero; the select names USERID, the column InsertUnlessFound tests for
    // NULL.
    if (!Require(userOrGroupId != 0, kNoUserId) || !Require(actionId != 0, kNoActionId))
        return false;
    // A grant that exists already counts as granted, so the unique key never refuses a grant of ours.
    return InsertUnlessFound(L"select USERID from PRIVILEGIES where USERID = " + Number(userOrGroupId) +
                                 L" and ACTIONID = " + Number(actionId),
                             L"insert into PRIVILEGIES (USERID, ACTIONID, ALLOW) values (" + Number(userOrGroupId) +
                                 L", " + Number(actionId) + L", 1)");
}

bool CdbLoggers::DenyAction(std::int32_t userOrGroupId, std::int32_t actionId)
{
    if (!Require(userOrGroupId != 0, kNoUserId) || !Require(actionId != 0, kNoActionId))
        return false;
    // The grant row is deleted, not set to ALLOW = 0, so the user may still get the action through
    // a group's grant or through AUTORIZED = 0.
    m_query = L"delete from PRIVILEGIES where USERID = " + Number(userOrGroupId) + L" and ACTIONID = " +
              Number(actionId);
    return ExecuteSql(m_query, true);
}

bool CdbLoggers::AllowGroupAction(std::int32_t groupId, std::int32_t actionId)
{
    if (!Require(groupId != 0, kNoGroupId) || !Require(actionId != 0, kNoActionId))
        return false;
    // A group's grant is a PRIVILEGIES row with the group's id in USERID, so AllowAction writes
    // it; its own id checks pass again here.
    return AllowAction(groupId, actionId);
}

bool CdbLoggers::DenyGroupAction(std::int32_t groupId, std::int32_t actionId)
{
    if (!Require(groupId != 0, kNoGroupId) || !Require(actionId != 0, kNoActionId))
        return false;
    return DenyAction(groupId, actionId);
}

bool CdbLoggers::CheckUserPassword(const CDBUserDescr& user, const std::wstring& passwordCode, int& result)
{
    // The text is built once outside the repeated lambda, so each try runs the same statement.
    m_query = L"select * from USERS where ID = " + Number(user.m_id);
    return RepeatOnNewAttachment([&] {
        if (!m_fbc.IsConnected(false))
            return false;
        std::lock_guard<std::recursive_mutex> lock(m_fbc.GetLock());
        try {
            FBC::Statement statement;
            FBC::Row row;
            const CoFBC::FetchResult fetched = m_fbc.QueryFirstRow(m_query, statement, row);
            if (fetched == CoFBC::FetchResult::Failed)
                return false;
            // 1 stays when no row has that id; a row gives 0 when PWDCODE equals the code and 2
            // when it does not.
            int found = 1;
            if (fetched == CoFBC::FetchResult::Row)
                found = GetText(row, "PWDCODE") == passwordCode ? 0 : 2;
            // result is written only when the query ran; on false it keeps the caller's value.
            result = found;
            return true;
        } catch (const std::exception& error) {
            LogException(error);
            return false;
        }
    });
}

bool CdbLoggers::SetUserPassword(std::int32_t userId, const std::wstring& passwordCode)
{
    m_query = std::wstring(L"update USERS set PWDCODE = ") + kPasswordCodeParameter + L" where ID = " + Number(userId);
    // The code is converted once, before any try, so its warning is logged at most once per call.
    const std::string code = PasswordCodeBytes(passwordCode, *this);
    return RepeatOnNewAttachment([&] {
        // ExecuteWithParameters commits at once and binds the code to the statement's one
        // parameter at index 1.
        return m_fbc.IsConnected(false) &&
               m_fbc.ExecuteWithParameters(
                   m_query, [&code](FBC::IStatement& statement) { statement.Set(1, code); }, true);
    });
}
