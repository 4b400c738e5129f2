// The QBus master's archive download: by record number (protocol versions 0 to 3) and by time (4 and later).
#include "comm/CoQBus.h"

#include "comm/ArchTime.h"
#include "comm/CDevArchReaderBase.h"
#include "comm/CDevArchRecordList.h"
#include "comm/CDevMap.h"
#include "comm/CDevVar.h"
#include "comm/CParameterMap.h"
#include "comm/CTickClock.h"
#include "comm/CoConnection.h"
#include "comm/CoQBus_p.h"
#include "comm/DevDateTime.h"
#include "comm/ProtocolResult.h"
#include "dbclient/values/FBCLogicException.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

using namespace ProtocolResult;
using namespace qbus_internal;

namespace {

// The PROTOCOL parameter must equal this, or DownloadArchive refuses with RES_BAD_PARAMS before
// touching the line.
constexpr char kProtocolId[] = "QBUS_CLEAN";
// Devices of this protocol version and later are read by time, earlier ones by record number.
constexpr std::uint8_t kFirstByTimeVersion = 4;
// These are the function codes put into m_function, or passed to ReadMemory for plain memory
// reads.
constexpr std::uint8_t kFunctionGeometry = 0x22;
constexpr std::uint8_t kFunctionRecords = 0x23;
constexpr std::uint8_t kFunctionByTime = 0x24;
constexpr std::uint8_t kFunctionRead = 0x02;
// Modes of a function 0x24 request: 1 asks for records, 2 asks for the record structure.
constexpr std::uint8_t kModeRecords = 1;
constexpr std::uint8_t kModeStructure = 2;
// Element type codes passed to ReadMemory. kTypeWord is also the map type that arch_Period must
// have.
constexpr std::uint8_t kTypeByte = 0;
constexpr std::uint8_t kTypeWord = 2;
constexpr std::uint8_t kTypeLong = 4;
// The record count by which a by-time reply says that it carries no records.
constexpr std::uint32_t kNoRecords = 0xFFFFFFFF;
// End marker of the structure list, both in the request's second word and in the reply's first
// word.
constexpr std::uint16_t kEndOfList = 0xFFFF;

// Records per batch for protocol versions 1 to 3, and the upper bound of a by-time batch.
constexpr std::uint32_t kBatchRecords = 128;
constexpr std::uint32_t kMemoryBatchBytes = 1020;    // version 0: 255 four-byte elements
// The element count goes into a uint8_t, so one memory read carries at most 255 elements.
constexpr std::uint32_t kMaxElementsPerRead = 255;
// Three failed batches in a row end a download. Any batch that processes records resets the count.
constexpr std::uint32_t kFailedBatchLimit = 3;
constexpr std::uint32_t kFailedBatchPauseMs = 50;
constexpr int kReadAttempts = 2;

// For version 0, the geometry is nine bytes of device memory at address 6: start (4 bytes), size
// (4 bytes) and a memory-area flag (1 byte).
constexpr std::uint32_t kGeometryAddress = 6;
constexpr std::uint32_t kGeometryLength = 9;
// A function 0x22 reply must hold at least 20 bytes, of which the first 16 are decoded.
constexpr std::uint32_t kGeometryReplyLength = 20;
// The structure is read nine descriptors and nine scaling bytes at a time.
constexpr std::uint32_t kFieldsPerChunk = 9;
constexpr std::uint32_t kShortDescriptor = 6;     // version 0: 16-bit variable address
constexpr std::uint32_t kLongDescriptor = 10;     // versions 1 to 3: 32-bit variable address
// A version 4 descriptor takes 8 bytes. Bytes 0 to 5 are decoded: kind, bits/type, index (2
// bytes), channel and scaling.
constexpr std::uint32_t kV4Descriptor = 8;
// A structure without an end marker is refused rather than read on through the device's memory.
constexpr std::size_t kMaxFields = 1024;

constexpr std::int64_t kTenThousandthsPerHalfSecond = 5000;
// 86400 seconds × 10000 ticks per second.
constexpr std::int64_t kTenThousandthsPerDay = 864000000;

// Names of the map variables that locate the structure table, the scaling table and the archive
// period.
const char kArchStruct[] = "arch_struct";
const char kArchPoints[] = "arch_points";
const char kArchPeriod[] = "arch_Period";

// Assembles up to four bytes from `at` onward, low byte first. {0x34, 0x12} gives 0x1234.
std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

// A timestamp with both day and time zero counts as an unset parameter.
bool IsCleared(const FBC::Timestamp& time)
{
    return time.DayNumber() == 0 && time.TimeValue() == 0;
}

std::int64_t PeriodLength(std::uint16_t period)
{
    return std::int64_t{period} * kTenThousandthsPerHalfSecond;
}

// Signed difference in ten-thousandths of a second. Day 10 at 0 minus day 9 at 432000000 gives
// 864000000 - 432000000 = 432000000, half a day.
std::int64_t Difference(const FBC::Timestamp& later, const FBC::Timestamp& earlier)
{
    return (std::int64_t{later.DayNumber()} - earlier.DayNumber()) * kTenThousandthsPerDay +
           (std::int64_t{later.TimeValue()} - earlier.TimeValue());
}

// Builds an OLE date, whole days plus the fraction of the day: a time value of 432000000 adds 0.5.
DevDateTime ToDevDateTime(const FBC::Timestamp& time)
{
    return OleDateToDevDateTime(time.DayNumber() + static_cast<double>(time.TimeValue()) / kTenThousandthsPerDay);
}

// Reverses ToDevDateTime for a reply's date words: the day sets the date, and the half-seconds are
// added in ticks.
FBC::Timestamp FromDevDateTime(std::uint16_t day, std::uint32_t halfSeconds)
{
    FBC::Timestamp time;
    time.SetDate(day);
    time.Add(std::int64_t{halfSeconds} * kTenThousandthsPerHalfSecond);
    return time;
}

// A request of function 0x24 in `mode` for the archive at `time`.
void SetByTimeRequest(CQBusPacket& request, std::uint8_t address, std::uint8_t mode, const FBC::Timestamp& time)
{
    const DevDateTime dateTime = ToDevDateTime(time);
    request.m_address = address;
    request.m_function = kFunctionByTime;
    request.m_mode = mode;
    request.m_dateDay = dateTime.day;
    request.m_dateHalfSeconds = dateTime.halfSeconds;
}

// The time moved to the nearest boundary of the period grid; none when that lies past the last valid date.
std::optional<FBC::Timestamp> OnGrid(const FBC::Timestamp& time, std::uint16_t period)
{
    try {
        // ArchRoundToPeriod signals the overflow by throwing. Callers turn the empty result into
        // RES_BAD_PARAMS.
        return ArchRoundToPeriod(time, period);
    } catch (const FBC::LogicException&) {
        return std::nullopt;
    }
}

// "%d.%m.%Y %H:%M:%S"
std::wstring TimeText(const FBC::Timestamp& time)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    time.GetTime(&hour, &minute, &second);
    return Format(L"%02d.%02d.%04d %02d:%02d:%02d", time.Day(), time.Month(), time.Year(), hour, minute, second);
}

