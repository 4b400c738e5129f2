// CdbLoggers, the application's data-access object: one method per statement of the application schema.
#pragma once

#include "database/CDBActionDescr.h"
#include "database/CDBActionDescrList.h"
#include "database/CDBArchPeriodDescr.h"
#include "database/CDBArchRecord.h"
#include "database/CDBArchRecordList.h"
#include "database/CDBDevLogicDescr.h"
#include "database/CDBDevTemplateDescr.h"
#include "database/CDBDevVarDescr.h"
#include "database/CDBDeviceDescr.h"
#include "database/CDBDeviceEventRecord.h"
#include "database/CDBDeviceLabelDescr.h"
#include "database/CDBDeviceTypeDescr.h"
#include "database/CDBEventRecord.h"
#include "database/CDBGroupDescr.h"
#include "database/CDBGroupDescrList.h"
#include "database/CDBHostDescr.h"
#include "database/CDBLabelDescr.h"
#include "database/CDBLabelDescrList.h"
#include "database/CDBRowList.h"
#include "database/CDBUserDescr.h"
#include "database/CDBUserDescrList.h"
#include "database/CdbAPIBase.h"
#include "dbclient/FBCIRow.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Reads rows into the row classes and writes them back as SQL. Texts go into the statements with their single
// quotes doubled (or as bound parameters), so every stored text equals the caller's text.
//
// Results follow a few shapes:
// - list queries append to the caller's list and never clear it; true once every row has come. A row the
//   engine or the link broke off, or one that could not be read, makes the answer false: the rows before it stay
//   appended, and the list is not the whole result;
// - single-row queries change the caller's object only when a row came; true once the query ran and its first
//   fetch answered (a row or none);
// - a read whose attachment is lost while it runs is made once more on a new attachment, in place of what the
//   failed run appended; a read that handed rows to a caller's function is not, since they cannot be taken back;
// - inserts answer the new id, or 0; they do not store it in the caller's object;
// - changes and deletes answer whether the engine took the statement; deleting a missing row succeeds.
// While the connection is down every method answers false or 0 at once and leaves its outputs untouched.
// A method that checks its arguments logs the refusal at level 3 (shared and own log) and touches nothing. A
// character that code page 1251 cannot hold is stored as '?'.
// A change commits at once unless its comment says it stays uncommitted for the caller to commit.
// A change of labels, device types, variables, templates, devices, their label links or logical parameters that
// another transaction refuses by holding its rows (another program's change, mostly) is undone and tried again
// after a pause that grows, up to kConflictAttempts tries; the last refusal is logged at level 3.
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
    // Grants the action to a user or a group; true without a new row when the grant exists already. Refused for
    // an id of 0.
    bool AllowAction(std::int32_t userOrGroupId, std::int32_t actionId);
    // Withdraws every grant of the pair. Refused for an id of 0.
    bool DenyAction(std::int32_t userOrGroupId, std::int32_t actionId);
    // As AllowAction and DenyAction, refusing a group id of 0 with the group's message.
    bool AllowGroupAction(std::int32_t groupId, std::int32_t actionId);
    bool DenyGroupAction(std::int32_t groupId, std::int32_t actionId);

    // Compares the stored password code of the row `user.m_id` with `passwordCode`, exactly: `result` 0 when
    // they are equal, 1 when there is no such row, 2 when they differ. False, with `result` untouched, when the
    // database gave no such answer: the connection is down, or the query, its fetch or the row's read failed.
    bool CheckUserPassword(const CDBUserDescr& user, const std::wstring& passwordCode, int& result);
    bool SetUserPassword(std::int32_t userId, const std::wstring& passwordCode);

    // Labels, device types, devices, their label links and variables. Adding or updating a device type is left
    // uncommitted for SaveDeviceType; the other changes commit. An update answers the row's id, or 0.

    bool GetLabelByText(const std::wstring& text, CDBLabelDescr& label);
    // By text.
    bool GetLabels(CDBLabelDescrList& labels);
    std::int32_t AddLabel(const CDBLabelDescr& label);
    bool DeleteLabel(std::int32_t id);

    // Every column but DATA.
    std::int32_t AddDeviceType(const CDBDeviceTypeDescr& type);
    std::int32_t UpdateDeviceType(const CDBDeviceTypeDescr& type);
    // The bytes of `type` as DATA of the row `typeId`, uncommitted; the position of its file moves.
    bool SaveDeviceTypeData(std::int32_t typeId, CDBDeviceTypeDescr& type);
    // Adds (id 0) or updates the type, stores its bytes when it holds any, and commits. Answers the id, or 0
    // when a step fails; then the steps of this call are rolled back and work that earlier calls left
    // uncommitted stays pending. The caller stores the id in `type`.
    std::int32_t SaveDeviceType(CDBDeviceTypeDescr& type);
    // These three read every column but DATA and empty the bytes of the object they fill.
    bool GetDeviceType(std::int32_t id, CDBDeviceTypeDescr& type);
    bool FindDeviceType(const std::wstring& devName, const std::wstring& devVers, CDBDeviceTypeDescr& type);
    // By name.
    bool GetDeviceTypes(CDBRowList<CDBDeviceTypeDescr>& types);
    // Replaces the bytes of `type` with DATA of the row `type.m_id`; a NULL DATA keeps them and answers true.
    // False when no row has that id.
    bool LoadDeviceTypeData(CDBDeviceTypeDescr& type);
    bool DeleteDeviceType(std::int32_t id);

    std::int32_t AddDevice(const CDBDeviceDescr& device);
    std::int32_t UpdateDevice(const CDBDeviceDescr& device);
    bool GetDevice(std::int32_t id, CDBDeviceDescr& device);
    // Refuses a serial number longer than 16 characters with an error line, before any query.
    bool GetDeviceBySerialNo(const std::wstring& serialNo, CDBDeviceDescr& device);
    // By serial number.
    bool GetDevices(CDBRowList<CDBDeviceDescr>& devices);
    bool GetDevicesByType(std::int32_t typeId, CDBRowList<CDBDeviceDescr>& devices);
    // The database removes the device's logical parameters with their values, its history, label links and
    // periods in the same statement.
    bool DeleteDevice(std::int32_t id);

    // A time outside the range of database timestamps is refused with an error line.
    std::int32_t AddDeviceLabel(const CDBDeviceLabelDescr& link);
    std::int32_t UpdateDeviceLabel(const CDBDeviceLabelDescr& link);
    // These three list current links (ISACTIVE 1) only: of a device by label, of a label by device, and all of
    // them by device.
    bool GetDeviceLabels(std::int32_t deviceId, CDBRowList<CDBDeviceLabelDescr>& links);
    bool GetLabelDevices(std::int32_t labelId, CDBRowList<CDBDeviceLabelDescr>& links);
    bool GetDeviceLabelsByState(CDBRowList<CDBDeviceLabelDescr>& links);

    std::int32_t AddDevVar(const CDBDevVarDescr& variable);
    std::int32_t UpdateDevVar(const CDBDevVarDescr& variable);
    // Every variable of the type.
    bool DeleteDevVars(std::int32_t typeId);
    // In no particular order.
    bool GetDevVars(std::int32_t typeId, CDBRowList<CDBDevVarDescr>& variables);
    // Makes `variables` the whole variable list of the type in one transaction: a row with an id (one of the
    // type's stored rows) is updated in place, so whatever refers to it stays bound; a row with id 0 is inserted;
    // every other stored row of the type is deleted. On success the new ids are written back into `variables`.
    // False when a statement fails or a row carries an id the type does not have: then nothing of this call is
    // kept, and `failedName` (when given) holds the VARNAME of the row that failed, or is empty when reading
    // or deleting failed.
    bool ReplaceDevVars(std::int32_t typeId, CDBRowList<CDBDevVarDescr>& variables,
                        std::wstring* failedName = nullptr);

    // Templates of device types, logical parameters of devices and logging periods. An update answers the
    // row's id, or 0.

    // In no particular order.
    bool GetDevTemplates(std::int32_t typeId, CDBRowList<CDBDevTemplateDescr>& templates);
    std::int32_t AddDevTemplate(const CDBDevTemplateDescr& devTemplate);
    std::int32_t UpdateDevTemplate(const CDBDevTemplateDescr& devTemplate);
    // Every template of the type.
    bool DeleteDevTemplates(std::int32_t typeId);

    // Runs `work` (calls of this object) in one transaction that first takes the row of the device type `typeId`,
    // so that two programs never change the same type's parts at once: while another transaction holds the row,
    // the whole unit is undone and tried again as a change is. The methods' own commits wait for the end of the
    // unit, which commits when `work` answers true; otherwise nothing of the unit stays, and work that earlier
    // calls left uncommitted stays pending (but for an attachment found gone before the commit, which took that
    // work too: CommitUnit). `work` may run more than once and must read what it depends on.
    bool ChangeDeviceTypeParts(std::int32_t typeId, const std::function<bool()>& work);

    // A type's part goes with its flag in one transaction, committed: HAS_TEMPLATE 0 and every template row of
    // the type; or HAS_VARS and HAS_TEMPLATE 0 and every variable and template row of the type. False when a
    // statement or the commit fails: then nothing of this call is kept (flags and rows stay as they were) and
    // work that earlier calls left uncommitted stays pending.
    bool DeleteTypeTemplate(std::int32_t typeId);
    bool DeleteTypeVariables(std::int32_t typeId);

    // In no particular order.
    bool GetDevLogics(std::int32_t deviceId, CDBRowList<CDBDevLogicDescr>& logics);
    // Without `commit` the change waits in the write transaction for the next commit or rollback.
    std::int32_t AddDevLogic(const CDBDevLogicDescr& logic, bool commit);
    std::int32_t UpdateDevLogic(const CDBDevLogicDescr& logic, bool commit);
    // Adds (id 0) or updates each parameter and commits them together. False when one fails: then the changes
    // of this call are rolled back and work that earlier calls left uncommitted stays pending. The ids of new
    // rows are not written back into `logics`.
    bool SaveDevLogics(const CDBRowList<CDBDevLogicDescr>& logics);
    // Every parameter of the device.
    bool DeleteDevLogics(std::int32_t deviceId);

    // DEVICE_ID, time and PERIOD of `period`; a time outside the range of database timestamps is refused with
    // an error line.
    bool AddArchPeriod(const CDBArchPeriodDescr& period);
    // The device's newest and oldest periods.
    bool GetLastArchPeriod(std::int32_t deviceId, CDBArchPeriodDescr& period);
    bool GetFirstArchPeriod(std::int32_t deviceId, CDBArchPeriodDescr& period);
    // The period in force at `time`: the newest row not later than it; `period` is left as it was when the
    // device has none so early. A time outside the range of database timestamps is refused with an error line.
    bool GetArchPeriodAt(std::int32_t deviceId, CTime time, CDBArchPeriodDescr& period);

    // Hosts, archive values and event logs. A time range selects from < DATETIME <= to; a time outside the range
    // of database timestamps is refused with an error line.

    // By computer name.
    bool GetHosts(CDBRowList<CDBHostDescr>& hosts);
    std::int32_t AddHost(const CDBHostDescr& host);
    // Answers the host's id, or 0.
    std::int32_t UpdateHost(const CDBHostDescr& host);

    // Leaves the value uncommitted: the archive save tool commits its values itself. DATA keeps every bit of the
    // double. A second value of the same parameter and time fails without an error line; a value that is not a
    // finite number is refused with an error line. Repeated calls reuse one prepared statement.
    bool AddArchRecord(const CDBArchRecord& record);
    // The parameter's values in the range, by time.
    bool GetArchRecords(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records);
    // As GetArchRecords, each value handed to `take` as it is read, until `take` answers false (the answer is true
    // then all the same).
    bool GetArchRecords(std::int32_t paramId, CTime from, CTime to,
                        const std::function<bool(const CDBArchRecord& record)>& take);

    // Inserts the event with its text in one statement (an empty text leaves TEXT NULL) and commits. On failure
    // nothing of the event is stored and work that other calls left uncommitted stays pending. A character that
    // code page 1251 cannot hold is stored as '?' and logged at level 3.
    bool AddEvent(const CDBEventRecord& event);
    // By time.
    bool GetEvents(CTime from, CTime to, CDBRowList<CDBEventRecord>& events);
    // As GetEvents, each event handed to `take` as it is read, until `take` answers false (the answer is true
    // then all the same).
    bool GetEvents(CTime from, CTime to, const std::function<bool(CDBEventRecord&& event)>& take);
    // As the above, with each event's TEXT left out of the record and handed as its code page 1251 bytes (up to
    // the first zero byte), valid until `take` returns: the caller decodes it into the form it keeps.
    bool GetEventsWithTextBytes(CTime from, CTime to,
                                const std::function<bool(const CDBEventRecord& event, std::string_view text)>& take);
    // As AddEvent, but uncommitted: the caller commits a downloaded event log once after its last event.
    bool AddDeviceEvent(const CDBDeviceEventRecord& event);
    // By time, and the events of one second by NUMBER.
    bool GetDeviceEvents(std::int32_t deviceId, CTime from, CTime to, CDBRowList<CDBDeviceEventRecord>& events);

