// Clearing and copying a KX5 parameter record, and the channel units its sensor types call for.
#include "devices/CKX5Info.h"

namespace {

constexpr std::uint8_t kUnitCelsiusNoMultiplier = 0x03;
constexpr std::uint8_t kUnitPercentNoMultiplier = 0x53;
constexpr std::uint8_t kUnitPpm = 0x58;
constexpr std::uint8_t kMultiplierMask = 0x07;

}

// Assigning a default-constructed record resets every field to its initializer, arrays and
// DelayedStart included.
void CKX5Info::Clear()
{
    *this = CKX5Info();
}

void CKX5Info::CopyFrom(const CKX5Info& source)
{
    *this = source;
}

void CKX5Info::NormalizeChannelUnits()
{
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
        const std::uint8_t before = UnitByte[channel];
        std::uint8_t after = before;
        // The switch looks only at the sensor type; other types leave `after` equal to `before`.
        switch (SensorType[channel]) {
        case 13:
        case 60:
        case 61:
        case 102:
            after = kUnitCelsiusNoMultiplier;
            break;
        case 101:
            after = kUnitPercentNoMultiplier;
            break;
        case 103:
            // Bits 2-0 are kept, so for example 0x1A becomes 0x58 | 0x02 = 0x5A.
            after = static_cast<std::uint8_t>(kUnitPpm | (before & kMultiplierMask));
            break;
        default:
            break;
        }
        // The flag is raised only on a real change, so a record whose units already agree keeps
        // UnitsChanged as it was.
        if (after != before) {
            UnitByte[channel] = after;
            UnitsChanged = true;
        }
    }
}
