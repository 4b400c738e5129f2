/*
 * Checks the date and timestamp encoding against an independent modified-Julian-day count built
 * with std::chrono. It walks dates from 1900 through 2400 in both directions, then pins the
 * clamping and refusal at the ends of DecodeDate's range. A timestamp is encoded, its two fields
 * compared with hand-computed values, decoded back, and bad time fields and a day past the range
 * are shown to throw.
 */
#include "dbclient/values/DateEncoding.h"
#include "dbclient/values/DayNumber.h"
#include "dbclient/values/FBCLogicException.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The client library's date encoding is the modified Julian day: days since 17 November 1858,
// which is 40587 days before 1 January 1970.
std::int32_t ModifiedJulianDay(int year, int month, int day)
{
    using namespace std::chrono;
    // sys_days counts days since 1 January 1970, so that day gives 0 + 40587 = 40587.
    const sys_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    return static_cast<std::int32_t>(date.time_since_epoch().count() + 40587);
}

}

TEST(DateEncoding, EncodedDatesAreTheModifiedJulianDay)
{
    // Every first, 28th and last of a month from the range's start through 2400, and the range's last days.
    int checked = 0;
    for (int year = 1900; year <= 2400; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // year_month_day_last yields the month's true length, for example 29 for February 2000
            // and 28 for February 2100.
            const int last = static_cast<int>(static_cast<unsigned>(
                std::chrono::year_month_day_last{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                                                 std::chrono::last}
                    .day()));
            for (const int day : {1, 28, last}) {
                FBC::Date date;
                date.SetDate(year, month, day);
                ASSERT_EQ(FBC::EncodeDate(date), ModifiedJulianDay(year, month, day)) << year << "-" << month << "-" << day;
                ASSERT_EQ(FBC::DecodeDate(ModifiedJulianDay(year, month, day)).DayNumber(), date.DayNumber());
                ++checked;
            }
        }
    }
    // 501 years × 12 months × 3 days = 18036 checks; the floor catches a loop that stopped early.
    EXPECT_GT(checked, 18000);
    for (const auto& [year, month, day] : {std::tuple{1899, 12, 30}, {1899, 12, 31}, {9999, 12, 30}}) {
        FBC::Date date;
        date.SetDate(year, month, day);
        EXPECT_EQ(FBC::EncodeDate(date), ModifiedJulianDay(year, month, day)) << year << "-" << month << "-" << day;
    }
}

TEST(DateEncoding, DecodingClampsEarlyDatesAndRefusesLateOnes)
{
    // The test treats 15018 as the encoding of day number 0, since 15019 decodes to 1; anything
    // lower, even negative, clamps to day 0 instead of throwing.
    EXPECT_EQ(FBC::DecodeDate(15017).DayNumber(), 0);
    EXPECT_EQ(FBC::DecodeDate(-5).DayNumber(), 0);
    EXPECT_EQ(FBC::DecodeDate(15018).DayNumber(), 0);
    EXPECT_EQ(FBC::DecodeDate(15019).DayNumber(), 1);
    EXPECT_EQ(FBC::DecodeDate(FBC::MaxDayNumber + 15018).DayNumber(), FBC::MaxDayNumber);
    EXPECT_THROW(FBC::DecodeDate(FBC::MaxDayNumber + 15019), FBC::LogicException);
}

TEST(DateEncoding, TimestampsRoundTripAndBadPartsAreRefused)
{
    const FBC::Timestamp timestamp(2024, 3, 5, 14, 22, 1, 1234);
    const FBC::EncodedTimestamp encoded = FBC::EncodeTimestamp(timestamp);
    EXPECT_EQ(encoded.date, ModifiedJulianDay(2024, 3, 5));
    // ((14 × 60 + 22) × 60 + 1) × 10000 + 1234 = 517211234.
    EXPECT_EQ(encoded.time, ((14u * 60 + 22) * 60 + 1) * 10000 + 1234);
    EXPECT_TRUE(FBC::DecodeTimestamp(encoded) == timestamp);

    EXPECT_THROW(FBC::DecodeTimestamp({ModifiedJulianDay(2024, 3, 5), 864000000u}), FBC::LogicException);
    EXPECT_THROW(FBC::DecodeTimestamp({ModifiedJulianDay(2024, 3, 5), 0xFFFFFFFFu}), FBC::LogicException);

    // Add does not check the date range, so this yields MaxDayNumber + 1, which encoding refuses.
    FBC::Timestamp beyond(9999, 12, 30, 0, 0, 0, 0);
    beyond.Add(FBC::Time::TenThousandthsPerDay);
    EXPECT_THROW(FBC::EncodeTimestamp(beyond), FBC::LogicException);
}