protected:
    using RowReader = std::function<void(const FBC::Row& row)>;
    using ParameterBinder = std::function<void(FBC::IStatement& statement)>;
    // Answers false to end the walk.
    using StatementReader = std::function<bool(FBC::IStatement& statement)>;

    // The query shapes: runs the query in the query text and hands each row (only the first with
    // `firstRowOnly`) to `readRow`, which appends it to a list or assigns it to the caller's object. True once
    // every row has come (none, or the first with `firstRowOnly`). False when the connection is down (nothing
    // logged), when the query or a fetch fails, or when reading a row threw (logged at level 3; it ends the walk).
    // A run whose attachment was lost is made once more (RepeatOnNewAttachment) on a new attachment, which first
    // takes back by `discard` the rows the failed run handed over; without `discard`, only a run that handed over
    // none. When no new attachment can be made, the rows handed over stay.
    bool QueryRows(const RowReader& readRow, bool firstRowOnly, const std::function<void()>& discard = {});
    // The list query of the query text, whose "?" parameters `bind` sets, on a statement that stays prepared from
    // call to call: each row is fetched into the statement and handed to `readRow`, which reads its columns by
    // number, until it answers false (true then). Answers and is made once more as QueryRows.
    bool QueryPreparedRows(const ParameterBinder& bind, const StatementReader& readRow,
                           const std::function<void()>& discard = {});

