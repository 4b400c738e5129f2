#include "dbclient/values/DayNumber.h"

#include <algorithm>

namespace FBC {

namespace {

bool IsLeapYear(std::int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int MonthLength(std::int64_t year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

// Days from 1 January 1970 to the given date, proleptic Gregorian calendar, counted in eras of 400 years
// (146097 days) that start on 1 March so that the leap day ends its year.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}

bool MakeDayNumber(int year, int month, int day, std::int32_t& dayNumber)
{
    if (month < 1 || month > 12 || day < 0)
        return false;
    const int clampedDay = std::min(day, MonthLength(year, month));
    const std::int64_t number = DaysFromCivil(year, month, 1) + clampedDay - 1 + UnixEpochDayNumber;
    if (number < 0 || number > MaxDayNumber)
        return false;
    dayNumber = static_cast<std::int32_t>(number);
    return true;
}

bool SplitDayNumber(std::int32_t dayNumber, int& year, int& month, int& day)
{
    if (dayNumber < 0 || dayNumber > MaxDayNumber)
        return false;
    CivilFromDays(std::int64_t{dayNumber} - UnixEpochDayNumber, year, month, day);
    return true;
}

}
