// CDeviceHistory: decoding of a logger's event log.
#include "devices/CDeviceHistory.h"

#include "foundation/CharacterSetConvertTool.h"
#include "foundation/CivilCalendar.h"
#include "foundation/ResourceStrings.h"
#include "comm/DevDateTime.h"
#include "devices/LocalTimeText_p.h"

#include <algorithm>
#include <cstdio>

namespace {

using local_time_text::FormatLocalTime;

// Each state record starts with a 4-byte packed time. L1 counts these bytes too, so the state part
// is L1 minus 4.
constexpr std::uint32_t kTimeBytes = 4;

// Little-endian and unchecked: the caller keeps offset + 1 inside `bytes`. For example {0x34,
// 0x12} reads as 0x1234.
std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// Little-endian. Each byte is widened to 32 bits before it is shifted, so the top byte's shift by
// 24 stays unsigned. For example {0x78, 0x56, 0x34, 0x12} reads as 0x12345678.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8
           | static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// The part of `length` bytes at `offset` that lies inside `bytes`.
std::span<const std::uint8_t> Clip(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t length)
{
    // An offset at or past the end gives an empty span, and ReadText turns that into an empty
    // string. With 10 bytes, offset 8 and length 5, only the 2 bytes at 8 and 9 are returned.
    if (offset >= bytes.size())
        return {};
    return bytes.subspan(static_cast<std::size_t>(offset),
                         static_cast<std::size_t>(std::min<std::uint64_t>(length, bytes.size() - offset)));
}

// An 8-bit text field in code page 1251, ended by a 0 byte or by the end of the field.
std::wstring ReadText(std::span<const std::uint8_t> field)
{
    // Bytes are gathered up to the first 0; a field with no 0 byte is used whole. An empty field
    // gives an empty string.
    std::string text;
    for (const std::uint8_t byte : field) {
        if (byte == 0)
            break;
        text.push_back(static_cast<char>(byte));
    }
    return CharacterSetConvertTool::ToWide(text);
}

std::wstring Number(std::uint64_t value)
{
    return std::to_wstring(value);
}

// "%02d" of a number that is never negative here.
std::wstring TwoDigits(std::int64_t value)
{
    // 7 gives "07"; 123 keeps all three digits.
    std::wstring text = std::to_wstring(value);
    if (text.size() < 2)
        text.insert(0, 2 - text.size(), L'0');
    return text;
}

}

// The ring header of formats 0, 1 and 2, decoded from its 16 bytes.
struct CDeviceHistory::RingHeader
{
    std::uint16_t newest = 0;           // W: newest record's running number (0, 1) or slot (2)
    std::uint16_t slotCount = 0;        // N
    std::uint8_t timeStateLength = 0;   // L1
    std::uint8_t textLength = 0;        // L2
    std::uint32_t descrAddress = 0;     // device address of the description area
    std::uint32_t descrLength = 0;      // its length in bytes
    std::uint8_t nameLength = 0;        // E
    std::uint8_t descrTextLength = 0;   // F

    // Unsigned subtraction, so it is meaningful only once ReadHeader has checked L1 >= 4. L1 = 12
    // gives 8 state bytes.
    std::uint32_t StateLength() const { return timeStateLength - kTimeBytes; }
    // L1 = 12 and L2 = 20 give a 32-byte slot. Slot s starts at image offset 16 + 32·s.
    std::uint32_t RecordSize() const { return std::uint32_t{timeStateLength} + textLength; }
    // A name of E bytes followed by a set text and a clear text of F bytes each. E = 16 and F = 12
    // give 40.
    std::uint32_t DescriptionSize() const { return std::uint32_t{nameLength} + 2u * descrTextLength; }
};

// One slot of the ring: packed time, state bytes and its own text.
struct CDeviceHistory::StateRecord
{
    std::uint32_t packedTime = 0;
    // Views the byte buffer that Parse builds, so it is valid only while that Parse call runs.
    std::span<const std::uint8_t> state;
    std::wstring text;
};

CDeviceHistory::CDeviceHistory()
{
    // Clear follows so that marker, version and all three header areas start at zero.
    ConfigureLog(L"CDeviceHistory");
    Clear();
}