// The map's variable of that name, or null.
const CDevVar* FindVar(const CDevMap* map, const std::string& name)
{
    // Walks the map's variables from the first position and returns the first one whose name
    // matches exactly. GetNextVar moves the position on each time, and a null map gives null.
    if (map == nullptr)
        return nullptr;
    CDevMap::Position position = map->GetFirstVarPosition();
    while (position != CDevMap::kEndPosition) {
        const CDevVar* var = map->GetNextVar(position);
        if (var != nullptr && var->GetName() == name)
            return var;
    }
    return nullptr;
}

// Scaling byte: low nibble the divisor exponent, high nibble the signed multiplier exponent.
void SetScaling(CArchFieldDescr& field, std::uint8_t scaling)
{
    field.m_divisorExponent = scaling & 0x0F;
    // The cast to int8_t comes before the shift so that the sign survives. Scaling 0xE3 gives
    // divisor exponent 3 and multiplier exponent -2.
    field.m_multiplierExponent = static_cast<std::int8_t>(static_cast<std::int8_t>(scaling) >> 4);
}

}  // namespace

// The time a whole batch reply may take: the long reply time-out plus the line time of the largest
// batch plus one packet. A record size of 20 gives 2560 bytes; a record size of 5 gives 640, which
// is raised to 1020.
std::uint32_t CoQBus::BatchReplyMs(CoConnection& connection) const
{
    // What is left of a reply is never longer than a whole batch's reply: a line that goes on longer carries
    // something else, and the next request's own drain and its reply's time-out deal with it.
    const std::uint32_t batchBytes =
        std::max(kBatchRecords * std::uint32_t{m_archDescr.m_recordSize}, kMemoryBatchBytes) + kLongestPacketBytes;
    return GetLongReplyTimeout() + connection.GetTransmitTimeMs(batchBytes);
}

// Reads away what is left of a previous reply, until the line stays quiet for kDrainQuietMs or the
// batch reply time runs out. Each batch and each cancellation calls it, so a stray reply tail is
// not taken for the next answer.
void CoQBus::DrainLine()
{
    CoConnection* connection = GetConnection();
    // After a reply that was only another device's traffic there is no rest of a reply to read away.
    if (connection == nullptr || HeardForeignTraffic())
        return;
    // A stop ends the reading at once, while the rest may go on for seconds: the next request on the line, of any
    // task, reads it away.
    if (!ReadAwayUntilQuiet(kDrainQuietMs, BatchReplyMs(*connection)) && IsStopRequested())
        NoteCutReply(0, true);
}

// With no connection, an open one, or the failure limit reached, it only drains and pauses
// briefly. Otherwise the line is not open, and it waits out a full reply time-out.
void CoQBus::PauseAfterFailedBatch(std::uint32_t failedBatches)
{
    CoConnection* connection = GetConnection();
    if (connection == nullptr || connection->IsOpen(false) || failedBatches >= kFailedBatchLimit) {
        // The failed batch's reply may go on (a packet broke, more records came than were asked), also when the
        // download ends here or a stop ends it during the pause.
        DrainLine();
        m_clock->Sleep(kFailedBatchPauseMs);
        return;
    }
    // A lost line fails the next try at once: it is given the time a silent logger's try takes, unless the reader
    // asks to stop meanwhile.
    const std::uint32_t start = m_clock->Now();
    // The wait is measured on the clock, and each sleep is cut to at most kStopPollMs and to what
    // is left of the time-out. A time-out of 1000 ms with a 100 ms poll gives ten sleeps, fewer
    // when a stop comes.
    for (std::uint32_t waited = 0; waited < GetReplyTimeout() && !IsStopRequested(); waited = m_clock->Now() - start)
        m_clock->Sleep(std::min(kStopPollMs, GetReplyTimeout() - waited));
}

// Returns true with no reader, or when the reader's OnProgress agrees to go on. A refusal drains
// the line and reports cancellation; callers then return RES_OK.
bool CoQBus::GoesOn(CDevArchReaderBase* reader, std::uint32_t done, std::uint32_t remaining)
{
    if (reader == nullptr || reader->OnProgress(done, remaining))
        return true;
    LogBoth(kDebug, L"The archive downloading was interrupted by client");
    // A batch that a broken packet ended leaves the logger sending the rest of its reply.
    DrainLine();
    return false;
}

// A stop counts as a cancellation, not an error: every caller returns RES_OK after it.
bool CoQBus::IsInterrupted()
{
    if (!IsStopRequested())
        return false;
    LogBoth(kDebug, L"The archive downloading was interrupted by client");
    return true;
}

// Hands back the no-answer mark of the previous batch and clears it, so that this batch sets it
// afresh. For the first batch the mark is dropped.
bool CoQBus::BeginBatch(bool first)
{
    // The mark may come from the exchanges before the batches (the identification tries another checksum kind after
    // a silence): only a batch speaks for the logger's silence during the download.
    const bool unansweredBefore = !first && m_archRun.noAnswer;
    m_archRun.noAnswer = false;
    return unansweredBefore;
}

void CoQBus::EndBatch(bool unansweredBefore)
{
    // A stop cuts the batch short. The earlier silence is then kept, so that the interrupted batch
    // does not hide it.
    if (IsStopRequested())
        m_archRun.noAnswer = m_archRun.noAnswer || unansweredBefore;
}

