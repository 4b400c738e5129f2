// The QBus master: exchange of one request and its reply, the device table, identification, the dead list.
#pragma once

#include "comm/CArchRecordCodec.h"
#include "comm/CArchiveDescr.h"
#include "comm/CQBusQuery.h"
#include "comm/CoProtocol.h"
#include "dbclient/values/FBCTimestamp.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class CDevMap;
class CTickClock;
class CvDevMapper;

// What the master knows of the device at one bus address.
struct CQBusDeviceEntry {
    std::string name;       // from the identity record, code page 1251, blanks trimmed
    std::string version;
    CDevMap* devMap = nullptr;    // owned by the device-map library
    std::uint32_t checksumKind = CQBusPacket::kChecksumCrc16;
    std::uint8_t protocolVersion = 0;
    bool virtualDevice = false;
    bool bigEndian = false;
    std::uint8_t failures = 0;       // consecutive failed queries, up to 11
    std::uint32_t failureTime = 0;    // tick count of the 10th consecutive failure
    std::uint32_t queries = 0;
    std::uint32_t packetFormatErrors = 0;
    std::uint32_t checksumErrors = 0;
    std::uint32_t noResponseErrors = 0;
    std::uint32_t otherErrors = 0;
};

// Talks through its connection to up to 246 loggers on one line. The owner sets the connection, the
// device-map library (both must outlive the bus) and clears the current map before use. Every operation
// returns a result code of ProtocolResult.h and never throws. Belongs to one worker thread; no locks.
//
// A query operation: PrepareQuery from the device's entry, fill the request of GetQuery(), SendPacket,
// ReceivePacket or ReceiveInto, then RecordSuccess on 1 or RecordFailure otherwise.
class CoQBus : public CoProtocol
{
public:
    static constexpr std::uint8_t kMaxAddress = 246;
    static constexpr std::uint8_t kBroadcastAddress = 255;
    // Consecutive failures that put a device on the dead list, and how long it stays there.
    static constexpr std::uint8_t kDeadFailureCount = 10;
    static constexpr std::uint32_t kDeadPeriodMs = 60000;
    static constexpr std::uint32_t kTxReadyLimitMs = 500;
    static constexpr std::uint32_t kReadPauseMs = 15;
    // How often a wait for a reply asks whether it should stop.
    static constexpr std::uint32_t kStopPollMs = 90;
    // The longest packet on the line: start byte, address, function, the longest field header (function 0x24)
    // and the checksum take less than 32 bytes besides the data.
    static constexpr std::uint32_t kLongestPacketBytes = CQBusPacket::kMaxData + 32;
    // How long a packet still arriving at the reply time-out may take to finish on `connection`: the time the
    // longest packet takes at the line's speed.
    static std::uint32_t ReplyGraceMs(CoConnection& connection);
    static constexpr std::uint32_t kDrainPasses = 11;
    // Reading away the rest of a reply: the line is clean once it stayed quiet this long; at most this many reads.
    static constexpr std::uint32_t kDrainQuietMs = 100;
    static constexpr std::uint32_t kDrainPassLimit = 200;
    // What the rest of a reply that a stop cut short is given beyond the time its bytes take on the line.
    static constexpr std::uint32_t kCutReplyMarginMs = 200;
    static constexpr std::uint32_t kTrashBufferSize = 128;
    static constexpr std::uint32_t kIdentityLength = 32;

    // Handles the data of a complete reply and returns the operation's result.
    using ReplyHandler = std::uint8_t (CoQBus::*)(std::span<const std::uint8_t> data);

    CoQBus();
    // Closes the connection when it is open and writes the statistics to the own log at debug level.
    ~CoQBus() override;

