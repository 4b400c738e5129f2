// Labels, device types, devices, label links and device variables: the statements of LABEL, SUPDEVTYPE, DEVICE,
// DEVICELABEL and DEVVAR.
#include "database/CdbLoggers.h"

#include "database/CdbLoggers_p.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

using cdbloggers::Assignments;
using cdbloggers::ColumnLiterals;
using cdbloggers::ColumnNames;
using cdbloggers::ColumnValues;
using cdbloggers::GetInt32;
using cdbloggers::GetText;
using cdbloggers::GetTime;
using cdbloggers::Number;
using cdbloggers::Quoted;
using cdbloggers::TruncateTo;

namespace {

// SERIAL_NO is a VARCHAR(16).
constexpr std::size_t kMaxSerialNoLength = 16;

// The batch savepoint of SaveDeviceType and SaveDevLogics, which never nest.
const wchar_t kSetSavepoint[] = L"savepoint CDBLOGGERS_BATCH";
// Rolling back to the savepoint keeps the statements before it; UndoToSavepoint runs this only
// when the transaction held earlier changes, and rolls back everything if this statement fails.
const wchar_t kUndoSavepoint[] = L"rollback to savepoint CDBLOGGERS_BATCH";
// The savepoint of ChangeDeviceTypeParts, around its batches.
const wchar_t kSetUnitSavepoint[] = L"savepoint CDBLOGGERS_TYPE_PARTS";
// A name of its own keeps a batch savepoint, set by a call inside the work of
// ChangeDeviceTypeParts, from replacing this one, so a failed unit still returns to the state it
// started from.
const wchar_t kUndoUnitSavepoint[] = L"rollback to savepoint CDBLOGGERS_TYPE_PARTS";

// The columns of SUPDEVTYPE but ID and DATA.
ColumnValues DeviceTypeColumns(const CDBDeviceTypeDescr& type)
{
    // One list feeds both AddDeviceType (ColumnNames and ColumnLiterals) and UpdateDeviceType
    // (Assignments), so a column added here reaches the insert and the update together; text goes
    // through Quoted, numbers through Number.
    return {{L"DEV_NAME", Quoted(type.m_devName)},
            {L"DEV_VERS", Quoted(type.m_devVers)},
            {L"PROTOCOL_VERS", Number(type.m_protocolVers)},
            {L"HAS_VARS", Number(type.m_hasVars)},
            {L"HAS_TEMPLATE", Number(type.m_hasTemplate)}};
}

// The columns of DEVICE but ID.
ColumnValues DeviceColumns(const CDBDeviceDescr& device)
{
    // Shared by AddDevice and UpdateDevice; STATE is written as a plain number and read back in
    // ReadDeviceRow through a cast to 16 bits.
    return {{L"DEV_TYPE_ID", Number(device.m_devTypeId)},
            {L"SERIAL_NO", Quoted(device.m_serialNo)},
            {L"STATE", Number(device.m_state)},
            {L"HAS_LOGIC", Number(device.m_hasLogic)}};
}

// The columns of DEVICELABEL but ID, with the times already quoted.
ColumnValues DeviceLabelColumns(const CDBDeviceLabelDescr& link, const std::wstring& beginTime,
                                const std::wstring& endTime)
{
    // The times come from RequireTime already in literal form, so they go in as they are rather
    // than through Quoted, unlike every other text column here.
    return {{L"DEVICE_ID", Number(link.m_deviceId)},
            {L"LABEL_ID", Number(link.m_labelId)},
            {L"ISACTIVE", Number(link.m_isActive)},
            {L"BEGIN_TIME", beginTime},
            {L"END_TIME", endTime}};
}

// The columns of DEVVAR but ID.
ColumnValues DevVarColumns(const CDBDevVarDescr& variable)
{
    // Feeds AddDevVar, UpdateDevVar and both the inserts and the updates of ReplaceDevVars, so all
    // of them write the same seven columns.
    return {{L"DEVTYPE_ID", Number(variable.m_devTypeId)},
            {L"SHOWTEXT", Quoted(variable.m_showText)},
            {L"VARNAME", Quoted(variable.m_varName)},
            {L"VARTYPE", Number(variable.m_varType)},
            {L"VARSIZE", Number(variable.m_varSize)},
            {L"VARADDR", Number(variable.m_varAddr)},
            {L"WRITABLE", Number(variable.m_writable)}};
}

// The columns a query read; the bytes are emptied, while the holder's column and buffer size stay the caller's.
void AssignDeviceType(CDBDeviceTypeDescr& type, const CDBDeviceTypeDescr& read)
{
    // Used by GetDeviceType and FindDeviceType; DATA is never read by those queries, and only
    // LoadDeviceTypeData fills the bytes afterwards.
    type.m_id = read.m_id;
    type.m_protocolVers = read.m_protocolVers;
    type.m_devName = read.m_devName;
    type.m_devVers = read.m_devVers;
    type.m_hasVars = read.m_hasVars;
    type.m_hasTemplate = read.m_hasTemplate;
    // With the bytes emptied, a later SaveDeviceType on this holder skips SaveDeviceTypeData,
    // because it writes DATA only when the length is not zero, so the stored blob is kept.
    type.GetMemFile().SetLength(0);
}

}