CDeviceHistory::~CDeviceHistory() = default;

void CDeviceHistory::Clear()
{
    m_start = 0;
    m_length = 0;
    m_version = 0;
    // Every format's header is zeroed, not just the current one, so each getter reads 0 until
    // ReadHeader fills one.
    for (auto& header : m_headers)
        header.fill(0);
    m_image.SetLength(0);
}

bool CDeviceHistory::DecodeMarker(std::span<const std::uint8_t> marker)
{
    if (marker.size() < kMarkerSize)
        return false;
    m_start = ReadU32(marker, 0);
    m_length = ReadU32(marker, 4);
    // The high nibble selects the format (GetFormat) and the low nibble selects the read function.
    m_version = marker[8];
    return true;
}

void CDeviceHistory::SetMarker(std::uint32_t start, std::uint32_t length)
{
    m_start = start;
    // The version byte is left as it was.
    m_length = length;
}

std::uint8_t CDeviceHistory::GetImageReadFunction() const
{
    // Only the low nibble counts: 0x21 and 0x01 give 0x42, while 0x20 gives 0x12.
    return (m_version & 0x0F) == 1 ? 0x42 : 0x12;
}

// Decoded afresh on every call from the raw 16 bytes that ReadHeader copied. Layout,
// little-endian: W at 0–1, N at 2–3, L1 at 4, L2 at 5, description address at 6–9, description
// length at 10–13, E at 14, F at 15.
CDeviceHistory::RingHeader CDeviceHistory::GetHeader() const
{
    RingHeader header;
    const int format = GetFormat();
    // Format 15 and unknown formats give an all-zero header, so every header getter answers 0 for
    // them.
    if (format > 2)
        return header;
    const std::span<const std::uint8_t> bytes(m_headers[static_cast<std::size_t>(format)]);
    header.newest = ReadU16(bytes, 0);
    header.slotCount = ReadU16(bytes, 2);
    header.timeStateLength = bytes[4];
    header.textLength = bytes[5];
    header.descrAddress = ReadU32(bytes, 6);
    header.descrLength = ReadU32(bytes, 10);
    header.nameLength = bytes[14];
    header.descrTextLength = bytes[15];
    return header;
}

std::uint32_t CDeviceHistory::GetRecordSize() const
{
    return GetHeader().RecordSize();
}

std::uint8_t CDeviceHistory::GetNameLength() const
{
    return GetHeader().nameLength;
}

std::uint8_t CDeviceHistory::GetTextLength() const
{
    return GetHeader().descrTextLength;
}

std::uint32_t CDeviceHistory::GetDescriptionSize() const
{
    return GetHeader().DescriptionSize();
}

std::uint32_t CDeviceHistory::GetDescriptionCount() const
{
    const RingHeader header = GetHeader();
    const std::uint32_t size = header.DescriptionSize();
    // Bytes left over after whole descriptions are ignored: a length of 410 with size 40 gives 10.
    return size == 0 ? 0 : header.descrLength / size;
}

CTime CDeviceHistory::DecodeTime(std::uint32_t packedTime) const
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Format 0: 4-bit year (2000–2015) at bit 28, month at 24, day at 19, hour at 14, minute at 8,
    // second at 2; bits 0–1 are unused.
    if (GetFormat() == 0) {
        year = static_cast<int>(packedTime >> 28 & 0x0F);
        month = static_cast<int>(packedTime >> 24 & 0x0F);
        day = static_cast<int>(packedTime >> 19 & 0x1F);
        hour = static_cast<int>(packedTime >> 14 & 0x1F);
        minute = static_cast<int>(packedTime >> 8 & 0x3F);
        second = static_cast<int>(packedTime >> 2 & 0x3F);
    } else {
        year = static_cast<int>(packedTime >> 26 & 0x3F);
        month = static_cast<int>(packedTime >> 22 & 0x0F);
        day = static_cast<int>(packedTime >> 17 & 0x1F);
        hour = static_cast<int>(packedTime >> 12 & 0x1F);
        minute = static_cast<int>(packedTime >> 6 & 0x3F);
        second = static_cast<int>(packedTime & 0x3F);
    }
    year += 2000;
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Rejects month values 0 and 13–15, hour values 24–31, and minute or second values 60–63.
    // Every year the bits can hold is accepted.
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return 0;
    // February gets 29 days when IsLeapYear(year) holds, so day 29 of 2024-02 passes and day 29 of
    // 2023-02 gives 0.
    const int monthDays = kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day < 1 || day > monthDays)
        return 0;
    // A CTime is an instant: the local view of this UTC time is the same number of seconds.
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::wstring CDeviceHistory::GetEventText(std::uint8_t bitIndex, std::uint8_t bitValue) const
{
    // This also covers an event with no changed bit: its index 8·stateBytes, e.g. 64, lies past a
    // short description list.
    if (bitIndex >= m_descriptions.size())
        return LoadResourceString(40850);
    const DeviceEventDescr& descr = m_descriptions[bitIndex];
    // Any bitValue other than 1 selects the clear text.
    return descr.m_name + L" " + (bitValue == 1 ? descr.m_setText : descr.m_clearText);
}

