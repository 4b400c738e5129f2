// The millisecond tick count and the sleep that the connection and the bus master time themselves by.
#pragma once

#include <cstdint>

// The system's clock by default (System()); tests put in a clock whose sleep only advances its count,
// so reopen intervals, dead periods and time-outs pass at once. A clock is shared by the objects of
// one worker's stack and used by that worker's thread only.
class CTickClock
{
public:
    virtual ~CTickClock() = default;

    // Milliseconds since an arbitrary start; wraps after 2^32 ms, so compare differences only.
    virtual std::uint32_t Now() = 0;
    virtual void Sleep(std::uint32_t ms) = 0;

    // The monotonic system clock; lives as long as the program.
    static CTickClock& System();
};