// ID goes into a local before the call, so the two columns are read in a fixed order; C++ leaves
// the order in which function arguments are evaluated unspecified.
CDBLabelDescr CdbLoggers::ReadLabelRow(const FBC::Row& row)
{
    const std::int32_t id = GetInt32(row, "ID");
    return CDBLabelDescr(id, GetText(row, "LABEL"));
}

// The constructor takes protocolVers before the two names, unlike the column order; DATA is not
// read here.
CDBDeviceTypeDescr CdbLoggers::ReadDeviceTypeRow(const FBC::Row& row)
{
    const std::int32_t id = GetInt32(row, "ID");
    const std::wstring devName = GetText(row, "DEV_NAME");
    const std::wstring devVers = GetText(row, "DEV_VERS");
    const std::int32_t protocolVers = GetInt32(row, "PROTOCOL_VERS");
    const std::int32_t hasVars = GetInt32(row, "HAS_VARS");
    return CDBDeviceTypeDescr(id, protocolVers, devName, devVers, hasVars, GetInt32(row, "HAS_TEMPLATE"));
}

CDBDeviceDescr CdbLoggers::ReadDeviceRow(const FBC::Row& row)
{
    const std::int32_t id = GetInt32(row, "ID");
    const std::int32_t devTypeId = GetInt32(row, "DEV_TYPE_ID");
    const std::wstring serialNo = GetText(row, "SERIAL_NO");
    // The state word is 16 bits wide; the INTEGER column holds it without sign.
    const auto state = static_cast<std::uint16_t>(GetInt32(row, "STATE"));
    return CDBDeviceDescr(id, devTypeId, serialNo, state, GetInt32(row, "HAS_LOGIC"));
}

// Each field is set in turn on a default-built link; both times pass through GetTime.
CDBDeviceLabelDescr CdbLoggers::ReadDeviceLabelRow(const FBC::Row& row)
{
    CDBDeviceLabelDescr link;
    link.m_id = GetInt32(row, "ID");
    link.m_deviceId = GetInt32(row, "DEVICE_ID");
    link.m_labelId = GetInt32(row, "LABEL_ID");
    link.m_isActive = GetInt32(row, "ISACTIVE");
    link.m_beginTime = GetTime(row, "BEGIN_TIME");
    link.m_endTime = GetTime(row, "END_TIME");
    return link;
}

// Filled field by field from a default-built variable, so a field with no line here keeps its
// default value.
CDBDevVarDescr CdbLoggers::ReadDevVarRow(const FBC::Row& row)
{
    CDBDevVarDescr variable;
    variable.m_id = GetInt32(row, "ID");
    variable.m_devTypeId = GetInt32(row, "DEVTYPE_ID");
    variable.m_showText = GetText(row, "SHOWTEXT");
    variable.m_varName = GetText(row, "VARNAME");
    variable.m_varType = GetInt32(row, "VARTYPE");
    variable.m_varSize = GetInt32(row, "VARSIZE");
    variable.m_varAddr = GetInt32(row, "VARADDR");
    variable.m_writable = GetInt32(row, "WRITABLE");
    return variable;
}

