// Templates, logical parameters and logging periods: the statements of DEVTEMPLATE, DEVICELOGIC and ARCHPERIOD.
#include "database/CdbLoggers.h"

#include "database/CdbLoggers_p.h"

#include <string>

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

// DEVTEMPLATE and DEVICELOGIC share every column but the owner, DEVTYPE_ID or DEVICE_ID, which the callers add.
// `Parameter` is CDBDevTemplateDescr or CDBDevLogicDescr.

template <typename Parameter>
void ReadParameterColumns(const FBC::Row& row, Parameter& parameter)
{
    // ID and the owner column are read by the callers, since they differ between the two tables.
    parameter.m_devVarId = GetInt32(row, "DEVVAR_ID");
    parameter.m_devVarIndex = GetInt32(row, "DEVVAR_INDEX");
    parameter.m_measUnitId = GetInt32(row, "MEASUNIT_ID");
    parameter.m_archival = GetInt32(row, "ARCHIVAL");
    parameter.m_showText = GetText(row, "SHOWTEXT");
}

// The columns but ID, the owner's first.
template <typename Parameter>
ColumnValues ParameterColumns(const wchar_t* ownerColumn, std::int32_t ownerId, const Parameter& parameter)
{
    // One list serves both the insert and the update of each table, so a column added here reaches
    // both tables and both statements.
    return {{ownerColumn, Number(ownerId)},
            {L"DEVVAR_ID", Number(parameter.m_devVarId)},
            {L"DEVVAR_INDEX", Number(parameter.m_devVarIndex)},
            {L"MEASUNIT_ID", Number(parameter.m_measUnitId)},
            {L"SHOWTEXT", Quoted(parameter.m_showText)},
            {L"ARCHIVAL", Number(parameter.m_archival)}};
}

// The owner of a template is its device type.
ColumnValues DevTemplateColumns(const CDBDevTemplateDescr& devTemplate)
{
    return ParameterColumns(L"DEVTYPE_ID", devTemplate.m_devTypeId, devTemplate);
}

// The owner of a logical parameter is its device.
ColumnValues DevLogicColumns(const CDBDevLogicDescr& logic)
{
    return ParameterColumns(L"DEVICE_ID", logic.m_deviceId, logic);
}

}

// Reads ID and DEVTYPE_ID, then hands the shared columns to ReadParameterColumns.
CDBDevTemplateDescr CdbLoggers::ReadDevTemplateRow(const FBC::Row& row)
{
    CDBDevTemplateDescr devTemplate;
    devTemplate.m_id = GetInt32(row, "ID");
    devTemplate.m_devTypeId = GetInt32(row, "DEVTYPE_ID");
    ReadParameterColumns(row, devTemplate);
    return devTemplate;
}

// Same as ReadDevTemplateRow, with DEVICE_ID as the owner.
CDBDevLogicDescr CdbLoggers::ReadDevLogicRow(const FBC::Row& row)
{
    CDBDevLogicDescr logic;
    logic.m_id = GetInt32(row, "ID");
    logic.m_deviceId = GetInt32(row, "DEVICE_ID");
    ReadParameterColumns(row, logic);
    return logic;
}

// No ID column is read; a period is known by its device and time.
CDBArchPeriodDescr CdbLoggers::ReadArchPeriodRow(const FBC::Row& row)
{
    CDBArchPeriodDescr period;
    period.m_dateTime = GetTime(row, "DATETIME");
    period.m_deviceId = GetInt32(row, "DEVICE_ID");
    period.m_period = GetInt32(row, "PERIOD");
    return period;
}

// The statement has no order by, so it does not fix the order of the rows.
bool CdbLoggers::GetDevTemplates(std::int32_t typeId, CDBRowList<CDBDevTemplateDescr>& templates)
{
    m_query = L"select * from DEVTEMPLATE where DEVTYPE_ID = " + Number(typeId);
    return QueryRows([&templates](const FBC::Row& row) { templates.AddTail(ReadDevTemplateRow(row)); }, false, TruncateTo(templates));
}

// Columns built once, outside the retried insert.
std::int32_t CdbLoggers::AddDevTemplate(const CDBDevTemplateDescr& devTemplate)
{
    const ColumnValues columns = DevTemplateColumns(devTemplate);
    return RetryOnConflictId([&] {
        return InsertRow("SP_GEN_DEVTEMPLATE_ID", L"DEVTEMPLATE", ColumnNames(columns), ColumnLiterals(columns), true);
    });
}

// Returns devTemplate.m_id on success and 0 otherwise.
std::int32_t CdbLoggers::UpdateDevTemplate(const CDBDevTemplateDescr& devTemplate)
{
    const std::wstring assignments = Assignments(DevTemplateColumns(devTemplate));
    return RetryOnConflict([&] { return UpdateRow(L"DEVTEMPLATE", assignments, devTemplate.m_id, true); })
               ? devTemplate.m_id
               : 0;
}

