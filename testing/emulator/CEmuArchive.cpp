// The measurement archive of an emulated logger.
#include "testing/emulator/CEmuArchive.h"

#include "foundation/CivilCalendar.h"
#include "testing/emulator/EmuChecksum.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace {

// This is the OLE day number of 1 January 1970. Subtracting it turns OLE days into days since
// 1970, the input CivilFromDays takes.
constexpr std::int64_t kOleDayOf1970 = 25569;

}  // namespace

// Kinds 3 and 4 depend on their bit count: 12 bits take 2 bytes and 8 bits take 1. An unknown kind
// takes 0 bytes and so adds nothing to RecordSize.
std::size_t CEmuArchField::Size() const
{
    switch (kind) {
    case -1:
    case 0:
    case 1:
    case 2:
    case 5:
    case 7:
        return 2;
    case 3:
    case 4:
        return bits > 8 ? 2 : 1;
    case 6:
        return 1;
    case 8:
        return 4;
    default:
        return 0;
    }
}

// 2-byte fields are never unsigned here. Kind 8 is unsigned only with element type 4.
bool CEmuArchField::IsUnsigned() const
{
    switch (Size()) {
    case 1:
        return kind == 3 || kind == 4;
    case 4:
        return elementType == 4;
    default:
        return false;
    }
}

CEmuArchive::CEmuArchive(std::vector<CEmuArchField> fields, std::uint16_t periodHalfSeconds, std::uint32_t capacity,
                         Layout layout)
    : m_fields(std::move(fields))
    , m_period(periodHalfSeconds)
    , m_capacity(capacity)
    , m_layout(layout)
{
    // Both values must be nonzero because later code divides by them: by the period in
    // RecordAtOrAfter, and by the capacity in every slot calculation.
    if (m_period == 0 || m_capacity == 0)
        throw std::invalid_argument("an emulated archive needs a period and a capacity");
}

std::size_t CEmuArchive::RecordSize() const
{
    // These 2 bytes are the checksum, which every record carries in either layout.
    std::size_t size = 2;
    for (const CEmuArchField& field : m_fields)
        size += field.Size();
    return size;
}

// If first lies beyond newest + 1, the held range restarts at first, because the held range must
// stay contiguous. Otherwise the range widens. Newest never goes back. Example with capacity 100:
// writing 0..149 leaves 50..149, and then writing 200..210 leaves 200..210.
void CEmuArchive::Write(std::uint32_t first, std::uint32_t last)
{
    if (last < first)
        throw std::invalid_argument("records to write run backwards");
    if (m_empty || first > m_newest + 1) {
        m_oldest = first;
    } else {
        m_oldest = std::min(m_oldest, first);
    }
    m_newest = m_empty ? last : std::max(m_newest, last);
    m_empty = false;
    // Example: with capacity 100 and records 0..149 written, 149 - 0 >= 100, so oldest becomes 149
    // - 100 + 1 = 50.
    if (m_newest - m_oldest >= m_capacity)
        m_oldest = m_newest - m_capacity + 1;
}

bool CEmuArchive::Holds(std::uint32_t record) const
{
    return !m_empty && record >= m_oldest && record <= m_newest;
}

double CEmuArchive::RawValue(std::uint32_t record, std::size_t field) const
{
    if (m_values)
        return m_values(record, field);
    const CEmuArchField& descr = m_fields.at(field);
    // By default the value mixes the record and field numbers into 0..996. Example: record 1,
    // field 0 gives 37, and a 2-byte field then gets 37 * 13 - 6000 = -5519.
    const auto mixed = static_cast<std::int64_t>((record * 37ULL + field * 101ULL) % 997);
    switch (descr.Size()) {
    case 1:
        return descr.IsUnsigned() ? static_cast<double>(mixed % 256) : static_cast<double>(mixed % 256 - 128);
    case 2:
        return static_cast<double>(mixed * 13 - 6000);
    default:
        return descr.IsUnsigned() ? static_cast<double>(mixed * 100003) : static_cast<double>(mixed * 1009 - 500000);
    }
}

// Float fields store the bit pattern of a float. All other fields round to an integer and keep its
// low `size` bytes in two's complement, so -5519 becomes 0xEA71 in 2 bytes. Bytes go least
// significant first unless device order is set.
void CEmuArchive::PutValue(std::vector<std::uint8_t>& out, const CEmuArchField& field, double value) const
{
    const std::size_t size = field.Size();
    std::uint32_t raw = 0;
    if (size == 4 && field.elementType == 6)
        raw = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    else
        raw = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::llround(value)));
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = 8 * (m_deviceOrder ? size - 1 - i : i);
        out.push_back(static_cast<std::uint8_t>(raw >> shift));
    }
}