// Announces the next try as number failedBatches + 1 of three, only after a silent batch when
// another try follows and no stop is pending. After the first failure, the reader hears 2 of 3;
// after the third, nothing.
void CoQBus::TellNoAnswer(CDevArchReaderBase* reader, std::uint32_t failedBatches)
{
    if (reader != nullptr && m_archRun.noAnswer && failedBatches < kFailedBatchLimit && !IsStopRequested())
        reader->OnNoAnswer(failedBatches + 1, kFailedBatchLimit);
}

void CoQBus::PrintArchGeometry(const CArchiveDescr& geometry)
{
    Log(kDebug, Format(L"memStart : %Xh", geometry.m_memStart));
    Log(kDebug, Format(L"memSize  : %Xh", geometry.m_memSize));
    Log(kDebug, Format(L"RecCount : %d items", static_cast<int>(geometry.m_recordCount)));
    Log(kDebug, Format(L"RecSize  : %d bytes", static_cast<int>(geometry.m_recordSize)));
    Log(kDebug, Format(L"Period   : %d 1/2 sec", static_cast<int>(geometry.m_period)));
}

// Returns RES_OK for a complete or cancelled download, RES_CONTINUE when only part was read, and
// RES_ERROR when nothing was. The protocol version decides the method, and versions below 4 need
// the structure and geometry before any record.
std::uint8_t CoQBus::DownloadArchive(const CParameterMap& parameters, CDevArchRecordList& records,
                                     CDevArchReaderBase* reader)
{
    if (parameters.GetString("PROTOCOL") != kProtocolId)
        return RES_BAD_PARAMS;
    const int addressValue = parameters.GetInt("DEVADDR");
    FBC::Timestamp from = parameters.GetTimestamp("FBCTS_FROM");
    FBC::Timestamp to = parameters.GetTimestamp("FBCTS_TO");
    // Bus addresses run from 1 to kMaxAddress; 0 and anything larger are refused.
    if (addressValue < 1 || addressValue > kMaxAddress)
        return RES_BAD_ADDRESS;
    const auto address = static_cast<std::uint8_t>(addressValue);
    if (IsCleared(from) || IsCleared(to))
        return RES_BAD_PARAMS;

    LogBoth(kDebug, Format(L"Downloading archive from the device with address %u [%ls .. %ls]", address,
                           TimeText(from).c_str(), TimeText(to).c_str()));
    // Counters, marks and the end bound of the previous download must not carry over.
    m_archRun = ArchRun();
    // The callback is the caller's for this download only.
    struct ReaderScope {
        ArchRun& run;
        ~ReaderScope() { run.reader = nullptr; }
    } readerScope{m_archRun};
    m_archRun.reader = reader;
    // A stop ends the exchanges before the records at once: the download is cancelled, not failed.
    const std::uint8_t connected = ConnectDevice(address);
    if (connected != RES_OK)
        return IsInterrupted() ? RES_OK : connected;
    // The by-time download reads the structure itself, at the time of its first batch.
    if (GetProtocolVersion(address) >= kFirstByTimeVersion)
        return DownloadArchiveV4(address, from, to, records, reader);

    std::uint8_t result = ReadArchStructure(address, m_archDescr);
    if (result != RES_OK) {
        if (IsInterrupted())
            return RES_OK;
        LogBoth(kDebug, L"An error occurred while reading archive record structure!");
        return result;
    }
    LogBoth(kDebug, L"Archive record structure has been successfully read");
    result = ReadArchGeometry(address, m_archDescr);
    if (result != RES_OK) {
        if (IsInterrupted())
            return RES_OK;
        LogBoth(kDebug, L"An error occurred while reading archive geometry!");
        return result;
    }
    LogBoth(kDebug, L"Archive geometry has been successfully read");
    const CArchiveDescr& geometry = m_archDescr;
    // Zero period, size or count would make the record numbering and batch sizes below divide by
    // zero.
    if (geometry.m_period == 0 || geometry.m_recordSize == 0 || geometry.m_recordCount == 0) {
        LogBoth(kError, L"Error! Period of archiving or record size or records number is zero");
        return RES_ERROR;
    }
    PrintArchGeometry(geometry);

    const std::uint16_t period = geometry.m_period;
    const std::uint32_t ringCount = geometry.m_recordCount;
    // A time within half a period of the end of the last valid date has no grid point on the calendar.
    const std::optional<FBC::Timestamp> toOnGrid = OnGrid(to, period);
    // A `from` with day number zero carries only a time of day. The start is then derived from
    // `to` further down.
    const std::optional<FBC::Timestamp> fromOnGrid = from.DayNumber() != 0 ? OnGrid(from, period) : toOnGrid;
    if (!toOnGrid || !fromOnGrid) {
        LogBoth(kError, Format(L"The period [%ls .. %ls] reaches past the last valid date on the archive's time grid",
                               TimeText(from).c_str(), TimeText(to).c_str()));
        return RES_BAD_PARAMS;
    }
    to = *toOnGrid;
    // Both ends become record numbers on the same grid, so `to - from + 1` is the record count.
    const std::uint32_t toNumber = ArchRecordIndex(to, period);
    // The logger's newest record is not known here: a logger that stopped archiving keeps its records in the
    // ring long after the requested end, so the whole requested period is asked for.
    std::uint32_t fromNumber = 0;
    FBC::Timestamp start = *fromOnGrid;
    if (from.DayNumber() != 0) {
        fromNumber = ArchRecordIndex(start, period);
    } else {
        // Only a time of day: the whole ring up to the end.
        fromNumber = toNumber >= ringCount - 1 ? toNumber - (ringCount - 1) : 0;
        // Moves the start back by the same number of periods, 999 in the first example, so time
        // and record number stay paired.
        start.Subtract(std::int64_t{toNumber - fromNumber} * PeriodLength(period));
    }
    const auto fromParts = [](const FBC::Timestamp& t) {
        int hour = 0;
        int minute = 0;
        int second = 0;
        t.GetTime(&hour, &minute, &second);
        return std::array<int, 6>{t.Day(), t.Month(), t.Year(), hour, minute, second};
    };
    const std::array<int, 6> f = fromParts(start);
    const std::array<int, 6> t = fromParts(to);
    Log(kDebug, L"Reading archive records:");
    Log(kDebug, Format(L"From No:%.9d  (%02d.%02d.%04d %02d:%02d:%02d)", static_cast<int>(fromNumber), f[0], f[1], f[2],
                       f[3], f[4], f[5]));
    Log(kDebug, Format(L"To No:%.9d  (%02d.%02d.%04d %02d:%02d:%02d)", static_cast<int>(toNumber), t[0], t[1], t[2], t[3],
                       t[4], t[5]));

    // Version 0 reads memory, so its batch is as many whole records as fit in 1020 bytes. A record
    // size of 100 gives 10 records; a record larger than 1020 bytes gives 1.
    const std::uint32_t perBatch = GetProtocolVersion(address) == 0
                                       ? std::max<std::uint32_t>(1, kMemoryBatchBytes / geometry.m_recordSize)
                                       : kBatchRecords;
    // With `from` after `to`, nothing is asked for, and the loop ends at once with the "no
    // records" success.
    const std::uint32_t total = toNumber >= fromNumber ? toNumber - fromNumber + 1 : 0;
    std::uint32_t remaining = total;
    std::uint32_t next = fromNumber;
    std::uint32_t done = 0;
    std::uint32_t failedBatches = 0;
    FBC::Timestamp time = start;
    // Progress is reported once before any request, so the reader can cancel before the line is
    // used.
    if (!GoesOn(reader, done, remaining))
        return RES_OK;
    while (remaining > 0 && failedBatches < kFailedBatchLimit) {
        DrainLine();
        if (IsInterrupted())
            return RES_OK;
        const std::uint32_t count = std::min(perBatch, remaining);
        // Only the very first try of the download counts as first; a retry of a failed first batch
        // does not.
        const bool unansweredBefore = BeginBatch(done == 0 && failedBatches == 0);
        const std::uint32_t got = ReadArchRecordsByNumber(address, next, count, time, records);
        EndBatch(unansweredBefore);
        // The device-side cut at the ring end can return fewer records than asked; the loop then
        // asks again from `next`. `got` also counts bad records skipped before the first good one,
        // so the next batch starts at the first unchecked record.
        if (got == 0 || got > count) {
            ++failedBatches;
            TellNoAnswer(reader, failedBatches);
            PauseAfterFailedBatch(failedBatches);
        } else {
            remaining -= got;
            next += got;
            done += got;
            failedBatches = 0;
        }
        if (!GoesOn(reader, done, remaining))
            return RES_OK;
    }
    if (remaining == 0) {
        LogBoth(kDebug, m_archRun.delivered != 0 ? L"Archive has been successfully downloaded"
                                                 : L"Archive has been downloaded: the period holds no records");
        return RES_OK;
    }
    // When nothing at all was read, the download failed; a partial read returns RES_CONTINUE.
    if (remaining == total) {
        LogBoth(kDebug, L"Archive downloading has been finished due error");
        return RES_ERROR;
    }
    LogBoth(kDebug, L"Archive downloading has been finished. Data has been read only in part");
    return RES_CONTINUE;
}

