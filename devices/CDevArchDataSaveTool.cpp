// The archive-save worker's run: values matched to logical parameters, KX5 scaling, commits, reconnects, the result.
#include "devices/CDevArchDataSaveTool.h"

#include "comm/CoDevArchRecord.h"
#include "database/CDBArchRecordList.h"
#include "dbclient/values/TimestampConversions.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

constexpr std::uint32_t IDS_STRING_CONVERSION_ERROR = 40006;
constexpr std::uint32_t IDS_SAVE_SUCCESS = 40780;
constexpr std::uint32_t IDS_SAVE_DATABASE_ERROR = 40781;
constexpr std::uint32_t IDS_SAVE_UNKNOWN_CODE = 40782;
constexpr std::uint32_t IDS_DATABASE_COORDINATES = 45011;
constexpr std::uint32_t IDS_CONNECT_FAILED = 45039;
constexpr std::uint32_t IDS_CONNECTED = 45040;
constexpr std::uint32_t IDS_SAVE_FLOW_STARTS = 45610;
constexpr std::uint32_t IDS_SAVE_FLOW_ENDS = 45611;
constexpr std::uint32_t IDS_POINT_WITHOUT_LOGIC = 45612;
constexpr std::uint32_t IDS_RECONNECT_FAILED = 45613;
constexpr std::uint32_t IDS_COMMIT_FAILED = 45614;
constexpr std::uint32_t IDS_RECORDS_NOT_STORED = 45615;
constexpr std::uint32_t IDS_NO_VALUE_MATCHED = 45616;
constexpr std::uint32_t IDS_VALUES_UNMATCHED = 45617;
constexpr std::uint32_t IDS_SAVE_STOPPED = 45618;
constexpr std::uint32_t IDS_RECORDS_UNCONFIRMED = 45619;

constexpr int kDebug = 0;
constexpr int kInformation = 1;
constexpr int kWarning = 2;
constexpr int kError = 3;

constexpr double kMissingValue = -999.0;
constexpr std::int16_t kMissingState = 12;
constexpr int kAttempts = 3;
constexpr auto kIdleWait = std::chrono::milliseconds(50);
// The pause before the first reconnection of an outage, doubled after each failed one up to the longest.
constexpr auto kFirstReconnectPause = std::chrono::milliseconds(250);
constexpr auto kLongestReconnectPause = std::chrono::milliseconds(8000);
// The pause before a value held by another transaction is tried again, doubled after each try up to the longest.
constexpr auto kFirstHoldPause = std::chrono::milliseconds(50);
constexpr auto kLongestHoldPause = std::chrono::milliseconds(1000);

// Powers of ten of the KX5 multiplier codes 0-5, exact as decimals; codes 6 and 7 leave values unscaled.
constexpr std::array<double, 6> kMultiplierFactors = {1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6};
// The KX5 variable whose element i is the measurement of channel i.
constexpr char kKX5ChannelValues[] = "aValue";

}  // namespace

CDevArchDataSaveTool::CDevArchDataSaveTool(CDevice* device, std::string server, std::string databaseName)
    : m_server(std::move(server)), m_databaseName(std::move(databaseName))
{
    ConfigureLog(L"CDevArchDataSaveTool");
    if (device == nullptr)
        return;
    m_logics.assign(device->m_logic.begin(), device->m_logic.end());
    CDetectedDevice* detected = device->GetDetectedDevice();
    m_kx5Scaling = detected != nullptr && detected->IsKX5();
    if (m_kx5Scaling)
        m_kx5Info = *detected->GetKX5Info();
}

CDevArchDataSaveTool::~CDevArchDataSaveTool()
{
    StopAndWait();
}

void CDevArchDataSaveTool::SetSharedLogger(CLogger* logger)
{
    CLoggable::SetSharedLogger(logger);
    m_sharedLogger = logger;
}

std::uint32_t CDevArchDataSaveTool::LeftCount() const
{
    return IsAlive() ? 0 : RecordList.GetWholeRecordCount();
}

std::uint32_t CDevArchDataSaveTool::GetNotStoredRecordCount() const
{
    return m_notStoredRecords + LeftCount();
}

std::int32_t CDevArchDataSaveTool::GetResultCode() const
{
    const std::int32_t code = m_resultCode;
    return code == kResultSuccess && LeftCount() != 0 ? kResultStopped : code;
}

