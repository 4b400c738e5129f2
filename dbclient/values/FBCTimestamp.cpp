// Building, moving and comparing timestamps; a move that leaves the day range throws.
#include "dbclient/values/FBCTimestamp.h"

#include "dbclient/values/LogicExceptionImpl.h"

#include <limits>

namespace FBC {

namespace {

// Day and time of a moved timestamp, or false when the day leaves 32 bits.
bool Move(std::int32_t dayNumber, std::int32_t time, std::int64_t delta, std::int32_t& newDay, std::int32_t& newTime)
{
    constexpr std::int64_t perDay = Time::TenThousandthsPerDay;
    // Split the delta first so the sum cannot overflow.
    std::int64_t days = dayNumber + delta / perDay;
    std::int64_t rest = time + delta % perDay;
    if (rest >= perDay) {
        rest -= perDay;
        ++days;
    } else if (rest < 0) {
        rest += perDay;
        --days;
    }
    if (days < std::numeric_limits<std::int32_t>::min() || days > std::numeric_limits<std::int32_t>::max())
        return false;
    newDay = static_cast<std::int32_t>(days);
    newTime = static_cast<std::int32_t>(rest);
    return true;
}

}

Timestamp::Timestamp(const Timestamp& other)
    : Date(), Time()
{
    SetDate(other.DayNumber());
    SetTime(other.TimeValue());
}

Timestamp::Timestamp(int year, int month, int day, int hour, int minute, int second, int tenThousandths)
{
    SetDate(year, month, day);
    SetTime(hour, minute, second, tenThousandths);
}

Timestamp::Timestamp(const Date& date)
    : Date(date)
{
}

void Timestamp::Now()
{
    Today();
    Time::Now();
}

void Timestamp::Add(std::int64_t tenThousandths)
{
    if (!Move(m_dayNumber, m_time, tenThousandths, m_dayNumber, m_time))
        throw fbc_internals::LogicExceptionImpl("Timestamp::Add", "Out of range");
}

void Timestamp::Subtract(std::int64_t tenThousandths)
{
    // Negating the smallest 64-bit value would overflow; that move is out of range in any case.
    if (tenThousandths == std::numeric_limits<std::int64_t>::min()
        || !Move(m_dayNumber, m_time, -tenThousandths, m_dayNumber, m_time))
        throw fbc_internals::LogicExceptionImpl("Timestamp::Subtract", "Out of range");
}

bool Timestamp::operator==(const Timestamp& other) const
{
    return m_dayNumber == other.m_dayNumber && m_time == other.m_time;
}

std::strong_ordering Timestamp::operator<=>(const Timestamp& other) const
{
    if (const auto order = m_dayNumber <=> other.m_dayNumber; order != 0)
        return order;
    return m_time <=> other.m_time;
}

}
