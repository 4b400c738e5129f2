// The QBus master: one exchange, the device table, identification, the dead list, statistics.
#include "comm/CoQBus.h"

#include "comm/CDevArchReaderBase.h"
#include "comm/CParameterMap.h"
#include "comm/CTickClock.h"
#include "comm/CoConnection.h"
#include "comm/CoQBus_p.h"
#include "comm/CvDevMapper.h"
#include "comm/ProtocolResult.h"
#include "foundation/CharacterSetConvertTool.h"

#include <algorithm>
#include <ctime>
#include <optional>

using namespace ProtocolResult;
using namespace qbus_internal;

namespace {

std::string TrimBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Bytes [from, to) of the record up to the first 0x00.
std::string FieldText(std::span<const std::uint8_t> record, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t i = from; i < to && record[i] != 0; ++i)
        text += static_cast<char>(record[i]);
    return text;
}

bool EndsIdentification(std::uint8_t result)
{
    return result == RES_OK || result == RES_NO_DEVMAP || result == RES_DEVMAP_ERROR || result == RES_NO_DEVMAPPER;
}

// The overall result of identification: a fault other than a bad checksum or silence wins, and
// silence wins over a bad checksum.
void MergeFailure(std::uint8_t& overall, std::uint8_t result)
{
    if (result != RES_RX_CHECKSUM && result != RES_NO_RESPONSE)
        overall = result;
    else if (result == RES_NO_RESPONSE && overall == RES_RX_CHECKSUM)
        overall = RES_NO_RESPONSE;
}

// One read from bytes counted as waiting: a read that brings nothing shows the count untrue.
void TakeFromCount(std::optional<std::uint32_t>& waiting, bool read)
{
    if (waiting)
        *waiting = read && *waiting > 0 ? *waiting - 1 : 0;
}

double Percent(std::uint64_t count, std::uint64_t queries)
{
    return queries == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(queries) * 100.0;
}

}

CoQBus::CoQBus()
    : CoProtocol("QBUS_CLEAN")
    , m_clock(&CTickClock::System())
{
    ConfigureLog(L"CoQBus");
}

CoQBus::~CoQBus()
{
    // Asked without reopening: a port lost during the run is not opened again only to be closed.
    if (CoConnection* connection = GetConnection(); connection != nullptr && connection->IsOpen(false))
        connection->Close();
    SetConnection(nullptr);
    PrintStatistics(kDebug, &GetLogger());
}

std::uint32_t CoQBus::ElapsedSince(std::uint32_t start) const
{
    return m_clock->Now() - start;
}

std::uint8_t CoQBus::SendPacket()
{
    CoConnection* connection = GetConnection();
    if (connection == nullptr)
        return RES_ERROR;

    // The rest of a reply that a stop cut short goes on coming after the stop, toward whichever port object is
    // open on the line now: it is read away whole. A new stop leaves it to the next request.
    if (const std::optional<CoConnection::CutReply> rest = connection->TakeCutReply()) {
        Log(kDebug, L"reading away the rest of a reply that a stop cut short");
        const std::uint32_t quietMs = std::max(kDrainQuietMs, rest->beginWithinMs);
        if (connection->IsOpen(true) && !ReadAwayUntilQuiet(quietMs, rest->limitMs) && IsStopRequested())
            connection->MarkCutReply(*rest);
    }
    // Late bytes of an earlier exchange must not be read as this request's reply.
    for (std::uint32_t pass = 0; pass < kDrainPasses && !IsStopRequested(); ++pass) {
        connection->WaitRx(GetDrainWaitMs());
        if (!DiscardTrash())
            break;
    }
    connection->ClearTxBuff();
    connection->ClearRxBuff();

    BeginLine(kDebug);
    Continue(kDebug, L"->");
    m_query.RequestToDeviceOrder();
    const std::uint32_t start = m_clock->Now();
    int built = 0;
    do {
        std::uint8_t byte = 0;
        built = m_query.BuildPacketByte(byte);
        if (built == -1)
            break;
        // A lost line takes nothing more: the receive finds no reply.
        if (connection->Write(&byte, 1) == 0 && !connection->IsOpen(false))
            break;
    } while (built != 2);
    connection->WaitTxReady(kTxReadyLimitMs);
    Continue(kDebug, Format(L"[+%u ms]", ElapsedSince(start)));
    EndLine(kDebug);

    if (built == -1)
        return RES_ERROR;
    m_query.m_reply.SetReplyIdle();
    return RES_OK;
}