std::wstring CDevArchDataSaveTool::GetResultText() const
{
    std::wstring text;
    switch (GetResultCode()) {
    case kResultSuccess:
        text = LoadResourceString(IDS_SAVE_SUCCESS);
        break;
    case kResultDatabaseError:
        text = LoadResourceString(IDS_SAVE_DATABASE_ERROR);
        break;
    case kResultConversionError:
        return LoadResourceString(IDS_STRING_CONVERSION_ERROR);
    case kResultNoLogicalParameter:
        return FormatResourceString(IDS_NO_VALUE_MATCHED, m_unmatched.load());
    case kResultStopped:
        text = LoadResourceString(IDS_SAVE_STOPPED);
        break;
    default:
        return LoadResourceString(IDS_SAVE_UNKNOWN_CODE);
    }
    if (const std::uint32_t notStored = GetNotStoredRecordCount(); notStored != 0)
        text += L". " + FormatResourceString(IDS_RECORDS_NOT_STORED, notStored);
    if (const std::uint32_t unconfirmed = GetUnconfirmedRecordCount(); unconfirmed != 0)
        text += L". " + FormatResourceString(IDS_RECORDS_UNCONFIRMED, unconfirmed);
    if (m_unmatched != 0)
        text += L". " + FormatResourceString(IDS_VALUES_UNMATCHED, m_unmatched.load());
    return text;
}

void CDevArchDataSaveTool::Run(void*)
{
    LogShared(kDebug, LoadResourceString(IDS_SAVE_FLOW_STARTS));
    Log(kInformation, LoadResourceString(IDS_SAVE_FLOW_STARTS));

    const bool connected = ConnectDatabase();
    if (!connected)
        RequestStop();
    m_pending.clear();
    m_pointCache.RemoveAll();
    if (m_kx5Scaling) {
        for (std::size_t channel = 0; channel < CKX5Info::kChannels; ++channel) {
            const std::uint8_t code = m_kx5Info.UnitByte[channel] & 0x07;
            m_factor[channel] = code < kMultiplierFactors.size() ? kMultiplierFactors[code] : 1.0;
        }
    }

    std::vector<CoDevArchRecord> record;
    while (m_running) {
        // Between records only: when the download has no record ready, or after a batch of values.
        if (!m_pending.empty() && (RecordList.GetWholeRecordCount() == 0 || m_pending.size() >= kCommitValues)) {
            if (!Commit())
                RequestStop();
            continue;
        }
        if (RecordList.WaitPopWholeRecord(record, kIdleWait) && !SaveRecord(record))
            RequestStop();
    }

    // The record in hand is whole: a stop comes between records.
    if (m_resultCode == kResultSuccess && !m_pending.empty())
        Commit();
    // Values inserted but never committed are lost with the transaction; those of a commit the lost connection left
    // unanswered may have been stored.
    for (const CDBArchRecord& value : m_pending) {
        if (m_commitUnanswered)
            NoteUnconfirmed(value.m_dateTime);
        else
            NoteNotStored(value.m_dateTime);
    }
    m_pending.clear();
    if (m_notStoredRecords != 0 && m_resultCode == kResultSuccess)
        m_resultCode = kResultDatabaseError;
    // Without a matching logical parameter nothing can be stored: the logger's parameters were not loaded or
    // not synchronised with the database.
    if (m_offered != 0 && m_unmatched == m_offered && m_resultCode == kResultSuccess)
        m_resultCode = kResultNoLogicalParameter;

    LogShared(kDebug, LoadResourceString(IDS_SAVE_FLOW_ENDS));
    Log(kInformation, LoadResourceString(IDS_SAVE_FLOW_ENDS));
}

void CDevArchDataSaveTool::Fail(std::uint32_t messageId, std::int32_t resultCode)
{
    LogBoth(kError, LoadResourceString(messageId));
    m_resultCode = resultCode;
}