// The connection's lock is held across setting the savepoint, running the batch and undoing it, so
// statements from another thread cannot fall between these steps. The lock is recursive, so run
// may itself call members that take it. Nothing is committed here: the callers follow a true
// result with CommitBatch. For example, in SaveDeviceType a new row inserted before a failed blob
// write is removed again by the undo.
bool CdbLoggers::WithinSavepoint(const std::function<bool()>& run)
{
    // A failed statement undoes itself; the savepoint also undoes the statements of the batch before it, and
    // leaves what earlier calls put in the write transaction.
    std::lock_guard<std::recursive_mutex> lock(m_fbc.GetLock());
    // This is read before the savepoint exists, because the savepoint statement could itself count
    // as a pending change.
    const bool pendingBefore = m_fbc.HasPendingChanges();
    // If the savepoint cannot be set, run never executes and nothing needs undoing.
    if (!ExecuteSql(kSetSavepoint, false))
        return false;
    if (run())
        return true;
    UndoToSavepoint(kUndoSavepoint, pendingBefore);
    return false;
}

// There are three cases. When nothing was pending before, the undo statement is skipped and the
// whole transaction is rolled back. When changes were pending and the undo succeeds, the earlier
// changes stay. When the undo fails, Rollback discards the earlier changes as well.
void CdbLoggers::UndoToSavepoint(const wchar_t* undo, bool pendingBefore)
{
    // With nothing of earlier calls in it the transaction ends, so it holds nothing a lost or closed connection
    // could be said to have taken with it.
    if (!pendingBefore || !m_fbc.Execute(undo, false))
        m_fbc.Rollback();
}

// The match on LABEL is exact, and the callback overwrites label with each row it is given.
bool CdbLoggers::GetLabelByText(const std::wstring& text, CDBLabelDescr& label)
{
    m_query = L"select * from LABEL where LABEL = " + Quoted(text);
    return QueryRows([&label](const FBC::Row& row) { label = ReadLabelRow(row); }, true);
}

// Rows come back sorted by their text and are appended with AddTail.
bool CdbLoggers::GetLabels(CDBLabelDescrList& labels)
{
    m_query = L"select * from LABEL order by LABEL";
    return QueryRows([&labels](const FBC::Row& row) { labels.AddTail(ReadLabelRow(row)); }, false, TruncateTo(labels));
}

// Inserts the single LABEL column with its own commit flag set to true, repeated through
// RetryOnConflictId; the result is an id, where 0 is the failure value seen elsewhere in this
// file.
std::int32_t CdbLoggers::AddLabel(const CDBLabelDescr& label)
{
    return RetryOnConflictId([&] { return InsertRow("SP_GEN_LABEL_ID", L"LABEL", L"LABEL", Quoted(label.m_label), true); });
}

// The statement is kept in m_query before ExecuteRetried runs it.
bool CdbLoggers::DeleteLabel(std::int32_t id)
{
    m_query = L"delete from LABEL where ID = " + Number(id);
    return ExecuteRetried(m_query);
}

// No retry wrapper and a false commit flag: SaveDeviceType calls this inside its savepoint, and
// RetryOnConflict and CommitBatch there cover the whole batch.
std::int32_t CdbLoggers::AddDeviceType(const CDBDeviceTypeDescr& type)
{
    const ColumnValues columns = DeviceTypeColumns(type);
    return InsertRow("SP_GEN_SUPDEVTYPE_ID", L"SUPDEVTYPE", ColumnNames(columns), ColumnLiterals(columns), false);
}

// Returns type.m_id when UpdateRow succeeds and 0 otherwise, the value SaveDeviceType treats as
// failure.
std::int32_t CdbLoggers::UpdateDeviceType(const CDBDeviceTypeDescr& type)
{
    return UpdateRow(L"SUPDEVTYPE", Assignments(DeviceTypeColumns(type)), type.m_id, false) ? type.m_id : 0;
}