    // Reads away the rest of a reply that a stop cut short on the line (CoConnection::TakeCutReply), drains
    // stray bytes (at most 11 waits for them, none once a stop is asked), clears both buffers, writes the request
    // byte by byte; 1 when it was all written (the reply is then awaited), 226 when the request cannot be built
    // or there is no connection. A request the connection failed to write shows up as 255 on receiving.
    virtual std::uint8_t SendPacket();
    // Receives one reply within the reply time-out, resynchronising on the next start byte after a
    // broken packet. Complete: the reply in host order and the handler's result, or 1 without one.
    // 255 nothing came, the line was lost before the reply was whole, or only another device's bytes came
    // by the time-out (HeardForeignTraffic); 250 wrong checksum, 251 the device refused the request's
    // checksum, 252 a broken or incomplete reply. The time-out holds whatever the line carries: only a packet
    // already under way when it runs out may still finish, within the time the longest packet takes on the
    // line, and only while its bytes keep coming. Bytes already waiting when the reader looks past the
    // time-out or the grace (at most a longest packet's worth) are read first, without waiting for more:
    // they came before that look, also those the port's driver still holds (CoConnection::GetRxWaiting). A lost
    // line and a stop (IsStopRequested) end the wait at once, whatever part of the reply has come; what is left of a
    // reply a stop cut is noted on the line (CoConnection::MarkCutReply), and the next request reads it away.
    virtual std::uint8_t ReceivePacket(ReplyHandler handler);
    // Whether the last ReceivePacket was 255 because another device sent on the line: the time-out ended it
    // while bytes still came, or after bytes that broke the format stopped with no packet under way, and
    // none of them began an answer to the request (CQBusQuery::HasAnswerBegun).
    bool HeardForeignTraffic() const { return m_heardForeignTraffic; }
    // ReceivePacket without handler; on 1 the reply's data is copied to the front of the buffer.
    // 226 for a buffer without storage; 252 when the reply carries more than the buffer holds.
    std::uint8_t ReceiveInto(std::span<std::uint8_t> buffer);

    // Further packets of the reply to the request just answered, received with the long reply time-out
    // and without sending anything. An empty buffer receives without copying.
    // Function 0x23: the packet must start at `firstRecordNumber`; `recordCount` gets its record
    // count. 3 at once for a device of protocol version 0; no success or failure is recorded.
    std::uint8_t ReceiveMoreRecords(std::uint8_t address, std::uint32_t firstRecordNumber,
                                    std::span<std::uint8_t> buffer, std::uint32_t& recordCount);
    // Function 0x24 mode 1. A result other than 1 is recorded as a failure of the address.
    std::uint8_t ReceiveMoreArchive(std::uint8_t address, std::span<std::uint8_t> buffer);
    // Function 0x24 mode 2: the packet must carry word A = `wordA`. Failures are recorded.
    std::uint8_t ReceiveMoreStructure(std::uint8_t address, std::uint16_t wordA, std::span<std::uint8_t> buffer);
    // Function 0x25: the packet must start at `firstIndex`. Failures are recorded.
    std::uint8_t ReceiveMoreVarList(std::uint8_t address, std::uint16_t firstIndex, std::span<std::uint8_t> buffer);

    // Resets the query and takes the device's checksum kind, protocol version and byte order.
    void PrepareQuery(const CQBusDeviceEntry& device);
    void RecordSuccess(std::uint8_t address);
    // Counts the failure by kind; the 10th in a row starts the dead period and logs the loss once. Nothing is
    // counted while a stop is asked (IsStopRequested): the stop, not the device, ended the exchange.
    void RecordFailure(std::uint8_t address, std::uint8_t result);
    static bool IsValidAddress(std::uint8_t address);
    // Width of a memory address in functions 0x02/0x03: 4 bytes from protocol version 1 on, else 2.
    std::uint8_t AddressWidth(std::uint8_t address) const;

    // The entry of a valid address (1..246).
    CQBusDeviceEntry& GetDevice(std::uint8_t address);
    const CQBusDeviceEntry& GetDevice(std::uint8_t address) const;
    // "Invalid device address" for an address outside 1..246.
    std::string GetDeviceName(std::uint8_t address) const;
    std::string GetDeviceVersion(std::uint8_t address) const;
    // 0xFF for an invalid address.
    std::uint8_t GetProtocolVersion(std::uint8_t address) const;
    bool HasDevMap(std::uint8_t address) const;

