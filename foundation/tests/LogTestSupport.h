// Fixed clock and local time zone for log tests.
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include <time.h>

// Local time is UTC while it lives, so stamps and dates do not depend on the machine.
class UtcZone
{
public:
    UtcZone()
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old, m_hadOld = true;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    std::string m_old;
    bool m_hadOld = false;
};

// A UTC time point; `millisecond` is added to the whole second.
inline std::chrono::system_clock::time_point UtcTime(int year, int month, int day, int hour, int minute, int second,
                                                     int millisecond = 0)
{
    using namespace std::chrono;
    const sys_days date = year_month_day{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
    return time_point_cast<system_clock::duration>(date + hours(hour) + minutes(minute) + seconds(second) +
                                                   milliseconds(millisecond));
}