bool CDevArchDataSaveTool::ConnectDatabase()
{
    const CharacterSetConvertTool convert;
    std::wstring server;
    std::wstring databaseName;
    if (!convert.MultiByteToUnicode(m_server, server) || !convert.MultiByteToUnicode(m_databaseName, databaseName)) {
        Fail(IDS_STRING_CONVERSION_ERROR, kResultConversionError);
        return false;
    }
    Log(kInformation, FormatResourceString(IDS_DATABASE_COORDINATES, server, databaseName));

    m_database.SetSharedLogger(m_sharedLogger);
    m_database.SetServer(m_server);
    m_database.SetDatabase(m_databaseName);
    if (!m_database.Connect()) {
        Fail(IDS_CONNECT_FAILED, kResultDatabaseError);
        return false;
    }
    LogShared(kInformation, LoadResourceString(IDS_CONNECTED));
    Log(kDebug, LoadResourceString(IDS_CONNECTED));
    return true;
}

bool CDevArchDataSaveTool::FindLogic(const CoDevArchRecord& record, CDBDevLogicDescr& logic)
{
    const CPointCacheKey key(static_cast<std::int32_t>(record.m_address), record.m_channel);
    if (m_pointCache.Lookup(key, logic))
        return logic.m_id != 0;

    std::wstring name;
    if (!CharacterSetConvertTool().MultiByteToUnicode(record.m_name, name)) {
        LogBoth(kError, LoadResourceString(IDS_STRING_CONVERSION_ERROR));
        name.clear();
    }
    logic = CDBDevLogicDescr();
    for (const CDeviceLogic& candidate : m_logics) {
        if (candidate.m_devVarIndex == record.m_channel && candidate.GetVariable().m_varName == name) {
            logic = candidate;
            break;
        }
    }
    m_pointCache.SetAt(key, logic);
    if (logic.m_id != 0)
        return true;
    LogBoth(kError, FormatResourceString(IDS_POINT_WITHOUT_LOGIC, record.m_address, name));
    return false;
}

CDBArchRecord CDevArchDataSaveTool::BuildValue(const CoDevArchRecord& record, const CDBDevLogicDescr& logic) const
{
    CDBArchRecord value;
    value.m_paramId = logic.m_id;
    value.m_dateTime = TimestampToCTime(record.GetTimestamp());
    // The engine takes no NaN or infinity: such a value is stored as a missing one.
    value.m_data = std::isfinite(record.m_value) ? record.m_value : kMissingValue;
    value.m_state = value.m_data == kMissingValue ? kMissingState : 0;
    // Only a channel's measurement is in that channel's unit; other parameters (the battery) are stored as read.
    // The record's variable name is the parameter's, as FindLogic matched them.
    if (m_kx5Scaling && record.m_name == kKX5ChannelValues && logic.m_devVarIndex >= 0 &&
        logic.m_devVarIndex < static_cast<std::int32_t>(m_factor.size()))
        value.m_data *= m_factor[static_cast<std::size_t>(logic.m_devVarIndex)];
    return value;
}

bool CDevArchDataSaveTool::SaveRecord(const std::vector<CoDevArchRecord>& values)
{
    for (const CoDevArchRecord& field : values) {
        ++m_offered;
        CDBDevLogicDescr logic;
        if (!FindLogic(field, logic)) {
            ++m_unmatched;
            continue;
        }
        const CDBArchRecord value = BuildValue(field, logic);
        if (!WriteRecord(value)) {
            // Its values inserted so far are lost with the transaction, the rest were never inserted.
            NoteNotStored(value.m_dateTime);
            return false;
        }
    }
    return true;
}

CDevArchDataSaveTool::Insert CDevArchDataSaveTool::InsertValue(const CDBArchRecord& value)
{
    CoFBC& connection = m_database.GetConnection();
    const std::uint64_t duplicates = connection.GetDuplicateKeyCount();
    const std::uint64_t conflicts = connection.GetConflictCount();
    if (m_database.AddArchRecord(value)) {
        m_pending.push_back(value);
        return Insert::Pending;
    }
    if (connection.IsConnected(false)) {
        const bool clashed =
            connection.GetDuplicateKeyCount() != duplicates || connection.GetConflictCount() != conflicts;
        const Presence presence = FindStored(value);
        if (presence == Presence::Stored)
            return Insert::Present;
        // A clashing key that no committed row shows is another transaction's, still open: dropping the value would
        // leave its record without it if that transaction rolls back. A lookup that failed too may have found the
        // connection lost meanwhile.
        if (presence == Presence::Absent || connection.IsConnected(false))
            return clashed ? Insert::Held : Insert::Refused;
    }
    m_inTransaction = false;
    return Insert::Lost;
}

