// The event log of an emulated logger: the marker and the log area, built from the events a test gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One change of a state bit, at a UTC time in seconds since 1970. An empty text lets the decoder take the
// description of the bit.
struct CEmuEvent {
    std::int64_t time = 0;
    std::uint8_t bit = 0;
    bool active = true;
    std::string text;
};

// One fixed record of a KX5 logger: source and event code (group in the high nibble, kind in the low one).
struct CEmuFixedEvent {
    std::int64_t time = 0;
    std::uint8_t source = 0;
    std::uint8_t code = 0;
};

// What a state bit means: its name and the texts for the bit set and cleared.
struct CEmuEventDescription {
    std::string name;
    std::string setText;
    std::string clearText;
};

// Images of the log area as a logger keeps it, all little-endian, texts in code page 1251:
// - the described ring (format 1): a 16-byte header, a ring of state records numbered from the initial state
//   (record 0, all bits clear) and the descriptions of the state bits behind the ring; event k (from 1) is
//   record k, whose state is the previous one with the event's bit set or cleared. When there are more events
//   than the ring holds beside the initial record, the ring keeps only the newest, as a logger's ring does;
// - fixed records (format 15): 8 bytes an event, the unused rest of the area 0xFF.
class CEmuEventLog
{
public:
    static constexpr std::uint32_t kMarkerAddress = 22;    // in the EEPROM area (function 0x12)
    static constexpr std::uint8_t kFormatDescribedRing = 0x10;
    static constexpr std::uint8_t kFormatFixedRecords = 0xF0;
    static constexpr std::size_t kStateBytes = 2;
    static constexpr std::size_t kTextBytes = 16;
    static constexpr std::size_t kNameBytes = 12;
    static constexpr std::size_t kDescriptionTextBytes = 16;
    static constexpr std::size_t kFixedRecordBytes = 8;

    // A described ring of `slots` records (at least 2) at `start`; throws std::invalid_argument for a bit
    // beyond the state bytes, an event that does not change its bit, or a time the packed form cannot hold
    // (before 2000 or after 2063).
    static CEmuEventLog DescribedRing(std::uint32_t start, const std::vector<CEmuEvent>& events,
                                      const std::vector<CEmuEventDescription>& descriptions, std::uint16_t slots);
    // `capacity` fixed records at `start`; throws std::invalid_argument for more events than that.
    static CEmuEventLog FixedRecords(std::uint32_t start, const std::vector<CEmuFixedEvent>& events,
                                     std::size_t capacity);

    std::uint32_t Start() const { return m_start; }
    const std::vector<std::uint8_t>& Area() const { return m_area; }
    // Start address, length and version byte (the format in the high nibble; read with function 0x12).
    std::array<std::uint8_t, 9> Marker() const;

private:
    CEmuEventLog(std::uint32_t start, std::uint8_t version, std::vector<std::uint8_t> area);

    std::uint32_t m_start;
    std::uint8_t m_version;
    std::vector<std::uint8_t> m_area;
};

// The packed 32-bit time of a state record (format 1 and 2 layout) for a UTC time; throws
// std::invalid_argument outside 2000 to 2063.
std::uint32_t EmuPackedEventTime(std::int64_t time);
