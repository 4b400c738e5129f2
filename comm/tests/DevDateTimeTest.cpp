// The logger's date-time: OLE dates, rounding at midnight, and the program's clock.
#include "comm/DevDateTime.h"

#include <gtest/gtest.h>

namespace {

// One half-second as a fraction of an OLE day; noon (0.5) maps to 86400 half-seconds, so a day
// holds 172800.
constexpr double kHalfSecond = 1.0 / DevDateTime::kHalfSecondsPerDay;
constexpr std::uint16_t kDay2026 = 46368;    // 12 December 2026

TEST(DevDateTimeTest, OleDateRoundsHalfSecondsHalfUp)
{
    struct Case {
        const char* name;
        double oleDate;
        DevDateTime expected;
    };
    // Conversion rounds half-up to the nearest half-second: 0.4 short of midnight gives 172799.6,
    // which rounds to 172800 and carries into the next day, while 0.6 short gives 172799.4 and
    // stays at 172799; dates outside the 16-bit day give the zero value.
    const Case cases[] = {
        {"midnight", kDay2026, {kDay2026, 0}},
        {"noon", kDay2026 + 0.5, {kDay2026, 86400}},
        {"0.2 s before midnight is the next day", kDay2026 + 1 - 0.4 * kHalfSecond, {kDay2026 + 1, 0}},
        {"0.3 s before midnight is the last half-second", kDay2026 + 1 - 0.6 * kHalfSecond, {kDay2026, 172799}},
        {"a quarter of a half-second rounds down", kDay2026 + 10.25 * kHalfSecond, {kDay2026, 10}},
        {"before day 0", -0.5, {0, 0}},
        {"beyond the 16-bit day", 70000.0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OleDateToDevDateTime(c.oleDate), c.expected);
    }
}

TEST(DevDateTimeTest, OleDateRoundTripsWithinAQuarterSecond)
{
    // Days 65535 and 0 test both ends of the 16-bit day, and 172799 the last half-second of a day.
    for (const DevDateTime value : {DevDateTime{kDay2026, 0}, DevDateTime{kDay2026, 1}, DevDateTime{kDay2026, 172799},
                                    DevDateTime{65535, 123456}, DevDateTime{0, 7}}) {
        SCOPED_TRACE(value.day);
        // Each value must come back exactly, so the OLE date must land within a quarter-second of
        // its half-second.
        EXPECT_EQ(OleDateToDevDateTime(DevDateTimeToOleDate(value)), value);
    }
}

TEST(DevDateTimeTest, ClockConversionsKeepTheInstant)
{
    // 12 December 2026 11:25:30 UTC.
    const CTime instant = 1797074730;
    const DevDateTime value = LocalTimeToDevDateTime(instant);
    // 11:25:30 is 41130 seconds, so 82260 half-seconds.
    EXPECT_EQ(value, (DevDateTime{kDay2026, (11 * 3600 + 25 * 60 + 30) * 2}));
    EXPECT_EQ(DevDateTimeToLocalTime(value), instant);
    // The trailing half-second is dropped.
    EXPECT_EQ(DevDateTimeToLocalTime({kDay2026, value.halfSeconds + 1}), instant);
}

TEST(DevDateTimeTest, ClockConversionsRefuseValuesOutsideTheirRange)
{
    EXPECT_EQ(DevDateTimeToLocalTime({0, 0}), 0);              // 1899
    EXPECT_EQ(DevDateTimeToLocalTime({25568, 172799}), 0);     // 31 December 1969
    EXPECT_EQ(DevDateTimeToLocalTime({25569, 0}), 0);          // the epoch itself is "no time" as well
    EXPECT_EQ(DevDateTimeToLocalTime({25569, 2}), 1);
    EXPECT_EQ(LocalTimeToDevDateTime(0), (DevDateTime{}));
    // Unlike 0, a clock value one day before the epoch converts, to day 25568.
    EXPECT_EQ(LocalTimeToDevDateTime(-86400), (DevDateTime{25568, 0}));
    EXPECT_EQ(LocalTimeToDevDateTime(4000000000000LL), (DevDateTime{}));
}

}
