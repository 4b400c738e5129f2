/*
 * Tests Time's checked setters and part accessors, Timestamp's day-carrying Add and Subtract, its
 * refusal of moves beyond 32-bit days, and its checked copy, construction and ordering. Failures
 * are reduced to "context: message" so each case compares one string. Every refusal is followed by
 * a check that the value held before is unchanged.
 */
#include "dbclient/values/DayNumber.h"
#include "dbclient/values/FBCLogicException.h"
#include "dbclient/values/FBCTimestamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr std::int64_t OneSecond = 10000;
constexpr std::int64_t OneHour = 3600 * OneSecond;
constexpr std::int64_t OneDay = FBC::Time::TenThousandthsPerDay;

// Runs `action` and returns "<context>: <message line>" of the LogicException it throws, or "no exception".
template <typename Action>
std::string Failure(Action action)
{
    try {
        action();
    } catch (const FBC::LogicException& e) {
        const std::string text = e.what();
        const auto start = text.find("Message: ");
        // 9 is the length of "Message: "; the substring runs up to that line's newline.
        return std::string(e.Context()) + ": " + text.substr(start + 9, text.find('\n', start) - start - 9);
    }
    return "no exception";
}

}

TEST(FBCTime, SetTimeChecksTheCountAndKeepsTheOldValue)
{
    FBC::Time time;
    // 863999999 is one tick short of a full day, the largest valid count.
    time.SetTime(863999999);
    EXPECT_EQ(time.TimeValue(), 863999999);
    for (const std::int32_t bad : {864000000, -1, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Failure([&] { time.SetTime(bad); }), "Time::SetTime: Invalid time value");
        EXPECT_EQ(time.TimeValue(), 863999999);
    }
}

TEST(FBCTime, SetTimeFromPartsChecksEachPart)
{
    struct Parts
    {
        int hour, minute, second, tenThousandths;
    };
    // Each case puts one part one past its top or at -1; the -1 cases rely on the unsigned
    // comparison in SetTime.
    const Parts refused[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 10000},
                             {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -1}};
    for (const auto& p : refused) {
        SCOPED_TRACE(testing::Message() << p.hour << ":" << p.minute << ":" << p.second << "." << p.tenThousandths);
        FBC::Time time;
        time.SetTime(5);
        EXPECT_EQ(Failure([&] { time.SetTime(p.hour, p.minute, p.second, p.tenThousandths); }),
                  "Time::SetTime: Invalid hour, minute, second values");
        EXPECT_EQ(time.TimeValue(), 5);
    }

    FBC::Time time;
    time.SetTime(23, 59, 59, 9999);
    EXPECT_EQ(time.TimeValue(), 863999999);
    time.SetTime(13, 7, 42, 123);
    int hour = -1;
    int second = -1;
    // Null targets are skipped, so minute and sub-second are read through the single accessors
    // instead.
    time.GetTime(&hour, nullptr, &second, nullptr);
    EXPECT_EQ(hour, 13);
    EXPECT_EQ(second, 42);
    EXPECT_EQ(time.Minutes(), 7);
    EXPECT_EQ(time.SubSeconds(), 123);
}

TEST(FBCTimestamp, AddAndSubtractCarryWholeDays)
{
    struct Move
    {
        const char* name;
        std::int32_t day;
        std::int64_t time;
        std::int64_t add;
        std::int32_t expectedDay;
        std::int64_t expectedTime;
    };
    // Trace of "ten days and five hours": 100 + 10 = 110 days and 20 + 5 = 25 hours, which passes
    // a day, giving day 111 at 1 hour. Backwards, truncating division gives -10 days and -5 hours:
    // day 101 and -4 hours, which borrows to day 100 at 20 hours.
    const Move moves[] = {
        {"a day from noon", 100, 12 * OneHour, OneDay, 101, 12 * OneHour},
        {"one tick back from midnight", 100, 0, -1, 99, OneDay - 1},
        {"one tick on from the day's last tick", 100, OneDay - 1, 1, 101, 0},
        {"ten days and five hours", 100, 20 * OneHour, 10 * OneDay + 5 * OneHour, 111, OneHour},
        {"ten days and five hours back", 111, OneHour, -(10 * OneDay + 5 * OneHour), 100, 20 * OneHour},
        {"far beyond a 32-bit count", 0, 0, 3000 * OneDay + 7, 3000, 7},
        {"past the end of the date range", FBC::MaxDayNumber, 0, 2 * OneDay, FBC::MaxDayNumber + 2, 0},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        FBC::Timestamp added;
        added.SetDate(m.day);
        added.SetTime(static_cast<std::int32_t>(m.time));
        added.Add(m.add);
        EXPECT_EQ(added.DayNumber(), m.expectedDay);
        EXPECT_EQ(added.TimeValue(), m.expectedTime);

        FBC::Timestamp subtracted;
        subtracted.SetDate(m.day);
        subtracted.SetTime(static_cast<std::int32_t>(m.time));
        // Subtracting the negated amount must land on the same result as adding it.
        subtracted.Subtract(-m.add);
        EXPECT_EQ(subtracted.DayNumber(), m.expectedDay);
        EXPECT_EQ(subtracted.TimeValue(), m.expectedTime);
    }
}

