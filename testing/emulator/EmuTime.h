// UTC seconds since 1970 and the device date-time of an emulated logger.
#pragma once

#include "comm/DevDateTime.h"

#include <cstdint>

inline constexpr std::int64_t kEmuUtc2000 = 946684800;

// Whole half-seconds; times before 30 December 1899 give day 0.
inline DevDateTime EmuDevDateTime(std::int64_t utc)
{
    constexpr std::int64_t kOleDayOf1970 = 25569;
    std::int64_t days = utc / 86400;
    std::int64_t seconds = utc % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    if (days + kOleDayOf1970 < 0)
        return {};
    return {static_cast<std::uint16_t>(days + kOleDayOf1970), static_cast<std::uint32_t>(seconds * 2)};
}

// Half a second rounds down.
inline std::int64_t EmuUtcOf(const DevDateTime& value)
{
    return (static_cast<std::int64_t>(value.day) - 25569) * 86400 + value.halfSeconds / 2;
}
