/*
 * Checks how CDeviceHistory decodes a device's event log image into event records and
 * descriptions. The helpers build byte images by hand: RingImage lays out the ring formats 0, 1
 * and 2 as a 16-byte header, a ring of equal slots and a description area, and AddFixedRecord
 * appends the 8-byte records of format 15. Each image goes into a history together with a marker
 * start and length and a version whose high nibble is the format; Parse then fills the records,
 * descriptions and error text. The tests read back texts, numbers, changed bits, times and
 * captured log lines to check ring order, bit-change detection, time decoding, cut images and
 * header checks.
 */
#include "devices/CDeviceHistory.h"

#include "foundation/CLogger.h"
#include "foundation/CivilCalendar.h"
#include "testing/timezone/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The header stores the description area's absolute address, kLogStart plus its offset, so the
// header tests put it just outside at 4095 and 4196.
constexpr std::uint32_t kLogStart = 0x1000;

// Seconds since 1970 from the civil day number, for example 2020-01-01 01:00:00 is 18262 × 86400 +
// 3600; it is compared with DecodeTime under a non-UTC zone.
CTime Utc(int year, int month, int day, int hour, int minute, int second)
{
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Packs with the year counted from 2000 and no masking, so each field must fit its width. Format 0
// puts the year in 4 bits at 28, the month at 24, the day at 19, the hour at 14, the minute at 8
// and the second at 2, which leaves bits 0 and 1 free. The other formats put a 6-bit year at 26
// and the second at bit 0, so 2063 (y = 63) fits.
std::uint32_t PackTime(int format, int year, int month, int day, int hour, int minute, int second)
{
    const auto y = static_cast<std::uint32_t>(year - 2000);
    const auto mo = static_cast<std::uint32_t>(month);
    const auto d = static_cast<std::uint32_t>(day);
    const auto h = static_cast<std::uint32_t>(hour);
    const auto mi = static_cast<std::uint32_t>(minute);
    const auto s = static_cast<std::uint32_t>(second);
    if (format == 0)
        return y << 28 | mo << 24 | d << 19 | h << 14 | mi << 8 | s << 2;
    return y << 26 | mo << 22 | d << 17 | h << 12 | mi << 6 | s;
}

// Little-endian: the low byte first, and only the low 16 bits of value are kept.
void PutU16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Little-endian: byte i holds bits 8i to 8i+7.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies at most length bytes and adds no terminating zero, so a text as long as its field fills
// it; shorter text leaves the rest of the field as it was.
void PutText(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t length, const std::string& text)
{
    std::copy_n(text.begin(), std::min(length, text.size()), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A log area of formats 0, 1 and 2: header, ring, then the description area.
class RingImage
{
public:
    // Header layout: bytes 0-1 hold the newest slot, 2-3 the slot count, 4 the time-and-state
    // length, 5 the text length, 6-9 the description address, 10-13 the description area length
    // (set by AddDescription), 14 the name length and 15 the description text length. A slot is 4
    // time bytes plus state plus text: 1 state byte and 8 text bytes give 13, so 100 slots put the
    // descriptions at 16 + 1300 = 1316.
    RingImage(int format, std::uint16_t newest, std::uint16_t slots, std::uint8_t stateBytes, std::uint8_t textLength,
        std::uint8_t nameLength = 8, std::uint8_t descrTextLength = 8)
        : m_format(format), m_stateBytes(stateBytes), m_textLength(textLength)
    {
        const std::size_t recordSize = 4u + stateBytes + textLength;
        m_descrOffset = 16 + slots * recordSize;
        m_bytes.assign(m_descrOffset, 0);
        PutU16(m_bytes, 0, newest);
        PutU16(m_bytes, 2, slots);
        m_bytes[4] = static_cast<std::uint8_t>(4 + stateBytes);
        m_bytes[5] = textLength;
        PutU32(m_bytes, 6, kLogStart + static_cast<std::uint32_t>(m_descrOffset));
        m_bytes[14] = nameLength;
        m_bytes[15] = descrTextLength;
    }

    // The state vector must be no longer than the state part. The text field is zeroed before the
    // copy, so a shorter text leaves no bytes from an earlier one.
    void SetSlot(std::size_t slot, const std::vector<std::uint8_t>& state, const std::string& text = "",
        std::uint32_t packedTime = 0)
    {
        const std::size_t offset = 16 + slot * (4u + m_stateBytes + m_textLength);
        PutU32(m_bytes, offset, packedTime);
        std::copy(state.begin(), state.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
        std::fill_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4 + m_stateBytes), m_textLength, 0);
        PutText(m_bytes, offset + 4 + m_stateBytes, m_textLength, text);
    }

    // A description of `nameLength` + 2 × `descrTextLength` bytes.
    void AddDescription(const std::string& name, const std::string& setText, const std::string& clearText)
    {
        // The lengths are read back from header bytes 14 and 15, so the layout follows the header.
        const std::size_t e = m_bytes[14];
        const std::size_t f = m_bytes[15];
        const std::size_t offset = m_bytes.size();
        m_bytes.resize(offset + e + 2 * f, 0);
        PutText(m_bytes, offset, e, name);
        PutText(m_bytes, offset + e, f, setText);
        PutText(m_bytes, offset + e + f, f, clearText);
        // Rewritten after each addition so the header's area length covers all descriptions so
        // far; with 8-byte fields each one adds 24 bytes.
        PutU32(m_bytes, 10, static_cast<std::uint32_t>(m_bytes.size() - m_descrOffset));
    }

    // Lets tests spoil the header after construction; LoadInto copies the bytes, so changes made
    // after loading must be written into the image again.
    std::vector<std::uint8_t>& Bytes() { return m_bytes; }

    // The marker length is the whole image size, and the version places the format in its high
    // nibble, as Parse expects.
    void LoadInto(CDeviceHistory& history) const
    {
        history.Clear();
        history.SetMarker(kLogStart, static_cast<std::uint32_t>(m_bytes.size()));
        history.SetVersion(static_cast<std::uint8_t>(m_format << 4));
        history.GetImage().Write(m_bytes.data(), m_bytes.size());
    }

private:
    int m_format;
    std::size_t m_stateBytes;
    std::size_t m_textLength;
    // Offset of the description area from the start of the image, so the header's area length is
    // the size beyond it.
    std::size_t m_descrOffset;
    std::vector<std::uint8_t> m_bytes;
};

// Each slot's own text names it, so the order of the decoded events shows which slots were read.
RingImage SlotNamedRing(int format, std::uint16_t newest, std::uint16_t slots)
{
    // One state byte and 8 text bytes; even slots hold 0x01 and odd ones 0x03, so neighbours
    // differ in bit 1, and a text such as "slot 57" fits the field.
    RingImage ring(format, newest, slots, 1, 8);
    for (std::uint16_t slot = 0; slot < slots; ++slot)
        ring.SetSlot(slot, {static_cast<std::uint8_t>(slot % 2 == 0 ? 0x01 : 0x03)}, "slot " + std::to_string(slot));
    ring.AddDescription("B0", "on", "off");
    return ring;
}

std::vector<std::wstring> Texts(const CDeviceHistory& history)
{
    std::vector<std::wstring> texts;
    for (const DeviceEventRecord& record : history.GetRecords())
        texts.push_back(record.m_text);
    return texts;
}

std::vector<std::int32_t> Numbers(const CDeviceHistory& history)
{
    std::vector<std::int32_t> numbers;
    for (const DeviceEventRecord& record : history.GetRecords())
        numbers.push_back(record.m_number);
    return numbers;
}

std::vector<std::wstring> SlotTexts(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::wstring> texts;
    for (std::uint32_t slot = first; slot <= last; ++slot)
        texts.push_back(L"slot " + std::to_wstring(slot));
    return texts;
}

std::vector<std::int32_t> Range(std::int32_t first, std::int32_t last)
{
    std::vector<std::int32_t> numbers;
    for (std::int32_t n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

template <typename T>
std::vector<T> Concat(std::vector<T> a, const std::vector<T>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lines a history writes to its shared logger.
class CapturedLog
{
public:
    // Level 0 lets every line reach the callback. The history keeps a pointer to m_logger, so this
    // object must outlive the history's use of it.
    explicit CapturedLog(CDeviceHistory& history)
    {
        m_logger.SetMinLevel(0);
        m_logger.SetCallback([this](std::wstring text) { m_lines.push_back(std::move(text)); });
        history.SetSharedLogger(&m_logger);
    }

    bool Contains(const std::wstring& part) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(),
            [&](const std::wstring& line) { return line.find(part) != std::wstring::npos; });
    }

private:
    CLogger m_logger;
    std::vector<std::wstring> m_lines;
};

// Newest slot 3 of 100 without wrapping: slot 0 is only the reference state, and events come from
// slots 1 to 3, numbered by slot.
TEST(DeviceHistoryRingA, UnwrappedRingReadsSlotsAfterTheInitialRecord)
{
    RingImage ring = SlotNamedRing(1, 3, 100);
    CDeviceHistory history;
    ring.LoadInto(history);
    ASSERT_TRUE(history.Parse()) << history.GetErrorText();
    EXPECT_EQ(Texts(history), SlotTexts(1, 3));
    EXPECT_EQ(Numbers(history), Range(1, 3));
}

// Newest 250 with 100 slots gives 99 events numbered 152 to 250, each in slot number % 100, so the
// reading starts at slot 52 and slot 51 (151 % 100) is the reference. Slot 52 goes from 0x01 to
// 0x81: bit 7 is set, and with a description only for bit 0 and no text of its own, it gets the
// no-description text.
TEST(DeviceHistoryRingA, WrappedRingStartsAfterTheOldestSlotAndCountsOnAcrossTheEnd)
{
    RingImage ring = SlotNamedRing(1, 250, 100);
    // The initial record (slot 51) is the reference state of the first event.
    ring.SetSlot(51, {0x01}, "slot 51");
    ring.SetSlot(52, {0x81}, "");
    CDeviceHistory history;
    ring.LoadInto(history);
    ASSERT_TRUE(history.Parse()) << history.GetErrorText();

    std::vector<std::wstring> expected = Concat(SlotTexts(52, 99), SlotTexts(0, 50));
    expected[0] = L"<No description in the array>";
    EXPECT_EQ(Texts(history), expected);
    EXPECT_EQ(Numbers(history), Range(152, 250));
    EXPECT_EQ(history.GetRecords()[0].m_bitIndex, 7);
    EXPECT_EQ(history.GetRecords()[0].m_bitActive, 1);
}

// In format 2 numbers are slot indices: newest 10 makes slot 11 the reference, so the events run
// 12 to 99 and then 0 to 10.
TEST(DeviceHistoryRingB, WrappedRingIsNumberedBySlot)
{
    RingImage ring = SlotNamedRing(2, 10, 100);
    CDeviceHistory history;
    ring.LoadInto(history);
    ASSERT_TRUE(history.Parse()) << history.GetErrorText();
    EXPECT_EQ(Texts(history), Concat(SlotTexts(12, 99), SlotTexts(0, 10)));
    EXPECT_EQ(Numbers(history), Concat(Range(12, 99), Range(0, 10)));
}

// Slot 0 is zeroed, so format 2 treats the ring as unwrapped and reads like format 1 from slot 1.
TEST(DeviceHistoryRingB, ZeroStateInSlotZeroMeansTheRingHasNotWrapped)
{
    RingImage ring = SlotNamedRing(2, 3, 100);
    ring.SetSlot(0, {0x00}, "slot 0");
    CDeviceHistory history;
    ring.LoadInto(history);
    ASSERT_TRUE(history.Parse()) << history.GetErrorText();
    EXPECT_EQ(Texts(history), SlotTexts(1, 3));
    EXPECT_EQ(Numbers(history), Range(1, 3));
}

// With 5 slots and newest 3, slot 4 is the reference; slot 0's nonzero state means wrapped, so
// reading goes round to slots 0 to 3.
TEST(DeviceHistoryRingB, NewestSlotJustBeforeTheEndWrapsToSlotZero)
{
    RingImage ring = SlotNamedRing(2, 3, 5);
    CDeviceHistory history;
    ring.LoadInto(history);
    ASSERT_TRUE(history.Parse()) << history.GetErrorText();
    // The oldest slot is the last one: every event is read after wrapping.
    EXPECT_EQ(Numbers(history), Range(0, 3));
    EXPECT_EQ(Texts(history), SlotTexts(0, 3));
}

// Slot 0 is the reference and slot 1 the only event. The bit index is 8 × the first differing byte
// plus the highest differing bit in it, and active is that bit's new value: 0x28 in byte 1 gives 8
// + 5 = 13. No change gives 8 × 2 = 16 with active 0.
TEST(DeviceHistoryRingA, ChangedBitIsTheHighestDifferenceInTheFirstDifferingByte)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> before;
        std::vector<std::uint8_t> after;
        std::uint8_t bitIndex;
        std::uint8_t bitActive;
    };
    const Case cases[] = {
        {"bits 3 and 5 set in byte 0", {0x00, 0x00}, {0x28, 0x00}, 5, 1},
        {"bits 3 and 5 set in byte 1", {0x00, 0x00}, {0x00, 0x28}, 13, 1},
        {"bit 5 cleared, bit 3 set", {0x20, 0x00}, {0x08, 0x00}, 5, 0},
        {"lower byte wins over a higher bit", {0x00, 0x00}, {0x01, 0x80}, 0, 1},
        {"no change", {0x11, 0x22}, {0x11, 0x22}, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingImage ring(1, 1, 4, 2, 0);
        ring.SetSlot(0, c.before);
        ring.SetSlot(1, c.after);
        ring.AddDescription("A", "on", "off");
        CDeviceHistory history;
        ring.LoadInto(history);
        ASSERT_TRUE(history.Parse()) << history.GetErrorText();
        ASSERT_EQ(history.GetRecords().size(), 1u);
        EXPECT_EQ(history.GetRecords()[0].m_bitIndex, c.bitIndex);
        EXPECT_EQ(history.GetRecords()[0].m_bitActive, c.bitActive);
    }
}

TEST(DeviceHistoryRingA, EventTextComesFromTheDescriptionUnlessTheRecordHasItsOwn)
{
    // Format 0 with 1 state byte, 12 text bytes, 6-byte names and 7-byte description texts. Slot 1
    // sets bit 1 against slot 0's zero, so it takes description 1's set text; slot 2 clears it;
    // slot 3 sets bit 2 but carries its own text, which is used as it stands.
    RingImage ring(0, 3, 8, 1, 12, 6, 7);
    ring.SetSlot(1, {0x02});
    ring.SetSlot(2, {0x00});
    ring.SetSlot(3, {0x04}, "Cover lifted");
    ring.AddDescription("Input", "on", "off");
    // Name and texts filling their whole fields, no terminating 0; code page 1251 letters.
    ring.AddDescription("Door12", "\xE2\xB3\xE4\xEA\xF0\xE8\xF2", "closed!");
    ring.AddDescription("Cover", "lifted", "shut");
    CDeviceHistory history;
    ring.LoadInto(history);
    CapturedLog log(history);
    ASSERT_TRUE(history.Parse()) << history.GetErrorText();

    ASSERT_EQ(history.GetDescriptions().size(), 3u);
    EXPECT_EQ(history.GetDescriptions()[1], (DeviceEventDescr{L"Door12", L"відкрит", L"closed!"}));
    EXPECT_EQ(Texts(history), (std::vector<std::wstring>{L"Door12 відкрит", L"Door12 closed!", L"Cover lifted"}));
    // The arguments are the bit index and its new value: bit 2 set gives Cover's name and set
    // text, and bit 3 lies past the three descriptions.
    EXPECT_EQ(history.GetEventText(2, 1), L"Cover lifted");
    EXPECT_EQ(history.GetEventText(2, 0), L"Cover shut");
    EXPECT_EQ(history.GetEventText(3, 1), L"<No description in the array>");
    EXPECT_TRUE(log.Contains(L"Number of various events: 3"));
    // Descriptions are numbered from 1 in the log, so the second one appears as 02.
    EXPECT_TRUE(log.Contains(L"02: 'Door12' 'відкрит'|'closed!'"));
    EXPECT_TRUE(log.Contains(L"Event log contains records: 3 pcs. Number of the first of them: 1."));
}

TEST(DeviceHistoryTime, PackedTimesDecodeByFormatAndImpossibleDatesGiveZero)
{
    // Under a zone with daylight saving the results still equal the UTC values, so DecodeTime does
    // not apply the local zone.
    const ScopedTimeZone zone("EET-2EEST,M3.5.0/3,M10.5.0/4");
    struct Case {
        int format;
        int year, month, day, hour, minute, second;
        CTime expected;
    };
    const Case cases[] = {
        {0, 2013, 7, 14, 23, 59, 58, Utc(2013, 7, 14, 23, 59, 58)},
        {1, 2024, 2, 29, 0, 0, 0, Utc(2024, 2, 29, 0, 0, 0)},
        {2, 2063, 12, 31, 12, 30, 59, Utc(2063, 12, 31, 12, 30, 59)},
        {1, 2023, 2, 29, 0, 0, 0, 0},
        {1, 2023, 4, 31, 0, 0, 0, 0},
        {1, 2023, 0, 1, 0, 0, 0, 0},
        {1, 2023, 13, 1, 0, 0, 0, 0},
        {1, 2023, 1, 0, 0, 0, 0, 0},
        {1, 2023, 1, 1, 24, 0, 0, 0},
        {1, 2023, 1, 1, 0, 60, 0, 0},
        {1, 2023, 1, 1, 0, 0, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << ": " << c.year << "-" << c.month << "-" << c.day << " "
                                        << c.hour << ":" << c.minute << ":" << c.second);
        CDeviceHistory history;
        history.SetVersion(static_cast<std::uint8_t>(c.format << 4));
        EXPECT_EQ(history.DecodeTime(PackTime(c.format, c.year, c.month, c.day, c.hour, c.minute, c.second)),
            c.expected);
    }
    // Format 0 ignores the two lowest bits; the other formats read them as part of the second.
    CDeviceHistory history;
    history.SetVersion(0x00);
    // OR-ing 3 sets the two low bits, which format 0 ignores, so the time is still 10 seconds past
    // midnight.
    EXPECT_EQ(history.DecodeTime(PackTime(0, 2015, 1, 1, 0, 0, 10) | 3), Utc(2015, 1, 1, 0, 0, 10));
}

TEST(DeviceHistoryRingA, RecordsCarryTheirDecodedTimes)
{
    RingImage ring(1, 2, 3, 1, 0);
    ring.SetSlot(1, {0x01}, "", PackTime(1, 2021, 6, 1, 8, 0, 0));
    // 30 February decodes to time 0, but the record is still kept.
    ring.SetSlot(2, {0x00}, "", PackTime(1, 2021, 2, 30, 8, 0, 0));
    ring.AddDescription("A", "on", "off");
    CDeviceHistory history;
    ring.LoadInto(history);
    ASSERT_TRUE(history.Parse()) << history.GetErrorText();
    ASSERT_EQ(history.GetRecords().size(), 2u);
    EXPECT_EQ(history.GetRecords()[0].m_time, Utc(2021, 6, 1, 8, 0, 0));
    EXPECT_EQ(history.GetRecords()[1].m_time, 0);
}

// Format 15: 8-byte records of a day number, half-seconds, source and event code.
void AddFixedRecord(std::vector<std::uint8_t>& bytes, std::uint16_t day, std::uint32_t halfSeconds,
    std::uint8_t source, std::uint8_t code)
{
    // Layout: a 16-bit day at 0, 32-bit half-seconds at 2, the source at 6 and the event code at
    // 7, little-endian; 7200 half-seconds is 01:00:00.
    const std::size_t offset = bytes.size();
    bytes.resize(offset + 8);
    PutU16(bytes, offset, day);
    PutU32(bytes, offset + 2, halfSeconds);
    bytes[offset + 6] = source;
    bytes[offset + 7] = code;
}

void LoadFixed(CDeviceHistory& history, const std::vector<std::uint8_t>& bytes)
{
    history.Clear();
    // Format 15 has no header: the marker starts at 0, the version's high nibble is 15, and the
    // image is only the records.
    history.SetMarker(0, static_cast<std::uint32_t>(bytes.size()));
    history.SetVersion(0xF0);
    history.GetImage().Write(bytes.data(), bytes.size());
}

// 1 January 2020 on the OLE day scale.
constexpr std::uint16_t kDay = 43831;

// Records with day 0xFFFF, day 0 or 172801 half-seconds (past a day's 172800) are skipped, which
// leaves 8 events out of 11 records. Numbers restart at 0 whenever the time changes: three records
// at 7200, then two at 7202, two at 7204 and one at 7206. The first record's source 255 becomes
// its bit index.
TEST(DeviceHistoryFixed, RecordsAreNumberedWithinOneTimeAndTextsComeFromTheEventCode)
{
    const ScopedTimeZone zone("UTC");
    std::vector<std::uint8_t> bytes;
    AddFixedRecord(bytes, kDay, 7200, 255, 0x81);
    AddFixedRecord(bytes, kDay, 7200, 0, 0x80);
    AddFixedRecord(bytes, 0xFFFF, 7200, 0, 0x80);
    AddFixedRecord(bytes, kDay, 7200, 2, 0x18);
    AddFixedRecord(bytes, 0, 7200, 0, 0x80);
    AddFixedRecord(bytes, kDay, 172801, 0, 0x80);
    AddFixedRecord(bytes, kDay, 7202, 0, 0x21);
    AddFixedRecord(bytes, kDay, 7202, 4, 0x30);
    AddFixedRecord(bytes, kDay, 7204, 1, 0x83);
    AddFixedRecord(bytes, kDay, 7204, 7, 0x85);
    AddFixedRecord(bytes, kDay, 7206, 0, 0x19);
    bytes.push_back(0x55); // a trailing partial record is not read
    CDeviceHistory history;
    LoadFixed(history, bytes);
    CapturedLog log(history);
    ASSERT_TRUE(history.Parse()) << history.GetErrorText();

    EXPECT_EQ(Texts(history), (std::vector<std::wstring>{L"Power on", L"Battery: Power off!",
                                  L"Measuring input 3 alarm", L"Digital input 1 on", L"Digital output 5 off",
                                  L"RS485: Power supply is below normal",
                                  L"Source is not defined: Power supply is above normal",
                                  L"Measuring input 1 off"}));
    EXPECT_EQ(Numbers(history), (std::vector<std::int32_t>{0, 1, 2, 0, 1, 0, 1, 0}));
    const DeviceEventRecord& first = history.GetRecords()[0];
    EXPECT_EQ(first.m_time, Utc(2020, 1, 1, 1, 0, 0));
    EXPECT_EQ(first.m_bitIndex, 255);
    EXPECT_EQ(first.m_bitActive, 1);
    // The 89-byte image holds 11 whole records; the trailing byte is not counted.
    EXPECT_TRUE(log.Contains(L"Device event log accommodates the maximum number of items in 11 pcs."));
    // Positions count the skipped records.
    EXPECT_TRUE(log.Contains(L"04. [Wed Jan  1 01:00:00 2020] Measuring input 3 alarm"));
    EXPECT_TRUE(log.Contains(L"11. [Wed Jan  1 01:00:03 2020] Measuring input 1 off"));
}

// Each listed code has no meaning, so Parse fails on record 2 and keeps only record 1, and record
// 3 is never decoded.
TEST(DeviceHistoryFixed, UndefinedEventCodeFailsAndKeepsTheRecordsBefore)
{
    for (const std::uint8_t code : {std::uint8_t{0x40}, std::uint8_t{0x13}, std::uint8_t{0x22}, std::uint8_t{0x32},
                                    std::uint8_t{0x86}, std::uint8_t{0x00}}) {
        SCOPED_TRACE(static_cast<int>(code));
        std::vector<std::uint8_t> bytes;
        AddFixedRecord(bytes, kDay, 100, 0, 0x81);
        AddFixedRecord(bytes, kDay, 200, 0, code);
        AddFixedRecord(bytes, kDay, 300, 0, 0x81);
        CDeviceHistory history;
        LoadFixed(history, bytes);
        EXPECT_FALSE(history.Parse());
        EXPECT_EQ(history.GetRecords().size(), 1u);
        EXPECT_NE(history.GetErrorText().find(L"Event record 2"), std::wstring::npos) << history.GetErrorText();
    }
}

// An empty format-15 log parses with no events, unlike the ring formats, which need a header.
TEST(DeviceHistoryFixed, EmptyLogDecodesNoEvents)
{
    CDeviceHistory history;
    LoadFixed(history, {});
    EXPECT_TRUE(history.Parse());
    EXPECT_TRUE(history.GetRecords().empty());
}

TEST(DeviceHistoryHeader, MalformedHeadersFailWithTheFieldNamed)
{
    struct Case {
        const char* name;
        std::function<void(RingImage&, CDeviceHistory&)> spoil;
        const wchar_t* message;
    };
    // Each case spoils a valid image: newest 3, 10 slots of 4 + 1 + 1 = 6 bytes and one 24-byte
    // description, 100 bytes in all. A text length of 250 makes slots 255 bytes long, so slot 1
    // begins at 16 + 255 = 271; L1 = 37 leaves 33 state bytes, or 264 bits.
    const Case cases[] = {
        {"no record slot", [](RingImage& r, CDeviceHistory&) { PutU16(r.Bytes(), 2, 0); },
            L"record slot count N is 0, expected at least 1"},
        {"time and state length 3", [](RingImage& r, CDeviceHistory&) { r.Bytes()[4] = 3; },
            L"time and state length L1 is 3, expected at least 4"},
        {"33 state bytes", [](RingImage& r, CDeviceHistory&) { r.Bytes()[4] = 37; },
            L"state part of 33 bytes holds 264 state bits, expected at most 256"},
        {"text length beyond the image", [](RingImage& r, CDeviceHistory&) { r.Bytes()[5] = 250; },
            L"record in slot 1: its time part at byte 271 does not lie inside the image of 100 bytes"},
        {"description area before the log area",
            [](RingImage& r, CDeviceHistory&) { PutU32(r.Bytes(), 6, kLogStart - 1); },
            L"description area at address 4095 lies outside the log area of 100 bytes at address 4096"},
        {"description area past the log area",
            [](RingImage& r, CDeviceHistory&) { PutU32(r.Bytes(), 6, kLogStart + 100); },
            L"description area at address 4196 lies outside"},
        {"header cut short", [](RingImage& r, CDeviceHistory&) { r.Bytes().resize(15); },
            L"image of 15 bytes is shorter than its 16-byte header"},
        {"unknown format", [](RingImage&, CDeviceHistory& h) { h.SetVersion(0x30); },
            L"format 3 is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingImage ring(1, 3, 10, 1, 1);
        ring.AddDescription("A", "on", "off");
        CDeviceHistory history;
        ring.LoadInto(history);
        // The spoiling acts on the RingImage copy after LoadInto, so the image is emptied and
        // written again; the format case changes the history directly.
        c.spoil(ring, history);
        history.GetImage().SetLength(0);
        history.GetImage().Write(ring.Bytes().data(), ring.Bytes().size());
        CapturedLog log(history);
        EXPECT_FALSE(history.Parse());
        EXPECT_NE(history.GetErrorText().find(c.message), std::wstring::npos) << history.GetErrorText();
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_TRUE(history.GetRecords().empty());
    }
}

TEST(DeviceHistoryRingB, NewestSlotPastTheRingIsReadRoundTheRing)
{
    // Newest 12 with 5 slots and a zeroed slot 0: the ring reads as unwrapped from slot 1, takes
    // 12 events round the ring, and numbers each one by its slot.
    RingImage ring = SlotNamedRing(2, 12, 5);
    ring.SetSlot(0, {0x00}, "slot 0");
    CDeviceHistory history;
    ring.LoadInto(history);
    ASSERT_TRUE(history.Parse()) << history.GetErrorText();
    const std::vector<std::int32_t> slots{1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2};
    EXPECT_EQ(Numbers(history), slots);
    ASSERT_EQ(history.GetRecords().size(), slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(history.GetRecords()[i].m_text, L"slot " + std::to_wstring(slots[i]));
}

TEST(DeviceHistoryHeader, EmptyLogAreaFailsForRingFormats)
{
    // With no image loaded, each ring format fails because it needs a header, unlike format 15.
    for (const std::uint8_t version : {std::uint8_t{0x00}, std::uint8_t{0x10}, std::uint8_t{0x20}}) {
        CDeviceHistory history;
        history.SetVersion(version);
        EXPECT_FALSE(history.Parse());
    }
}

// The bits are set one after another in successive slots, then a slot repeats the last state. The
// unchanged index is 8 × the state bytes held in 8 bits: 40, 64, and 256 wrapping to 0.
TEST(DeviceHistoryRingA, StatePartsUpTo32BytesNameEveryBit)
{
    struct Case {
        std::uint8_t stateBytes;
        std::vector<std::uint8_t> bits;    // set one after another, then a record without a change
        std::uint8_t unchangedIndex;       // 8 x the state bytes, kept in 8 bits
    };
    const Case cases[] = {
        {5, {0, 33, 39}, 40},
        {8, {0, 40, 63}, 64},
        {32, {0, 200, 255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stateBytes));
        RingImage ring(1, static_cast<std::uint16_t>(c.bits.size() + 1), 10, c.stateBytes, 0);
        std::vector<std::uint8_t> state(c.stateBytes, 0);
        for (std::size_t i = 0; i < c.bits.size(); ++i) {
            state[c.bits[i] / 8] |= static_cast<std::uint8_t>(1u << (c.bits[i] % 8));
            ring.SetSlot(i + 1, state);
        }
        ring.SetSlot(c.bits.size() + 1, state);
        ring.AddDescription("A", "on", "off");
        CDeviceHistory history;
        ring.LoadInto(history);
        ASSERT_TRUE(history.Parse()) << history.GetErrorText();

        std::vector<std::pair<int, int>> got;
        for (const DeviceEventRecord& record : history.GetRecords())
            got.emplace_back(record.m_bitIndex, record.m_bitActive);
        std::vector<std::pair<int, int>> expected;
        for (const std::uint8_t bit : c.bits)
            expected.emplace_back(bit, 1);
        expected.emplace_back(c.unchangedIndex, 0);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(Numbers(history), Range(1, static_cast<std::int32_t>(c.bits.size()) + 1));
    }
}

TEST(DeviceHistoryRingA, SlotsPastTheImageAreReadOnlyWhenAnEventNeedsThem)
{
    // A log area of 100 slots of which the image holds the header and slots 0 to 3: the events need no more.
    RingImage ring = SlotNamedRing(1, 3, 100);
    CDeviceHistory history;
    ring.LoadInto(history);
    history.GetImage().SetLength(16 + 4 * 13);
    CapturedLog log(history);
    ASSERT_TRUE(history.Parse()) << history.GetErrorText();
    EXPECT_EQ(Texts(history), SlotTexts(1, 3));
    EXPECT_EQ(Numbers(history), Range(1, 3));
    // The description area lies in the log area but past the image: its one description reads as empty.
    EXPECT_EQ(history.GetDescriptions(), std::vector<DeviceEventDescr>(1));
    EXPECT_TRUE(log.Contains(L"Number of various events: 1"));

    // A cut time part ends the decoding after the events before it.
    RingImage longer = SlotNamedRing(1, 5, 100);
    longer.LoadInto(history);
    // Slot 3's time part starts at 16 + 3 × 13 = 55 and needs bytes 55 to 58, past the 57-byte
    // image; slots 1 and 2 are already decoded.
    history.GetImage().SetLength(16 + 3 * 13 + 2);
    EXPECT_FALSE(history.Parse());
    EXPECT_EQ(Texts(history), SlotTexts(1, 2));
    EXPECT_EQ(history.GetErrorText(),
              L"Event log record in slot 3: its time part at byte 55 does not lie inside the image of 57 bytes");

    // So does a cut state part, and an initial record past the image.
    longer.LoadInto(history);
    // A 59-byte image holds slot 3's time part but not its state byte at 59.
    history.GetImage().SetLength(16 + 3 * 13 + 4);
    EXPECT_FALSE(history.Parse());
    EXPECT_EQ(history.GetRecords().size(), 2u);
    EXPECT_NE(history.GetErrorText().find(L"slot 3: its state part of 1 bytes at byte 59"), std::wstring::npos)
        << history.GetErrorText();
    RingImage wrapped = SlotNamedRing(1, 250, 100);
    wrapped.LoadInto(history);
    // The wrapped ring's reference slot 51 starts at 16 + 51 × 13 = 679, the first byte past the
    // image, so no event can be decoded.
    history.GetImage().SetLength(16 + 51 * 13);
    EXPECT_FALSE(history.Parse());
    EXPECT_TRUE(history.GetRecords().empty());
    EXPECT_NE(history.GetErrorText().find(L"slot 51: its time part"), std::wstring::npos) << history.GetErrorText();
}

// Also reproduces bits past the image getting "<No description in the array>" when the header counts more
// descriptions than the image holds: such a description is empty, and its bit gets the text " ".
TEST(DeviceHistoryRingA, DescriptionsCutByTheImageKeepTheirBytesInsideIt)
{
    // Slots are 5 bytes, so the descriptions start at 16 + 20 = 36. Slots 1 to 3 set bits 0, 1 and
    // 2 in turn, and each 24-byte description occupies 36-59 or 60-83.
    RingImage ring(1, 3, 4, 1, 0);
    ring.SetSlot(1, {0x01});
    ring.SetSlot(2, {0x03});
    ring.SetSlot(3, {0x07});
    ring.AddDescription("Door", "open", "closed");
    ring.AddDescription("Cover", "lifted", "shut");
    const std::wstring none = L"<No description in the array>";
    struct Case {
        std::uint32_t areaLength;
        std::size_t count;
        std::wstring thirdText;
        std::wstring lastBitText;
    };
    // The image ends inside the second description's set text.
    for (const Case& c : {Case{48, 2, none, none}, Case{72, 3, L" ", none}, Case{0xFFFFFFF0u, 256, L" ", L" "}}) {
        SCOPED_TRACE(c.areaLength);
        PutU32(ring.Bytes(), 10, c.areaLength);
        CDeviceHistory history;
        ring.LoadInto(history);
        history.GetImage().SetLength(ring.Bytes().size() - 13);
        ASSERT_TRUE(history.Parse()) << history.GetErrorText();
        const std::vector<DeviceEventDescr>& descriptions = history.GetDescriptions();
        ASSERT_EQ(descriptions.size(), c.count);
        EXPECT_EQ(descriptions[0], (DeviceEventDescr{L"Door", L"open", L"closed"}));
        EXPECT_EQ(descriptions[1], (DeviceEventDescr{L"Cover", L"lif", L""}));
        EXPECT_TRUE(std::all_of(descriptions.begin() + 2, descriptions.end(),
                                [](const DeviceEventDescr& d) { return d == DeviceEventDescr{}; }));
        EXPECT_EQ(Texts(history), (std::vector<std::wstring>{L"Door open", L"Cover lif", c.thirdText}));
        EXPECT_EQ(history.GetEventText(255, 0), c.lastBitText);
    }
}

TEST(DeviceHistoryMarker, MarkerBytesGiveStartLengthVersionAndReadFunction)
{
    CDeviceHistory history;
    // Little-endian start 0x1000 and length 0x258 = 600, then a version byte whose high nibble
    // gives format 1.
    const std::uint8_t marker[] = {0x00, 0x10, 0x00, 0x00, 0x58, 0x02, 0x00, 0x00, 0x11};
    ASSERT_TRUE(history.DecodeMarker(marker));
    EXPECT_EQ(history.GetStart(), 0x1000u);
    EXPECT_EQ(history.GetLength(), 600u);
    EXPECT_EQ(history.GetFormat(), 1);
    EXPECT_EQ(history.GetImageReadFunction(), 0x42);
    history.SetVersion(0x10);
    // The read function follows the version: 0x11 gives 0x42, while 0x10 gives 0x12.
    EXPECT_EQ(history.GetImageReadFunction(), 0x12);
    // Eight bytes are too few: the decode fails and the length from before is kept.
    EXPECT_FALSE(history.DecodeMarker(std::span(marker, 8)));
    EXPECT_EQ(history.GetLength(), 600u);

    // Clear resets the start, the version and the image.
    history.Clear();
    EXPECT_EQ(history.GetStart(), 0u);
    EXPECT_EQ(history.GetVersion(), 0);
    EXPECT_EQ(history.GetImage().GetLength(), 0u);
}

}
