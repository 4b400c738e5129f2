// Archive time arithmetic: record numbers, the period grid and the time checksum of a record.
#include "comm/ArchTime.h"

#include "comm/QBusChecksum.h"

#include <array>

namespace {

// A period counts half-seconds, so its grid step in ten-thousandths is the period times this; a
// period of 2 (one second) gives a step of 10000.
constexpr std::int64_t kTenThousandthsPerHalfSecond = 5000;
constexpr std::int64_t kHalfSecondsPerDay = 172800;
// The day number of 1 January 2000, where record numbers start.
constexpr std::int32_t kArchiveEpochDay = 36526;

// Time of day rounded to the grid, in ten-thousandths; may equal a whole day.
std::int64_t RoundedTimeOfDay(std::int32_t time, std::uint16_t period)
{
    const std::int64_t step = period * kTenThousandthsPerHalfSecond;
    std::int64_t steps = time / step;
    // Doubling the remainder compares it with half a step without dividing an odd step, and a tie
    // rounds up. Period 2, time 15000: steps 1, remainder 5000, 2 * 5000 >= 10000, so the result
    // is 20000.
    if (2 * (time % step) >= step)
        ++steps;
    return steps * step;
}

FBC::Timestamp MakeTimestamp(std::int32_t dayNumber, std::int64_t time)
{
    FBC::Timestamp result;
    // A time rounded up to a whole day or past it is moved into the next day, so that SetTime
    // never gets a time of day of 24:00 or later.
    if (time >= FBC::Time::TenThousandthsPerDay) {
        time -= FBC::Time::TenThousandthsPerDay;
        ++dayNumber;
    }
    result.SetDate(dayNumber);
    result.SetTime(static_cast<std::int32_t>(time));
    return result;
}

}

std::uint32_t ArchRecordIndex(const FBC::Timestamp& timestamp, std::uint16_t period)
{
    if (period == 0)
        return 0;
    const std::int64_t step = period * kTenThousandthsPerHalfSecond;
    // Cuts the time down to whole steps instead of rounding it, unlike ArchRoundToPeriod: with
    // period 2, time 19999 becomes 10000 and stays in the earlier record.
    const std::int64_t time = timestamp.TimeValue() / step * step;
    std::int64_t days = timestamp.DayNumber();
    if (days >= kArchiveEpochDay)
        days -= kArchiveEpochDay;
    // Half-seconds since the epoch. One day after it, period 2, time 10000: 172800 + 2 = 172802,
    // divided by 2 gives record 86401.
    const std::int64_t halfSeconds = days * kHalfSecondsPerDay + time / kTenThousandthsPerHalfSecond;
    return static_cast<std::uint32_t>(halfSeconds / period);
}

FBC::Timestamp ArchRoundToPeriod(const FBC::Timestamp& timestamp, std::uint16_t period)
{
    if (period == 0)
        return timestamp;
    return MakeTimestamp(timestamp.DayNumber(), RoundedTimeOfDay(timestamp.TimeValue(), period));
}

std::uint16_t ArchTimeChecksum(const FBC::Timestamp& timestamp, std::uint16_t period)
{
    // The checksum is taken over the rounded time, so time stamps within half a period of one
    // boundary give the same checksum as that boundary.
    const FBC::Timestamp rounded = ArchRoundToPeriod(timestamp, period);
    int hour = 0;
    int minute = 0;
    int second = 0;
    int tenThousandths = 0;
    rounded.GetTime(&hour, &minute, &second, &tenThousandths);
    // Each cast keeps only the low byte of its part; the ten-thousandths come first and the year
    // last.
    const std::array<std::uint8_t, 7> bytes = {
        static_cast<std::uint8_t>(tenThousandths), static_cast<std::uint8_t>(second),
        static_cast<std::uint8_t>(minute),         static_cast<std::uint8_t>(hour),
        static_cast<std::uint8_t>(rounded.Day()),  static_cast<std::uint8_t>(rounded.Month()),
        static_cast<std::uint8_t>(rounded.Year() - 2000),
    };
    return CalcCRC16(0xFFFF, bytes);
}
