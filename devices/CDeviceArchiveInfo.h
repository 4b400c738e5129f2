// A logger's logging period, archive capacity and accepted period range, with the standard periods by name.
#pragma once

#include "devices/ArchPeriodDescr.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <string>

// A value object, used on the user-interface thread only. Every object holds all 17 standard periods, named
// from the string table current when it was built.
class CDeviceArchiveInfo
{
public:
    CDeviceArchiveInfo(std::uint32_t period, std::uint32_t capacity, std::uint32_t minPeriod,
                       std::uint32_t maxPeriod);
    CDeviceArchiveInfo(const CDeviceArchiveInfo& other);
    CDeviceArchiveInfo& operator=(const CDeviceArchiveInfo& other) = default;
    virtual ~CDeviceArchiveInfo() = default;

    // Name of the standard period equal to Period, "%u sec" for any other, or "not set" for 0.
    std::wstring GetPeriodText() const;
    // Capacity x (Period / 2) seconds; zero when either is 0.
    std::chrono::seconds GetFillTimeSpan() const;
    // The fill time as "<d>d <h>h <m>m <s>s" with zero pieces left out, or why it is unknown.
    std::wstring GetFillTimeText() const;

    std::uint32_t MinPeriod = 0;    // half-seconds
    std::uint32_t MaxPeriod = 0;    // half-seconds
    std::uint32_t Period = 0;       // half-seconds; 0 is "not set"
    std::uint32_t Capacity = 0;     // records; 0 is "not set"
    std::list<ArchPeriodDescr> Periods;

private:
    void InitPeriodList();
};
