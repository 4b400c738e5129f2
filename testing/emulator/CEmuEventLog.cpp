// The event log of an emulated logger.
#include "testing/emulator/CEmuEventLog.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace {

constexpr std::size_t kHeaderBytes = 16;
// Added to whole days since 1970 to give the day field of a fixed record; a time of 0 gives day
// 25569.
constexpr std::int64_t kOleDayOf1970 = 25569;

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies at most width bytes and leaves the rest of the field as the area was filled. A text of
// width bytes or more is cut and gets no terminator.
void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text, std::size_t width)
{
    std::copy_n(text.begin(), std::min(text.size(), width), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

// The UTC fields are packed from the top: year minus 2000 at bit 26, month at 22, day at 17, hour
// at 12, minute at 6 and second in the low six bits. For example, 2000-01-02 03:04:05 packs as
// (1<<22)|(2<<17)|(3<<12)|(4<<6)|5.
std::uint32_t EmuPackedEventTime(std::int64_t time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm utc{};
    // The year offset has six bits, so tm_year 100 to 163 (2000 to 2063) is the whole range; a
    // failed conversion throws too.
    if (gmtime_r(&seconds, &utc) == nullptr || utc.tm_year < 100 || utc.tm_year > 163)
        throw std::invalid_argument("an event time the packed form cannot hold: " + std::to_string(time));
    return (static_cast<std::uint32_t>(utc.tm_year - 100) << 26) | (static_cast<std::uint32_t>(utc.tm_mon + 1) << 22)
           | (static_cast<std::uint32_t>(utc.tm_mday) << 17) | (static_cast<std::uint32_t>(utc.tm_hour) << 12)
           | (static_cast<std::uint32_t>(utc.tm_min) << 6) | static_cast<std::uint32_t>(utc.tm_sec);
}

CEmuEventLog::CEmuEventLog(std::uint32_t start, std::uint8_t version, std::vector<std::uint8_t> area)
    : m_start(start), m_version(version), m_area(std::move(area))
{
}

CEmuEventLog CEmuEventLog::DescribedRing(std::uint32_t start, const std::vector<CEmuEvent>& events,
                                         const std::vector<CEmuEventDescription>& descriptions, std::uint16_t slots)
{
    if (slots < 2)
        throw std::invalid_argument("an event ring needs at least two slots");
    constexpr std::size_t timeAndState = 4 + kStateBytes;
    constexpr std::size_t recordBytes = timeAndState + kTextBytes;
    constexpr std::size_t descriptionBytes = kNameBytes + 2 * kDescriptionTextBytes;
    // Each record is 4 time bytes, kStateBytes state bytes and kTextBytes text bytes (22), and
    // each description is 12+16+16 = 44 bytes. With 64 slots the ring takes 1408 bytes after the
    // 16-byte header.
    const std::size_t ringBytes = std::size_t{slots} * recordBytes;
    std::vector<std::uint8_t> area(kHeaderBytes + ringBytes + descriptions.size() * descriptionBytes, 0);

    // Events are numbered from 1 behind the initial record 0, so the newest record number equals
    // the event count, and no events leaves only record 0.
    const auto newest = static_cast<std::uint32_t>(events.size());
    if (newest > 0xFFFF)
        throw std::invalid_argument("more events than the ring's 16-bit counter holds");
    // Header: 0–1 the newest record number, 2–3 the slot count, 4 and 5 the widths of the
    // time-and-state part and of the text, 6–9 the absolute address of the descriptions, 10–13
    // their length, 14 and 15 the name and description-text widths.
    Put16(area, 0, static_cast<std::uint16_t>(newest));
    Put16(area, 2, slots);
    area[4] = static_cast<std::uint8_t>(timeAndState);
    area[5] = static_cast<std::uint8_t>(kTextBytes);
    Put32(area, 6, static_cast<std::uint32_t>(start + kHeaderBytes + ringBytes));
    Put32(area, 10, static_cast<std::uint32_t>(descriptions.size() * descriptionBytes));
    area[14] = static_cast<std::uint8_t>(kNameBytes);
    area[15] = static_cast<std::uint8_t>(kDescriptionTextBytes);

    // Records older than the ring keeps are overwritten; the state still runs through every event.
    const std::uint32_t oldestKept = newest + 1 > slots ? newest + 1 - slots : 0;
    std::uint32_t state = 0;
    for (std::uint32_t record = 0; record <= newest; ++record) {
        // Record 0 takes the first event's time, or a fixed time when there are no events.
        std::int64_t time = events.empty() ? 946684800 : events.front().time;
        std::string text;
        if (record > 0) {
            const CEmuEvent& event = events[record - 1];
            if (event.bit >= 8 * kStateBytes)
                throw std::invalid_argument("event bit " + std::to_string(event.bit) + " beyond the state bytes");
            const std::uint32_t mask = 1u << event.bit;
            // Every event must flip its bit. Setting a bit already set, or clearing one already
            // clear, throws.
            if (((state & mask) != 0) == event.active)
                throw std::invalid_argument("event " + std::to_string(record) + " does not change bit " +
                                            std::to_string(event.bit));
            state ^= mask;
            time = event.time;
            text = event.text;
        }
        // Packed before the skip below, so an out-of-range time throws even for an event the ring
        // drops.
        const std::uint32_t packed = EmuPackedEventTime(time);
        if (record < oldestKept)
            continue;
        const std::size_t at = kHeaderBytes + (record % slots) * recordBytes;
        Put32(area, at, packed);
        // The accumulated state is written little-endian in kStateBytes bytes.
        for (std::size_t i = 0; i < kStateBytes; ++i)
            area[at + 4 + i] = static_cast<std::uint8_t>(state >> (8 * i));
        PutText(area, at + timeAndState, text, kTextBytes);
    }

    // Descriptions follow the ring in the order given; the header's address at byte 6 points here.
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        const std::size_t at = kHeaderBytes + ringBytes + i * descriptionBytes;
        PutText(area, at, descriptions[i].name, kNameBytes);
        PutText(area, at + kNameBytes, descriptions[i].setText, kDescriptionTextBytes);
        PutText(area, at + kNameBytes + kDescriptionTextBytes, descriptions[i].clearText, kDescriptionTextBytes);
    }
    return CEmuEventLog(start, kFormatDescribedRing, std::move(area));
}

CEmuEventLog CEmuEventLog::FixedRecords(std::uint32_t start, const std::vector<CEmuFixedEvent>& events,
                                        std::size_t capacity)
{
    if (events.size() > capacity)
        throw std::invalid_argument("more fixed events than the log holds");
    // Records past the given events keep the 0xFF fill.
    std::vector<std::uint8_t> area(capacity * kFixedRecordBytes, 0xFF);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const CEmuFixedEvent& event = events[i];
        // Days and seconds are floored so the second count stays in 0..86399. For example, time -1
        // gives day -1, second 86399, day field 25568.
        std::int64_t days = event.time / 86400;
        std::int64_t seconds = event.time % 86400;
        if (seconds < 0) {
            seconds += 86400;
            --days;
        }
        const std::size_t at = i * kFixedRecordBytes;
        Put16(area, at, static_cast<std::uint16_t>(days + kOleDayOf1970));
        // Seconds are stored doubled, as a count of half seconds: 3661 becomes 7322.
        Put32(area, at + 2, static_cast<std::uint32_t>(seconds * 2));
        area[at + 6] = event.source;
        area[at + 7] = event.code;
    }
    return CEmuEventLog(start, kFormatFixedRecords, std::move(area));
}

std::array<std::uint8_t, 9> CEmuEventLog::Marker() const
{
    std::array<std::uint8_t, 9> marker{};
    const auto length = static_cast<std::uint32_t>(m_area.size());
    // The marker is the little-endian start address in bytes 0–3, the area length in 4–7 and the
    // version byte last.
    for (std::size_t i = 0; i < 4; ++i) {
        marker[i] = static_cast<std::uint8_t>(m_start >> (8 * i));
        marker[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    marker[8] = m_version;
    return marker;
}
