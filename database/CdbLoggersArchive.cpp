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
using cdbloggers::GetInt32;
using cdbloggers::GetText;
using cdbloggers::GetTime;
using cdbloggers::Number;
using cdbloggers::Quoted;
using cdbloggers::ReadColumn;
using cdbloggers::TruncateTo;

namespace {

const wchar_t kConversionFailed[] = L"Ошибка преобразования в мультибайт строки: '";
const wchar_t kUnknownException[] = L"Unknown exception has been caught...";

// Every value is bound, so DATA keeps all its bits (the engine's parsing of a literal loses the last ones) and
// the one text stays prepared from value to value.
const wchar_t kInsertArchRecord[] = L"insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) values (?, ?, ?, ?)";

// A period is read in many slices: one prepared statement serves them all.
const wchar_t kSelectArchRecords[] = L"select PARAM_ID, DATETIME, STATE, DATA from ARCHDATA "
                                     L"where PARAM_ID = ? and DATETIME > ? and DATETIME <= ? order by DATETIME";

// An event's TEXT as two columns: up to 1024 bytes inline, which spares a blob read a row, and a longer text as
// its blob. The first is NULL for a longer text or none, the second for a shorter one or none.
const wchar_t kEventTextColumns[] =
    L"iif(octet_length(TEXT) <= 1024, cast(TEXT as varchar(1024) character set octets), null), "
    L"iif(octet_length(TEXT) > 1024, TEXT, null)";

// The EVENTLOG rows of an interval, by time, in the columns ReadEventRow reads.
std::wstring SelectEventsByTime()
{
    return std::wstring(L"select DATETIME, USER_ID, HOST_ID, ACTION_ID, ") + kEventTextColumns +
           L" from EVENTLOG where DATETIME > ? and DATETIME <= ? order by DATETIME";
}

// Sets the two "?" of "DATETIME > ? and DATETIME <= ?".
std::function<void(FBC::IStatement&)> BindRange(CTime from, CTime to)
{
    return [from, to](FBC::IStatement& statement) {
        statement.Set(1, CTimeToTimestamp(from));
        statement.Set(2, CTimeToTimestamp(to));
    };
}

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

CDBArchRecord CdbLoggers::ReadArchRow(FBC::IStatement& statement)
{
    CDBArchRecord record;
    FBC::Timestamp time;
    // A NULL column leaves the value as it was: 0 here, as the readers by name give it.
    record.m_state = 0;
    ReadColumn("PARAM_ID", [&] { statement.Get(1, record.m_paramId); });
    ReadColumn("DATETIME", [&] { statement.Get(2, time); });
    ReadColumn("STATE", [&] { statement.Get(3, record.m_state); });
    ReadColumn("DATA", [&] { statement.Get(4, record.m_data); });
    record.m_dateTime = TimestampToCTime(time);
    return record;
}

CDBEventRecord CdbLoggers::ReadEventRow(FBC::IStatement& statement)
{
    CDBEventRecord event = ReadEventFields(statement);
    event.m_text = ReadEventText(statement, 5);
    return event;
}

CDBEventRecord CdbLoggers::ReadEventFields(FBC::IStatement& statement)
{
    FBC::Timestamp time;
    std::int32_t userId = 0;
    std::int32_t hostId = 0;
    std::int32_t actionId = 0;
    ReadColumn("DATETIME", [&] { statement.Get(1, time); });
    ReadColumn("USER_ID", [&] { statement.Get(2, userId); });
    ReadColumn("HOST_ID", [&] { statement.Get(3, hostId); });
    ReadColumn("ACTION_ID", [&] { statement.Get(4, actionId); });
    return CDBEventRecord(TimestampToCTime(time), userId, hostId, actionId);
}

CDBDeviceEventRecord CdbLoggers::ReadDeviceEventRow(FBC::IStatement& statement)
{
    CDBDeviceEventRecord event;
    FBC::Timestamp time;
    ReadColumn("DATETIME", [&] { statement.Get(1, time); });
    ReadColumn("DEVICE_ID", [&] { statement.Get(2, event.m_deviceId); });
    ReadColumn("NUMBER", [&] { statement.Get(3, event.m_number); });
    ReadColumn("BIT_INDEX", [&] { statement.Get(4, event.m_bitIndex); });
    ReadColumn("BIT_ACTIVE", [&] { statement.Get(5, event.m_bitActive); });
    event.m_dateTime = TimestampToCTime(time);
    event.m_text = ReadEventText(statement, 6);
    return event;
}

std::wstring CdbLoggers::ReadEventText(FBC::IStatement& statement, int column)
{
    std::string bytes;
    ReadEventTextBytes(statement, column, bytes);
    return CharacterSetConvertTool::ToWide(bytes);
}

void CdbLoggers::ReadEventTextBytes(FBC::IStatement& statement, int column, std::string& bytes)
{
    bytes.clear();
    if (!ReadColumn("TEXT", [&] { return statement.IsNull(column); })) {
        ReadColumn("TEXT", [&] { statement.Get(column, bytes); });
    } else if (!ReadColumn("TEXT", [&] { return statement.IsNull(column + 1); })) {
        // The list query holds the connection's lock while it walks the rows, so the blob is read in one piece.
        FBC::Blob blob = m_fbc.CreateBlob(false);
        if (!blob)
            throw std::runtime_error("column TEXT: no blob can be made on the read transaction");
        ReadColumn("TEXT", [&] {
            statement.Get(column + 1, blob);
            blob->Load(bytes);
        });
    }
    bytes.resize(std::min(bytes.find('\0'), bytes.size()));
}

bool CdbLoggers::GetHosts(CDBRowList<CDBHostDescr>& hosts)
{
    m_query = L"select * from HOST order by TEXT";
    return QueryRows([&hosts](const FBC::Row& row) { hosts.AddTail(ReadHostRow(row)); }, false, TruncateTo(hosts));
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
    return ReadArchRecords(
        paramId, from, to,
        [&records](const CDBArchRecord& record) {
            records.AddTail(record);
            return true;
        },
        TruncateTo(records));
}

bool CdbLoggers::GetArchRecords(std::int32_t paramId, CTime from, CTime to,
                                const std::function<bool(const CDBArchRecord&)>& take)
{
    return ReadArchRecords(paramId, from, to, take, {});
}

bool CdbLoggers::ReadArchRecords(std::int32_t paramId, CTime from, CTime to,
                                 const std::function<bool(const CDBArchRecord&)>& take,
                                 const std::function<void()>& discard)
{
    std::wstring fromText;
    std::wstring toText;
    if (!RequireTime(from, fromText) || !RequireTime(to, toText))
        return false;
    m_query = kSelectArchRecords;
    return QueryPreparedRows(
        [paramId, from, to](FBC::IStatement& statement) {
            statement.Set(1, paramId);
            statement.Set(2, CTimeToTimestamp(from));
            statement.Set(3, CTimeToTimestamp(to));
        },
        [&take](FBC::IStatement& statement) { return take(ReadArchRow(statement)); }, discard);
}

bool CdbLoggers::InsertEvent(const wchar_t* table, const std::wstring& columns, const std::wstring& values,
                             const std::wstring& text)
{
    return RepeatOnNewAttachment([&] { return InsertEventRow(table, columns, values, text); });
}

bool CdbLoggers::InsertEventRow(const wchar_t* table, const std::wstring& columns, const std::wstring& values,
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
    // to roll back; rolling back the transaction would also drop what other calls left pending. An insert whose
    // attachment was lost is made again on a new one; a commit left unanswered is not.
    return RepeatOnNewAttachment([&] {
        return InsertEvent(L"EVENTLOG", L"DATETIME, USER_ID, HOST_ID, ACTION_ID", values, event.m_text) &&
               m_fbc.Commit();
    });
}

bool CdbLoggers::GetEvents(CTime from, CTime to, CDBRowList<CDBEventRecord>& events)
{
    return ReadEvents(
        from, to,
        [&events](CDBEventRecord&& event) {
            events.AddTail(event);
            return true;
        },
        TruncateTo(events));
}

bool CdbLoggers::GetEvents(CTime from, CTime to, const std::function<bool(CDBEventRecord&&)>& take)
{
    return ReadEvents(from, to, take, {});
}

bool CdbLoggers::ReadEvents(CTime from, CTime to, const std::function<bool(CDBEventRecord&&)>& take,
                            const std::function<void()>& discard)
{
    std::wstring fromText;
    std::wstring toText;
    if (!RequireTime(from, fromText) || !RequireTime(to, toText))
        return false;
    m_query = SelectEventsByTime();
    return QueryPreparedRows(
        BindRange(from, to), [this, &take](FBC::IStatement& statement) { return take(ReadEventRow(statement)); },
        discard);
}

bool CdbLoggers::GetEventsWithTextBytes(CTime from, CTime to,
                                        const std::function<bool(const CDBEventRecord&, std::string_view)>& take)
{
    std::wstring fromText;
    std::wstring toText;
    if (!RequireTime(from, fromText) || !RequireTime(to, toText))
        return false;
    m_query = SelectEventsByTime();
    // One buffer for every row's text: its room stays from row to row.
    std::string bytes;
    return QueryPreparedRows(BindRange(from, to), [this, &take, &bytes](FBC::IStatement& statement) {
        const CDBEventRecord event = ReadEventFields(statement);
        ReadEventTextBytes(statement, 5, bytes);
        return take(event, bytes);
    });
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
    m_query = std::wstring(L"select DATETIME, DEVICE_ID, NUMBER, BIT_INDEX, BIT_ACTIVE, ") + kEventTextColumns +
              L" from DEVICEHISTORY where DEVICE_ID = ? and DATETIME > ? and DATETIME <= ? order by DATETIME, NUMBER";
    return QueryPreparedRows(
        [deviceId, from, to](FBC::IStatement& statement) {
            statement.Set(1, deviceId);
            statement.Set(2, CTimeToTimestamp(from));
            statement.Set(3, CTimeToTimestamp(to));
        },
        [this, &events](FBC::IStatement& statement) {
            events.AddTail(ReadDeviceEventRow(statement));
            return true;
        },
        TruncateTo(events));
}
