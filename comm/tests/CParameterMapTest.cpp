// Parameter maps: overwriting, integers, strings and time stamps as text.
#include "comm/CParameterMap.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Checks CParameterMap, a list of text key/value pairs with integer and timestamp accessors built
// on the stored text. Values are written and read back through the same keys, so the tests also
// fix the text each setter produces: decimal integers, and timestamps as day/month/year
// hour:minute:second/last field with no zero padding. Absent or unreadable values read as an empty
// string, 0 or a cleared timestamp.
TEST(CParameterMapTest, SetOverwritesAndKeepsOrder)
{
    CParameterMap map;
    map.SetString("PROTOCOL", "QBUS_CLEAN");
    map.SetInt("DEVADDR", 7);
    map.SetString("VARNAME", "serial");
    // Setting an existing key replaces its value in place, so DEVADDR keeps second place and stays
    // a single pair.
    map.SetInt("DEVADDR", 12);
    const std::vector<CParameterMap::Pair> expected = {
        {"PROTOCOL", "QBUS_CLEAN"}, {"DEVADDR", "12"}, {"VARNAME", "serial"}};
    // GetPairs yields pairs in first-insertion order, with integers held as decimal text.
    EXPECT_EQ(map.GetPairs(), expected);
    EXPECT_EQ(map.GetString("devaddr"), "");    // keys are case-sensitive
    EXPECT_EQ(map.GetString("MISSING"), "");
}

TEST(CParameterMapTest, IntegersReadAsTheirLeadingNumber)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Leading spaces and a sign are accepted and text after the digits is ignored; no digits, a
    // lone sign, or a value outside int such as 99999999999 reads as 0 rather than clamped.
    const Case cases[] = {
        {"12", 12}, {"-5", -5}, {"+8", 8}, {"  42", 42}, {"17abc", 17}, {"abc", 0}, {"", 0}, {"-", 0},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"99999999999", 0},
    };
    CParameterMap map;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        map.SetString("VARSIZE", c.text);
        EXPECT_EQ(map.GetInt("VARSIZE"), c.expected);
    }
    // VARADDR has not been set yet, so it reads as 0.
    EXPECT_EQ(map.GetInt("VARADDR"), 0);

    for (const int value : {0, -1, 123456, INT_MAX, INT_MIN}) {
        map.SetInt("VARADDR", value);
        EXPECT_EQ(map.GetInt("VARADDR"), value);
    }
}

TEST(CParameterMapTest, TimestampTextAndRoundTrip)
{
    CParameterMap map;
    map.SetTimestamp("FBCTS_FROM", FBC::Timestamp(2012, 3, 5, 13, 30, 0, 0));
    // The seventh constructor argument appears after the slash.
    EXPECT_EQ(map.GetString("FBCTS_FROM"), "5/3/2012 13:30:0/0");

    const FBC::Timestamp values[] = {
        FBC::Timestamp(2012, 3, 5, 13, 30, 0, 0),
        FBC::Timestamp(1999, 12, 31, 23, 59, 59, 9999),
        FBC::Timestamp(2026, 1, 1, 0, 0, 0, 1),
        FBC::Timestamp(),
    };
    // Only DayNumber and TimeValue are compared, so the text must keep both in full, the
    // default-constructed value included.
    for (const FBC::Timestamp& value : values) {
        map.SetTimestamp("FBCTS_TO", value);
        SCOPED_TRACE(map.GetString("FBCTS_TO"));
        const FBC::Timestamp back = map.GetTimestamp("FBCTS_TO");
        EXPECT_EQ(back.DayNumber(), value.DayNumber());
        EXPECT_EQ(back.TimeValue(), value.TimeValue());
    }
}

TEST(CParameterMapTest, UnreadableTimestampsAreCleared)
{
    const char* texts[] = {
        "5/3/2012 13:30:0",        // six fields
        "5-3-2012 13:30:0/0",      // other separators
        "5/13/2012 13:30:0/0",     // no thirteenth month
        "5/3/2012 25:30:0/0",      // no 25th hour
        "5/3/2012 13:30:0/99999999999",
        "",
    };
    CParameterMap map;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        map.SetString("FBCTS_FROM", text);
        const FBC::Timestamp read = map.GetTimestamp("FBCTS_FROM");
        // Every unreadable text reads as day 0 and time 0, as does a key never set.
        EXPECT_EQ(read.DayNumber(), 0);
        EXPECT_EQ(read.TimeValue(), 0);
    }
    EXPECT_EQ(map.GetTimestamp("FBCTS_TO").DayNumber(), 0);

    // Extra spaces before the date and between date and time are accepted; only the day is
    // compared.
    map.SetString("FBCTS_FROM", " 5/3/2012  13:30:0/0");
    EXPECT_EQ(map.GetTimestamp("FBCTS_FROM").DayNumber(), FBC::Timestamp(2012, 3, 5, 0, 0, 0, 0).DayNumber());
}

TEST(CParameterMapTest, TimestampOutsideTheCalendarIsStoredCleared)
{
    FBC::Timestamp beyond;
    beyond.Subtract(864000000);    // the day before day 0
    CParameterMap map;
    map.SetTimestamp("FBCTS_FROM", beyond);
    // A value before day 0 is stored as this text with a zero time, not as an earlier date.
    EXPECT_EQ(map.GetString("FBCTS_FROM"), "30/12/1899 0:0:0/0");
}

} // namespace