std::uint32_t CoQBus::ReplyGraceMs(CoConnection& connection)
{
    return connection.GetTransmitTimeMs(kLongestPacketBytes);
}

std::uint8_t CoQBus::ReceivePacket(ReplyHandler handler)
{
    CoConnection* connection = GetConnection();
    if (connection == nullptr)
        return RES_ERROR;

    BeginLine(kDebug);
    Continue(kDebug, L"<-");
    const std::uint32_t start = m_clock->Now();
    const std::uint32_t timeoutMs = GetReplyTimeout();
    const std::uint32_t graceMs = ReplyGraceMs(*connection);
    const auto lost = [&] { return !connection->IsOpen(false); };

    m_heardForeignTraffic = false;
    m_query.ForgetAnswer();
    const bool responded = WaitForReply(*connection, timeoutMs);
    // A stop ended the wait for the reply or its reading.
    bool stopped = !responded && IsStopRequested();
    int parsed = 0;
    // Some packet broke the format: bytes came that were no whole reply.
    bool formatBroken = false;
    // The time-out ended the receive (not a stop, a lost line or a whole packet), and whether bytes still came then.
    bool timedOut = false;
    bool cutByTimeOut = false;
    // After a broken packet, bytes are skipped until a start byte begins the next one.
    bool resynchronising = false;
    const auto underWay = [&] { return !resynchronising && m_query.m_reply.StateBits() != 0; };
    if (responded) {
        Continue(kDebug, Format(L"[+%u ms]", ElapsedSince(start)));
        // Whether the last read brought a byte: a count that reads nothing is not trusted.
        bool progressed = true;
        // The bytes waiting at the first look past the time-out, and at the first look past the grace, less those
        // read since: they came before that look, so a reader that looks late still reads them, without waiting for
        // more. The first may begin a packet (they came within the time-out), the second only finish one. Each is at
        // most the longest packet: one reply needs no more, and a longer backlog is a line flooded by another device.
        const auto waiting = [&] { return std::min(connection->GetRxWaiting(), kLongestPacketBytes); };
        std::optional<std::uint32_t> inTime;
        std::optional<std::uint32_t> inGrace;
        // Every byte is one step, and every step looks at the clock, the stop and the line: a line that never goes
        // quiet (a foreign stream) cannot keep the reply going past its time-out and grace.
        for (;;) {
            if (lost())
                break;
            if (IsStopRequested()) {
                stopped = true;
                break;
            }
            if (const std::uint32_t elapsed = ElapsedSince(start); elapsed >= timeoutMs) {
                if (!inTime)
                    inTime = waiting();
                if (!inGrace && elapsed - timeoutMs >= graceMs)
                    inGrace = waiting();
                // At the time-out only a packet under way goes on, within the grace, also across pauses of the line.
                if (*inTime == 0 && !(underWay() && (!inGrace || *inGrace > 0))) {
                    timedOut = true;
                    cutByTimeOut = progressed;
                    break;
                }
            }
            if (!progressed || connection->GetRxCount() == 0)
                m_clock->Sleep(kReadPauseMs);
            std::uint8_t byte = 0;
            progressed = connection->Read(&byte, 1) == 1;
            TakeFromCount(inTime, progressed);
            TakeFromCount(inGrace, progressed);
            if (!progressed)
                continue;
            if (resynchronising) {
                m_query.m_reply.SetReplyIdle();
                if (m_query.ParsePacketByte(byte) != 1)
                    continue;
                parsed = 1;
                resynchronising = false;
                EndLine(kDebug);
                Log(kDebug, L"<- packet start byte found");
                BeginLine(kDebug);
                Continue(kDebug, L"<- ...");
                continue;
            }
            parsed = m_query.ParsePacketByte(byte);
            if (parsed == -1) {
                formatBroken = true;
                Continue(kDebug, L"... packet error!");
                EndLine(kDebug);
                BeginLine(kDebug);
                Continue(kDebug, L"skip bytes:");
                m_query.m_reply.Reset();
                resynchronising = true;
            } else if (parsed != 0 && parsed != 1) {
                break;
            }
        }
    }
    const std::uint32_t elapsed = ElapsedSince(start);
    Continue(kDebug, Format(L"[+%u ms]", elapsed));
    EndLine(kDebug);
    // The device goes on with the reply that the stop cut; one not begun yet may still begin within its time-out.
    // Discard-after-reply is off exactly while a reply of several packets comes.
    if (stopped && parsed != 2 && !lost())
        NoteCutReply(responded ? 0 : timeoutMs - std::min(elapsed, timeoutMs), !m_discardAfterReply);

    // Bytes that never began an answer to the request by the time-out are another device's, whether they still came
    // then or stopped before it with no packet under way: this one kept silent.
    m_heardForeignTraffic =
        timedOut && !m_query.HasAnswerBegun() && (cutByTimeOut || (formatBroken && !underWay()));
    std::uint8_t result = RES_ERROR;
    if (!responded || (parsed != 2 && lost()) || m_heardForeignTraffic) {
        // A line lost before the reply was whole brings nothing more: the device is gone as one that is silent.
        result = RES_NO_RESPONSE;
    } else if (parsed == 2) {
        UpdateResponseStats(elapsed);
        m_query.ReplyToHostOrder();
        const CQBusPacket& reply = m_query.m_reply;
        result = handler == nullptr ? RES_OK : (this->*handler)(std::span(reply.m_data.data(), reply.m_dataLength));
    } else if (parsed == -2) {
        result = RES_RX_CHECKSUM;
    } else if (parsed == -3) {
        result = RES_TX_CHECKSUM;
    } else if (parsed == -1 || parsed == 0 || parsed == 1) {
        result = RES_BAD_FORMAT;
    }

    if (m_discardAfterReply)
        DiscardTrash();
    return result;
}

