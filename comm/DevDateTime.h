// The logger's clock value and its conversions to OLE dates and to the program's clock.
#pragma once

#include "foundation/CTime.h"

#include <cstdint>

// A day number on the OLE scale (days since 30 December 1899) and half-seconds within the day, in UTC.
// This is the 6-byte date-time that loggers keep and that function 0x24 carries.
struct DevDateTime {
    static constexpr std::uint32_t kHalfSecondsPerDay = 172800;

    std::uint16_t day = 0;
    std::uint32_t halfSeconds = 0;    // 0 .. kHalfSecondsPerDay - 1

    bool operator==(const DevDateTime&) const = default;
};

// day + halfSeconds / 172800.
double DevDateTimeToOleDate(const DevDateTime& dateTime);

// Half-seconds rounded half up; a result of a whole day becomes half-second 0 of the next day.
// A date before day 0 or beyond the 16-bit day range gives the all-zero value.
DevDateTime OleDateToDevDateTime(double oleDate);

// The instant the value denotes, in whole seconds (a trailing half-second is dropped); 0 (no time)
// when its year lies outside 1970..3000.
CTime DevDateTimeToLocalTime(const DevDateTime& dateTime);

// The logger's value for an instant; the all-zero value for no time (0) and for an instant outside
// the 16-bit day range.
DevDateTime LocalTimeToDevDateTime(CTime time);