CDevArchDataSaveTool::Insert CDevArchDataSaveTool::InsertWhenFree(const CDBArchRecord& value,
                                                                  std::chrono::steady_clock::time_point waitStart)
{
    Insert inserted = InsertValue(value);
    if (inserted != Insert::Held)
        return inserted;
    const std::wstring what = L"the archive value of parameter " + std::to_wstring(value.m_paramId) + L" at " +
                              FormatDbTimestamp(value.m_dateTime, true);
    LogBoth(kWarning, L"Another transaction holds " + what + L" uncommitted; it is inserted once that transaction "
                                                          L"has ended");
    // The engine refuses a held key at once, so the end of the other transaction is looked for by trying again.
    auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(kFirstHoldPause);
    while (PauseWithinLimit(waitStart, pause)) {
        inserted = InsertValue(value);
        if (inserted != Insert::Held)
            return inserted;
        pause = std::min(pause * 2, std::chrono::duration_cast<std::chrono::milliseconds>(kLongestHoldPause));
    }
    LogBoth(kError, L"Another transaction kept holding " + what + L"; its record was not stored");
    return Insert::Held;
}

bool CDevArchDataSaveTool::PauseWithinLimit(std::chrono::steady_clock::time_point start,
                                            std::chrono::milliseconds pause)
{
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed >= m_outageLimit)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_outageLimit - elapsed);
    std::unique_lock lock(m_giveUpMutex);
    return !m_giveUpAsked.wait_for(lock, std::min(pause, left), [this] { return m_waitingGivenUp.load(); });
}

CDevArchDataSaveTool::Presence CDevArchDataSaveTool::FindStored(const CDBArchRecord& value)
{
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it)
        if (it->m_paramId == value.m_paramId && it->m_dateTime == value.m_dateTime)
            return Presence::Stored;
    CDBArchRecordList stored;
    if (!m_database.GetArchRecords(value.m_paramId, value.m_dateTime - 1, value.m_dateTime, stored))
        return Presence::Unknown;
    for (const CDBArchRecord& row : stored)
        if (row.m_dateTime == value.m_dateTime)
            return Presence::Stored;
    return Presence::Absent;
}

bool CDevArchDataSaveTool::RestoreConnection(std::chrono::steady_clock::time_point outageStart)
{
    // A server that has just gone down needs a while before it takes connections again; pausing longer each
    // time keeps a long outage from becoming a stream of connection attempts. GiveUpWaiting ends the wait at once.
    // A try at a server that does not answer ends after the time it gets to take a connection, which giving up
    // shortens. The account was made sure of by the first connection: a try only attaches.
    m_waitingForDatabase = true;
    auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(kFirstReconnectPause);
    bool restored = false;
    while (PauseWithinLimit(outageStart, pause)) {
        if (m_database.Attach()) {
            restored = true;
            break;
        }
        pause = std::min(pause * 2, std::chrono::duration_cast<std::chrono::milliseconds>(kLongestReconnectPause));
    }
    m_waitingForDatabase = false;
    m_databaseLost = !restored && !m_waitingGivenUp;
    return restored;
}

void CDevArchDataSaveTool::GiveUpWaiting()
{
    {
        const std::lock_guard lock(m_giveUpMutex);
        m_waitingGivenUp = true;
    }
    m_giveUpAsked.notify_all();
    // A call the server leaves unanswered now is cancelled too: the database does not answer.
    m_database.GetConnection().GiveUpWaiting();
}

void CDevArchDataSaveTool::GiveUp(std::uint32_t messageId)
{
    // Given up by the owner while the database was away: what is not stored is counted, nothing is wrong here.
    if (m_waitingGivenUp) {
        LogBoth(kInformation, LoadResourceString(IDS_SAVE_STOPPED));
        m_resultCode = kResultStopped;
        return;
    }
    Fail(messageId, kResultDatabaseError);
}

