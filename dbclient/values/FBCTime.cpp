// Setting a time of day from ten-thousandths or its parts, reading the parts back, and the time now.
#include "dbclient/values/FBCTime.h"

#include "dbclient/values/LogicExceptionImpl.h"

#include <ctime>

namespace FBC {

namespace {

// One hour is 3600 seconds of 10000 ticks each; these divisors split m_time back into its parts.
constexpr std::int32_t TenThousandthsPerHour = 36000000;
constexpr std::int32_t TenThousandthsPerMinute = 600000;
constexpr std::int32_t TenThousandthsPerSecond = 10000;

}

void Time::SetTime(std::int32_t tenThousandths)
{
    // 863999999 is the day's last tick and is still accepted; 864000000 is refused.
    if (tenThousandths < 0 || tenThousandths >= TenThousandthsPerDay)
        throw fbc_internals::LogicExceptionImpl("Time::SetTime", "Invalid time value");
    m_time = tenThousandths;
}

void Time::SetTime(int hour, int minute, int second, int tenThousandths)
{
    // Compared as unsigned so that negative parts fail as well.
    if (static_cast<unsigned>(hour) > 23 || static_cast<unsigned>(minute) > 59 || static_cast<unsigned>(second) > 59
        || static_cast<unsigned>(tenThousandths) > 9999)
        throw fbc_internals::LogicExceptionImpl("Time::SetTime", "Invalid hour, minute, second values");
    // Example: 13:07:42.0123 gives (42 + 420 + 46800) × 10000 + 123 = 472620123; the largest
    // accepted parts give 863999999, which fits 32 bits.
    m_time = (second + minute * 60 + hour * 3600) * TenThousandthsPerSecond + tenThousandths;
}

// Each non-null target is filled by its own accessor from m_time, so any subset of parts can be
// requested.
void Time::GetTime(int* hour, int* minute, int* second, int* tenThousandths) const
{
    if (hour != nullptr)
        *hour = Hours();
    if (minute != nullptr)
        *minute = Minutes();
    if (second != nullptr)
        *second = Seconds();
    if (tenThousandths != nullptr)
        *tenThousandths = SubSeconds();
}

// The accessors reverse SetTime by division and remainder: for 472620123 they give 13 hours, 7
// minutes (4620123 / 600000), 42 seconds and 123 ten-thousandths.
int Time::Hours() const
{
    return m_time / TenThousandthsPerHour;
}

int Time::Minutes() const
{
    return m_time % TenThousandthsPerHour / TenThousandthsPerMinute;
}

int Time::Seconds() const
{
    return m_time % TenThousandthsPerMinute / TenThousandthsPerSecond;
}

int Time::SubSeconds() const
{
    return m_time % TenThousandthsPerSecond;
}

void Time::Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A leap second (tm_sec 60) stays within the day's last second.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    // The sub-second part is zero here because tm carries whole seconds only.
    m_time = (second + local.tm_min * 60 + local.tm_hour * 3600) * TenThousandthsPerSecond;
}

}