void CEmuArchive::PutChecksum(std::vector<std::uint8_t>& out, std::uint16_t checksum) const
{
    // The CRC-16 as the device keeps it: high byte first on a little-endian device, low byte first on
    // a big-endian one (the order in which it travels at the end of a frame).
    const auto high = static_cast<std::uint8_t>(checksum >> 8);
    const auto low = static_cast<std::uint8_t>(checksum);
    out.push_back(m_deviceOrder ? low : high);
    out.push_back(m_deviceOrder ? high : low);
}

std::vector<std::uint8_t> CEmuArchive::Record(std::uint32_t record) const
{
    // A number that is not held gets whatever its slot holds now. That is another held record
    // sharing the slot, or 0xFF bytes. Record and Slot call each other only across this boundary,
    // so neither call repeats without end.
    if (!Holds(record))
        return Slot(record % m_capacity);
    std::vector<std::uint8_t> fields;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        PutValue(fields, m_fields[i], RawValue(record, i));
    // Corrupted records have their checksum XORed with 0xFFFF, which inverts every bit.
    const std::uint16_t invert = m_corrupt.contains(record) ? 0xFFFF : 0;
    const std::uint16_t timeChecksum = TimeChecksum(record);
    std::vector<std::uint8_t> out;
    // In the time-first layout the checksum covers only the time. In the other layout the CRC
    // continues from the time checksum over the field bytes, so the values are bound to the time
    // as well.
    if (m_layout == Layout::TimeFirst) {
        PutChecksum(out, static_cast<std::uint16_t>(timeChecksum ^ invert));
        out.insert(out.end(), fields.begin(), fields.end());
    } else {
        out = fields;
        PutChecksum(out, static_cast<std::uint16_t>(EmuCrc16(fields, timeChecksum) ^ invert));
    }
    return out;
}

std::vector<std::uint8_t> CEmuArchive::Slot(std::uint32_t slot) const
{
    if (!m_empty) {
        // The newest held record that falls into the slot.
        const std::uint32_t newestSlot = m_newest % m_capacity;
        // back counts how many records before the newest one this slot lies. Example: capacity 10
        // and newest 23 give slot 3 as the newest slot, so slot 5 is 8 back. That means record 15,
        // returned only if oldest is at most 15; with oldest 20 the slot reads as 0xFF bytes.
        const std::uint32_t back = (newestSlot + m_capacity - slot % m_capacity) % m_capacity;
        if (back <= m_newest - m_oldest)
            return Record(m_newest - back);
    }
    return std::vector<std::uint8_t>(RecordSize(), 0xFF);
}

void CEmuArchive::TimeOf(std::uint32_t record, std::uint16_t& day, std::uint32_t& halfSeconds) const
{
    // The multiplication is done in 64 bits so record * period cannot overflow. Example with
    // period 120: record 1441 gives 172920 half-seconds, which is day 36527 at 120 half-seconds.
    const std::uint64_t since2000 = std::uint64_t{record} * m_period;
    day = static_cast<std::uint16_t>(kDay2000 + since2000 / kHalfSecondsPerDay);
    halfSeconds = static_cast<std::uint32_t>(since2000 % kHalfSecondsPerDay);
}

std::uint32_t CEmuArchive::RecordAtOrAfter(std::uint16_t day, std::uint32_t halfSeconds) const
{
    if (day < kDay2000)
        return 0;
    // The division rounds up to the next whole period. Example with period 120: 1 half-second into
    // 1 January 2000 gives (1 + 119) / 120 = record 1.
    const std::uint64_t since2000 = static_cast<std::uint64_t>(day - kDay2000) * kHalfSecondsPerDay + halfSeconds;
    return static_cast<std::uint32_t>((since2000 + m_period - 1) / m_period);
}

std::uint16_t CEmuArchive::TimeChecksum(std::uint32_t record) const
{
    std::uint16_t day = 0;
    std::uint32_t halfSeconds = 0;
    TimeOf(record, day, halfSeconds);
    // The OLE day is moved to days since 1970 before being split into year, month and day.
    const CivilDate date = CivilFromDays(day - kOleDayOf1970);
    const std::uint32_t seconds = halfSeconds / 2;
    const std::uint8_t bytes[7] = {
        static_cast<std::uint8_t>((halfSeconds % 2) * 5000),    // ten-thousandths of the second
        static_cast<std::uint8_t>(seconds % 60),
        static_cast<std::uint8_t>(seconds / 60 % 60),
        static_cast<std::uint8_t>(seconds / 3600),
        static_cast<std::uint8_t>(date.day),
        static_cast<std::uint8_t>(date.month),
        static_cast<std::uint8_t>(date.year - 2000),
    };
    return EmuCrc16(bytes);
}