CDevArchDataSaveTool::Insert CDevArchDataSaveTool::Reinsert(std::chrono::steady_clock::time_point waitStart)
{
    // A new connection has dropped the old transaction with every value inserted since the last commit. The server
    // may not have ended the old attachment's work yet: its keys are held until it commits or rolls back, and
    // InsertWhenFree waits for that.
    std::deque<CDBArchRecord> lost;
    lost.swap(m_pending);
    m_inTransaction = true;
    std::deque<CDBArchRecord> committed;
    for (std::size_t i = 0; i < lost.size(); ++i) {
        const Insert inserted = InsertWhenFree(lost[i], waitStart);
        if (inserted == Insert::Lost || inserted == Insert::Held) {
            m_pending.insert(m_pending.end(), lost.begin() + static_cast<std::ptrdiff_t>(i), lost.end());
            m_inTransaction = false;
            NoteStored(committed);
            return inserted;
        }
        // The first value found in ARCHDATA or not, once no transaction holds it, tells the fate of a commit left
        // unanswered: it stored all of its values or none.
        if (m_commitUnanswered) {
            m_commitUnanswered = false;
            if (inserted == Insert::Present) {
                NoteStored(lost);
                return Insert::Pending;
            }
        }
        if (inserted == Insert::Present)
            committed.push_back(lost[i]);
        else if (inserted == Insert::Refused)
            NoteNotStored(lost[i].m_dateTime);
    }
    NoteStored(committed);
    return Insert::Pending;
}

bool CDevArchDataSaveTool::WriteRecord(const CDBArchRecord& value)
{
    const auto outageStart = std::chrono::steady_clock::now();
    Insert inserted = InsertWhenFree(value, outageStart);
    while (inserted == Insert::Lost && RestoreConnection(outageStart)) {
        inserted = Reinsert(outageStart);
        if (inserted == Insert::Pending)
            inserted = InsertWhenFree(value, outageStart);
    }
    switch (inserted) {
    case Insert::Pending:
        return true;
    case Insert::Present:
        ++m_alreadyPresent;
        return true;
    case Insert::Refused:
        NoteNotStored(value.m_dateTime);
        return true;
    case Insert::Held:
        GiveUp(IDS_SAVE_DATABASE_ERROR);
        return false;
    case Insert::Lost:
        break;
    }
    GiveUp(IDS_RECONNECT_FAILED);
    return false;
}

bool CDevArchDataSaveTool::Commit()
{
    CoFBC& connection = m_database.GetConnection();
    const auto outageStart = std::chrono::steady_clock::now();
    int refusals = 0;
    for (;;) {
        // A commit of a transaction that lost its values would report them stored: commit only a whole one.
        if (m_inTransaction) {
            const std::uint64_t unanswered = connection.GetUnconfirmedCommitCount();
            if (connection.Commit()) {
                NoteStored(m_pending);
                m_pending.clear();
                return true;
            }
            // Sent, and the connection lost before its answer came: the server may have carried it out.
            if (connection.GetUnconfirmedCommitCount() != unanswered)
                m_commitUnanswered = true;
        }
        // A refused commit rolls its transaction back: insert the values again, on a new connection if the old
        // one is lost. A live database that refuses the commit three times keeps refusing it.
        if (!connection.IsConnected(false)) {
            if (!RestoreConnection(outageStart))
                break;
        } else if (++refusals == kAttempts) {
            break;
        }
        if (Reinsert(outageStart) == Insert::Held) {
            GiveUp(IDS_SAVE_DATABASE_ERROR);
            return false;
        }
    }
    GiveUp(IDS_COMMIT_FAILED);
    return false;
}

void CDevArchDataSaveTool::NoteStored(const std::deque<CDBArchRecord>& values)
{
    // Values come in time order, the values of a record one after the other: a new time starts a new record.
    for (const CDBArchRecord& value : values) {
        if (m_storedRecords == 0 || value.m_dateTime != m_lastStoredTime)
            ++m_storedRecords;
        m_lastStoredTime = value.m_dateTime;
    }
    m_stored += static_cast<std::uint32_t>(values.size());
}

void CDevArchDataSaveTool::NoteNotStored(CTime time)
{
    if (m_notStoredTimes.insert(time).second)
        ++m_notStoredRecords;
}

void CDevArchDataSaveTool::NoteUnconfirmed(CTime time)
{
    // A record with a value known to be lost or refused is not stored, whatever became of the rest.
    if (!m_notStoredTimes.contains(time) && m_unconfirmedTimes.insert(time).second)
        ++m_unconfirmedRecords;
}
