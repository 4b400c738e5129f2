// The emulated archive: record bytes, the ring, and the replies of each protocol version on the line.
#include "testing/emulator/CEmuArchiveLogger.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/emulator/EmuChecksum.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kAddress = 9;

// Builds a request as the line carries it: the 0x50 start byte, the covered bytes, then a kind-0
// checksum computed over the covered bytes only, so the start byte never enters the checksum;
// bigEndian reverses the order of the checksum bytes.
Bytes Framed(const Bytes& covered, bool bigEndian = false)
{
    Bytes frame = {0x50};
    frame.insert(frame.end(), covered.begin(), covered.end());
    const Bytes checksum = EmuChecksumBytes(0, bigEndian, covered);
    frame.insert(frame.end(), checksum.begin(), checksum.end());
    return frame;
}

// Copies count bytes starting at index at; nothing checks bounds, so the caller must keep at +
// count within the vector.
Bytes Slice(const Bytes& bytes, std::size_t at, std::size_t count)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// Reads up to four bytes with the first as the least significant, e.g. {0x00, 0x80, 0, 0} gives
// 0x8000.
std::uint32_t Little(const Bytes& bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

// Reads up to four bytes with the first as the most significant, e.g. {0x8E, 0xAE} gives 36526,
// the device day number of 1 January 2000 used in the version-4 requests below.
std::uint32_t Big(const Bytes& bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | bytes[at + i];
    return value;
}

// A 2-byte field of kind 2 and a 1-byte field of kind 3: 5-byte records.
std::vector<CEmuArchField> TwoFields()
{
    CEmuArchField temperature;
    temperature.kind = 2;
    temperature.elementType = 3;
    temperature.address = 0x1A00;
    temperature.index = 3;
    temperature.divisorExponent = 1;
    CEmuArchField state;
    state.kind = 3;
    state.bits = 8;
    state.elementType = 0;
    state.address = 0x0300;
    state.index = 7;
    state.channel = 2;
    state.multiplierExponent = -1;
    return {temperature, state};
}

// The default period of 120 half-seconds puts one record per minute, record n at n minutes after 1
// January 2000 00:00. Field 0 is -2 - record, so record 1 gives -3; field 1 is record % 200 + 50,
// which stays within 50..249 and so fits the one-byte field.
CEmuArchive Archive(CEmuArchive::Layout layout, std::uint16_t period = 120, std::uint32_t capacity = 1000)
{
    CEmuArchive archive(TwoFields(), period, capacity, layout);
    archive.SetValueSource([](std::uint32_t record, std::size_t field) {
        return field == 0 ? -2 - static_cast<double>(record) : static_cast<double>(record % 200 + 50);
    });
    return archive;
}

// Only the protocol version and byte order vary between tests; they decide which functions the
// device answers and how multi-byte values are ordered.
CEmuIdentity Identity(std::uint8_t protocolVersion, bool bigEndian = false)
{
    CEmuIdentity identity;
    identity.name = "AR-100";
    identity.protocolVersion = protocolVersion;
    identity.bigEndian = bigEndian;
    return identity;
}

// One emulated line with a single archive logger at kAddress.
struct Line {
    CLoggerEmulator emulator;
    CEmuArchiveLogger* device = nullptr;

    Line(std::uint8_t protocolVersion, CEmuArchive archive, CEmuArchiveLogger::Layout layout = {}, bool bigEndian = false)
    {
        auto logger = std::make_unique<CEmuArchiveLogger>(kAddress, Identity(protocolVersion, bigEndian), 0,
                                                          std::move(archive), layout);
        // The raw pointer is taken before the unique_ptr moves into the emulator, so tests can
        // still reach the logger's archive and fault switches.
        device = logger.get();
        emulator.AddDevice(std::move(logger));
    }

    // Returns every byte the emulator sends back for one request: the packets of a multi-packet
    // reply arrive concatenated, and a silent device gives an empty vector.
    Bytes Ask(const Bytes& covered, bool bigEndian = false) { return emulator.Receive(Framed(covered, bigEndian)); }
};

TEST(CEmuArchiveTest, RecordCarriesTimeChecksumAndValuesInEitherLayout)
{
    // Record 1 with a one-minute period is 1 January 2000 00:01:00.
    const std::uint16_t time = EmuCrc16(Bytes{0, 0, 1, 0, 1, 1, 0});
    const auto high = static_cast<std::uint8_t>(time >> 8);
    const auto low = static_cast<std::uint8_t>(time);
    // Field values -3 (0xFFFD) and 51.
    const Bytes fields = {0xFD, 0xFF, 51};

    // first is never written and serves only for RecordSize; firstHeld and last are written
    // through record 10, so record 1 is in their rings.
    const CEmuArchive first = Archive(CEmuArchive::Layout::TimeFirst);
    CEmuArchive last = Archive(CEmuArchive::Layout::TimeAndDataLast);
    last.Write(0, 10);
    CEmuArchive firstHeld = Archive(CEmuArchive::Layout::TimeFirst);
    firstHeld.Write(0, 10);
    // Two checksum bytes plus the three field bytes.
    EXPECT_EQ(first.RecordSize(), 5u);
    // TimeFirst puts the time checksum, high byte first, ahead of the little-endian field values.
    EXPECT_EQ(firstHeld.Record(1), (Bytes{high, low, 0xFD, 0xFF, 51}));
    // TimeAndDataLast seeds a CRC over the field bytes with the time checksum, so its last two
    // bytes, high byte first, depend on both the time and the values.
    const std::uint16_t data = EmuCrc16(fields, time);
    EXPECT_EQ(last.Record(1), (Bytes{0xFD, 0xFF, 51, static_cast<std::uint8_t>(data >> 8), static_cast<std::uint8_t>(data)}));

    // A big-endian device of protocol version 4 keeps values high byte first and the checksum low byte first.
    last.SetDeviceOrder(true);
    // In device order the field bytes are turned around before the CRC is taken, so the checksum
    // changes along with the values.
    const std::uint16_t dataBig = EmuCrc16(Bytes{0xFF, 0xFD, 51}, time);
    EXPECT_EQ(last.Record(1),
              (Bytes{0xFF, 0xFD, 51, static_cast<std::uint8_t>(dataBig), static_cast<std::uint8_t>(dataBig >> 8)}));

    // A corrupted record has both checksum bytes inverted.
    firstHeld.Corrupt(1);
    // Only the checksum bytes change; the field bytes stay as they were.
    EXPECT_EQ(firstHeld.Record(1), (Bytes{static_cast<std::uint8_t>(~high), static_cast<std::uint8_t>(~low), 0xFD, 0xFF, 51}));
}

TEST(CEmuArchiveTest, TimeChecksumCoversHalfSecondsAndTheCalendar)
{
    struct Case {
        const char* name;
        std::uint16_t period;
        std::uint32_t record;
        Bytes timeBytes;    // ten-thousandths, seconds, minutes, hours, day, month, year - 2000
    };
    // Periods count half-seconds: 1 puts record 3 at 1.5 s; 7200 is an hour, so record 25 is 25
    // hours on; 43200 is six hours, so record 236 is day 59 after 1 January, the leap day, and
    // record 37991 is 9497 days and 18 hours on, with year byte 26.
    const Case cases[] = {
        {"half-second", 1, 3, {0x88, 1, 0, 0, 1, 1, 0}},    // 00:00:01.5000
        {"next day", 7200, 25, {0, 0, 0, 1, 2, 1, 0}},       // hourly: 2 January 01:00
        {"leap day", 43200, 59 * 4, {0, 0, 0, 0, 29, 2, 0}},    // six-hourly: 29 February 2000
        {"2026", 43200, 9497 * 4 + 3, {0, 0, 0, 18, 1, 1, 26}},   // six-hourly: 1 January 2026 18:00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEmuArchive archive(TwoFields(), c.period, 100000, CEmuArchive::Layout::TimeFirst);
        // The time checksum is computed from the record number alone, without any record written.
        EXPECT_EQ(archive.TimeChecksum(c.record), EmuCrc16(c.timeBytes));
    }
}

TEST(CEmuArchiveTest, WrappedRingKeepsTheNewestRecordsInTheirSlots)
{
    CEmuArchive archive = Archive(CEmuArchive::Layout::TimeFirst, 120, 10);
    // An unwritten slot reads as five 0xFF bytes.
    EXPECT_EQ(archive.Slot(4), Bytes(5, 0xFF));
    // Write is inclusive: records 0..6 fill slots 0..6, so slot 8 stays blank.
    archive.Write(0, 6);
    EXPECT_EQ(archive.Slot(8), Bytes(5, 0xFF));
    // Records 0..24 are 25 records in 10 slots, so only the newest ten, 15..24, remain.
    archive.Write(7, 24);
    EXPECT_EQ(archive.Oldest(), 15u);
    EXPECT_EQ(archive.Newest(), 24u);
    // A record's slot is its number modulo the capacity: 23 sits in slot 3 and 17 in slot 7.
    EXPECT_EQ(archive.Slot(3), archive.Record(23));
    EXPECT_EQ(archive.Slot(7), archive.Record(17));
    // A number the ring no longer holds reads as what lies in its slot now.
    EXPECT_FALSE(archive.Holds(7));
    EXPECT_EQ(archive.Record(7), archive.Record(17));
}

TEST(CEmuArchiveLoggerTest, VersionThreeGeometryAndRecordsOverSeveralPackets)
{
    CEmuArchive archive = Archive(CEmuArchive::Layout::TimeFirst);
    // Records 0..999 fill all 1000 slots, so every number asked for below is held.
    archive.Write(0, 999);
    Line line(3, std::move(archive));
    const CEmuArchive& held = line.device->Archive();

    // Function 0x22 takes no parameters; the reply has 3 header bytes (start, address, function),
    // 20 bytes of geometry and 2 checksum bytes.
    const Bytes geometry = line.Ask({kAddress, 0x22});
    ASSERT_EQ(geometry.size(), 3u + 20 + 2);
    EXPECT_EQ(Little(geometry, 3, 4), 0x8000u);
    // The end address is the start plus capacity times record size: 0x8000 + 1000 * 5.
    EXPECT_EQ(Little(geometry, 7, 4), 0x8000u + 5000);
    EXPECT_EQ(Little(geometry, 11, 2), 120u);
    EXPECT_EQ(Little(geometry, 13, 2), 5u);
    EXPECT_EQ(Little(geometry, 15, 4), 1000u);

    // 250 records of 5 bytes: 204 fill the first packet's 1020 bytes, 46 follow.
    const Bytes reply = line.Ask({kAddress, 0x23, 100, 0, 0, 0, 250, 0, 0, 0});
    const std::size_t firstLength = 11 + 204 * 5 + 2;
    ASSERT_EQ(reply.size(), firstLength + 11 + 46 * 5 + 2);
    EXPECT_EQ(Little(reply, 3, 4), 100u);
    EXPECT_EQ(Little(reply, 7, 4), 204u);
    EXPECT_EQ(Slice(reply, 11, 5), held.Record(100));
    EXPECT_EQ(Little(reply, firstLength + 3, 4), 304u);
    EXPECT_EQ(Little(reply, firstLength + 7, 4), 46u);
    // The last record asked for is 100 + 249 = 349, at position 45 of the second packet.
    EXPECT_EQ(Slice(reply, firstLength + 11 + 45 * 5, 5), held.Record(349));
    EXPECT_TRUE(line.emulator.Unexpected().empty());

    // A request across the ring's end is answered, and flagged.
    line.Ask({kAddress, 0x23, 0xE3, 0x03, 0, 0, 10, 0, 0, 0});    // 995..1004
    ASSERT_EQ(line.emulator.Unexpected().size(), 1u);
    EXPECT_NE(line.emulator.Unexpected()[0].find("run across the end of a ring of 1000"), std::string::npos);
}

TEST(CEmuArchiveLoggerTest, VersionZeroKeepsGeometryStructureAndRingInMemory)
{
    // A ring of 50 slots written with records 0..69.
    CEmuArchive archive = Archive(CEmuArchive::Layout::TimeAndDataLast, 120, 50);
    archive.Write(0, 69);
    CEmuArchiveLogger::Layout layout;
    layout.memStart = 0x4000;
    layout.memAreaFlag = true;
    // memStart places the ring in memory at 0x4000, and the set memAreaFlag reads back as the byte
    // 1 at geometry[17].
    Line line(0, std::move(archive), layout);
    const CEmuArchive& held = line.device->Archive();

    // 0x12 at 6: start, end, flag.
    const Bytes geometry = line.Ask({kAddress, 0x12, 6, 0, 0, 0, 9, 0});
    ASSERT_EQ(geometry.size(), 9u + 9 + 2);
    EXPECT_EQ(Little(geometry, 9, 4), 0x4000u);
    // 50 records of 5 bytes give 250.
    EXPECT_EQ(Little(geometry, 13, 4), 0x4000u + 250);
    EXPECT_EQ(geometry[17], 1);

    // 0x02 with 2-byte addresses: the period, the 6-byte descriptors with their end marker, the scaling.
    EXPECT_EQ(Slice(line.Ask({kAddress, 0x02, 0x10, 0x00, 1, 2}), 7, 2), (Bytes{120, 0}));
    // Each descriptor is kind, a byte that is 0x30 for elementType 3 and 0x08 for 8 bits of type
    // 0, the field address low byte first, then two zeros; 0xFF starts the end marker.
    EXPECT_EQ(Slice(line.Ask({kAddress, 0x02, 0x00, 0x01, 18, 0}), 7, 18),
              (Bytes{2, 0x30, 0x00, 0x1A, 0, 0, 3, 0x08, 0x00, 0x03, 0, 0, 0xFF, 0, 0, 0, 0, 0}));
    // One scaling byte per field: divisor exponent 1 gives 0x01 and multiplier exponent -1 gives
    // 0xF0.
    EXPECT_EQ(Slice(line.Ask({kAddress, 0x02, 0x00, 0x02, 2, 0}), 7, 2), (Bytes{0x01, 0xF0}));

    // Records 60..69 overwrote slots 10..19; a read from the middle of slot 12 on.
    const Bytes ring = line.Ask({kAddress, 0x42, 0x3E, 0x40, 0, 0, 7, 0});    // 0x4000 + 12 * 5 + 2
    // Slot 12 holds record 62; skipping its first 2 bytes leaves 3, so the remaining 4 of the 7
    // bytes come from record 63 in slot 13.
    Bytes expected = Slice(held.Record(62), 2, 3);
    const Bytes next = held.Record(63);
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_EQ(Slice(ring, 9, 7), Slice(expected, 0, 7));
    // The ring is not in the other area.
    EXPECT_NE(Slice(line.Ask({kAddress, 0x12, 0x3E, 0x40, 0, 0, 7, 0}), 9, 7), Slice(expected, 0, 7));
    EXPECT_TRUE(line.emulator.Unexpected().empty());
}

TEST(CEmuArchiveLoggerTest, VersionFourRecordsByTimeStartAtTheOldestAndEndWithAnEmptyPacket)
{
    // The ring keeps 1000 of the 2500 records written.
    CEmuArchive archive = Archive(CEmuArchive::Layout::TimeAndDataLast, 120, 1000);
    archive.Write(0, 2499);    // holds 1500..2499
    CEmuArchiveLogger::Layout layout;
    // recordsPerPacket of 100 splits the 128 records into packets of 100 and 28.
    layout.recordsPerPacket = 100;
    // The last argument makes the device big-endian, so requests carry their checksum in that
    // order too.
    Line line(4, std::move(archive), layout, true);
    const CEmuArchive& held = line.device->Archive();

    // From 1 January 2000 00:00, 128 records, big-endian: the reply starts at record 1500 (2 January 01:00).
    const Bytes reply = line.Ask({kAddress, 0x24, 1, 0x8E, 0xAE, 0, 0, 0, 0, 0, 0, 0, 128}, true);
    const std::size_t firstLength = 3 + 1 + 6 + 4 + 2 + 2 + 100 * 5 + 2;
    const std::size_t secondLength = 3 + 1 + 6 + 4 + 2 + 2 + 28 * 5 + 2;
    // The closing packet carries only mode, time, count and checksum.
    ASSERT_EQ(reply.size(), firstLength + secondLength + 3 + 1 + 6 + 4 + 2);
    EXPECT_EQ(reply[3], 1);
    EXPECT_EQ(Big(reply, 4, 2), 36527u);
    EXPECT_EQ(Big(reply, 6, 4), 7200u);
    // Each packet has mode, day, half-seconds, count, period and record size, then its records.
    EXPECT_EQ(Big(reply, 10, 4), 100u);
    EXPECT_EQ(Big(reply, 14, 2), 120u);
    EXPECT_EQ(Big(reply, 16, 2), 5u);
    EXPECT_EQ(Slice(reply, 18, 5), held.Record(1500));
    EXPECT_EQ(Big(reply, firstLength + 10, 4), 28u);
    // The closing packet carries the time of the next record, 1628 (2 January 03:08).
    const std::size_t end = firstLength + secondLength;
    EXPECT_EQ(Big(reply, end + 4, 2), 36527u);
    // 1628 * 120 half-seconds less one day of 172800 leaves 22560, which is 03:08 on day 36527.
    EXPECT_EQ(Big(reply, end + 6, 4), 1628u * 120 - 172800);
    // A count of 0xFFFFFFFF marks the closing packet.
    EXPECT_EQ(Big(reply, end + 10, 4), 0xFFFFFFFFu);

    // Past the newest record: only the closing packet, with the time asked for.
    const Bytes none = line.Ask({kAddress, 0x24, 1, 0x8E, 0xB0, 0, 0, 0, 0, 0, 0, 0, 10}, true);
    ASSERT_EQ(none.size(), 3u + 1 + 6 + 4 + 2);
    EXPECT_EQ(Big(none, 4, 2), 36528u);

    // A changed structure is reported once, with mode 4.
    line.device->ReportStructureChange();
    // The flag is used up by one reply: mode 4 with no records, then mode 1 again on the next
    // request.
    const Bytes changed = line.Ask({kAddress, 0x24, 1, 0x8E, 0xAF, 0, 0, 0, 0, 0, 0, 0, 10}, true);
    ASSERT_EQ(changed.size(), 3u + 1 + 6 + 4 + 2);
    EXPECT_EQ(changed[3], 4);
    EXPECT_EQ(line.Ask({kAddress, 0x24, 1, 0x8E, 0xAF, 0, 0, 0, 0, 0, 0, 0, 10}, true)[3], 1);
}

TEST(CEmuArchiveLoggerTest, VersionFourStructureComesOneDescriptorPerPacket)
{
    Line line(4, Archive(CEmuArchive::Layout::TimeAndDataLast), {}, true);
    // From index 1: one descriptor, then the end of the list.
    const Bytes reply = line.Ask({kAddress, 0x24, 2, 0x8E, 0xAE, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF}, true);
    // An item packet has mode, time, four bytes with the index at 10..11, an 8-byte descriptor and
    // the checksum.
    const std::size_t itemLength = 3 + 1 + 6 + 4 + 8 + 2;
    ASSERT_EQ(reply.size(), itemLength + 3 + 1 + 6 + 4 + 2);
    EXPECT_EQ(reply[3], 2);
    EXPECT_EQ(Big(reply, 10, 2), 1u);
    // kind 3, 8 bits of type 0, index 7 high byte first, channel 2, multiplier exponent -1.
    EXPECT_EQ(Slice(reply, 14, 8), (Bytes{3, 0x08, 0x00, 0x07, 2, 0xF0, 0, 0}));
    EXPECT_EQ(Big(reply, itemLength + 10, 2), 0xFFFFu);
}

TEST(CEmuArchiveLoggerTest, StopsAnsweringInTheMiddleOfAReply)
{
    CEmuArchive archive = Archive(CEmuArchive::Layout::TimeFirst);
    archive.Write(0, 999);
    CEmuArchiveLogger::Layout layout;
    layout.recordsPerPacket = 10;
    Line line(2, std::move(archive), layout);
    // Three packets leave; after that the device answers nothing, not even 0x22 or identify
    // (0x20), and PacketsSent counts only what was sent.
    line.device->StopAnsweringAfter(3);

    // 50 records at 10 per packet would need 5 packets.
    const Bytes reply = line.Ask({kAddress, 0x23, 0, 0, 0, 0, 50, 0, 0, 0});
    EXPECT_EQ(reply.size(), 3 * (11u + 10 * 5 + 2));
    EXPECT_TRUE(line.Ask({kAddress, 0x22}).empty());
    EXPECT_TRUE(line.Ask({kAddress, 0x20}).empty());
    EXPECT_EQ(line.device->PacketsSent(), 3u);
}

TEST(CEmuArchiveLoggerTest, FunctionsOfOtherVersionsAreNotAnswered)
{
    // Version 0 answers neither 0x23 nor 0x22, and version 3 does not answer 0x24; each unanswered
    // request adds one Unexpected entry on its own line.
    Line zero(0, Archive(CEmuArchive::Layout::TimeFirst));
    EXPECT_TRUE(zero.Ask({kAddress, 0x23, 0, 0, 0, 0, 1, 0, 0, 0}).empty());
    EXPECT_TRUE(zero.Ask({kAddress, 0x22}).empty());
    Line three(3, Archive(CEmuArchive::Layout::TimeFirst));
    EXPECT_TRUE(three.Ask({kAddress, 0x24, 1, 0x8E, 0xAE, 0, 0, 0, 0, 1, 0, 0, 0}).empty());
    EXPECT_EQ(zero.emulator.Unexpected().size(), 2u);
    EXPECT_EQ(three.emulator.Unexpected().size(), 1u);
}

}  // namespace
