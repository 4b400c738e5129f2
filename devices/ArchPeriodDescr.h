// One standard logging period: its length and its display name.
#pragma once

#include <cstdint>
#include <string>

struct ArchPeriodDescr
{
    ArchPeriodDescr() = default;
    ArchPeriodDescr(std::uint32_t period, std::wstring name) : Period(period), Name(std::move(name)) {}

    std::uint32_t Period = 0;    // half-seconds
    std::wstring Name;
};