std::uint8_t CoQBus::DownloadArchiveV4(std::uint8_t address, const FBC::Timestamp& from, const FBC::Timestamp& to,
                                       CDevArchRecordList& list, CDevArchReaderBase* reader)
{
    // The reset zeroes the record size, which makes the first batch read the structure.
    m_archDescr.Reset();
    // This end bound lets ProcessArchPackets stop at the period's end, and every exit below clears
    // it.
    m_archRun.last = to;
    // The first batch asks for one record. Once the device's start time is known, the count to the
    // end is estimated.
    std::uint32_t remaining = 1;    // not known before the first batch
    std::uint32_t done = 0;
    std::uint32_t failedBatches = 0;
    FBC::Timestamp time = from;
    while (time <= to && failedBatches < kFailedBatchLimit) {
        DrainLine();
        if (IsInterrupted()) {
            m_archRun.last.reset();
            return RES_OK;
        }
        std::uint32_t count = std::min(remaining, kBatchRecords);
        // ProcessArchPackets sets this flag when the device says it has no further record.
        m_archRun.endOfArchive = false;
        const bool unansweredBefore = BeginBatch(done == 0 && failedBatches == 0);
        const std::uint8_t result = ReadArchByTime(address, count, time, list);
        EndBatch(unansweredBefore);
        // ReadArchByTime may have moved `time` to the date the device replied with, which can lie
        // after `to`.
        if (count == 0 && (m_archRun.endOfArchive || to < time)) {
            // The logger holds no record from the time asked on, or its first one lies after the period: the
            // rest of the period holds none.
            remaining = 0;
            Log(kDebug, L" * the logger holds no further record of the period");
        } else if (count == 0) {
            // A batch that processed nothing failed, whatever the exchange said.
            if (result == RES_OK)
                Log(kDebug, L" * the batch processed no record");
            ++failedBatches;
            TellNoAnswer(reader, failedBatches);
            PauseAfterFailedBatch(failedBatches);
        } else {
            // The subtraction is capped so that a batch larger than the estimate cannot wrap
            // `remaining` below zero.
            remaining -= std::min(remaining, count);
            // A structure reset during the batch (a changed structure or a size mismatch) leaves a
            // one-record batch. That batch reads the structure again.
            if (m_archDescr.m_recordSize == 0)
                remaining = 1;
            done += count;
            failedBatches = 0;
            if (remaining == 0) {
                // The estimate is the number of grid slots from `time` to `to`. With a 60 s period
                // (600000 ticks) and 3 minutes left, it is 1800000 / 600000 + 1 = 4. It is capped
                // at the uint32_t maximum; when `time` has passed `to`, it stays 0 and the loop
                // ends.
                const std::int64_t periodLength = PeriodLength(m_archDescr.m_period);
                if (time <= to && periodLength > 0)
                    remaining = static_cast<std::uint32_t>(std::min<std::int64_t>(
                        Difference(to, time) / periodLength + 1, std::numeric_limits<std::uint32_t>::max()));
                Log(kDebug, Format(L"Records to read: %d", static_cast<int>(remaining)));
            }
        }
        if (!GoesOn(reader, done, remaining)) {
            m_archRun.last.reset();
            return RES_OK;
        }
        if (remaining == 0)
            break;
    }
    m_archRun.last.reset();
    if (remaining == 0) {
        LogBoth(kDebug, m_archRun.delivered != 0 ? L"Archive has been successfully downloaded"
                                                 : L"Archive has been downloaded: the period holds no records");
        return RES_OK;
    }
    // Any record read before the failures makes the result partial rather than an error.
    if (done > 0) {
        LogBoth(kDebug, L"Archive downloading has been finished. Data has been read only in part");
        return RES_CONTINUE;
    }
    LogBoth(kDebug, L"Archive downloading has been finished due error");
    return RES_ERROR;
}