bool CoQBus::IsStopRequested() const
{
    return (m_archRun.reader != nullptr && m_archRun.reader->IsStopRequested()) || (m_stopRequest && m_stopRequest());
}

bool CoQBus::WaitForReply(CoConnection& connection, std::uint32_t timeoutMs)
{
    // In slices on the connection's own clock, asking about a stop in between.
    CTickClock& clock = connection.GetClock();
    const std::uint32_t start = clock.Now();
    for (;;) {
        if (IsStopRequested())
            return false;
        const std::uint32_t left = timeoutMs - std::min(timeoutMs, clock.Now() - start);
        const std::int8_t waited = connection.WaitRx(std::min(kStopPollMs, left));
        if (waited == 1)
            return true;
        // 0: a channel that cannot wait at all.
        if (waited == 0)
            return false;
        // A wait that woke late may have timed out over bytes that came meanwhile, which the port's reader may
        // not have handed over yet.
        if (clock.Now() - start >= timeoutMs)
            return connection.GetRxWaiting() > 0;
    }
}

std::uint8_t CoQBus::ReceiveInto(std::span<std::uint8_t> buffer)
{
    if (buffer.data() == nullptr)
        return RES_ERROR;
    const std::uint8_t result = ReceivePacket(nullptr);
    if (result != RES_OK)
        return result;
    const CQBusPacket& reply = m_query.m_reply;
    if (reply.m_dataLength > buffer.size()) {
        Log(kError, Format(L"Reply from address %u carries %u data bytes, the buffer holds %zu", reply.m_address,
                           reply.m_dataLength, buffer.size()));
        return RES_BAD_FORMAT;
    }
    std::copy_n(reply.m_data.begin(), reply.m_dataLength, buffer.begin());
    return RES_OK;
}

std::uint8_t CoQBus::ReceiveMore(std::span<std::uint8_t> buffer)
{
    const std::uint32_t timeoutMs = GetReplyTimeout();
    SetReplyTimeout(GetLongReplyTimeout());
    m_query.m_reply.SetReplyIdle();
    const std::uint8_t result = buffer.empty() ? ReceivePacket(nullptr) : ReceiveInto(buffer);
    SetReplyTimeout(timeoutMs);
    return result;
}