    // Function 0x20 to the address with the entry's settings (CRC-16, version 0, little-endian for 255,
    // which any device answers from its own address); the reply fills the entry of the address it came from.
    std::uint8_t RequestIdentity(std::uint8_t address);
    // The handler of the identification reply: stores the identity and selects the device map.
    // 253 without device-map library, 252 for a record shorter than 32 bytes, 248 for a reply from an
    // invalid address, 249 when the map look-up failed; else 1 with a map, 0 without.
    std::uint8_t OnIdentity(std::span<const std::uint8_t> data);
    // Identification that tries the other allowed checksum kinds (CRC-16, XOR-8, sum-8), then CRC-16
    // big-endian; the entry keeps what worked. On failure the entry's kind is restored, big-endian
    // cleared and the failure recorded; a stop (IsStopRequested) leaves the kinds not tried yet and records
    // nothing.
    std::uint8_t IdentifyWithRetry(std::uint8_t address);
    // Makes the device usable for variable and archive operations: 1 identified with a map (now the
    // current map), 0 answered without a map, 254 while it is on the dead list, 248 invalid address,
    // or the failure of identification. A device identified before is connected without an exchange;
    // one that does not answer goes on the dead list at once, unless a stop ended its identification.
    std::uint8_t ConnectDevice(std::uint8_t address);
    // Function 0x21; the reply must come from the new address. The device table is not moved.
    std::uint8_t ChangeAddress(std::uint8_t oldAddress, std::uint8_t newAddress);

    // Variables by memory address. `function` is the code of the access, which selects the memory area:
    // 0x02, 0x12, 0x42 to read, 0x03, 0x13, 0x43 to write. A read fills count x element size bytes of the
    // buffer in the device's memory order and leaves it untouched unless the reply was complete; a reply
    // longer than the buffer is refused with 252. A write takes count x element size bytes of `data`.
    // Results besides the reply's: 247 for memory address 0xFFFFFFFF, 4 for a function of the other
    // direction, for a type without size, for data shorter than count x element size or for one request
    // of more than 1024 data bytes (refused before connecting, nothing sent or counted), 248 for an
    // invalid address, and the connection's failures (ConnectDevice; 0, 249 and 253 go on).
    std::uint8_t ReadVarByAddress(std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                                  std::span<std::uint8_t> buffer, std::uint8_t count, std::uint8_t type);
    // Functions 0x13 and 0x43 write all elements in one request, 0x03 one request per element.
    std::uint8_t WriteVarByAddress(std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                                   std::span<const std::uint8_t> data, std::uint8_t count, std::uint8_t type);
    // One request and its reply, without connecting; the result is recorded for the device. More than
    // 1024 data bytes give 4 with nothing sent or recorded.
    std::uint8_t ReadMemory(std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                            std::span<std::uint8_t> buffer, std::uint8_t count, std::uint8_t type);
    std::uint8_t WriteMemory(std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                             std::span<const std::uint8_t> data, std::uint8_t count, std::uint8_t type);
    // One request per element at ascending addresses, stopping at the first that fails (the elements
    // before it stay written); 225 for no elements. The last result is recorded once.
    std::uint8_t WriteMemoryByElement(std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                                      std::span<const std::uint8_t> data, std::uint8_t count, std::uint8_t type);

    // Variables by index, devices of protocol version 4 and later (else 226). Elements are in host
    // order. The read fills count x size of the type the device reports; 3, with the buffer untouched,
    // when the device answers with the absent marker. The write gives 247 for second word 0xFFFF and
    // connects first; 3 when the device refuses the index; 4, before anything is sent or recorded, for
    // more than 1024 data bytes.
    std::uint8_t ReadVarByIndex(std::uint8_t address, std::uint16_t index, std::uint16_t secondWord,
                                std::span<std::uint8_t> buffer);
    std::uint8_t WriteVarByIndex(std::uint8_t address, std::uint16_t index, std::uint16_t secondWord,
                                 std::uint8_t count, std::uint8_t type, std::span<const std::uint8_t> data);
    // Function 0x27 without connecting; the result is recorded for the device.
    std::uint8_t WriteByIndex(std::uint8_t address, std::uint16_t index, std::uint16_t secondWord,
                              std::uint8_t count, std::uint8_t type, std::span<const std::uint8_t> data);