private:
    // Runs `insert` unless `select` finds a row with a USERID, as one change made once more on a new attachment.
    bool InsertUnlessFound(const std::wstring& select, const std::wstring& insert);
    // Runs `run` (a read counting in `handed` the rows it hands over) with RepeatOnNewAttachment: made once more when
    // its rows can be taken back by `discard`, or it handed none.
    bool RepeatRead(const std::function<bool(std::size_t& handed)>& run, const std::function<void()>& discard);
    // One run of QueryRows and QueryPreparedRows; `handed` counts the rows handed to `readRow`.
    bool RunRowQuery(const RowReader& readRow, bool firstRowOnly, std::size_t& handed);
    bool RunPreparedQuery(const ParameterBinder& bind, const StatementReader& readRow, std::size_t& handed);
    // At the start of a run made once more, on its new attachment: takes back (by `discard`) the rows the failed run
    // handed over, if any. A failed run whose attachment cannot be replaced keeps them.
    static void TakeBack(std::size_t& handed, const std::function<void()>& discard);
    // Logs `message` at level 3 when `condition` fails, and answers `condition`.
    bool Require(bool condition, const wchar_t* message);
    void LogException(const std::exception& error);

    static CDBActionDescr ReadActionRow(const FBC::Row& row);
    static CDBUserDescr ReadUserRow(const FBC::Row& row);
    static CDBGroupDescr ReadGroupRow(const FBC::Row& row);

    // Runs "insert into <table> (ID, <columns>) values (<id>, <values>)" with the id that `procedure` draws
    // (InsertWithNewId, with `bind` setting the "?" parameters of `values`); the statement is left in the
    // query text. Returns the id, or 0 on failure.
    std::int32_t InsertRow(const char* procedure, const wchar_t* table, const std::wstring& columns,
                           const std::wstring& values, bool commit,
                           const std::function<void(FBC::IStatement&)>& bind = {});
    // Runs "update <table> set <assignments> where ID = <id>"; the statement is left in the query text.
    bool UpdateRow(const wchar_t* table, const std::wstring& assignments, std::int32_t id, bool commit);
    // Formats `time` as a quoted UTC literal into `literal`; logs at level 3 and answers false when it lies
    // outside the range of database timestamps.
    bool RequireTime(CTime time, std::wstring& literal);
    // Runs `run` between a savepoint and, when it answers false, a rollback to that savepoint, so a failed
    // batch leaves none of its statements for the next commit. False when the savepoint cannot be set.
    bool WithinSavepoint(const std::function<bool()>& run);
    // Undoes a failed batch with the savepoint statement `undo`; when nothing was pending before the batch, or the
    // undo fails, rolls the whole write transaction back.
    void UndoToSavepoint(const wchar_t* undo, bool pendingBefore);
    // Runs `write` (a change or a batch that undoes itself on failure) until it succeeds, fails otherwise than by
    // another transaction's lock, or has been refused kConflictAttempts times. Inside another such call it runs
    // once: the outermost write is tried again as a whole.
    bool RetryOnConflict(const std::function<bool()>& write);
    // RetryOnConflict for a write that answers an id, 0 on failure.
    std::int32_t RetryOnConflictId(const std::function<std::int32_t()>& write);
    // ExecuteSql of `sql` with RetryOnConflict, committing unless inside ChangeDeviceTypeParts.
    bool ExecuteRetried(const std::wstring& sql);
    // The commit flag a change gets: none inside ChangeDeviceTypeParts, whose end commits.
    bool Committing(bool commit) const { return commit && m_unitDepth == 0; }
    // Commits a batch unless it runs inside ChangeDeviceTypeParts.
    bool CommitBatch();
    // The end of a unit: its commit. When the check before it finds the attachment gone, the unit's changes went
    // with it: they are ended here (Rollback), so no later commit of another caller is told they were lost, and
    // the connection may attach anew.
    bool CommitUnit();

    static CDBLabelDescr ReadLabelRow(const FBC::Row& row);
    static CDBDeviceTypeDescr ReadDeviceTypeRow(const FBC::Row& row);
    static CDBDeviceDescr ReadDeviceRow(const FBC::Row& row);
    static CDBDeviceLabelDescr ReadDeviceLabelRow(const FBC::Row& row);
    static CDBDevVarDescr ReadDevVarRow(const FBC::Row& row);
    static CDBDevTemplateDescr ReadDevTemplateRow(const FBC::Row& row);
    static CDBDevLogicDescr ReadDevLogicRow(const FBC::Row& row);
    static CDBArchPeriodDescr ReadArchPeriodRow(const FBC::Row& row);

    // Inserts one row of an event table: `columns` and `values` without TEXT, which takes `text` as its code
    // page 1251 bytes in a blob, or stays NULL when the text is empty. Uncommitted.
    bool InsertEvent(const wchar_t* table, const std::wstring& columns, const std::wstring& values,
                     const std::wstring& text);
    // One run of InsertEvent.
    bool InsertEventRow(const wchar_t* table, const std::wstring& columns, const std::wstring& values,
                        const std::wstring& text);
    // GetArchRecords and GetEvents, with the discard of a list read (null for a caller's function).
    bool ReadArchRecords(std::int32_t paramId, CTime from, CTime to,
                         const std::function<bool(const CDBArchRecord& record)>& take,
                         const std::function<void()>& discard);
    bool ReadEvents(CTime from, CTime to, const std::function<bool(CDBEventRecord&& event)>& take,
                    const std::function<void()>& discard);
    // An event row's TEXT from the statement's columns `column` (a short text) and `column` + 1 (a long one, as
    // its blob), up to its first zero byte; empty when NULL. Throws when it cannot be read.
    std::wstring ReadEventText(FBC::IStatement& statement, int column);
    // The same text as its code page 1251 bytes, into `bytes`.
    void ReadEventTextBytes(FBC::IStatement& statement, int column, std::string& bytes);

    static CDBHostDescr ReadHostRow(const FBC::Row& row);
    // The columns PARAM_ID, DATETIME, STATE, DATA, in this order.
    static CDBArchRecord ReadArchRow(FBC::IStatement& statement);
    // DATETIME, USER_ID, HOST_ID, ACTION_ID and the TEXT columns, in this order.
    CDBEventRecord ReadEventRow(FBC::IStatement& statement);
    // The same columns but TEXT.
    static CDBEventRecord ReadEventFields(FBC::IStatement& statement);
    // DATETIME, DEVICE_ID, NUMBER, BIT_INDEX, BIT_ACTIVE and the TEXT columns, in this order.
    CDBDeviceEventRecord ReadDeviceEventRow(FBC::IStatement& statement);

    int m_retryDepth = 0;
    int m_unitDepth = 0;
};