std::uint8_t CoQBus::ReceiveMoreRecords(std::uint8_t address, std::uint32_t firstRecordNumber,
                                        std::span<std::uint8_t> buffer, std::uint32_t& recordCount)
{
    if (GetProtocolVersion(address) == 0)
        return RES_NOT_SUPPORTED;
    m_query.m_request.m_recordNumber = firstRecordNumber;
    const std::uint8_t result = ReceiveMore(buffer);
    recordCount = m_query.m_reply.m_recordCount;
    return result;
}

std::uint8_t CoQBus::ReceiveMoreRecorded(std::uint8_t address, std::span<std::uint8_t> buffer)
{
    const std::uint8_t result = ReceiveMore(buffer);
    if (result != RES_OK)
        RecordFailure(address, result);
    return result;
}

std::uint8_t CoQBus::ReceiveMoreArchive(std::uint8_t address, std::span<std::uint8_t> buffer)
{
    return ReceiveMoreRecorded(address, buffer);
}

std::uint8_t CoQBus::ReceiveMoreStructure(std::uint8_t address, std::uint16_t wordA, std::span<std::uint8_t> buffer)
{
    m_query.m_request.m_wordA = wordA;
    return ReceiveMoreRecorded(address, buffer);
}

std::uint8_t CoQBus::ReceiveMoreVarList(std::uint8_t address, std::uint16_t firstIndex, std::span<std::uint8_t> buffer)
{
    m_query.m_request.m_word1 = firstIndex;
    return ReceiveMoreRecorded(address, buffer);
}

std::uint8_t CoQBus::SendAndReceive()
{
    const std::uint8_t result = SendPacket();
    return result == RES_OK ? ReceivePacket(nullptr) : result;
}

std::uint8_t CoQBus::SendAndReceive(std::span<std::uint8_t> buffer)
{
    const std::uint8_t result = SendPacket();
    return result == RES_OK ? ReceiveInto(buffer) : result;
}

std::uint8_t CoQBus::RecordResult(std::uint8_t address, std::uint8_t result)
{
    result == RES_OK ? RecordSuccess(address) : RecordFailure(address, result);
    return result;
}

bool CoQBus::DiscardTrash()
{
    CoConnection* connection = GetConnection();
    if (connection == nullptr)
        return false;
    const std::uint32_t waiting = connection->GetRxCount();
    if (waiting == 0)
        return false;
    BeginLine(kDebug);
    Continue(kDebug, L"trash detected:");
    std::array<std::uint8_t, kTrashBufferSize> trash{};
    const std::uint32_t read = connection->Read(trash.data(), std::min(waiting, kTrashBufferSize));
    if (waiting > read) {
        Continue(kDebug, Format(L"+ %u bytes...", waiting - read));
        connection->ClearRxBuff();
    }
    EndLine(kDebug);
    return true;
}

bool CoQBus::ReadAwayUntilQuiet(std::uint32_t firstQuietMs, std::uint32_t limitMs)
{
    CoConnection* connection = GetConnection();
    if (connection == nullptr)
        return true;
    const std::uint32_t start = m_clock->Now();
    for (std::uint32_t pass = 0; pass < kDrainPassLimit && ElapsedSince(start) < limitMs; ++pass) {
        if (!WaitForReply(*connection, pass == 0 ? firstQuietMs : kDrainQuietMs))
            return !IsStopRequested();
        DiscardTrash();
    }
    return false;
}

void CoQBus::NoteCutReply(std::uint32_t beginWithinMs, bool restOfBatch)
{
    CoConnection* connection = GetConnection();
    if (connection == nullptr)
        return;
    const std::uint32_t restMs = restOfBatch ? BatchReplyMs(*connection) : ReplyGraceMs(*connection);
    const CoConnection::CutReply rest{beginWithinMs, beginWithinMs + restMs + kCutReplyMarginMs};
    Log(kDebug, Format(L"a stop cut the reply: its rest is read away before the next request (it may begin within "
                       L"%u ms, and has passed within %u ms)",
                       rest.beginWithinMs, rest.limitMs));
    connection->MarkCutReply(rest);
}

void CoQBus::PrepareQuery(const CQBusDeviceEntry& device)
{
    m_query.Reset();
    m_query.m_checksumKind = device.checksumKind;
    m_query.m_protocolVersion = device.protocolVersion;
    m_query.m_bigEndian = device.bigEndian;
}