// Reads the structure table of versions 0 to 3 from the map's arch_struct, and the scaling bytes
// from arch_points, nine entries at a time. The end is a descriptor whose first byte is 0 or has
// the high bit set. Byte 1 holds bits (low nibble) and element type (high nibble), followed by a
// 2-byte (version 0) or 4-byte address, low byte first.
std::uint8_t CoQBus::ReadArchStructure(std::uint8_t address, CArchiveDescr& geometry)
{
    const std::uint8_t connected = ConnectDevice(address);
    if (connected != RES_OK)
        return connected;
    const CDevVar* structVar = FindVar(m_currentDevMap, kArchStruct);
    const CDevVar* pointsVar = FindVar(m_currentDevMap, kArchPoints);
    // Both are read by memory address, which a variable the map gives an index only does not have.
    if (structVar == nullptr || pointsVar == nullptr || !structVar->HasAddress() || !pointsVar->HasAddress())
        return RES_BAD_VARIABLE;
    geometry.Reset();
    const bool shortForm = GetProtocolVersion(address) == 0;
    const std::uint32_t descriptorSize = shortForm ? kShortDescriptor : kLongDescriptor;
    std::uint32_t structAddress = structVar->GetAddress();
    std::uint32_t pointsAddress = pointsVar->GetAddress();
    // Chunk buffers of 54 bytes (version 0) or 90 bytes, both small enough for the uint8_t element
    // count of a byte read.
    std::vector<std::uint8_t> descriptors(kFieldsPerChunk * descriptorSize);
    std::vector<std::uint8_t> points(kFieldsPerChunk);
    // Each read gets two attempts before its error is returned.
    const auto readBytes = [&](std::uint32_t memAddress, std::vector<std::uint8_t>& buffer) {
        std::uint8_t result = RES_ERROR;
        for (int attempt = 0; attempt < kReadAttempts && result != RES_OK; ++attempt)
            result = ReadMemory(address, kFunctionRead, memAddress, buffer, static_cast<std::uint8_t>(buffer.size()),
                                kTypeByte);
        return result;
    };
    for (;;) {
        std::uint8_t result = readBytes(structAddress, descriptors);
        if (result == RES_OK)
            result = readBytes(pointsAddress, points);
        if (result != RES_OK) {
            // A failed read discards the fields gathered so far, so no half-read structure is left
            // behind.
            geometry.Reset();
            return result;
        }
        structAddress += static_cast<std::uint32_t>(descriptors.size());
        pointsAddress += static_cast<std::uint32_t>(points.size());
        for (std::uint32_t i = 0; i < kFieldsPerChunk; ++i) {
            const std::span<const std::uint8_t> d(descriptors.data() + i * descriptorSize, descriptorSize);
            if (d[0] == 0 || (d[0] & 0x80) != 0) {
                // The terminator picks the checksum layout: 0 means the time checksum comes first,
                // 0xFF means the time-and-data checksum comes last. Other high-bit values keep the
                // layout that Reset set.
                if (d[0] == 0)
                    geometry.m_checksumLayout = CArchiveDescr::kChecksumOfTimeFirst;
                else if (d[0] == 0xFF)
                    geometry.m_checksumLayout = CArchiveDescr::kChecksumOfTimeAndDataLast;
                return RES_OK;
            }
            // The check comes before each field is added, so the structure never holds more than
            // kMaxFields fields.
            if (geometry.m_fields.size() >= kMaxFields) {
                Log(kError, Format(L"Archive record structure of the device with address %u has no end within %zu fields",
                                   address, kMaxFields));
                geometry.Reset();
                return RES_BAD_FORMAT;
            }
            CArchFieldDescr field;
            field.m_kind = static_cast<std::int8_t>(d[0]);
            field.m_bits = d[1] & 0x0F;
            field.m_elementType = d[1] >> 4;
            field.m_address = Little(d, 2, shortForm ? 2 : 4);
            SetScaling(field, points[i]);
            geometry.m_fields.push_back(field);
        }
    }
}

// Version 0 reads memory start, memory size and area flag from memory, takes the period from the
// map's variable, and leaves the rest to ComputeGeometry. Later versions take start, size, period,
// record size and record count from one function 0x22 reply.
std::uint8_t CoQBus::ReadArchGeometry(std::uint8_t address, CArchiveDescr& geometry)
{
    std::uint8_t result = RES_OK;
    if (GetProtocolVersion(address) == 0) {
        std::array<std::uint8_t, kGeometryLength> bytes{};
        result = ReadMemory(address, 0x12, kGeometryAddress, bytes, kGeometryLength, kTypeByte);
        if (result == RES_OK) {
            geometry.m_memStart = Little(bytes, 0, 4);
            geometry.m_memSize = Little(bytes, 4, 4);
            geometry.m_memAreaFlag = bytes[8] != 0 ? 1 : 0;
            result = ReadArchPeriod(address, geometry);
        }
        if (result == RES_OK)
            geometry.ComputeGeometry();
    } else {
        PrepareQuery(GetDevice(address));
        m_query.m_request.m_address = address;
        m_query.m_request.m_function = kFunctionGeometry;
        std::array<std::uint8_t, kGeometryReplyLength> bytes{};
        result = SendAndReceive(bytes);
        // A short reply would leave the decoded fields partly zero, so it is refused as malformed.
        if (result == RES_OK && m_query.m_reply.m_dataLength < kGeometryReplyLength)
            result = RES_BAD_FORMAT;
        if (result == RES_OK) {
            geometry.m_memStart = Little(bytes, 0, 4);
            geometry.m_memSize = Little(bytes, 4, 4);
            geometry.m_period = static_cast<std::uint16_t>(Little(bytes, 8, 2));
            geometry.m_recordSize = static_cast<std::uint16_t>(Little(bytes, 10, 2));
            geometry.m_recordCount = Little(bytes, 12, 4);
        }
    }
    return RecordResult(address, result);
}