// The id comes from the typeId argument rather than from type.m_id, because for a new type
// SaveDeviceType passes the fresh id while type.m_id is still 0; WriteBlob binds the one '?' from
// type.
bool CdbLoggers::SaveDeviceTypeData(std::int32_t typeId, CDBDeviceTypeDescr& type)
{
    m_query = L"update SUPDEVTYPE set DATA = ? where ID = " + Number(typeId);
    return WriteBlob(m_query, type, false);
}

// Example: with m_id 0 and empty bytes, the type is inserted, the blob write is skipped, and the
// batch is committed. A retry runs the whole lambda again, and because the undo removed the
// earlier insert, it inserts anew. The new id is only returned; type.m_id is left as it was.
std::int32_t CdbLoggers::SaveDeviceType(CDBDeviceTypeDescr& type)
{
    std::int32_t id = 0;
    const bool saved = RetryOnConflict([this, &type, &id] {
        return WithinSavepoint([this, &type, &id] {
                   id = type.m_id == 0 ? AddDeviceType(type) : UpdateDeviceType(type);
                   if (id == 0)
                       return false;
                   return type.GetMemFile().GetLength() == 0 || SaveDeviceTypeData(id, type);
               }) &&
               CommitBatch();
    });
    // id can be nonzero even when CommitBatch failed, so saved alone decides the result.
    return saved ? id : 0;
}

// Goes through AssignDeviceType, so the caller's holder keeps its own buffer and its bytes are
// emptied.
bool CdbLoggers::GetDeviceType(std::int32_t id, CDBDeviceTypeDescr& type)
{
    m_query = L"select * from SUPDEVTYPE where ID = " + Number(id) + L" order by DEV_NAME";
    return QueryRows([&type](const FBC::Row& row) { AssignDeviceType(type, ReadDeviceTypeRow(row)); }, true);
}

// Both name and version must match exactly.
bool CdbLoggers::FindDeviceType(const std::wstring& devName, const std::wstring& devVers, CDBDeviceTypeDescr& type)
{
    m_query = L"select * from SUPDEVTYPE where DEV_NAME = " + Quoted(devName) + L" and DEV_VERS = " +
              Quoted(devVers) + L" order by DEV_NAME";
    return QueryRows([&type](const FBC::Row& row) { AssignDeviceType(type, ReadDeviceTypeRow(row)); }, true);
}

bool CdbLoggers::GetDeviceTypes(CDBRowList<CDBDeviceTypeDescr>& types)
{
    m_query = L"select * from SUPDEVTYPE order by DEV_NAME";
    return QueryRows([&types](const FBC::Row& row) { types.AddTail(ReadDeviceTypeRow(row)); }, false, TruncateTo(types));
}

// Selects by type.m_id, so a type found through GetDeviceType or FindDeviceType first has the id
// this needs.
bool CdbLoggers::LoadDeviceTypeData(CDBDeviceTypeDescr& type)
{
    m_query = L"select * from SUPDEVTYPE where ID = " + Number(type.m_id);
    return ReadBlob(m_query, type);
}

bool CdbLoggers::DeleteDeviceType(std::int32_t id)
{
    m_query = L"delete from SUPDEVTYPE where ID = " + Number(id);
    return ExecuteRetried(m_query);
}

// The literals are built once, outside the lambda, so each retry sends the same values.
std::int32_t CdbLoggers::AddDevice(const CDBDeviceDescr& device)
{
    const ColumnValues columns = DeviceColumns(device);
    return RetryOnConflictId(
        [&] { return InsertRow("SP_GEN_DEVICE_ID", L"DEVICE", ColumnNames(columns), ColumnLiterals(columns), true); });
}

// The assignment text is built once and reused by every retry; the result is device.m_id on
// success and 0 otherwise.
std::int32_t CdbLoggers::UpdateDevice(const CDBDeviceDescr& device)
{
    const std::wstring assignments = Assignments(DeviceColumns(device));
    return RetryOnConflict([&] { return UpdateRow(L"DEVICE", assignments, device.m_id, true); }) ? device.m_id : 0;
}