void CoQBus::RecordSuccess(std::uint8_t address)
{
    if (!IsValidAddress(address))
        return;
    CQBusDeviceEntry& device = GetDevice(address);
    device.failures = 0;
    ++device.queries;
    if (CoConnection* connection = GetConnection())
        connection->OnExchangeSucceeded();
}

void CoQBus::RecordFailure(std::uint8_t address, std::uint8_t result)
{
    if (!IsValidAddress(address))
        return;
    // A stop cuts the exchange short on this side: the device may well have answered.
    if (IsStopRequested()) {
        Log(kDebug, L"QBus query stopped by the owner");
        return;
    }
    CQBusDeviceEntry& device = GetDevice(address);
    // The count stops at 11, so the loss is logged and the dead period started once.
    if (device.failures <= kDeadFailureCount)
        ++device.failures;
    if (device.failures == kDeadFailureCount) {
        device.failureTime = m_clock->Now();
        const std::wstring text = Format(L"Connection with the device [%ls/%ls] has been lost (address %u)",
                                         Wide(device.name).c_str(), Wide(device.version).c_str(), address);
        LogBoth(kError, text);
    }

    ++device.queries;
    const wchar_t* kind = L"UNKNOWN";
    switch (result) {
    case RES_RX_CHECKSUM:
    case RES_TX_CHECKSUM:
        ++device.checksumErrors;
        kind = L"WRONG CHECKSUM";
        break;
    case RES_BAD_FORMAT:
        ++device.packetFormatErrors;
        kind = L"PACKET FORMAT";
        break;
    case RES_NO_RESPONSE:
        ++device.noResponseErrors;
        kind = L"NO RESPONSE";
        m_archRun.noAnswer = true;
        break;
    default:
        ++device.otherErrors;
        break;
    }
    Log(kDebug, std::wstring(L"QBus query error: ") + kind);
}

bool CoQBus::IsValidAddress(std::uint8_t address)
{
    return address >= 1 && address <= kMaxAddress;
}

std::uint8_t CoQBus::AddressWidth(std::uint8_t address) const
{
    return IsValidAddress(address) && GetDevice(address).protocolVersion != 0 ? 4 : 2;
}

CQBusDeviceEntry& CoQBus::GetDevice(std::uint8_t address)
{
    return m_devices.at(static_cast<std::size_t>(address) - 1);
}

const CQBusDeviceEntry& CoQBus::GetDevice(std::uint8_t address) const
{
    return m_devices.at(static_cast<std::size_t>(address) - 1);
}

std::string CoQBus::GetDeviceName(std::uint8_t address) const
{
    return IsValidAddress(address) ? GetDevice(address).name : "Invalid device address";
}

std::string CoQBus::GetDeviceVersion(std::uint8_t address) const
{
    return IsValidAddress(address) ? GetDevice(address).version : "Invalid device address";
}

std::uint8_t CoQBus::GetProtocolVersion(std::uint8_t address) const
{
    return IsValidAddress(address) ? GetDevice(address).protocolVersion : 0xFF;
}

bool CoQBus::HasDevMap(std::uint8_t address) const
{
    return IsValidAddress(address) && GetDevice(address).devMap != nullptr;
}

std::uint8_t CoQBus::RequestIdentity(std::uint8_t address)
{
    // The broadcast address has no entry: it is asked in the settings every device understands.
    static const CQBusDeviceEntry broadcast;
    PrepareQuery(IsValidAddress(address) ? GetDevice(address) : broadcast);
    m_query.m_request.m_address = address;
    m_query.m_request.m_function = 0x20;
    const std::uint8_t sent = SendPacket();
    if (sent != RES_OK)
        return sent;
    return ReceivePacket(&CoQBus::OnIdentity);
}

