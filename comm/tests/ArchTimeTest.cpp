// Archive time arithmetic: record numbers, rounding to the period grid, the time checksum.
#include "comm/ArchTime.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>

namespace {

// Shorthand for a timestamp; the sub-second part is in ten-thousandths and defaults to 0.
FBC::Timestamp At(int year, int month, int day, int hour, int minute, int second, int tenThousandths = 0)
{
    return FBC::Timestamp(year, month, day, hour, minute, second, tenThousandths);
}

// CRC-16/MODBUS bit by bit, apart from the table-driven one under test.
std::uint16_t BitwiseCrc16(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// The cases imply that the index is the number of half-seconds since 2000-01-01 00:00, truncated
// to whole periods. One minute is 120 half-seconds / 120 = 1, and one day is 172800 / 2 = 86400.
// 10.5 s is 21 half-seconds, and 01:59.9999 still falls in record 1.
TEST(ArchTimeTest, RecordIndexCountsPeriodsSince2000)
{
    struct Case {
        const char* name;
        FBC::Timestamp time;
        std::uint16_t period;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"epoch, one-second period", At(2000, 1, 1, 0, 0, 0), 2, 0},
        {"epoch, odd period", At(2000, 1, 1, 0, 0, 0), 7, 0},
        {"one minute in, minute period", At(2000, 1, 1, 0, 1, 0), 120, 1},
        {"next day, one-second period", At(2000, 1, 2, 0, 0, 0), 2, 86400},
        {"time cut down to the period", At(2000, 1, 1, 0, 1, 59, 9999), 120, 1},
        {"half-second counts", At(2000, 1, 1, 0, 0, 10, 5000), 1, 21},
        {"2026, ten minutes", At(2026, 12, 12, 11, 25, 0), 1200, 9842 * 144 + 68},
        // 4.3e9 half-seconds overflow 32 bits before the division by the period.
        {"far date, large product", At(2068, 2, 1, 0, 0, 0), 100, static_cast<std::uint32_t>((24868LL * 172800) / 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArchRecordIndex(c.time, c.period), c.expected);
    }
    // A zero period yields record 0 rather than dividing by zero.
    EXPECT_EQ(ArchRecordIndex(At(2010, 5, 5, 10, 0, 0), 0), 0u);
}

// Rounding is to the nearest period boundary, and exactly half a period rounds up. With period 120
// (one minute), 10:00:29 goes down and 10:00:30 goes up. Carries pass through days and years, and
// period 1 gives half-second steps, so .2500 rounds to .5000.
TEST(ArchTimeTest, RoundToPeriodMovesToTheNearestBoundary)
{
    struct Case {
        const char* name;
        FBC::Timestamp time;
        std::uint16_t period;
        FBC::Timestamp expected;
    };
    const Case cases[] = {
        {"below half rounds down", At(2020, 3, 4, 10, 0, 29), 120, At(2020, 3, 4, 10, 0, 0)},
        {"half rounds up", At(2020, 3, 4, 10, 0, 30), 120, At(2020, 3, 4, 10, 1, 0)},
        {"on the grid stays", At(2020, 3, 4, 10, 5, 0), 120, At(2020, 3, 4, 10, 5, 0)},
        {"carries into the next day", At(2020, 3, 4, 23, 59, 45), 120, At(2020, 3, 5, 0, 0, 0)},
        {"carries into the next year", At(2020, 12, 31, 23, 59, 59, 5000), 2, At(2021, 1, 1, 0, 0, 0)},
        {"sub-second down", At(2020, 3, 4, 1, 2, 3, 2499), 1, At(2020, 3, 4, 1, 2, 3)},
        {"sub-second up", At(2020, 3, 4, 1, 2, 3, 2500), 1, At(2020, 3, 4, 1, 2, 3, 5000)},
        {"zero period leaves it", At(2020, 3, 4, 1, 2, 3, 4999), 0, At(2020, 3, 4, 1, 2, 3, 4999)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArchRoundToPeriod(c.time, c.period), c.expected);
    }
}

// The checksum is the CRC-16 of seven bytes of the time after rounding to the period. So 11:25
// with a ten-minute period hashes as 11:30, and 23:59:45 with a one-minute period hashes as 1
// January of the next year.
TEST(ArchTimeTest, TimeChecksumIsTheCrcOfTheRoundedTimeFields)
{
    struct Case {
        const char* name;
        FBC::Timestamp time;
        std::uint16_t period;
        // Each field is cut to one byte, so 5000 ten-thousandths (0x1388) appears as 0x88, and
        // year 1999 gives 1999 - 2000 = -1, stored as 0xFF.
        std::array<std::uint8_t, 7> fields;    // ten-thousandths, s, min, h, day, month, year - 2000
    };
    const Case cases[] = {
        {"on the grid", At(2026, 12, 12, 11, 20, 0), 1200, {0, 0, 20, 11, 12, 12, 26}},
        {"half a period rounds up", At(2026, 12, 12, 11, 25, 0), 1200, {0, 0, 30, 11, 12, 12, 26}},
        {"rounded first", At(2026, 12, 12, 11, 24, 59), 120, {0, 0, 25, 11, 12, 12, 26}},
        {"half-second period keeps 5000", At(2013, 7, 9, 8, 7, 6, 5000), 1, {0x88, 6, 7, 8, 9, 7, 13}},
        {"before 2000", At(1999, 12, 31, 0, 0, 0), 2, {0, 0, 0, 0, 31, 12, 0xFF}},
        {"24:00 becomes the next midnight", At(2026, 12, 31, 23, 59, 45), 120, {0, 0, 0, 0, 1, 1, 27}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArchTimeChecksum(c.time, c.period), BitwiseCrc16(c.fields));
    }
}

}