    // Variables by name in the map of the device, which is connected first: any result but 1 is
    // returned as it is (0 when it has no map), with nothing more sent. By index on protocol version 4
    // and later when the map gives one, else by memory address (0x02 to read, 0x03 element by element
    // to write); 247 for a name the map does not know. A read reply longer than count x element size
    // is refused with 252.
    std::uint8_t ReadVarByName(std::uint8_t address, const std::string& name, std::span<std::uint8_t> buffer,
                               std::uint8_t count, std::uint8_t type);
    std::uint8_t WriteVarByName(std::uint8_t address, const std::string& name, std::span<const std::uint8_t> data,
                                std::uint8_t count, std::uint8_t type);

    // A variable described by a parameter map: 4 unless "PROTOCOL" is "QBUS_CLEAN"; a non-zero "VARADDR"
    // selects the access by address with the function of "MEMTYPE", else a non-empty "VARNAME" the
    // access by name, else 4. "DEVADDR" outside 1..246 gives 248; "VARSIZE", "VARTYPE" and "MEMTYPE"
    // outside 0..255 give 4.
    std::uint8_t Read(const CParameterMap& parameters, std::span<std::uint8_t> buffer) override;
    std::uint8_t Write(const CParameterMap& parameters, std::span<const std::uint8_t> data) override;

    // Function 0x25: `count` entries of the variable list from `firstIndex`; the reply's data goes into
    // the buffer when one is given. The result is recorded for the device.
    std::uint8_t ReadVarListPart(std::uint8_t address, std::uint16_t firstIndex, std::uint16_t count,
                                 std::span<std::uint8_t> buffer);
    // The device's whole variable list as a map of its name and version, each variable with its list
    // position as index; null for an invalid address, a device below protocol version 4, a failed
    // exchange or a list that does not hold as many entries as the device announced.
    std::unique_ptr<CDevMap> ReadVarList(std::uint8_t address);

    // Checks and decodes the raw records of one request of a device of protocol version 0 to 3 with the
    // bus's archive geometry (records.size() / record size records, the first with record number
    // `firstRecordNumber` and time stamp `firstTime`, each next one period later). A record is good in
    // either checksum form. Bad records before the first good one are skipped and counted; a bad record
    // after a good one ends the processing. Every value of a good record goes to `list` with the name and
    // element position of the current map's variable at the field's address. Returns the number of
    // records processed. Each record is traced in the own log.
    std::uint32_t CheckArchRecordsV3(std::uint8_t address, std::span<const std::uint8_t> records,
                                     std::uint32_t firstRecordNumber, const FBC::Timestamp& firstTime,
                                     CDevArchRecordList& list);
    // One record of a device of protocol version 4, in the checksum form of the geometry's layout; the
    // values of a good record go to `list` with the name of the current map's variable of the field's
    // index. Whether the record is good.
    bool CheckArchRecordV4(std::uint8_t address, std::span<const std::uint8_t> record, const FBC::Timestamp& time,
                           CDevArchRecordList& list);
    // Geometry and record structure of the archive being downloaded; kept between downloads.
    CArchiveDescr& GetArchDescr() { return m_archDescr; }
    // Of the last download: the records of the period delivered to the list, and those skipped because the
    // logger held them corrupt (a time or data checksum that does not match). On protocol versions 0 to 3 the
    // ring's slots of the period are read whatever they hold: skipped records before the first delivered one and
    // after the last are records the ring no longer or not yet holds, and are not counted as corrupt.
    std::uint32_t GetArchDeliveredCount() const { return m_archRun.delivered; }
    std::uint32_t GetArchCorruptCount() const { return m_archRun.corrupt; }
    // Whether a request of the current or last download's last batch got no answer: the logger is silent or its
    // line was lost. A stop is no silence: a last batch that a stop cut short counts only when the failed batch
    // before it went unanswered.
    bool IsArchUnanswered() const { return m_archRun.noAnswer; }