std::uint8_t CoQBus::OnIdentity(std::span<const std::uint8_t> data)
{
    if (m_devMapper == nullptr)
        return RES_NO_DEVMAPPER;
    if (data.size() < kIdentityLength)
        return RES_BAD_FORMAT;

    const std::span<const std::uint8_t> record = data.first(kIdentityLength);
    const bool hasInfoByte = record[20] == 0;
    const std::uint8_t info = hasInfoByte ? record[21] : 0;
    const std::string name = FieldText(record, 0, 20);
    const std::string version = FieldText(record, hasInfoByte ? 22 : 20, kIdentityLength);
    const std::uint8_t address = m_query.m_reply.m_address;

    m_message = Format(L"Device has been identified. Name: '%ls'. Version: '%ls'. Address: %u.", Wide(name).c_str(),
                       Wide(version).c_str(), address);
    Log(kInfo, m_message);
    LogShared(kDebug, m_message);
    if (!IsValidAddress(address))
        return RES_BAD_ADDRESS;

    CQBusDeviceEntry& device = GetDevice(address);
    device.name = TrimBlanks(name);
    device.version = TrimBlanks(version);
    device.protocolVersion = info & 0x3F;
    device.virtualDevice = (info & 0x80) != 0;
    device.bigEndian = (info & 0x40) != 0;
    m_message = Format(L"Used protocol version: %u. Virtual device: %ls. Byte order: %ls", device.protocolVersion,
                       device.virtualDevice ? L"Yes" : L"No", device.bigEndian ? L"Big-endian" : L"Little-endian");
    Log(kInfo, m_message);
    LogShared(kDebug, m_message);

    CDevMap* map = nullptr;
    bool lookedUp = m_devMapper->FindDevMap(device.name, device.version, map) == 0;
    if (lookedUp && map == nullptr && device.protocolVersion >= 4) {
        // Such a device tells its variables itself; the library keeps (and caches) the map built from them.
        if (const std::unique_ptr<CDevMap> built = ReadVarList(address)) {
            map = m_devMapper->GetLoadedMap(m_devMapper->AddDevMap(*built));
        } else {
            lookedUp = false;
            device.name.clear();
            device.version.clear();
        }
    }
    device.devMap = map;
    if (!lookedUp)
        return RES_DEVMAP_ERROR;
    return map != nullptr ? RES_OK : RES_NO_DEVMAP;
}

std::uint8_t CoQBus::IdentifyWithKind(std::uint8_t address, std::uint32_t checksumKind, bool bigEndian)
{
    CQBusDeviceEntry& device = GetDevice(address);
    device.checksumKind = checksumKind;
    device.bigEndian = bigEndian;
    return RequestIdentity(address);
}

std::uint8_t CoQBus::IdentifyWithRetry(std::uint8_t address)
{
    if (!IsValidAddress(address))
        return RES_BAD_ADDRESS;

    std::uint8_t overall = RequestIdentity(address);
    if (EndsIdentification(overall) || overall == RES_BAD_ADDRESS) {
        RecordSuccess(address);
        return overall;
    }

    CQBusDeviceEntry& device = GetDevice(address);
    const std::uint32_t knownKind = device.checksumKind;
    const bool knownBigEndian = device.bigEndian;
    // CRC-8 is never tried. A stop leaves the kinds not tried yet, and says nothing of the device.
    for (std::uint32_t kind : {CQBusPacket::kChecksumCrc16, CQBusPacket::kChecksumXor8, CQBusPacket::kChecksumSum8}) {
        if (!m_allowedChecksumKinds[kind] || kind == knownKind || IsStopRequested())
            continue;
        const std::uint8_t result = IdentifyWithKind(address, kind, knownBigEndian);
        if (EndsIdentification(result)) {
            RecordSuccess(address);
            return result;
        }
        MergeFailure(overall, result);
    }

    if (!IsStopRequested()) {
        const std::uint8_t result = IdentifyWithKind(address, CQBusPacket::kChecksumCrc16, true);
        if (EndsIdentification(result)) {
            RecordSuccess(address);
            return result;
        }
        MergeFailure(overall, result);
    }

    device.checksumKind = knownKind;
    device.bigEndian = false;
    if (!IsStopRequested())
        RecordFailure(address, overall);
    return overall;
}

