// Templates, logical parameters and logging periods: the statements of DEVTEMPLATE, DEVICELOGIC and ARCHPERIOD.
#include "database/CdbLoggers.h"

#include "database/CdbLoggers_p.h"

#include <string>

using cdbloggers::GetInt32;
using cdbloggers::GetText;
using cdbloggers::GetTime;
using cdbloggers::IdPlaceholder;
using cdbloggers::Number;
using cdbloggers::Quoted;

CDBDevTemplateDescr CdbLoggers::ReadDevTemplateRow(const FBC::Row& row)
{
    CDBDevTemplateDescr devTemplate;
    devTemplate.m_id = GetInt32(row, "ID");
    devTemplate.m_devTypeId = GetInt32(row, "DEVTYPE_ID");
    devTemplate.m_devVarId = GetInt32(row, "DEVVAR_ID");
    devTemplate.m_devVarIndex = GetInt32(row, "DEVVAR_INDEX");
    devTemplate.m_measUnitId = GetInt32(row, "MEASUNIT_ID");
    devTemplate.m_archival = GetInt32(row, "ARCHIVAL");
    devTemplate.m_showText = GetText(row, "SHOWTEXT");
    return devTemplate;
}

CDBDevLogicDescr CdbLoggers::ReadDevLogicRow(const FBC::Row& row)
{
    CDBDevLogicDescr logic;
    logic.m_id = GetInt32(row, "ID");
    logic.m_deviceId = GetInt32(row, "DEVICE_ID");
    logic.m_devVarId = GetInt32(row, "DEVVAR_ID");
    logic.m_devVarIndex = GetInt32(row, "DEVVAR_INDEX");
    logic.m_measUnitId = GetInt32(row, "MEASUNIT_ID");
    logic.m_archival = GetInt32(row, "ARCHIVAL");
    logic.m_showText = GetText(row, "SHOWTEXT");
    return logic;
}

CDBArchPeriodDescr CdbLoggers::ReadArchPeriodRow(const FBC::Row& row)
{
    CDBArchPeriodDescr period;
    period.m_dateTime = GetTime(row, "DATETIME");
    period.m_deviceId = GetInt32(row, "DEVICE_ID");
    period.m_period = GetInt32(row, "PERIOD");
    return period;
}

bool CdbLoggers::GetDevTemplates(std::int32_t typeId, CDBRowList<CDBDevTemplateDescr>& templates)
{
    m_query = L"select * from DEVTEMPLATE where DEVTYPE_ID = " + Number(typeId);
    return QueryRows([&templates](const FBC::Row& row) { templates.AddTail(ReadDevTemplateRow(row)); }, false);
}

std::int32_t CdbLoggers::AddDevTemplate(const CDBDevTemplateDescr& devTemplate)
{
    const std::wstring values = Number(devTemplate.m_devTypeId) + L", " + Number(devTemplate.m_devVarId) + L", " +
                                Number(devTemplate.m_devVarIndex) + L", " + Number(devTemplate.m_measUnitId) +
                                L", " + Quoted(devTemplate.m_showText) + L", " + Number(devTemplate.m_archival);
    const std::wstring placeholder = IdPlaceholder(values);
    m_query = L"insert into DEVTEMPLATE (ID, DEVTYPE_ID, DEVVAR_ID, DEVVAR_INDEX, MEASUNIT_ID, SHOWTEXT, ARCHIVAL) "
              L"values (" + placeholder + L", " + values + L")";
    return InsertWithNewId("SP_GEN_DEVTEMPLATE_ID", m_query, placeholder, true);
}

std::int32_t CdbLoggers::UpdateDevTemplate(const CDBDevTemplateDescr& devTemplate)
{
    m_query = L"update DEVTEMPLATE set DEVTYPE_ID = " + Number(devTemplate.m_devTypeId) + L", DEVVAR_ID = " +
              Number(devTemplate.m_devVarId) + L", DEVVAR_INDEX = " + Number(devTemplate.m_devVarIndex) +
              L", MEASUNIT_ID = " + Number(devTemplate.m_measUnitId) + L", SHOWTEXT = " +
              Quoted(devTemplate.m_showText) + L", ARCHIVAL = " + Number(devTemplate.m_archival) + L" where ID = " +
              Number(devTemplate.m_id);
    return ExecuteSql(m_query, true) ? devTemplate.m_id : 0;
}

bool CdbLoggers::DeleteDevTemplates(std::int32_t typeId)
{
    m_query = L"delete from DEVTEMPLATE where DEVTYPE_ID = " + Number(typeId);
    return ExecuteSql(m_query, true);
}