// The period is read from the address of the map's arch_Period variable. The variable must exist,
// be of word type and have an address. One word is read, with two attempts, and its two bytes are
// taken low byte first.
std::uint8_t CoQBus::ReadArchPeriod(std::uint8_t address, CArchiveDescr& geometry)
{
    const CQBusDeviceEntry& device = GetDevice(address);
    const CDevVar* var = FindVar(m_currentDevMap, kArchPeriod);
    if (var == nullptr) {
        LogBoth(kError, Format(L"Device map [%ls/%ls] does not contain the variable 'arch_Period'",
                               Wide(device.name).c_str(), Wide(device.version).c_str()));
        return RES_BAD_VARIABLE;
    }
    if (var->GetType() != kTypeWord) {
        LogBoth(kError, Format(L"Device map [%ls/%ls] contains incorrect data type of the variable 'arch_Period': %u. "
                               L"Expected data type: 2",
                               Wide(device.name).c_str(), Wide(device.version).c_str(), var->GetType()));
        return RES_ERROR;
    }
    if (!var->HasAddress())
        return RES_BAD_VARIABLE;
    std::array<std::uint8_t, 2> bytes{};
    std::uint8_t result = RES_ERROR;
    for (int attempt = 0; attempt < kReadAttempts && result != RES_OK; ++attempt)
        result = ReadMemory(address, kFunctionRead, var->GetAddress(), bytes, 1, kTypeWord);
    if (result == RES_OK)
        geometry.m_period = static_cast<std::uint16_t>(Little(bytes, 0, 2));
    return result;
}

// On entry, `count` is the number of records wanted; on return, it is the number of whole records
// received. The buffer must hold them all, or nothing is read.
std::uint8_t CoQBus::ReadArchRecords(std::uint8_t address, std::uint32_t firstRecordNumber, std::uint32_t& count,
                                     std::span<std::uint8_t> buffer)
{
    const CArchiveDescr& geometry = m_archDescr;
    const std::uint64_t bytesWanted = std::uint64_t{count} * geometry.m_recordSize;
    if (geometry.m_recordSize == 0 || geometry.m_recordCount == 0 || bytesWanted > buffer.size()) {
        count = 0;
        return RES_ERROR;
    }
    std::uint8_t result = RES_OK;
    if (GetProtocolVersion(address) == 0) {
        const std::uint8_t function = geometry.m_memAreaFlag != 0 ? 0x42 : 0x12;
        // Version 0 addresses the ring directly: start 0x1000, 100 records of 20 bytes and record
        // number 250 give slot 50, at 0x1000 + 1000 = 0x13E8.
        std::uint32_t memAddress = geometry.m_memStart + (firstRecordNumber % geometry.m_recordCount) * geometry.m_recordSize;
        std::size_t read = 0;
        while (result == RES_OK && read < bytesWanted) {
            const std::size_t rest = bytesWanted - read;
            // Whole four-byte elements while a rest of 255 bytes or more is left, single bytes after.
            const bool inLongs = rest >= kMaxElementsPerRead;
            // 1000 bytes go as 250 long elements. 258 bytes go as 64 long elements (256 bytes),
            // then as 2 single bytes.
            const std::size_t elements = inLongs ? std::min<std::size_t>(rest / 4, kMaxElementsPerRead) : rest;
            const std::size_t bytes = inLongs ? elements * 4 : elements;
            result = ReadMemory(address, function, memAddress, buffer.subspan(read, bytes),
                                static_cast<std::uint8_t>(elements), inLongs ? kTypeLong : kTypeByte);
            if (result == RES_OK) {
                read += bytes;
                memAddress += static_cast<std::uint32_t>(bytes);
            }
        }
        // A failed read keeps the whole records that came before it.
        count = static_cast<std::uint32_t>(read / geometry.m_recordSize);
    } else {
        PrepareQuery(GetDevice(address));
        // The query is given the record size for the reply of this request.
        m_query.m_archRecordSize = geometry.m_recordSize;
        CQBusPacket& request = m_query.m_request;
        request.m_address = address;
        request.m_function = kFunctionRecords;
        request.m_recordNumber = firstRecordNumber;
        request.m_recordCount = count;
        result = SendAndReceive(buffer);
        count = result == RES_OK ? m_query.m_reply.m_recordCount : 0;
    }
    return RecordResult(address, result);
}