std::uint8_t CoQBus::ConnectDevice(std::uint8_t address)
{
    if (!IsValidAddress(address)) {
        Log(kError, Format(L"Invalid device address: %u. Valid addresses: [1..%u]", address, kMaxAddress));
        return RES_BAD_ADDRESS;
    }
    CQBusDeviceEntry& device = GetDevice(address);
    if (device.failures >= kDeadFailureCount) {
        if (ElapsedSince(device.failureTime) < kDeadPeriodMs)
            return RES_DEAD_DEVICE;
    } else if (!device.name.empty()) {
        if (device.devMap == nullptr)
            return RES_NO_DEVMAP;
        m_currentDevMap = device.devMap;
        return RES_OK;
    }

    const std::uint8_t result = IdentifyWithRetry(address);
    // Given up at a stop: no verdict on the device.
    if (!EndsIdentification(result) && IsStopRequested())
        return result;
    const std::wstring name = Wide(device.name);
    const std::wstring version = Wide(device.version);
    switch (result) {
    case RES_OK:
        device.failures = 0;
        device.failureTime = 0;
        m_currentDevMap = device.devMap;
        LogShared(kInfo, Format(L"Connection with the device [%ls/%ls] has been established (address %u)",
                                name.c_str(), version.c_str(), address));
        break;
    case RES_NO_DEVMAPPER:
    case RES_NO_DEVMAP:
        if (result == RES_NO_DEVMAPPER)
            Log(kWarning, L"_pDevMapper was not set for the QBus protocol! Variable names can't be matched with "
                          L"their addresses");
        device.failures = 0;
        device.failureTime = 0;
        LogShared(kWarning, Format(L"No device map for the device with address %d: [%ls/%ls]", address,
                                   name.c_str(), version.c_str()));
        break;
    case RES_NO_RESPONSE:
        if (device.failures < kDeadFailureCount)
            LogShared(kWarning, Format(L"Device with %d address does not respond", address));
        // A device that does not answer its identification is dead at once.
        device.failureTime = m_clock->Now();
        device.failures = kDeadFailureCount;
        break;
    default:
        Log(kError, GetResultText(result));
        break;
    }
    return result;
}

std::uint8_t CoQBus::ChangeAddress(std::uint8_t oldAddress, std::uint8_t newAddress)
{
    if (oldAddress == newAddress)
        return RES_OK;
    if (!IsValidAddress(oldAddress) || !IsValidAddress(newAddress))
        return RES_BAD_ADDRESS;

    PrepareQuery(GetDevice(oldAddress));
    CQBusPacket& request = m_query.m_request;
    request.m_address = oldAddress;
    request.m_function = 0x21;
    request.m_data[0] = newAddress;
    request.m_dataLength = 1;
    return RecordResult(oldAddress, SendAndReceive());
}

template <typename Sum>
std::uint64_t CoQBus::SumOverDevices(Sum sum) const
{
    std::uint64_t total = 0;
    for (const CQBusDeviceEntry& device : m_devices)
        total += sum(device);
    return total;
}

std::uint64_t CoQBus::GetTotalQueryCount() const
{
    return SumOverDevices([](const CQBusDeviceEntry& d) { return d.queries; });
}

std::uint64_t CoQBus::GetTotalErrorCount() const
{
    return GetTotalPacketFormatErrors() + GetTotalChecksumErrors() + GetTotalOtherErrors() +
           GetTotalNoResponseErrors();
}

std::uint64_t CoQBus::GetTotalPacketFormatErrors() const
{
    return SumOverDevices([](const CQBusDeviceEntry& d) { return d.packetFormatErrors; });
}

std::uint64_t CoQBus::GetTotalChecksumErrors() const
{
    return SumOverDevices([](const CQBusDeviceEntry& d) { return d.checksumErrors; });
}

std::uint64_t CoQBus::GetTotalOtherErrors() const
{
    return SumOverDevices([](const CQBusDeviceEntry& d) { return d.otherErrors; });
}

std::uint64_t CoQBus::GetTotalNoResponseErrors() const
{
    return SumOverDevices([](const CQBusDeviceEntry& d) { return d.noResponseErrors; });
}

std::uint8_t CoQBus::DeviceAddressOf(const CParameterMap& parameters) const
{
    if (parameters.GetString("PROTOCOL") != GetProtocolName())
        return 0;
    const int address = parameters.GetInt("DEVADDR");
    return address >= 1 && address <= kMaxAddress ? static_cast<std::uint8_t>(address) : 0;
}

std::int64_t CoQBus::GetDeviceQueryCount(const CParameterMap& parameters) const
{
    const std::uint8_t address = DeviceAddressOf(parameters);
    return address == 0 ? -1 : std::int64_t{GetDevice(address).queries};
}