    // The archive records of "DEVADDR" from "FBCTS_FROM" to "FBCTS_TO" into `records`: by time on
    // protocol version 4 and later, else by record number after the structure and geometry reads. A
    // `from` without a date reads the whole ring up to `to`; a period that starts before the oldest
    // record the ring can hold starts there. No record after `to` is delivered; a period in which the
    // logger holds no record is read completely with none (1). The reader (may be null) hears of every
    // batch and may cancel, also by a stop before any batch. 1 all read or cancelled, 2 read in
    // part, 226 nothing read or a geometry without period, record size or record count; 4 for another
    // protocol or a cleared time stamp, 248 for an invalid address, the failure of ConnectDevice or of
    // the structure or geometry read. Three batches in a row that process no record, or get more records
    // than were asked, end the download.
    std::uint8_t DownloadArchive(const CParameterMap& parameters, CDevArchRecordList& records,
                                 CDevArchReaderBase* reader) override;
    // Record structure of a device of protocol version 0 to 3 from the map's "arch_struct" and
    // "arch_points" (247 when the map lacks one); any result of ConnectDevice but 1 is returned.
    std::uint8_t ReadArchStructure(std::uint8_t address, CArchiveDescr& geometry);
    // Record structure of a version-4 device as it stood at `time` (function 0x24 mode 2); the geometry is
    // reset on failure.
    std::uint8_t ReadArchStructureV4(std::uint8_t address, const FBC::Timestamp& time, CArchiveDescr& geometry);
    // Function 0x22, or on protocol version 0 the memory at address 6 and "arch_Period" with the record
    // size and count computed from the structure.
    std::uint8_t ReadArchGeometry(std::uint8_t address, CArchiveDescr& geometry);
    // 247 without "arch_Period" in the map, 226 when it is not of type 2.
    std::uint8_t ReadArchPeriod(std::uint8_t address, CArchiveDescr& geometry);
    // Raw records from `firstRecordNumber`: function 0x23 (first packet only), or the ring read as memory
    // on protocol version 0. `count` comes back as the number of records received; the buffer must hold
    // the requested count.
    std::uint8_t ReadArchRecords(std::uint8_t address, std::uint32_t firstRecordNumber, std::uint32_t& count,
                                 std::span<std::uint8_t> buffer);
    // One batch by record number, never across the ring's end; `time` is that of the first record and
    // moves on one period per record processed. The number of records processed; 0 also when the
    // device sent more records than were asked.
    std::uint32_t ReadArchRecordsByNumber(std::uint8_t address, std::uint32_t firstRecordNumber, std::uint32_t count,
                                          FBC::Timestamp& time, CDevArchRecordList& list);
    // One batch by time of at most `count` records from `time`; `count` comes back as the records
    // processed, `time` moved on by one period each. Within a download, records after its period's end are
    // not processed. The result of the last exchange.
    std::uint8_t ReadArchByTime(std::uint8_t address, std::uint32_t& count, FBC::Timestamp& time,
                                CDevArchRecordList& list);
    // Function 0x24 in mode 1 (`count` records from `time`) and mode 2 (structure items from word A);
    // the first reply packet is in the query. The result is recorded for the device.
    std::uint8_t RequestArchByTime(std::uint8_t address, const FBC::Timestamp& time, std::uint32_t count);
    std::uint8_t RequestArchStructure(std::uint8_t address, const FBC::Timestamp& time, std::uint16_t wordA,
                                      std::uint16_t wordB);
    void PrintArchGeometry(const CArchiveDescr& geometry);

    // Reads and logs bytes waiting on the line (at most 128 logged, the rest cleared); true when
    // there were any.
    bool DiscardTrash();

    std::uint64_t GetTotalQueryCount() const override;
    std::uint64_t GetTotalErrorCount() const override;
    std::uint64_t GetTotalPacketFormatErrors() const override;
    std::uint64_t GetTotalChecksumErrors() const override;
    std::uint64_t GetTotalOtherErrors() const override;
    std::uint64_t GetTotalNoResponseErrors() const override;
    std::int64_t GetDeviceQueryCount(const CParameterMap& parameters) const override;
    std::int64_t GetDeviceErrorCount(const CParameterMap& parameters) const override;
    std::int64_t GetDevicePacketFormatErrors(const CParameterMap& parameters) const override;
    std::int64_t GetDeviceChecksumErrors(const CParameterMap& parameters) const override;
    std::int64_t GetDeviceNoResponseErrors(const CParameterMap& parameters) const override;
    void PrintStatistics(int level, CLogger* logger) override;