// Deletes only the rows; HAS_TEMPLATE on SUPDEVTYPE stays as it is, unlike DeleteTypeTemplate.
bool CdbLoggers::DeleteDevTemplates(std::int32_t typeId)
{
    m_query = L"delete from DEVTEMPLATE where DEVTYPE_ID = " + Number(typeId);
    return ExecuteRetried(m_query);
}

bool CdbLoggers::GetDevLogics(std::int32_t deviceId, CDBRowList<CDBDevLogicDescr>& logics)
{
    m_query = L"select * from DEVICELOGIC where DEVICE_ID = " + Number(deviceId);
    return QueryRows([&logics](const FBC::Row& row) { logics.AddTail(ReadDevLogicRow(row)); }, false, TruncateTo(logics));
}

// With commit false, as SaveDevLogics passes, the row stays in the open transaction until the
// caller commits.
std::int32_t CdbLoggers::AddDevLogic(const CDBDevLogicDescr& logic, bool commit)
{
    const ColumnValues columns = DevLogicColumns(logic);
    return RetryOnConflictId([&] {
        return InsertRow("SP_GEN_DEVICELOGIC_ID", L"DEVICELOGIC", ColumnNames(columns), ColumnLiterals(columns), commit);
    });
}

// Returns logic.m_id on success and 0 otherwise; commit works as in AddDevLogic.
std::int32_t CdbLoggers::UpdateDevLogic(const CDBDevLogicDescr& logic, bool commit)
{
    const std::wstring assignments = Assignments(DevLogicColumns(logic));
    return RetryOnConflict([&] { return UpdateRow(L"DEVICELOGIC", assignments, logic.m_id, commit); }) ? logic.m_id
                                                                                                       : 0;
}

// Example: if the first logic has id 0 and is inserted, and the update of the second fails, the
// undo removes the insert and the result is false. The ids of new rows are not passed back to the
// const list.
bool CdbLoggers::SaveDevLogics(const CDBRowList<CDBDevLogicDescr>& logics)
{
    return RetryOnConflict([this, &logics] {
        return WithinSavepoint([this, &logics] {
                   for (const CDBDevLogicDescr& logic : logics) {
                       const std::int32_t id =
                           logic.m_id == 0 ? AddDevLogic(logic, false) : UpdateDevLogic(logic, false);
                       if (id == 0)
                           return false;
                   }
                   return true;
               }) &&
               CommitBatch();
    });
}

// Deletes every logical parameter of one device in one statement.
bool CdbLoggers::DeleteDevLogics(std::int32_t deviceId)
{
    m_query = L"delete from DEVICELOGIC where DEVICE_ID = " + Number(deviceId);
    return ExecuteRetried(m_query);
}

// The row has no generated id; the time must pass RequireTime first, and the insert runs once,
// with no retry wrapper.
bool CdbLoggers::AddArchPeriod(const CDBArchPeriodDescr& period)
{
    std::wstring dateTime;
    if (!RequireTime(period.m_dateTime, dateTime))
        return false;
    m_query = L"insert into ARCHPERIOD (DEVICE_ID, DATETIME, PERIOD) values (" + Number(period.m_deviceId) + L", " +
              dateTime + L", " + Number(period.m_period) + L")";
    return ExecuteSql(m_query, true);
}

// first 1 with a descending DATETIME keeps only the newest period of the device.
bool CdbLoggers::GetLastArchPeriod(std::int32_t deviceId, CDBArchPeriodDescr& period)
{
    m_query = L"select first 1 * from ARCHPERIOD where DEVICE_ID = " + Number(deviceId) + L" order by DATETIME desc";
    return QueryRows([&period](const FBC::Row& row) { period = ReadArchPeriodRow(row); }, true);
}

// Ascending DATETIME keeps only the oldest period.
bool CdbLoggers::GetFirstArchPeriod(std::int32_t deviceId, CDBArchPeriodDescr& period)
{
    m_query = L"select first 1 * from ARCHPERIOD where DEVICE_ID = " + Number(deviceId) + L" order by DATETIME asc";
    return QueryRows([&period](const FBC::Row& row) { period = ReadArchPeriodRow(row); }, true);
}

// Finds the latest period at or before the given time. For example, with rows at 08:00 and 12:00,
// a time of 10:00 yields the 08:00 row, and 07:00 matches no row.
bool CdbLoggers::GetArchPeriodAt(std::int32_t deviceId, CTime time, CDBArchPeriodDescr& period)
{
    std::wstring dateTime;
    if (!RequireTime(time, dateTime))
        return false;
    m_query = L"select first 1 * from ARCHPERIOD where DEVICE_ID = " + Number(deviceId) + L" and DATETIME <= " +
              dateTime + L" order by DATETIME desc";
    return QueryRows([&period](const FBC::Row& row) { period = ReadArchPeriodRow(row); }, true);
}