std::int64_t CoQBus::GetDeviceErrorCount(const CParameterMap& parameters) const
{
    const std::uint8_t address = DeviceAddressOf(parameters);
    if (address == 0)
        return -1;
    const CQBusDeviceEntry& d = GetDevice(address);
    return std::int64_t{d.packetFormatErrors} + d.checksumErrors + d.otherErrors + d.noResponseErrors;
}

std::int64_t CoQBus::GetDevicePacketFormatErrors(const CParameterMap& parameters) const
{
    const std::uint8_t address = DeviceAddressOf(parameters);
    return address == 0 ? -1 : std::int64_t{GetDevice(address).packetFormatErrors};
}

std::int64_t CoQBus::GetDeviceChecksumErrors(const CParameterMap& parameters) const
{
    const std::uint8_t address = DeviceAddressOf(parameters);
    return address == 0 ? -1 : std::int64_t{GetDevice(address).checksumErrors};
}

std::int64_t CoQBus::GetDeviceNoResponseErrors(const CParameterMap& parameters) const
{
    const std::uint8_t address = DeviceAddressOf(parameters);
    return address == 0 ? -1 : std::int64_t{GetDevice(address).noResponseErrors};
}

void CoQBus::PrintStatistics(int level, CLogger* logger)
{
    if (logger == nullptr)
        return;
    const std::wstring rule(44, L'-');
    logger->Log(level, rule);
    logger->Log(level, L"***     QBus protocol work statistic     ***");
    logger->Log(level, L"WORKING TIME");
    const std::int64_t seconds = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::time(nullptr)) - GetStartTime());
    logger->Log(level, Format(L"  - %lld days, %02lld h, %02lld m, %02lld s", static_cast<long long>(seconds / 86400),
                              static_cast<long long>(seconds / 3600 % 24), static_cast<long long>(seconds / 60 % 60),
                              static_cast<long long>(seconds % 60)));

    const std::uint64_t queries = GetTotalQueryCount();
    const auto count = [](std::uint64_t value) { return static_cast<unsigned long long>(value); };
    logger->Log(level, L"TOTAL");
    logger->Log(level, Format(L"  - query count: %llu; errors: %llu (%.3f %%)", count(queries),
                              count(GetTotalErrorCount()), GetErrorPercent()));
    logger->Log(level, Format(L"  - 'no response' errors:    %llu (%.3f %%)", count(GetTotalNoResponseErrors()),
                              GetNoResponseErrorPercent()));
    logger->Log(level, Format(L"  - 'packet format' errors:  %llu (%.3f %%)", count(GetTotalPacketFormatErrors()),
                              GetPacketFormatErrorPercent()));
    logger->Log(level, Format(L"  - 'checksum' errors:       %llu (%.3f %%)", count(GetTotalChecksumErrors()),
                              GetChecksumErrorPercent()));
    if (GetTotalOtherErrors() != 0)
        logger->Log(level, Format(L"  - other errors:            %llu (%.3f %%)", count(GetTotalOtherErrors()),
                                  GetOtherErrorPercent()));

    logger->Log(level, L"DEVICES");
    for (std::uint32_t address = 1; address <= kMaxAddress; ++address) {
        const CQBusDeviceEntry& d = GetDevice(static_cast<std::uint8_t>(address));
        if (d.queries == 0)
            continue;
        const std::uint64_t errors =
            std::uint64_t{d.packetFormatErrors} + d.checksumErrors + d.otherErrors + d.noResponseErrors;
        logger->Log(level, Format(L"  - address %.3u: errors %llu of %u - %.3f%% (PF: %u - %.3f%%, CHS: %u - %.3f%%, "
                                  L"NR: %u - %.3f%%)",
                                  address, count(errors), d.queries, Percent(errors, d.queries), d.packetFormatErrors,
                                  Percent(d.packetFormatErrors, d.queries), d.checksumErrors,
                                  Percent(d.checksumErrors, d.queries), d.noResponseErrors,
                                  Percent(d.noResponseErrors, d.queries)));
    }
    PrintResponseStats(level, logger);
    logger->Log(level, rule);
}

void CoQBus::SetChecksumKindAllowed(std::uint32_t checksumKind, bool allowed)
{
    if (checksumKind < m_allowedChecksumKinds.size())
        m_allowedChecksumKinds[checksumKind] = allowed;
}