// Reads one batch by record number and checks it. It returns the count of processed records and
// advances `time` by that many periods. It returns 0 when the device failed, sent too much or
// nothing passed.
std::uint32_t CoQBus::ReadArchRecordsByNumber(std::uint8_t address, std::uint32_t firstRecordNumber,
                                              std::uint32_t count, FBC::Timestamp& time, CDevArchRecordList& list)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    time.GetTime(&hour, &minute, &second);
    Log(kDebug, Format(L"* read %u records starting from recNo: %u, DateTime: %02d.%02d.%04d %02d:%02d:%02d", count,
                       firstRecordNumber, time.Day(), time.Month(), time.Year(), hour, minute, second));
    const CArchiveDescr& geometry = m_archDescr;
    if (geometry.m_recordCount == 0 || geometry.m_recordSize == 0 || count == 0)
        return 0;
    // No request runs across the end of the ring.
    const std::uint64_t passEnd = (std::uint64_t{firstRecordNumber} / geometry.m_recordCount + 1) * geometry.m_recordCount;
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, passEnd - firstRecordNumber));

    // Room for one record more than asked, so that a device that sends too many is seen, not overrun.
    const std::size_t recordSize = geometry.m_recordSize;
    std::vector<std::uint8_t> buffer((std::size_t{count} + 1) * recordSize);
    DiscardOffScope discardOff(*this);
    std::uint32_t received = count;
    std::uint8_t result = ReadArchRecords(address, firstRecordNumber, received, buffer);
    std::uint32_t processed = 0;
    if (result == RES_OK) {
        // A stop asked meanwhile keeps what came and asks for no more; the rest of the reply is left to the next
        // request to read away.
        while (received < count) {
            // The check comes before each further packet, so a stop is seen between packets of one
            // reply.
            if (IsStopRequested()) {
                NoteCutReply(0, true);
                break;
            }
            std::uint32_t more = 0;
            const std::span<std::uint8_t> rest = std::span<std::uint8_t>(buffer).subspan(std::size_t{received} * recordSize);
            // An error, or a packet with no records, ends the wait. The records received so far
            // are still checked.
            if (ReceiveMoreRecords(address, firstRecordNumber + received, rest, more) != RES_OK || more == 0)
                break;
            received += more;
        }
        Log(kDebug, Format(L" * were read %u records, start data processing and validation...", received));
        // Too many records discard the whole batch: nothing is pushed, and the 0 returned counts
        // as a failed batch.
        if (received > count) {
            Log(kError, Format(L" *** the device with address %u sent %u records, %u were asked", address, received, count));
        } else {
            const std::span<const std::uint8_t> raw(buffer.data(), std::size_t{received} * recordSize);
            processed = CheckArchRecordsV3(address, raw, firstRecordNumber, time, list);
            time.Add(std::int64_t{processed} * PeriodLength(geometry.m_period));
        }
    } else {
        Log(kDebug, L" *** ArchData query error");
    }
    Log(kDebug, L"* read request has been finished");
    return processed;
}

// Asks, with function 0x24, for `count` records from `time` on.
std::uint8_t CoQBus::RequestArchByTime(std::uint8_t address, const FBC::Timestamp& time, std::uint32_t count)
{
    PrepareQuery(GetDevice(address));
    SetByTimeRequest(m_query.m_request, address, kModeRecords, time);
    m_query.m_request.m_recordCount = count;
    return RecordResult(address, SendAndReceive());
}

// Asks, with function 0x24 in structure mode, for descriptors valid at `time`. The two words carry
// the first index wanted and the end marker.
std::uint8_t CoQBus::RequestArchStructure(std::uint8_t address, const FBC::Timestamp& time, std::uint16_t wordA,
                                          std::uint16_t wordB)
{
    PrepareQuery(GetDevice(address));
    CQBusPacket& request = m_query.m_request;
    SetByTimeRequest(request, address, kModeStructure, time);
    request.m_wordA = wordA;
    request.m_wordB = wordB;
    return RecordResult(address, SendAndReceive());
}

// Reads the version 4 structure valid at `time`, page by page. Each reply's first word must equal
// the index of its first descriptor, and the end marker ends the list. A reply of 40 bytes carries
// 5 descriptors, so the next page is asked from index 5. Any failure leaves the structure reset.
std::uint8_t CoQBus::ReadArchStructureV4(std::uint8_t address, const FBC::Timestamp& time, CArchiveDescr& geometry)
{
    const CQBusDeviceEntry& device = GetDevice(address);
    Log(kInfo, Format(L"Reading archive record structure from the device [%ls/%ls] that was actual on %ls.",
                      Wide(device.name).c_str(), Wide(device.version).c_str(), TimeText(time).c_str()));
    geometry.Reset();
    // Version 4 records always put the time-and-data checksum last.
    geometry.m_checksumLayout = CArchiveDescr::kChecksumOfTimeAndDataLast;
    std::uint8_t result = RES_OK;
    {
        DiscardOffScope discardOff(*this);
        std::uint16_t index = 0;
        result = RequestArchStructure(address, time, index, kEndOfList);
        while (result == RES_OK) {
            const CQBusPacket& reply = m_query.m_reply;
            if (reply.m_wordA == kEndOfList)
                break;
            // A page out of order, or a structure that already reached kMaxFields before this
            // page, is refused as malformed.
            if (reply.m_wordA != index || geometry.m_fields.size() >= kMaxFields) {
                result = RES_BAD_FORMAT;
                break;
            }
            // Bytes that do not fill a whole descriptor are ignored.
            const std::uint32_t items = reply.m_dataLength / kV4Descriptor;
            for (std::uint32_t i = 0; i < items; ++i) {
                const std::span<const std::uint8_t> d(reply.m_data.data() + i * kV4Descriptor, kV4Descriptor);
                CArchFieldDescr field;
                field.m_kind = static_cast<std::int8_t>(d[0]);
                field.m_bits = d[1] & 0x0F;
                field.m_elementType = d[1] >> 4;
                // The query has put the index word into host order.
                field.m_index = static_cast<std::uint16_t>(Little(d, 2, 2));
                field.m_channel = d[4];
                SetScaling(field, d[5]);
                geometry.m_fields.push_back(field);
            }
            index = static_cast<std::uint16_t>(index + items);
            result = ReceiveMoreStructure(address, index, {});
        }
    }
    if (result == RES_OK) {
        geometry.ComputeGeometry();
        LogBoth(kDebug, L"Archive record structure has been successfully read");
    } else {
        geometry.Reset();
        LogBoth(kDebug, L"Error. Failed to read archive record structure");
    }
    return result;
}

