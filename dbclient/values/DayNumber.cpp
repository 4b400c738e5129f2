// Day numbers to and from year, month and day; a day past the month's end counts as its last day.
#include "dbclient/values/DayNumber.h"

#include "foundation/CivilCalendar.h"

#include <algorithm>

namespace FBC {

namespace {

// The month must lie in 1 to 12, because it indexes the table as month - 1; MakeDayNumber checks
// this first.
int MonthLength(std::int64_t year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

}

bool MakeDayNumber(int year, int month, int day, std::int32_t& dayNumber)
{
    if (month < 1 || month > 12 || day < 0)
        return false;
    // A day past the month's end is clamped. For example, 31 February 2023 becomes 28 February;
    // day 0 passes through unchanged.
    const int clampedDay = std::min(day, MonthLength(year, month));
    // Computed in 64 bits, so far-off years cannot overflow before the range check.
    const std::int64_t number = DaysFromCivil(year, month, clampedDay) + UnixEpochDayNumber;
    if (number < 0 || number > MaxDayNumber)
        return false;
    dayNumber = static_cast<std::int32_t>(number);
    return true;
}

bool SplitDayNumber(std::int32_t dayNumber, int& year, int& month, int& day)
{
    if (dayNumber < 0 || dayNumber > MaxDayNumber)
        return false;
    // The day number is widened before the epoch is subtracted.
    const CivilDate date = CivilFromDays(std::int64_t{dayNumber} - UnixEpochDayNumber);
    year = static_cast<int>(date.year);
    month = date.month;
    day = date.day;
    return true;
}

}