TEST(FBCTimestamp, MovesBeyondThirtyTwoBitDaysAreRefused)
{
    FBC::Timestamp timestamp(2000, 1, 1, 12, 0, 0, 0);
    const FBC::Timestamp before = timestamp;
    // The largest 64-bit count is far more than 32 bits of days, so Add refuses it.
    EXPECT_EQ(Failure([&] { timestamp.Add(std::numeric_limits<std::int64_t>::max()); }), "Timestamp::Add: Out of range");
    // The smallest 64-bit count cannot be negated, so Subtract refuses it before moving.
    EXPECT_EQ(Failure([&] { timestamp.Subtract(std::numeric_limits<std::int64_t>::min()); }),
              "Timestamp::Subtract: Out of range");
    EXPECT_EQ(Failure([&] { timestamp.Subtract(std::numeric_limits<std::int64_t>::max()); }),
              "Timestamp::Subtract: Out of range");
    // None of the three refusals changed the timestamp.
    EXPECT_TRUE(timestamp == before);
}

TEST(FBCTimestamp, CopyingAnOutOfRangeTimestampThrows)
{
    FBC::Timestamp timestamp(9999, 12, 30, 23, 0, 0, 0);
    const FBC::Timestamp copy(timestamp);
    EXPECT_TRUE(copy == timestamp);

    // 23:00 plus two hours carries into the day after MaxDayNumber at 01:00; Add allows this, but
    // copying goes through SetDate and the date accessors through the range check, so all three
    // below throw.
    timestamp.Add(2 * OneHour);
    EXPECT_EQ(timestamp.DayNumber(), FBC::MaxDayNumber + 1);
    EXPECT_EQ(Failure([&] { FBC::Timestamp outOfRange(timestamp); }), "Date::SetDate: Out of range");
    EXPECT_EQ(Failure([&] { timestamp.Year(); }), "Date::Year: Out of range");
    EXPECT_EQ(Failure([&] {
                  int y, m, d;
                  timestamp.GetDate(y, m, d);
              }),
              "Date::GetDate: Out of range");
}

TEST(FBCTimestamp, ConstructionChecksDateAndTime)
{
    // Construction runs SetDate before SetTime, so the exception names the part that failed.
    EXPECT_EQ(Failure([] { FBC::Timestamp(2000, 13, 1, 0, 0, 0, 0); }), "Date::SetDate: Out of range");
    EXPECT_EQ(Failure([] { FBC::Timestamp(2000, 1, 1, 24, 0, 0, 0); }),
              "Time::SetTime: Invalid hour, minute, second values");

    FBC::Date date;
    date.SetDate(2024, 3, 5);
    const FBC::Timestamp midnight(date);
    EXPECT_EQ(midnight.DayNumber(), date.DayNumber());
    EXPECT_EQ(midnight.TimeValue(), 0);
}

TEST(FBCTimestamp, OrdersByDayThenTime)
{
    // The last tick of one day orders before the first tick of the next, because the day number is
    // compared first.
    const FBC::Timestamp early(2024, 3, 5, 23, 59, 59, 9999);
    const FBC::Timestamp late(2024, 3, 6, 0, 0, 0, 0);
    const FBC::Timestamp lateToo(2024, 3, 6, 0, 0, 0, 1);
    EXPECT_TRUE(early < late);
    EXPECT_TRUE(late > early);
    EXPECT_TRUE(late < lateToo);
    EXPECT_TRUE(late != lateToo);
    EXPECT_TRUE(late == FBC::Timestamp(2024, 3, 6, 0, 0, 0, 0));
    EXPECT_FALSE(late < late);
}
