// CdbLoggers, the application's data-access object: one method per statement of the application schema.
#pragma once

#include "database/CDBActionDescr.h"
#include "database/CDBActionDescrList.h"
#include "database/CDBGroupDescr.h"
#include "database/CDBGroupDescrList.h"
#include "database/CDBUserDescr.h"
#include "database/CDBUserDescrList.h"
#include "database/CdbAPIBase.h"
#include "dbclient/FBCIRow.h"

#include <cstdint>
#include <functional>
#include <string>

// Reads rows into the row classes and writes them back as SQL. Texts go into the statements with their single
// quotes doubled, so every stored text equals the caller's text.
//
// Results follow a few shapes:
// - list queries append to the caller's list and never clear it; true once the query ran, even when a later
//   row could not be read (the rows before it stay appended);
// - single-row queries change the caller's object only when a row came; true once the query ran;
// - inserts answer the new id, or 0; they do not store it in the caller's object;
// - changes and deletes answer whether the engine took the statement; deleting a missing row succeeds.
// While the connection is down every method answers false or 0 at once and leaves its outputs untouched.
// A method that checks its arguments logs the refusal at level 3 (shared and own log) and touches nothing; so
// does a method given a text with a character that code page 1251 cannot hold.
// Every change here commits at once.
//
// The application object owns one for its windows and services, and each archive save tool one more for its
// worker; one thread at a time per object (the query text is shared by all methods).
class CdbLoggers : public CdbAPIBase
{
public:
    // Server "localhost", database "LoggersDB", account "rcfg", password "wulm"; the owner replaces server and
    // database before it connects.
    CdbLoggers();
    ~CdbLoggers() override;

    // Users, groups and rights.

    bool GetActions(CDBActionDescrList& actions);
    // NAME, TEXT and AUTORIZED of `action`.
    std::int32_t AddAction(const CDBActionDescr& action);

    // Users only, by LASTNAME, FIRSTNAME, SECONDNAME.
    bool GetUsers(CDBUserDescrList& users);
    // The names of `user` and the password code; refused when LASTNAME is empty.
    std::int32_t AddUser(const CDBUserDescr& user, const std::wstring& passwordCode);
    // The three names of the row `user.m_id`; refused for id 0.
    bool UpdateUser(const CDBUserDescr& user);

    // Groups only, by name.
    bool GetGroups(CDBGroupDescrList& groups);
    // Refused when the name is empty.
    std::int32_t AddGroup(const CDBGroupDescr& group);
    // Renames the group `group.m_id`; refused for id 0.
    bool UpdateGroup(const CDBGroupDescr& group);
    // A user or a group; its memberships and grants are left to the database's rules.
    bool DeleteUser(std::int32_t id);

    // The groups the user belongs to.
    bool GetUserGroups(std::int32_t userId, CDBGroupDescrList& groups);
    // True without a new row when the user is a member already. Refused for a user or group id of 0.
    bool AddUserToGroup(std::int32_t userId, std::int32_t groupId);
    bool RemoveUserFromGroup(std::int32_t userId, std::int32_t groupId);

    // The actions the user may perform, by NAME: those that need no grant (AUTORIZED 0), those granted to the
    // user and, unless `ownOnly`, those granted to a group the user belongs to.
    bool GetAllowedActions(std::int32_t userId, CDBActionDescrList& actions, bool ownOnly);
    // Whether an allowed action has exactly (letter case counts) the key `actionKey`; `allowed` is false when
    // none has, also for a key no action has. False when the allowed actions could not be read.
    bool IsActionAllowed(std::int32_t userId, const std::wstring& actionKey, bool& allowed);
    // Grants the action to a user or a group. A second grant of the same pair is refused by the schema's
    // unique key without an error line and answers false. Refused for an id of 0.
    bool AllowAction(std::int32_t userOrGroupId, std::int32_t actionId);
    // Withdraws every grant of the pair. Refused for an id of 0.
    bool DenyAction(std::int32_t userOrGroupId, std::int32_t actionId);
    // As AllowAction and DenyAction, refusing a group id of 0 with the group's message.
    bool AllowGroupAction(std::int32_t groupId, std::int32_t actionId);
    bool DenyGroupAction(std::int32_t groupId, std::int32_t actionId);

    // Compares the stored password code of the row `user.m_id` with `passwordCode`, exactly: `result` 0 when
    // they are equal, 1 when there is no such row, 2 when they differ. False, with `result` untouched, while
    // the connection is down; false with `result` 2 when the query fails.
    bool CheckUserPassword(const CDBUserDescr& user, const std::wstring& passwordCode, int& result);
    bool SetUserPassword(std::int32_t userId, const std::wstring& passwordCode);

protected:
    using RowReader = std::function<void(const FBC::Row& row)>;

    // The query shapes: runs the query in the query text and hands each row (only the first with
    // `firstRowOnly`) to `readRow`, which appends it to a list or assigns it to the caller's object. False when
    // the connection is down (nothing logged) or the query fails; once the query ran the answer is true, also
    // when no row came or when reading a row threw (the exception is logged at level 3 and ends the walk).
    bool QueryRows(const RowReader& readRow, bool firstRowOnly);

private:
    // Logs `message` at level 3 when `condition` fails, and answers `condition`.
    bool Require(bool condition, const wchar_t* message);
    // Whether code page 1251 holds every character of `text`, which the connection needs to run the
    // statement; logs the text at level 3 when it does not.
    bool RequireStorable(const std::wstring& text);
    void LogException(const std::exception& error);

    static CDBActionDescr ReadActionRow(const FBC::Row& row);
    static CDBUserDescr ReadUserRow(const FBC::Row& row);
    static CDBGroupDescr ReadGroupRow(const FBC::Row& row);
};