// On entry, `count` is the number of records wanted; on return, it is the number processed. A zero
// record size, on the first batch or after a structure reset, first reads the structure valid at
// `time`.
std::uint8_t CoQBus::ReadArchByTime(std::uint8_t address, std::uint32_t& count, FBC::Timestamp& time,
                                    CDevArchRecordList& list)
{
    const std::uint32_t requested = count;
    count = 0;
    const bool readStructure = m_archDescr.m_recordSize == 0;
    if (readStructure) {
        const std::uint8_t result = ReadArchStructureV4(address, time, m_archDescr);
        if (result != RES_OK)
            return result;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    time.GetTime(&hour, &minute, &second);
    Log(kDebug, Format(L"* read %u records starting from: %02d.%02d.%04d %02d:%02d:%02d", requested, time.Day(),
                       time.Month(), time.Year(), hour, minute, second));
    DiscardOffScope discardOff(*this);
    std::uint8_t result = RequestArchByTime(address, time, requested);
    if (result != RES_OK) {
        Log(kDebug, L" *** readArchDataCommand_v4 query error");
        Log(kDebug, L"* read request has been finished");
        return result;
    }
    const CQBusPacket& reply = m_query.m_reply;
    if (readStructure)
        time = FromDevDateTime(reply.m_dateDay, reply.m_dateHalfSeconds);
    // A reply with no records carries no period to take.
    if (reply.m_recordCount != kNoRecords)
        m_archDescr.m_period = reply.m_period;

    // The batch's values wait here until the batch proves sound, so that a reply with more records than
    // were asked leaves nothing behind that the next batch would bring again.
    CDevArchRecordList batch;
    const FBC::Timestamp start = time;
    // The run counters are snapshot so that a batch dropped for oversending leaves delivered and
    // corrupt as they were.
    const ArchRun before = m_archRun;
    std::uint32_t processed = 0;
    result = ProcessArchPackets(address, requested, time, batch, processed);
    // ProcessArchPackets returns processed above requested only when the device sent too many.
    // Returning 0 makes the caller count a failed batch and retry from the same time.
    if (processed > requested) {
        processed = 0;
        time = start;
        m_archRun.delivered = before.delivered;
        m_archRun.corrupt = before.corrupt;
    } else {
        std::vector<CoDevArchRecord> values;
        // Whole records move from the batch list to the caller's list in the order they were
        // checked.
        while (batch.PopWholeRecord(values))
            list.PushWholeRecord(std::move(values));
    }
    count = processed;
    Log(kDebug, L"* read request has been finished");
    return result;
}

// Works through the packets of one by-time reply. Each packet must carry the date of the next
// expected record. After every packet, more is requested until a mode bit, the no-records marker,
// a mismatch, the end of the period or a stop ends it. `processed` counts corrupt records too, so
// the next batch starts after them.
std::uint8_t CoQBus::ProcessArchPackets(std::uint8_t address, std::uint32_t requested, FBC::Timestamp& time,
                                        CDevArchRecordList& list, std::uint32_t& processed)
{
    const CQBusPacket& reply = m_query.m_reply;
    std::uint8_t result = RES_OK;
    std::uint32_t read = 0;
    std::uint32_t validated = 0;
    while (result == RES_OK) {
        if (FromDevDateTime(reply.m_dateDay, reply.m_dateHalfSeconds) != time) {
            Log(kError, L"The timestamp in the additional packet does not match the expected timestamp");
            result = RES_BAD_FORMAT;
            break;
        }
        // Bit 1 of the mode ends the reply without further records.
        if ((reply.m_mode & 0x02) != 0)
            break;
        // Mode 0x04 means a changed structure, so it is reset and read again in the next batch.
        // Any other mode with the marker, such as 0x05, means the archive has no more records.
        if (reply.m_recordCount == kNoRecords) {
            // Bit 2 without bit 0: the device's record structure has changed since it was read.
            if ((reply.m_mode & 0x01) == 0 && (reply.m_mode & 0x04) != 0)
                m_archDescr.Reset();
            else
                m_archRun.endOfArchive = true;
            break;
        }
        // A size that differs from the structure's means the structure no longer fits. It is reset
        // so that the next batch reads it again.
        if (reply.m_recordSize != m_archDescr.m_recordSize) {
            LogBoth(kError, Format(L"ATTENTION! The calculated size of the record (%u) and the received one (%u) do not match",
                                   m_archDescr.m_recordSize, reply.m_recordSize));
            m_archDescr.Reset();
            break;
        }
        if (m_archDescr.m_period == 0 || reply.m_recordSize == 0) {
            Log(kError, Format(L"Archive reply of the device with address %u has period %u and record size %u",
                               address, reply.m_period, reply.m_recordSize));
            m_archDescr.Reset();
            result = RES_BAD_FORMAT;
            break;
        }
        read += reply.m_recordCount;
        // Oversending is reported through `processed`, set above `requested`, which makes
        // ReadArchByTime drop the batch.
        if (read > requested) {
            Log(kError, Format(L" *** the device with address %u sent %u records, %u were asked", address, read, requested));
            processed = read;
            break;
        }
        const std::size_t recordSize = reply.m_recordSize;
        bool pastPeriod = false;
        for (std::uint32_t i = 0; i < reply.m_recordCount; ++i) {
            // The end bound is tested before each record, so records after `to` are neither
            // checked nor pushed.
            if (m_archRun.last && *m_archRun.last < time) {
                pastPeriod = true;
                break;
            }
            const std::span<const std::uint8_t> record(reply.m_data.data() + i * recordSize, recordSize);
            const bool good = CheckArchRecordV4(address, record, time, list);
            // The first bad record after a good one ends the batch uncounted, so the next batch
            // asks again from its time. Bad records before any good one are counted as corrupt and
            // skipped.
            if (!good && validated > 0) {
                int hour = 0;
                int minute = 0;
                int second = 0;
                time.GetTime(&hour, &minute, &second);
                Log(kDebug, Format(L"Processing has been stopped. Re-reading is required. Target record "
                                   L"[%02d.%02d.%04d %02d:%02d:%02d]",
                                   time.Day(), time.Month(), time.Year(), hour, minute, second));
                break;
            }
            validated += good ? 1 : 0;
            // The device sends only records it holds: one that fails its check is corrupt.
            ++(good ? m_archRun.delivered : m_archRun.corrupt);
            ++processed;
            time.Add(PeriodLength(m_archDescr.m_period));
        }
        if (pastPeriod) {
            // The rest of the reply lies after the period: read it away unprocessed.
            Log(kDebug, L" * the reply goes on past the end of the period");
            DrainLine();
            break;
        }
        // A stop keeps the records already checked and asks for no further packet.
        if (IsStopRequested()) {
            NoteCutReply(0, true);
            break;
        }
        // The next packet's date must match the time advanced past this packet's records.
        result = ReceiveMoreArchive(address, {});
    }
    Log(kDebug, Format(L" * records were read:      %d", static_cast<int>(read)));
    Log(kDebug, Format(L" * records were processed: %d", static_cast<int>(processed)));
    Log(kDebug, Format(L" * records were validated: %d", static_cast<int>(validated)));
    return result;
}