bool CdbLoggers::GetDevice(std::int32_t id, CDBDeviceDescr& device)
{
    m_query = L"select * from DEVICE where ID = " + Number(id);
    return QueryRows([&device](const FBC::Row& row) { device = ReadDeviceRow(row); }, true);
}

// A longer serial number could not equal a value of the VARCHAR(16) column, so the lookup is
// refused early: a 17-character serial is logged at level 3 and no query runs.
bool CdbLoggers::GetDeviceBySerialNo(const std::wstring& serialNo, CDBDeviceDescr& device)
{
    if (serialNo.size() > kMaxSerialNoLength) {
        LogBoth(3, L"The length of the serial number '" + serialNo + L"' exceeds the maximum (" +
                       std::to_wstring(kMaxSerialNoLength) + L" characters)");
        return false;
    }
    m_query = L"select * from DEVICE where SERIAL_NO = " + Quoted(serialNo);
    return QueryRows([&device](const FBC::Row& row) { device = ReadDeviceRow(row); }, true);
}

// Sorted by serial number and appended with AddTail.
bool CdbLoggers::GetDevices(CDBRowList<CDBDeviceDescr>& devices)
{
    m_query = L"select * from DEVICE order by SERIAL_NO";
    return QueryRows([&devices](const FBC::Row& row) { devices.AddTail(ReadDeviceRow(row)); }, false, TruncateTo(devices));
}

// Same ordering as GetDevices, limited to one type.
bool CdbLoggers::GetDevicesByType(std::int32_t typeId, CDBRowList<CDBDeviceDescr>& devices)
{
    m_query = L"select * from DEVICE where DEV_TYPE_ID = " + Number(typeId) + L" order by SERIAL_NO";
    return QueryRows([&devices](const FBC::Row& row) { devices.AddTail(ReadDeviceRow(row)); }, false, TruncateTo(devices));
}

bool CdbLoggers::DeleteDevice(std::int32_t id)
{
    m_query = L"delete from DEVICE where ID = " + Number(id);
    return ExecuteRetried(m_query);
}

// Both times must pass RequireTime before any statement runs; if the begin time fails, the end
// time is not checked and 0 is returned.
std::int32_t CdbLoggers::AddDeviceLabel(const CDBDeviceLabelDescr& link)
{
    std::wstring beginTime;
    std::wstring endTime;
    if (!RequireTime(link.m_beginTime, beginTime) || !RequireTime(link.m_endTime, endTime))
        return 0;
    const ColumnValues columns = DeviceLabelColumns(link, beginTime, endTime);
    return RetryOnConflictId([&] {
        return InsertRow("SP_GEN_DEVICELABEL_ID", L"DEVICELABEL", ColumnNames(columns), ColumnLiterals(columns), true);
    });
}

// Rewrites every column but ID, ISACTIVE and both times included, so the caller's link has to
// carry all of them.
std::int32_t CdbLoggers::UpdateDeviceLabel(const CDBDeviceLabelDescr& link)
{
    std::wstring beginTime;
    std::wstring endTime;
    if (!RequireTime(link.m_beginTime, beginTime) || !RequireTime(link.m_endTime, endTime))
        return 0;
    const std::wstring assignments = Assignments(DeviceLabelColumns(link, beginTime, endTime));
    return RetryOnConflict([&] { return UpdateRow(L"DEVICELABEL", assignments, link.m_id, true); }) ? link.m_id : 0;
}

// Only links with ISACTIVE = 1 are returned; inactive rows stay in the table.
bool CdbLoggers::GetDeviceLabels(std::int32_t deviceId, CDBRowList<CDBDeviceLabelDescr>& links)
{
    m_query =
        L"select * from DEVICELABEL where DEVICE_ID = " + Number(deviceId) + L" and ISACTIVE = 1 order by LABEL_ID";
    return QueryRows([&links](const FBC::Row& row) { links.AddTail(ReadDeviceLabelRow(row)); }, false, TruncateTo(links));
}

