#include "dbclient/values/FBCLogicException.h"
#include "dbclient/values/TimestampConversions.h"
#include "testing/timezone/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// 5 March 2024 14:22:01 UTC.
constexpr CTime SampleInstant = 1709648521;

}

TEST(TimestampConversions, FormatsInUtcOrLocalTime)
{
    const ScopedTimeZone zone("Europe/Kiev");
    EXPECT_EQ(FormatDbTimestamp(SampleInstant, true), L"05.03.2024 14:22:01.0000");
    EXPECT_EQ(FormatDbTimestamp(SampleInstant, false), L"05.03.2024 16:22:01.0000");
    EXPECT_EQ(FormatDbTimestamp(0, true), L"01.01.1970 00:00:00.0000");
}

TEST(TimestampConversions, RoundTripInEveryTimeZoneAcrossDaylightSavingChanges)
{
    // Days on which Kiev or New York change their clocks, plus ordinary and edge instants.
    const CTime days[] = {
        1710028800, // 10 March 2024 (New York springs forward)
        1711843200, // 31 March 2024 (Kiev)
        1729987200, // 27 October 2024 (Kiev)
        1730592000, // 3 November 2024 (New York falls back)
        SampleInstant - SampleInstant % 86400,
    };
    for (const char* zoneName : {"UTC", "Europe/Kiev", "America/New_York"}) {
        const ScopedTimeZone zone(zoneName);
        SCOPED_TRACE(zoneName);
        for (const CTime day : days) {
            for (CTime instant = day; instant < day + 86400; instant += 900) {
                const FBC::Timestamp timestamp = CTimeToTimestamp(instant);
                ASSERT_EQ(TimestampToCTime(timestamp), instant) << instant;
            }
        }
        for (const CTime instant : {CTime{1}, CTime{86399}, CTime{4102444799}, CTime{253402127999}}) {
            ASSERT_EQ(TimestampToCTime(CTimeToTimestamp(instant)), instant) << instant;
        }
        EXPECT_TRUE(CTimeToTimestamp(SampleInstant) == FBC::Timestamp(2024, 3, 5, 14, 22, 1, 0));
        EXPECT_EQ(TimestampToCTime(FBC::Timestamp(2024, 3, 5, 14, 22, 1, 9999)), SampleInstant);
    }
}

TEST(TimestampConversions, EarliestMidnightsMeanNoTime)
{
    EXPECT_EQ(TimestampToCTime(FBC::Timestamp()), 0);
    EXPECT_EQ(TimestampToCTime(FBC::Timestamp(1900, 1, 1, 0, 0, 0, 0)), 0);
    EXPECT_EQ(TimestampToCTime(FBC::Timestamp(1900, 1, 1, 0, 0, 1, 0)), -2208988799);
    EXPECT_EQ(TimestampToCTime(FBC::Timestamp(1900, 1, 2, 0, 0, 0, 0)), -2208902400);
    // Instants before 1970 other than those midnights keep their value both ways.
    EXPECT_EQ(TimestampToCTime(CTimeToTimestamp(-300000000)), -300000000);
}

TEST(TimestampConversions, InstantsOutsideTheDateRangeAreRefused)
{
    for (const CTime instant : {CTime{253402214400}, CTime{-2209161601}, INT64_MAX, INT64_MIN}) {
        SCOPED_TRACE(instant);
        EXPECT_THROW(CTimeToTimestamp(instant), FBC::LogicException);
    }
    EXPECT_EQ(FormatDbTimestamp(INT64_MAX, true), L"");
}

TEST(TimestampConversions, NowReadsTheLocalClock)
{
    // Fourteen hours east of UTC, so a local clock read as UTC (or the reverse) shows.
    const ScopedTimeZone zone("Etc/GMT-14");
    for (int attempt = 0; attempt < 3; ++attempt) {
        const CTime before = std::time(nullptr);
        FBC::Timestamp now;
        now.Now();
        const CTime after = std::time(nullptr);
        if (before != after)
            continue; // the second changed meanwhile
        EXPECT_TRUE(now == CTimeToTimestamp(before + 14 * 3600));
        return;
    }
    FAIL() << "the clock moved on during every attempt";
}
