// A time of day of the database interface, in ten-thousandths of a second since midnight.
#pragma once

#include <cstdint>

namespace FBC {

// Plain value without locks; valid from 0 to TenThousandthsPerDay - 1. A failing setter throws
// FBC::LogicException and keeps the old value.
class Time
{
public:
    static constexpr std::int32_t TenThousandthsPerDay = 864000000;

    Time() = default;
    Time(const Time&) = default;
    Time& operator=(const Time&) = default;
    virtual ~Time() = default;

    // Throws "Invalid time value" for a negative value or one of a whole day or more.
    void SetTime(std::int32_t tenThousandths);

    // Throws "Invalid hour, minute, second values" unless hour is 0 to 23, minute and second 0 to 59 and
    // tenThousandths 0 to 9999.
    void SetTime(int hour, int minute, int second, int tenThousandths);

    // A null target is skipped.
    void GetTime(int* hour, int* minute = nullptr, int* second = nullptr, int* tenThousandths = nullptr) const;
    int Hours() const;
    int Minutes() const;
    int Seconds() const;
    int SubSeconds() const;

    // The local time of day in whole seconds.
    void Now();

    std::int32_t TimeValue() const { return m_time; }

protected:
    std::int32_t m_time = 0;
};

}