// The counterpart of GetDeviceLabels, from the side of the label and sorted by device.
bool CdbLoggers::GetLabelDevices(std::int32_t labelId, CDBRowList<CDBDeviceLabelDescr>& links)
{
    m_query =
        L"select * from DEVICELABEL where LABEL_ID = " + Number(labelId) + L" and ISACTIVE = 1 order by DEVICE_ID";
    return QueryRows([&links](const FBC::Row& row) { links.AddTail(ReadDeviceLabelRow(row)); }, false, TruncateTo(links));
}

// Every active link of every device, grouped by device through the ordering.
bool CdbLoggers::GetDeviceLabelsByState(CDBRowList<CDBDeviceLabelDescr>& links)
{
    m_query = L"select * from DEVICELABEL where ISACTIVE = 1 order by DEVICE_ID";
    return QueryRows([&links](const FBC::Row& row) { links.AddTail(ReadDeviceLabelRow(row)); }, false, TruncateTo(links));
}

// Columns built once, outside the retried insert, like AddDevice.
std::int32_t CdbLoggers::AddDevVar(const CDBDevVarDescr& variable)
{
    const ColumnValues columns = DevVarColumns(variable);
    return RetryOnConflictId(
        [&] { return InsertRow("SP_GEN_DEVVAR_ID", L"DEVVAR", ColumnNames(columns), ColumnLiterals(columns), true); });
}

// Returns variable.m_id on success and 0 otherwise.
std::int32_t CdbLoggers::UpdateDevVar(const CDBDevVarDescr& variable)
{
    const std::wstring assignments = Assignments(DevVarColumns(variable));
    return RetryOnConflict([&] { return UpdateRow(L"DEVVAR", assignments, variable.m_id, true); }) ? variable.m_id
                                                                                                    : 0;
}

// Deletes only the DEVVAR rows; HAS_VARS, HAS_TEMPLATE and DEVTEMPLATE are left as they are,
// unlike DeleteTypeVariables.
bool CdbLoggers::DeleteDevVars(std::int32_t typeId)
{
    m_query = L"delete from DEVVAR where DEVTYPE_ID = " + Number(typeId);
    return ExecuteRetried(m_query);
}

// The flag is cleared and the template rows are deleted in one savepoint, so both are committed or
// neither is.
bool CdbLoggers::DeleteTypeTemplate(std::int32_t typeId)
{
    return RetryOnConflict([this, typeId] {
        return WithinSavepoint([this, typeId] {
                   return ExecuteSql(L"update SUPDEVTYPE set HAS_TEMPLATE = 0 where ID = " + Number(typeId), false) &&
                          ExecuteSql(L"delete from DEVTEMPLATE where DEVTYPE_ID = " + Number(typeId), false);
               }) &&
               CommitBatch();
    });
}

// Both flags are cleared, and the templates are deleted before the variables; template rows carry
// DEVVAR_ID values that refer to these variables.
bool CdbLoggers::DeleteTypeVariables(std::int32_t typeId)
{
    return RetryOnConflict([this, typeId] {
        return WithinSavepoint([this, typeId] {
                   return ExecuteSql(L"update SUPDEVTYPE set HAS_VARS = 0, HAS_TEMPLATE = 0 where ID = " +
                                         Number(typeId),
                                     false) &&
                          ExecuteSql(L"delete from DEVTEMPLATE where DEVTYPE_ID = " + Number(typeId), false) &&
                          ExecuteSql(L"delete from DEVVAR where DEVTYPE_ID = " + Number(typeId), false);
               }) &&
               CommitBatch();
    });
}

bool CdbLoggers::GetDevVars(std::int32_t typeId, CDBRowList<CDBDevVarDescr>& variables)
{
    m_query = L"select * from DEVVAR where DEVTYPE_ID = " + Number(typeId);
    return QueryRows([&variables](const FBC::Row& row) { variables.AddTail(ReadDevVarRow(row)); }, false, TruncateTo(variables));
}

