// Database timestamps to and from the program's clock values, and a clock value as timestamp text.
#include "dbclient/values/TimestampConversions.h"

#include "dbclient/values/DayNumber.h"
#include "dbclient/values/LogicExceptionImpl.h"

#include <ctime>

namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::int32_t TenThousandthsPerSecond = 10000;

// Day number of 1 January 1900.
constexpr std::int32_t FirstDayOf1900 = 2;

}

CTime TimestampToCTime(const FBC::Timestamp& timestamp)
{
    // Day 2 is 1 January 1900, so any day from 0 to 2 at exactly midnight reads as "no time" and
    // maps to 0 instead of a negative instant.
    if (timestamp.DayNumber() <= FirstDayOf1900 && timestamp.TimeValue() == 0)
        return 0;
    // The day is widened to 64 bits before the subtraction and the multiplication by 86400; the
    // time is never negative, so the division drops the fraction: the day after the epoch day at 5
    // seconds gives 86405.
    return (std::int64_t{timestamp.DayNumber()} - FBC::UnixEpochDayNumber) * SecondsPerDay
        + timestamp.TimeValue() / TenThousandthsPerSecond;
}

FBC::Timestamp CTimeToTimestamp(CTime time)
{
    // Floor division, so that instants before 1970 fall on the right day.
    std::int64_t days = time / SecondsPerDay;
    std::int64_t seconds = time % SecondsPerDay;
    // C++ division truncates toward zero, so -1 first gives day 0 and second -1; this step turns
    // that into the previous day at 86399 seconds.
    if (seconds < 0) {
        seconds += SecondsPerDay;
        --days;
    }
    const std::int64_t dayNumber = days + FBC::UnixEpochDayNumber;
    if (dayNumber < 0 || dayNumber > FBC::MaxDayNumber)
        throw fbc_internals::LogicExceptionImpl("CTimeToTimestamp", "Out of range");

    FBC::Timestamp timestamp;
    timestamp.SetDate(static_cast<std::int32_t>(dayNumber));
    timestamp.SetTime(static_cast<std::int32_t>(seconds) * TenThousandthsPerSecond);
    return timestamp;
}

std::wstring FormatDbTimestamp(CTime time, bool utc)
{
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm parts{};
    if ((utc ? gmtime_r(&value, &parts) : localtime_r(&value, &parts)) == nullptr)
        return {};
    char text[128];
    // strftime returns 0 when the text does not fit; the fixed ".0000" keeps the database layout
    // even though clock values carry whole seconds.
    const std::size_t length = std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S.0000", &parts);
    if (length == 0)
        return {};
    return std::wstring(text, text + length);
}