    void SetDevMapper(CvDevMapper* devMapper) { m_devMapper = devMapper; }
    CvDevMapper* GetDevMapper() const { return m_devMapper; }
    // The map of the device most recently connected; owned by the device-map library.
    CDevMap* GetCurrentDevMap() const { return m_currentDevMap; }
    void SetCurrentDevMap(CDevMap* devMap) { m_currentDevMap = devMap; }
    // Drain stray bytes after every reply (on by default); off while further packets of one reply come.
    bool GetDiscardAfterReply() const { return m_discardAfterReply; }
    void SetDiscardAfterReply(bool discard) { m_discardAfterReply = discard; }
    // Which checksum kinds identification may try; all by default.
    void SetChecksumKindAllowed(std::uint32_t checksumKind, bool allowed);
    CQBusQuery& GetQuery() { return m_query; }
    // The clock must outlive the bus; the system clock by default.
    void SetClock(CTickClock& clock) { m_clock = &clock; }
    // The owner's stop, asked on the bus's thread while a reply or a quiet line is awaited and while a reply is
    // read, and between the packets and batches of a download: true ends the wait at once, as a download's
    // reader asking to stop does. Empty: only a download's reader stops the bus.
    void SetStopRequest(std::function<bool()> isStopRequested) { m_stopRequest = std::move(isStopRequested); }
    // Whether the owner, or the reader of the running download, asks the bus to stop.
    bool IsStopRequested() const;

private:
    std::uint8_t DownloadArchiveV4(std::uint8_t address, const FBC::Timestamp& from, const FBC::Timestamp& to,
                                   CDevArchRecordList& list, CDevArchReaderBase* reader);
    // Reads away what arrives on the line until it stays quiet for 100 ms, a stop is asked, or it has gone on for
    // as long as the rest of a batch's reply can take (BatchReplyMs). Nothing after a reply that heard only foreign
    // traffic. A stop leaves what may still come of the rest to the next request on the line (NoteCutReply).
    void DrainLine();
    // Reads away what arrives on the line until it stays quiet (true): for `firstQuietMs` before anything came, for
    // 100 ms after. False when a stop is asked, or it has gone on for `limitMs` or 200 reads.
    bool ReadAwayUntilQuiet(std::uint32_t firstQuietMs, std::uint32_t limitMs);
    // The longest the rest of a batch's reply can take: the long reply time-out and the time a whole batch's records
    // take on the line.
    std::uint32_t BatchReplyMs(CoConnection& connection) const;
    // A stop cut the reply short: notes on the line that its rest may still come, one packet or, with
    // `restOfBatch`, what is left of a batch's reply of several packets; a reply not begun yet may still begin
    // within `beginWithinMs`.
    void NoteCutReply(std::uint32_t beginWithinMs, bool restOfBatch);
    // Waits up to `timeoutMs` for the first byte of a reply; a stop gives the wait up. True when bytes came, also
    // when a wait that woke late finds bytes the port's driver holds.
    bool WaitForReply(CoConnection& connection, std::uint32_t timeoutMs);
    // Starts the account of a batch's unanswered requests; whether the batch just before it (failed, or read in
    // part) left one unanswered. The first batch of a download has none before it.
    bool BeginBatch(bool first);
    // A batch that a stop cut short says nothing of the logger: the batch before it still speaks for it.
    void EndBatch(bool unansweredBefore);
    // After a failed batch: tells the reader that the logger left the batch unanswered and is asked again,
    // while tries are left.
    void TellNoAnswer(CDevArchReaderBase* reader, std::uint32_t failedBatches);
    // The pause after the failed batch `failedBatches` (counted from 1): the rest of its reply read away
    // (DrainLine) and 50 ms, or the reply time-out while the line is lost and a try follows.
    void PauseAfterFailedBatch(std::uint32_t failedBatches);
    // Reports the progress to the reader (none goes on); false when it cancels the download, whose last batch may
    // have left the rest of its reply coming: it is read away first (DrainLine).
    bool GoesOn(CDevArchReaderBase* reader, std::uint32_t done, std::uint32_t remaining);
    // Whether a stop is asked; if so, logs that the download was interrupted, which then ends as cancelled. Asked
    // before every batch too, whose request would only start a reply that the next request on the line waits out.
    bool IsInterrupted();
    // The records of one version-4 reply, packet by packet, into `list`.
    std::uint8_t ProcessArchPackets(std::uint8_t address, std::uint32_t requested, FBC::Timestamp& time,
                                    CDevArchRecordList& list, std::uint32_t& processed);
    // Decodes a good record's values into the list (names and channels from the current map).
    void PushArchValues(const CQBusDeviceEntry& device, const CArchRecordCodec& codec,
                        std::span<const std::uint8_t> record, CArchRecordCodec::Form form, const FBC::Timestamp& time,
                        CDevArchRecordList& list);
    // Continues the trace line of one record with the outcome of its check.
    void TraceArchCheck(const CArchRecordCodec::CheckResult& check);
    std::uint8_t ReceiveMore(std::span<std::uint8_t> buffer);
    // ReceiveMore; a result other than 1 is recorded as a failure of the address.
    std::uint8_t ReceiveMoreRecorded(std::uint8_t address, std::span<std::uint8_t> buffer);
    // SendPacket and, once it is sent, ReceivePacket without handler, or ReceiveInto `buffer`.
    std::uint8_t SendAndReceive();
    std::uint8_t SendAndReceive(std::span<std::uint8_t> buffer);
    // RecordSuccess on 1, RecordFailure otherwise; returns `result`.
    std::uint8_t RecordResult(std::uint8_t address, std::uint8_t result);
    // Connects the device and looks `name` up in its map: `index` when the device reads by index and the map
    // has one for the name, else `memAddress` (both start absent). 1 when found; else the result to return.
    std::uint8_t FindVariable(std::uint8_t address, const std::string& name, std::uint16_t& index,
                              std::uint32_t& memAddress);
    std::uint8_t IdentifyWithKind(std::uint8_t address, std::uint32_t checksumKind, bool bigEndian);
    void StoreIdentity(CQBusDeviceEntry& device, std::span<const std::uint8_t> record);
    std::uint8_t SelectDevMap(CQBusDeviceEntry& device);
    // The address a parameter map names for this protocol, or 0.
    std::uint8_t DeviceAddressOf(const CParameterMap& parameters) const;
    template <typename Sum>
    std::uint64_t SumOverDevices(Sum sum) const;
    std::uint32_t ElapsedSince(std::uint32_t start) const;

    CvDevMapper* m_devMapper = nullptr;
    CDevMap* m_currentDevMap = nullptr;
    std::array<CQBusDeviceEntry, kMaxAddress> m_devices{};
    bool m_discardAfterReply = true;
    CArchiveDescr m_archDescr;
    // What the current or last download has done with the records of its period.
    struct ArchRun {
        // The end of a version-4 download's period: later records are not processed.
        std::optional<FBC::Timestamp> last;
        // The logger answered a request by time that it holds no record from that time on.
        bool endOfArchive = false;
        bool deliveredAny = false;
        std::uint32_t delivered = 0;
        std::uint32_t corrupt = 0;
        // Skipped since the last delivered record; counted as corrupt once another one is delivered.
        std::uint32_t skippedSinceDelivered = 0;
        // The caller's callback while a download runs.
        CDevArchReaderBase* reader = nullptr;
        // A request of the current batch got no answer.
        bool noAnswer = false;
    };
    ArchRun m_archRun;
    CQBusQuery m_query;
    std::array<bool, 4> m_allowedChecksumKinds{true, true, true, true};
    CTickClock* m_clock;
    std::function<bool()> m_stopRequest;
    bool m_heardForeignTraffic = false;
};
