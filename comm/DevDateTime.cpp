// The logger's clock value and its conversions to OLE dates and to the program's clock.
#include "comm/DevDateTime.h"

#include "dbclient/values/DayNumber.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMaxDay = std::numeric_limits<std::uint16_t>::max();

DevDateTime MakeDevDateTime(std::int64_t day, std::int64_t halfSeconds)
{
    if (halfSeconds >= DevDateTime::kHalfSecondsPerDay) {
        halfSeconds -= DevDateTime::kHalfSecondsPerDay;
        ++day;
    }
    if (day < 0 || day > kMaxDay)
        return {};
    return {static_cast<std::uint16_t>(day), static_cast<std::uint32_t>(halfSeconds)};
}

}

double DevDateTimeToOleDate(const DevDateTime& dateTime)
{
    return dateTime.day + dateTime.halfSeconds / static_cast<double>(DevDateTime::kHalfSecondsPerDay);
}

DevDateTime OleDateToDevDateTime(double oleDate)
{
    if (!std::isfinite(oleDate) || oleDate < 0.0 || oleDate >= static_cast<double>(kMaxDay + 1))
        return {};
    const double day = std::floor(oleDate);
    const double halfSeconds = std::floor((oleDate - day) * DevDateTime::kHalfSecondsPerDay + 0.5);
    return MakeDevDateTime(static_cast<std::int64_t>(day), static_cast<std::int64_t>(halfSeconds));
}

CTime DevDateTimeToLocalTime(const DevDateTime& dateTime)
{
    int year = 0;
    int month = 0;
    int day = 0;
    if (!FBC::SplitDayNumber(dateTime.day, year, month, day) || year < 1970 || year > 3000)
        return 0;
    // A CTime is an instant, so the local-time view of a UTC value is the same number of seconds.
    return (static_cast<std::int64_t>(dateTime.day) - FBC::UnixEpochDayNumber) * kSecondsPerDay
           + dateTime.halfSeconds / 2;
}

DevDateTime LocalTimeToDevDateTime(CTime time)
{
    if (time == 0)
        return {};
    // Floor division keeps instants before 1970 on the right day.
    std::int64_t days = time / kSecondsPerDay;
    std::int64_t seconds = time % kSecondsPerDay;
    if (seconds < 0) {
        seconds += kSecondsPerDay;
        --days;
    }
    return MakeDevDateTime(days + FBC::UnixEpochDayNumber, seconds * 2);
}