bool CdbLoggers::GetDevLogics(std::int32_t deviceId, CDBRowList<CDBDevLogicDescr>& logics)
{
    m_query = L"select * from DEVICELOGIC where DEVICE_ID = " + Number(deviceId);
    return QueryRows([&logics](const FBC::Row& row) { logics.AddTail(ReadDevLogicRow(row)); }, false);
}

std::int32_t CdbLoggers::AddDevLogic(const CDBDevLogicDescr& logic, bool commit)
{
    const std::wstring values = Number(logic.m_deviceId) + L", " + Number(logic.m_devVarId) + L", " +
                                Number(logic.m_devVarIndex) + L", " + Number(logic.m_measUnitId) + L", " +
                                Quoted(logic.m_showText) + L", " + Number(logic.m_archival);
    const std::wstring placeholder = IdPlaceholder(values);
    m_query = L"insert into DEVICELOGIC (ID, DEVICE_ID, DEVVAR_ID, DEVVAR_INDEX, MEASUNIT_ID, SHOWTEXT, ARCHIVAL) "
              L"values (" + placeholder + L", " + values + L")";
    return InsertWithNewId("SP_GEN_DEVICELOGIC_ID", m_query, placeholder, commit);
}

std::int32_t CdbLoggers::UpdateDevLogic(const CDBDevLogicDescr& logic, bool commit)
{
    m_query = L"update DEVICELOGIC set DEVICE_ID = " + Number(logic.m_deviceId) + L", DEVVAR_ID = " +
              Number(logic.m_devVarId) + L", DEVVAR_INDEX = " + Number(logic.m_devVarIndex) + L", MEASUNIT_ID = " +
              Number(logic.m_measUnitId) + L", SHOWTEXT = " + Quoted(logic.m_showText) + L", ARCHIVAL = " +
              Number(logic.m_archival) + L" where ID = " + Number(logic.m_id);
    return ExecuteSql(m_query, commit) ? logic.m_id : 0;
}

bool CdbLoggers::SaveDevLogics(const CDBRowList<CDBDevLogicDescr>& logics)
{
    const bool saved = WithinSavepoint([this, &logics] {
        for (const CDBDevLogicDescr& logic : logics) {
            const std::int32_t id = logic.m_id == 0 ? AddDevLogic(logic, false) : UpdateDevLogic(logic, false);
            if (id == 0)
                return false;
        }
        return true;
    });
    return saved && m_fbc.IsConnected(false) && m_fbc.Commit();
}

bool CdbLoggers::DeleteDevLogics(std::int32_t deviceId)
{
    m_query = L"delete from DEVICELOGIC where DEVICE_ID = " + Number(deviceId);
    return ExecuteSql(m_query, true);
}

bool CdbLoggers::AddArchPeriod(const CDBArchPeriodDescr& period)
{
    std::wstring dateTime;
    if (!RequireTime(period.m_dateTime, dateTime))
        return false;
    m_query = L"insert into ARCHPERIOD (DEVICE_ID, DATETIME, PERIOD) values (" + Number(period.m_deviceId) + L", " +
              dateTime + L", " + Number(period.m_period) + L")";
    return ExecuteSql(m_query, true);
}

bool CdbLoggers::GetLastArchPeriod(std::int32_t deviceId, CDBArchPeriodDescr& period)
{
    m_query = L"select first 1 * from ARCHPERIOD where DEVICE_ID = " + Number(deviceId) + L" order by DATETIME desc";
    return QueryRows([&period](const FBC::Row& row) { period = ReadArchPeriodRow(row); }, true);
}

bool CdbLoggers::GetFirstArchPeriod(std::int32_t deviceId, CDBArchPeriodDescr& period)
{
    m_query = L"select first 1 * from ARCHPERIOD where DEVICE_ID = " + Number(deviceId) + L" order by DATETIME asc";
    return QueryRows([&period](const FBC::Row& row) { period = ReadArchPeriodRow(row); }, true);
}

bool CdbLoggers::GetArchPeriodAt(std::int32_t deviceId, CTime time, CDBArchPeriodDescr& period)
{
    std::wstring dateTime;
    if (!RequireTime(time, dateTime))
        return false;
    m_query = L"select first 1 * from ARCHPERIOD where DEVICE_ID = " + Number(deviceId) + L" and DATETIME <= " +
              dateTime + L" order by DATETIME desc";
    return QueryRows([&period](const FBC::Row& row) { period = ReadArchPeriodRow(row); }, true);
}
