// Hosts, archive values and event logs: the statements of HOST, ARCHDATA, EVENTLOG and DEVICEHISTORY.
#include "database/CdbLoggers.h"

#include "database/CdbLoggers_p.h"
#include "dbclient/values/FBCException.h"
#include "dbclient/values/TimestampConversions.h"
#include "foundation/CharacterSetConvertTool.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>

using cdbloggers::Assignments;
using cdbloggers::ColumnLiterals;
using cdbloggers::ColumnNames;
using cdbloggers::ColumnValues;
using cdbloggers::GetColumn;
using cdbloggers::GetInt16;
using cdbloggers::GetInt32;
using cdbloggers::GetText;
using cdbloggers::GetTime;
using cdbloggers::Number;
using cdbloggers::Quoted;
using cdbloggers::ReadColumn;

namespace {

const wchar_t kConversionFailed[] = L"Ошибка преобразования в мультибайт строки: '";
const wchar_t kUnknownException[] = L"Unknown exception has been caught...";

// Every value is bound, so DATA keeps all its bits (the engine's parsing of a literal loses the last ones) and
// the one text stays prepared from value to value.
const wchar_t kInsertArchRecord[] = L"insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) values (?, ?, ?, ?)";

// The columns of HOST but ID.
ColumnValues HostColumns(const CDBHostDescr& host)
{
    return {{L"TEXT", Quoted(host.m_text)}, {L"IP", Quoted(host.m_ip)}};
}

}

CDBHostDescr CdbLoggers::ReadHostRow(const FBC::Row& row)
{
    const std::int32_t id = GetInt32(row, "ID");
    const std::wstring text = GetText(row, "TEXT");
    return CDBHostDescr(id, text, GetText(row, "IP"));
}

CDBArchRecord CdbLoggers::ReadArchRow(const FBC::Row& row)
{
    CDBArchRecord record;
    record.m_paramId = GetInt32(row, "PARAM_ID");
    record.m_dateTime = GetTime(row, "DATETIME");
    record.m_state = GetInt16(row, "STATE");
    record.m_data = GetColumn<double>(row, "DATA");
    return record;
}

CDBEventRecord CdbLoggers::ReadEventRow(const FBC::Row& row)
{
    const CTime time = GetTime(row, "DATETIME");
    const std::int32_t userId = GetInt32(row, "USER_ID");
    const std::int32_t hostId = GetInt32(row, "HOST_ID");
    CDBEventRecord event(time, userId, hostId, GetInt32(row, "ACTION_ID"));
    event.SetText(ReadEventText(row));
    return event;
}

CDBDeviceEventRecord CdbLoggers::ReadDeviceEventRow(const FBC::Row& row)
{
    const CTime time = GetTime(row, "DATETIME");
    const std::int32_t deviceId = GetInt32(row, "DEVICE_ID");
    const std::int32_t number = GetInt32(row, "NUMBER");
    const std::int32_t bitIndex = GetInt32(row, "BIT_INDEX");
    const std::int32_t bitActive = GetInt32(row, "BIT_ACTIVE");
    return CDBDeviceEventRecord(deviceId, time, number, bitIndex, bitActive, ReadEventText(row));
}

std::wstring CdbLoggers::ReadEventText(const FBC::Row& row)
{
    if (ReadColumn("TEXT", [&row] { return row->IsNull("TEXT"); }))
        return std::wstring();
    // The list query holds the connection's lock while it walks the rows, so the blob is read in one piece.
    FBC::Blob blob = m_fbc.CreateBlob(false);
    if (!blob)
        throw std::runtime_error("column TEXT: no blob can be made on the read transaction");
    std::string bytes;
    ReadColumn("TEXT", [&row, &blob, &bytes] {
        row->Get("TEXT", blob);
        blob->Load(bytes);
    });
    bytes.resize(std::min(bytes.find('\0'), bytes.size()));
    return CharacterSetConvertTool::ToWide(bytes);
}

bool CdbLoggers::GetHosts(CDBRowList<CDBHostDescr>& hosts)
{
    m_query = L"select * from HOST order by TEXT";
    return QueryRows([&hosts](const FBC::Row& row) { hosts.AddTail(ReadHostRow(row)); }, false);
}

std::int32_t CdbLoggers::AddHost(const CDBHostDescr& host)
{
    const ColumnValues columns = HostColumns(host);
    return InsertRow("SP_GEN_HOST_ID", L"HOST", ColumnNames(columns), ColumnLiterals(columns), true);
}

std::int32_t CdbLoggers::UpdateHost(const CDBHostDescr& host)
{
    return UpdateRow(L"HOST", Assignments(HostColumns(host)), host.m_id, true) ? host.m_id : 0;
}