bool CDeviceHistory::Parse()
{
    m_errorText.clear();
    // The image is copied into a local buffer. Spans of state records point into it, so they must
    // not be kept after Parse returns.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m_image.GetLength()));
    m_image.SeekToBegin();
    // A short read fails the whole parse before any record is touched.
    if (!bytes.empty() && m_image.Read(bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
        return Fail(L"Event log image of " + Number(bytes.size()) + L" bytes could not be read");
    const std::span<const std::uint8_t> image(bytes);

    // Records are emptied for every format, even an unknown one. Descriptions are emptied only for
    // the ring formats, so format 15 keeps those of an earlier parse.
    m_records.clear();
    switch (GetFormat()) {
    case 0:
    case 1:
        m_descriptions.clear();
        // ReadHeader must run first: the ring parsers get every size through GetHeader, which
        // reads the area ReadHeader fills. Formats 0 and 1 differ only in DecodeTime's bit layout.
        return ReadHeader(image) && ParseRingA(image);
    case 2:
        m_descriptions.clear();
        return ReadHeader(image) && ParseRingB(image);
    case 15:
        // Format 15 has no ring header and uses no descriptions.
        return ParseFixedRecords(image);
    default:
        return Fail(L"Event log format " + Number(static_cast<std::uint64_t>(GetFormat()))
                    + L" is not supported, expected 0, 1, 2 or 15");
    }
}

bool CDeviceHistory::ReadHeader(std::span<const std::uint8_t> image)
{
    if (image.size() < kHeaderSize)
        return Fail(L"Event log image of " + Number(image.size()) + L" bytes is shorter than its "
                    + Number(kHeaderSize) + L"-byte header");
    // Parse calls this only for formats 0 to 2, so the index is in range. The copy stays even when
    // a check below fails.
    auto& area = m_headers[static_cast<std::size_t>(GetFormat())];
    std::copy_n(image.begin(), kHeaderSize, area.begin());

    // The header comes from the device: each record and description read it sizes is checked against the image
    // where it is made.
    const RingHeader header = GetHeader();
    // Every ring step reduces slot numbers modulo N, so N = 0 would divide by zero.
    if (header.slotCount == 0)
        return Fail(L"Event log header: record slot count N is 0, expected at least 1");
    // Below 4, StateLength would wrap to a huge unsigned value.
    if (header.timeStateLength < kTimeBytes)
        return Fail(L"Event log header: time and state length L1 is " + Number(header.timeStateLength)
                    + L", expected at least " + Number(kTimeBytes));
    // A 33-byte state part would hold 264 bits, and bit indexes above 255 do not fit the 8-bit
    // index.
    if (header.StateLength() > kMaxStateBytes)
        return Fail(L"Event log header: state part of " + Number(header.StateLength()) + L" bytes holds "
                    + Number(8u * header.StateLength()) + L" state bits, expected at most "
                    + Number(8u * kMaxStateBytes));
    return true;
}

bool CDeviceHistory::ReadDescriptions(std::span<const std::uint8_t> image)
{
    LogProgress(LoadResourceString(45409));
    const RingHeader header = GetHeader();
    const std::uint64_t size = header.DescriptionSize();
    const std::uint64_t address = header.descrAddress;
    // Sums are done in 64 bits so that start + length and address + size cannot wrap. Only the
    // first description must lie inside the log area.
    const std::uint64_t areaEnd = std::uint64_t{m_start} + m_length;
    if (address < m_start || address >= areaEnd || address + size > areaEnd)
        return Fail(L"Event log header: description area at address " + Number(address)
                    + L" lies outside the log area of " + Number(m_length) + L" bytes at address "
                    + Number(m_start));
    // The count comes from the device. A description past the image reads as empty, so its bit gets the text " ";
    // no bit lies beyond the last one a bit index names, so no more descriptions are made.
    const std::uint64_t offset = address - m_start;
    const std::uint64_t count = std::min<std::uint64_t>(GetDescriptionCount(), kMaxDescriptions);

    m_descriptions.assign(static_cast<std::size_t>(count), DeviceEventDescr{});
    LogProgress(FormatResourceString(45410, static_cast<std::uint32_t>(count)));
    std::uint64_t position = offset;
    for (std::size_t i = 0; i < m_descriptions.size(); ++i) {
        DeviceEventDescr& descr = m_descriptions[i];
        descr.m_name = ReadText(Clip(image, position, header.nameLength));
        // The position advances by the full field length even when Clip returned less or nothing,
        // so later fields keep their places.
        position += header.nameLength;
        descr.m_setText = ReadText(Clip(image, position, header.descrTextLength));
        position += header.descrTextLength;
        descr.m_clearText = ReadText(Clip(image, position, header.descrTextLength));
        position += header.descrTextLength;
        // Logs lines such as "03: 'name' 'set'|'clear'", numbered from 1.
        LogProgress(TwoDigits(static_cast<std::int64_t>(i) + 1) + L": '" + descr.m_name + L"' '" + descr.m_setText
                    + L"'|'" + descr.m_clearText + L"'");
    }
    return true;
}

bool CDeviceHistory::ParseRingA(std::span<const std::uint8_t> image)
{
    if (!ReadDescriptions(image))
        return false;
    LogProgress(LoadResourceString(45411));
    const RingHeader header = GetHeader();
    // In formats 0 and 1, W is the running number of the newest record, and record n lies in slot
    // n mod N.
    const std::uint32_t newest = header.newest;
    const std::uint32_t slots = header.slotCount;
    // Not yet wrapped: slot 0 holds the initial state, and the events are records 1 to W. With N =
    // 100 and W = 40, events 1–40 come from slots 1–40.
    if (newest + 1 <= slots)
        return DecodeEvents(image, 0, 1, newest, false);
    // The ring has wrapped: its oldest slot holds the state before the first event still kept.
    const std::uint32_t oldest = newest - slots + 1;
    // With N = 100 and W = 250, oldest = 151 in slot 51. The 99 events are numbered 152 to 250 and
    // come from slots 52–99 and then 0–50.
    return DecodeEvents(image, oldest % slots, oldest + 1, slots - 1, false);
}

bool CDeviceHistory::ParseRingB(std::span<const std::uint8_t> image)
{
    if (!ReadDescriptions(image))
        return false;
    LogProgress(LoadResourceString(45411));
    const RingHeader header = GetHeader();
    StateRecord first;
    if (!ReadStateRecord(image, 0, first))
        return false;
    // A state part of zero bytes leaves this true, so such a ring is always read as unwrapped.
    bool initialState = true;
    for (const std::uint8_t byte : first.state)
        initialState = initialState && byte == 0;
    if (initialState)
        return DecodeEvents(image, 0, 1, header.newest, true);
    const std::uint32_t oldest = (std::uint32_t{header.newest} + 1) % header.slotCount;
    // W is the newest slot, so the slot after it is the oldest. With N = 100 and W = 30, the
    // initial slot is 31 and the 99 events come from slots 32–99 and then 0–30.
    return DecodeEvents(image, oldest, oldest + 1, header.slotCount - 1u, true);
}

bool CDeviceHistory::ReadStateRecord(std::span<const std::uint8_t> image, std::uint32_t slot, StateRecord& record)
{
    const RingHeader header = GetHeader();
    // Computed in 64 bits so that a large slot number times the record size cannot wrap. Slot 3
    // with 32-byte records starts at byte 112.
    const std::uint64_t offset = kHeaderSize + std::uint64_t{slot} * header.RecordSize();
    // The time part is checked on its own so that the message names which part is missing.
    if (offset + kTimeBytes > image.size())
        return Fail(L"Event log record in slot " + Number(slot) + L": its time part at byte " + Number(offset)
                    + L" does not lie inside the image of " + Number(image.size()) + L" bytes");
    if (offset + header.timeStateLength > image.size())
        return Fail(L"Event log record in slot " + Number(slot) + L": its state part of " + Number(header.StateLength())
                    + L" bytes at byte " + Number(offset + kTimeBytes) + L" does not lie inside the image of "
                    + Number(image.size()) + L" bytes");
    const auto start = static_cast<std::size_t>(offset);
    record.packedTime = ReadU32(image, start);
    record.state = image.subspan(start + kTimeBytes, header.StateLength());
    // Only the text may be cut off by the image's end; it keeps the bytes that lie inside.
    record.text = ReadText(Clip(image, offset + header.timeStateLength, header.textLength));
    return true;
}

bool CDeviceHistory::DecodeEvents(std::span<const std::uint8_t> image, std::uint32_t initialSlot,
    std::uint32_t firstNumber, std::uint32_t eventCount, bool numberBySlot)
{
    const RingHeader header = GetHeader();
    StateRecord initial;
    if (!ReadStateRecord(image, initialSlot, initial))
        return false;
    LogProgress(FormatResourceString(45412, eventCount, firstNumber));
    // Appends to m_records, which Parse has already emptied.
    m_records.reserve(eventCount);
    std::span<const std::uint8_t> previous = initial.state;
    std::uint32_t slot = initialSlot;
    for (std::uint32_t i = 0; i < eventCount; ++i) {
        // Steps to the next slot and wraps from N − 1 to 0, so events follow ring order starting
        // after the initial slot.
        slot = slot + 1 == header.slotCount ? 0 : slot + 1;
        StateRecord record;
        if (!ReadStateRecord(image, slot, record))
            return false;

        DeviceEventRecord event;
        event.m_time = DecodeTime(record.packedTime);
        event.m_number = static_cast<std::int32_t>(numberBySlot ? slot : firstNumber + i);
        // The first byte that differs names the change, and within it the highest bit that differs. No change
        // names the bit just past the state, kept in 8 bits like every bit index.
        const std::uint32_t stateBytes = header.StateLength();
        // With 8 state bytes, "no change" gives index 64. m_bitActive keeps its default in that
        // case.
        event.m_bitIndex = static_cast<std::uint8_t>(8 * stateBytes);
        for (std::uint32_t b = 0; b < stateBytes; ++b) {
            // Previous byte 2 = 0x05 and record byte 2 = 0x0D give changed = 0x08. That is bit 3,
            // so the index is 19 and the bit is active (1). The loop below ends because changed is
            // nonzero.
            const unsigned changed = record.state[b] ^ previous[b];
            if (changed == 0)
                continue;
            unsigned bit = 7;
            while ((changed >> bit & 1u) == 0)
                --bit;
            event.m_bitIndex = static_cast<std::uint8_t>(8 * b + bit);
            event.m_bitActive = static_cast<std::uint8_t>(record.state[b] >> bit & 1u);
            break;
        }
        // A record's own text, when present, takes the place of the description text.
        event.m_text = record.text.empty() ? GetEventText(event.m_bitIndex, event.m_bitActive) : record.text;
        // Each event is compared with the record before it, not with the initial state.
        previous = record.state;

        LogProgress(TwoDigits(event.m_number) + L". [" + FormatLocalTime(event.m_time) + L"] "
                    + Number(event.m_bitIndex) + L"(" + Number(event.m_bitActive) + L") " + event.m_text);
        m_records.push_back(std::move(event));
    }
    return true;
}

bool CDeviceHistory::ParseFixedRecords(std::span<const std::uint8_t> image)
{
    // Bytes left over after whole 8-byte records are ignored: a 100-byte image gives 12 records.
    // Each record holds a day (0–1), half seconds (2–5), a source (6) and a code (7).
    const std::size_t count = image.size() / kFixedRecordSize;
    LogProgress(FormatResourceString(45408, static_cast<std::int32_t>(count)));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t offset = i * kFixedRecordSize;
        const DevDateTime dateTime{ReadU16(image, offset), ReadU32(image, offset + 2)};
        // Records with day 0, day 0xFFFF or too many half seconds are skipped, not failed. A value
        // equal to kHalfSecondsPerDay passes.
        if (dateTime.day == 0 || dateTime.day == 0xFFFF || dateTime.halfSeconds > DevDateTime::kHalfSecondsPerDay)
            continue;
        const CTime time = DevDateTimeToLocalTime(dateTime);
        // A date that does not convert is skipped as well.
        if (time == 0)
            continue;

        const std::uint8_t source = image[offset + 6];
        const std::uint8_t code = image[offset + 7];
        DeviceEventRecord event;
        event.m_time = time;
        // Counts records that share the same time, compared against the last kept record. Times T,
        // T, T, U give numbers 0, 1, 2, 0.
        event.m_number = !m_records.empty() && m_records.back().m_time == time ? m_records.back().m_number + 1 : 0;
        event.m_bitIndex = 255;
        event.m_bitActive = 1;
        // An undefined code stops the parse, and the records already decoded stay. Code 0x25 is
        // reported as group 2, kind 5.
        if (!FixedEventText(source, code, event.m_text))
            return Fail(L"Event record " + Number(i + 1) + L" has the undefined event code " + Number(code)
                        + L" (group " + Number(code >> 4u) + L", kind " + Number(code & 0x0Fu) + L")");

        // Uses the record's place in the image, so skipped records still count toward the logged
        // number.
        LogProgress(TwoDigits(static_cast<std::int64_t>(i) + 1) + L". [" + FormatLocalTime(time) + L"] "
                    + event.m_text);
        m_records.push_back(std::move(event));
    }
    return true;
}

bool CDeviceHistory::FixedEventText(std::uint8_t source, std::uint8_t code, std::wstring& text) const
{
    // The high nibble of the code picks the group and the low nibble picks the kind within it.
    const unsigned group = code >> 4u;
    const unsigned kind = code & 0x0Fu;
    std::uint32_t kindId = 0;
    std::wstring prefix;
    switch (group) {
    case 1:
        // The source is shown numbered from 1. Only kinds 1, 2, 4, 8 and 9 have texts.
        prefix = FormatResourceString(40810, source + 1);
        switch (kind) {
        case 1: kindId = 40811; break;
        case 2: kindId = 40812; break;
        case 4: kindId = 40813; break;
        case 8: kindId = 40814; break;
        case 9: kindId = 40815; break;
        default: return false;
        }
        break;
    case 2:
    case 3:
        // Groups 2 and 3 share the kinds 0 and 1 and differ only in the prefix.
        prefix = FormatResourceString(group == 2 ? 40820 : 40830, source + 1);
        if (kind > 1)
            return false;
        kindId = kind == 0 ? 40821 : 40822;
        break;
    case 8:
        if (kind > 5)
            return false;
        // Kinds 0 to 5 map to consecutive ids. The prefix depends on source 0, source 1 or any
        // other source; source 255 gets none.
        kindId = 40840 + kind;
        if (source == 0)
            prefix = LoadResourceString(40831);
        else if (source == 1)
            prefix = LoadResourceString(40832);
        else if (source != 255)
            prefix = LoadResourceString(40833);
        break;
    default:
        return false;
    }
    // With an empty prefix (e.g. group 8 with source 255), the kind text stands alone. `text` is
    // left untouched whenever false is returned.
    text = prefix.empty() ? LoadResourceString(kindId) : prefix + L" " + LoadResourceString(kindId);
    return true;
}

void CDeviceHistory::LogProgress(const std::wstring& text)
{
    // Written at level 1 to this object's own log and at level 0 to the shared log.
    Log(1, text);
    LogShared(0, text);
}

bool CDeviceHistory::Fail(const std::wstring& reason)
{
    // Kept until the next Parse clears it. Returning false lets callers write `return Fail(...)`.
    m_errorText = reason;
    LogBoth(3, reason);
    return false;
}
