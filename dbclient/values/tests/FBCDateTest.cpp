/*
 * Tests the mapping between calendar dates and day numbers counted from 30 December 1899. Fixed
 * cases cover leap rules, overflowing days and the range's ends in both directions. An exhaustive
 * loop then round-trips every valid day number and checks that consecutive numbers are consecutive
 * dates. Refusal cases confirm the exception's context and message and that the previous value,
 * 36526, survives.
 */
#include "dbclient/values/DayNumber.h"
#include "dbclient/values/FBCDate.h"
#include "dbclient/values/FBCLogicException.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct CalendarCase
{
    int year;
    int month;
    int day;
    std::int32_t dayNumber;
};

std::string DateText(int year, int month, int day)
{
    return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
}

}

TEST(FBCDate, CalendarDatesGiveTheirDayNumbers)
{
    // Overflowing days clamp: 31 February 2009 and day 0 of March 2009 both land on 28 February,
    // 39872; 2100 is not a leap year, so its 29 February also clamps.
    const CalendarCase cases[] = {
        {1899, 12, 30, 0},
        {1900, 1, 1, 2},
        {1900, 2, 28, 60},
        {1900, 2, 29, 60}, // 1900 has no leap day: the 29th counts as the month's last day
        {1900, 3, 1, 61},
        {2000, 1, 1, 36526},
        {2000, 2, 29, 36585},
        {2009, 2, 28, 39872},
        {2009, 2, 31, 39872},
        {2009, 3, 0, 39872},
        {2100, 2, 29, 73109},
        {2100, 3, 1, 73110},
        {9999, 12, 30, FBC::MaxDayNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DateText(c.year, c.month, c.day));
        FBC::Date date;
        date.SetDate(c.year, c.month, c.day);
        EXPECT_EQ(date.DayNumber(), c.dayNumber);
    }
}

TEST(FBCDate, DayNumbersSplitIntoCalendarDates)
{
    const CalendarCase cases[] = {
        {1899, 12, 30, 0},
        {1899, 12, 31, 1},
        {1900, 2, 28, 60},
        {1900, 3, 1, 61},
        {2000, 1, 1, 36526},
        {2100, 2, 28, 73109},
        {2100, 3, 1, 73110},
        {9999, 12, 30, FBC::MaxDayNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dayNumber);
        FBC::Date date;
        date.SetDate(c.dayNumber);
        int year = 0;
        int month = 0;
        int day = 0;
        date.GetDate(year, month, day);
        EXPECT_EQ(DateText(year, month, day), DateText(c.year, c.month, c.day));
        EXPECT_EQ(DateText(date.Year(), date.Month(), date.Day()), DateText(c.year, c.month, c.day));
    }
}

TEST(FBCDate, EveryDayNumberRoundTripsThroughItsCalendarDate)
{
    // Starting from 29 December 1899 lets day number 0 pass the next-day check.
    int previousYear = 1899;
    int previousMonth = 12;
    int previousDay = 29;
    // Runs over every valid number; ASSERT stops at the first bad one instead of reporting
    // thousands.
    for (std::int32_t number = 0; number <= FBC::MaxDayNumber; ++number) {
        int year = 0;
        int month = 0;
        int day = 0;
        ASSERT_TRUE(FBC::SplitDayNumber(number, year, month, day)) << number;
        std::int32_t back = -1;
        ASSERT_TRUE(FBC::MakeDayNumber(year, month, day, back)) << number;
        ASSERT_EQ(back, number) << DateText(year, month, day);
        // Consecutive numbers are consecutive dates: no day is skipped or repeated.
        const bool nextDay = year == previousYear && month == previousMonth && day == previousDay + 1;
        const bool nextMonth = year == previousYear && month == previousMonth + 1 && day == 1;
        // A year change is only accepted out of December, so a skipped month at the turn of a year
        // is caught.
        const bool nextYear = year == previousYear + 1 && month == 1 && day == 1 && previousMonth == 12;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << DateText(year, month, day);
        previousYear = year;
        previousMonth = month;
        previousDay = day;
    }
}

TEST(FBCDate, OutOfRangeValuesAreRefusedAndKeepTheOldDate)
{
    // 9999-12-31 is one day past MaxDayNumber and 1899-12-29 one day before day 0; the extreme
    // years must be refused like any other out-of-range year.
    const CalendarCase refused[] = {
        {9999, 12, 31, 0},
        {10000, 1, 1, 0},
        {1899, 12, 29, 0},
        {1800, 6, 1, 0},
        {2000, 0, 1, 0},
        {2000, 13, 1, 0},
        {2000, 1, -1, 0},
        {INT_MAX, 12, 31, 0},
        {INT_MIN, 1, 1, 0},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(DateText(c.year, c.month, c.day));
        FBC::Date date;
        // 36526 is 1 January 2000, a known good value that each refusal must leave in place.
        date.SetDate(36526);
        try {
            date.SetDate(c.year, c.month, c.day);
            ADD_FAILURE() << "accepted";
        } catch (const FBC::LogicException& e) {
            EXPECT_STREQ(e.Context(), "Date::SetDate");
            // find rather than equality, since what() also holds the header and Context lines.
            EXPECT_NE(std::string(e.what()).find("Message: Out of range\n"), std::string::npos);
        }
        EXPECT_EQ(date.DayNumber(), 36526);
    }
    for (const std::int32_t number : {-1, FBC::MaxDayNumber + 1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(number);
        FBC::Date date;
        date.SetDate(36526);
        EXPECT_THROW(date.SetDate(number), FBC::LogicException);
        EXPECT_EQ(date.DayNumber(), 36526);
    }
}