// Example: stored ids {5, 7} and variables {7, new}. Row 5 is deleted, row 7 is updated and the
// new one is inserted, say as 9. After the commit the list reads 7, 9. A nonzero id that is not
// stored stops everything before any change is made.
bool CdbLoggers::ReplaceDevVars(std::int32_t typeId, CDBRowList<CDBDevVarDescr>& variables, std::wstring* failedName)
{
    // Tried again as a whole: the stored rows are read anew each time.
    return RetryOnConflict([&] {
        // Cleared on every attempt, so a name set by a failed attempt does not outlive a retry
        // that succeeds.
        if (failedName != nullptr)
            failedName->clear();
        CDBRowList<CDBDevVarDescr> stored;
        if (!GetDevVars(typeId, stored))
            return false;
        const auto isStored = [&stored](std::int32_t id) {
            return std::any_of(stored.begin(), stored.end(),
                               [id](const CDBDevVarDescr& row) { return row.m_id == id; });
        };
        for (const CDBDevVarDescr& variable : variables) {
            if (variable.m_id != 0 && !isStored(variable.m_id)) {
                LogBoth(3, L"The variable '" + variable.m_varName + L"' carries the id " + Number(variable.m_id) +
                               L", which no variable of the device type " + Number(typeId) + L" has");
                if (failedName != nullptr)
                    *failedName = variable.m_varName;
                return false;
            }
        }
        // The ids follow the order of variables and are written back only after the commit, so a
        // failed attempt leaves every id of the list unchanged and a retry inserts the new ones
        // again.
        std::vector<std::int32_t> ids;
        const bool saved = WithinSavepoint([&] {
            // Stored rows that no variable keeps are deleted before any insert or update runs.
            for (const CDBDevVarDescr& row : stored) {
                const bool kept = std::any_of(variables.begin(), variables.end(), [&row](const CDBDevVarDescr& variable) {
                    return variable.m_id == row.m_id;
                });
                if (kept)
                    continue;
                m_query = L"delete from DEVVAR where ID = " + Number(row.m_id);
                if (!ExecuteSql(m_query, false))
                    return false;
            }
            for (const CDBDevVarDescr& variable : variables) {
                const ColumnValues columns = DevVarColumns(variable);
                std::int32_t id = variable.m_id;
                if (id == 0)
                    id = InsertRow("SP_GEN_DEVVAR_ID", L"DEVVAR", ColumnNames(columns), ColumnLiterals(columns), false);
                else if (!UpdateRow(L"DEVVAR", Assignments(columns), id, false))
                    id = 0;
                if (id == 0) {
                    if (failedName != nullptr)
                        *failedName = variable.m_varName;
                    return false;
                }
                ids.push_back(id);
            }
            return true;
        });
        if (!saved || !CommitBatch())
            return false;
        // When saved is true, each variable has pushed exactly one id, because every path through
        // the loop either pushes or returns false, so this walk stays within ids.
        auto id = ids.begin();
        for (CDBDevVarDescr& variable : variables)
            variable.m_id = *id++;
        return true;
    });
}

// Sets a savepoint of its own and then touches the SUPDEVTYPE row so that the type stays locked
// while work runs. If work fails, the unit is undone; otherwise CommitUnit ends it. The whole
// sequence is retried on conflict.
bool CdbLoggers::ChangeDeviceTypeParts(std::int32_t typeId, const std::function<bool()>& work)
{
    return RetryOnConflict([&] {
        // Read before the savepoint, for the same reason as in WithinSavepoint.
        const bool pendingBefore = m_fbc.HasPendingChanges();
        if (!ExecuteSql(kSetUnitSavepoint, false))
            return false;
        // A change that keeps the row as it is still takes its lock until the end of the transaction.
        bool done = ExecuteSql(L"update SUPDEVTYPE set HAS_VARS = HAS_VARS where ID = " + Number(typeId), false);
        if (done) {
            // m_unitDepth is raised only while work runs and is brought back before either the
            // undo or the commit.
            ++m_unitDepth;
            done = work();
            --m_unitDepth;
        }
        if (!done) {
            UndoToSavepoint(kUndoUnitSavepoint, pendingBefore);
            return false;
        }
        // A refused commit has rolled the unit back already.
        return CommitUnit();
    });
}
