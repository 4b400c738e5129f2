// Day numbers of the database's dates: days since 30 December 1899, Gregorian calendar.
#pragma once

#include <cstdint>

namespace FBC {

// Day 0 is 30 December 1899, day 61 is 1 March 1900, 2958464 is 30 December 9999.
constexpr std::int32_t MaxDayNumber = 2958464;

// Day number of 1 January 1970.
constexpr std::int32_t UnixEpochDayNumber = 25569;

// A day beyond the end of the month counts as the month's last day, day 0 as the last day of the
// previous month. False, with `dayNumber` untouched, for a month outside 1 to 12, a negative day, or a
// date whose number falls outside 0 to MaxDayNumber.
bool MakeDayNumber(int year, int month, int day, std::int32_t& dayNumber);

// False, with the outputs untouched, when `dayNumber` lies outside 0 to MaxDayNumber.
bool SplitDayNumber(std::int32_t dayNumber, int& year, int& month, int& day);

}