bool CdbLoggers::AddArchRecord(const CDBArchRecord& record)
{
    if (!std::isfinite(record.m_data)) {
        LogBoth(3, L"The archive value of parameter " + Number(record.m_paramId) + L" at " +
                       FormatDbTimestamp(record.m_dateTime, true) + L" is not a finite number");
        return false;
    }
    FBC::Timestamp time;
    try {
        time = CTimeToTimestamp(record.m_dateTime);
    } catch (const FBC::Exception&) {
        std::wstring unused;
        return RequireTime(record.m_dateTime, unused);  // refuses the time with its error line
    }
    if (!m_fbc.IsConnected(false))
        return false;
    m_query = kInsertArchRecord;
    return m_fbc.ExecuteWithParameters(
        m_query,
        [&record, &time](FBC::IStatement& statement) {
            statement.Set(1, record.m_paramId);
            statement.Set(2, time);
            statement.Set(3, record.m_state);
            statement.Set(4, record.m_data);
        },
        false);
}

bool CdbLoggers::GetArchRecords(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records)
{
    std::wstring fromText;
    std::wstring toText;
    if (!RequireTime(from, fromText) || !RequireTime(to, toText))
        return false;
    m_query = L"select * from ARCHDATA where PARAM_ID = " + Number(paramId) + L" and DATETIME > " + fromText +
              L" and DATETIME <= " + toText + L" order by DATETIME";
    return QueryRows([&records](const FBC::Row& row) { records.AddTail(ReadArchRow(row)); }, false);
}

bool CdbLoggers::InsertEvent(const wchar_t* table, const std::wstring& columns, const std::wstring& values,
                             const std::wstring& text)
{
    if (!m_fbc.IsConnected(false))
        return false;
    std::wstring storable = text;
    storable.erase(std::remove(storable.begin(), storable.end(), L'\0'), storable.end());
    std::string bytes;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(storable, bytes))
        LogBoth(3, kConversionFailed + text + L"'");
    if (bytes.empty()) {
        m_query = std::wstring(L"insert into ") + table + L" (" + columns + L") values (" + values + L")";
        return ExecuteSql(m_query, false);
    }
    m_query = std::wstring(L"insert into ") + table + L" (" + columns + L", TEXT) values (" + values + L", ?)";
    // The blob and the statement that stores it stay together: no other call of this connection may end the
    // write transaction in between.
    std::lock_guard<std::recursive_mutex> lock(m_fbc.GetLock());
    FBC::Blob blob = m_fbc.CreateBlob(true);
    if (!blob)
        return false;
    try {
        blob->Save(bytes);
    } catch (const std::exception& error) {
        LogException(error);
        return false;
    } catch (...) {
        LogBoth(3, kUnknownException);
        return false;
    }
    return m_fbc.ExecuteWithBlob(m_query, blob, false);
}

bool CdbLoggers::AddEvent(const CDBEventRecord& event)
{
    std::wstring time;
    if (!RequireTime(event.m_dateTime, time))
        return false;
    const std::wstring values = time + L", " + Number(event.m_userId) + L", " + Number(event.m_hostId) + L", " +
                                Number(event.m_actionId);
    // A failed insert has left nothing of the event (the engine undoes a failed statement), so there is nothing
    // to roll back; rolling back the transaction would also drop what other calls left pending.
    if (!InsertEvent(L"EVENTLOG", L"DATETIME, USER_ID, HOST_ID, ACTION_ID", values, event.m_text))
        return false;
    return m_fbc.Commit();
}

bool CdbLoggers::GetEvents(CTime from, CTime to, CDBRowList<CDBEventRecord>& events)
{
    std::wstring fromText;
    std::wstring toText;
    if (!RequireTime(from, fromText) || !RequireTime(to, toText))
        return false;
    m_query = L"select * from EVENTLOG where DATETIME > " + fromText + L" and DATETIME <= " + toText +
              L" order by DATETIME";
    return QueryRows([this, &events](const FBC::Row& row) { events.AddTail(ReadEventRow(row)); }, false);
}

bool CdbLoggers::AddDeviceEvent(const CDBDeviceEventRecord& event)
{
    std::wstring time;
    if (!RequireTime(event.m_dateTime, time))
        return false;
    const std::wstring values = Number(event.m_deviceId) + L", " + time + L", " + Number(event.m_number) + L", " +
                                Number(event.m_bitIndex) + L", " + Number(event.m_bitActive);
    return InsertEvent(L"DEVICEHISTORY", L"DEVICE_ID, DATETIME, NUMBER, BIT_INDEX, BIT_ACTIVE", values,
                       event.m_text);
}

bool CdbLoggers::GetDeviceEvents(std::int32_t deviceId, CTime from, CTime to,
                                 CDBRowList<CDBDeviceEventRecord>& events)
{
    std::wstring fromText;
    std::wstring toText;
    if (!RequireTime(from, fromText) || !RequireTime(to, toText))
        return false;
    m_query = L"select * from DEVICEHISTORY where DEVICE_ID = " + Number(deviceId) + L" and DATETIME > " +
              fromText + L" and DATETIME <= " + toText + L" order by DATETIME, NUMBER";
    return QueryRows([this, &events](const FBC::Row& row) { events.AddTail(ReadDeviceEventRow(row)); }, false);
}
