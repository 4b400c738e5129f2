// Battery-life models of the two battery types and their texts.
#include "devices/CDeviceBatteryInfo.h"

#include "devices/CDeviceProfileHeader.h"
#include "foundation/NumberText.h"
#include "foundation/ResourceStrings.h"

#include <cmath>

namespace {

constexpr std::uint32_t IDS_BATTERY_CHANGE = 40900;
constexpr std::uint32_t IDS_BATTERY_LIFE_AT_TEMPERATURE = 40901;
constexpr std::uint32_t IDS_BATTERY_TYPE_UNSUPPORTED = 40902;
constexpr std::uint32_t IDS_SPAN_DAYS = 40209;
constexpr std::uint32_t IDS_SPAN_HOURS = 40210;

constexpr std::uint8_t kTypeMnO2 = 1;
constexpr std::uint8_t kTypeSOCl2 = 2;

}  // namespace

CDeviceBatteryInfo::CDeviceBatteryInfo(const CDeviceProfileHeader& header)
    : CDeviceBatteryInfo(header.ActiveTime, header.ActiveCurrent, header.IdleCurrent, header.BatteryCapacity,
                         header.BatteryType)
{
}

CDeviceBatteryInfo::CDeviceBatteryInfo(float activeTime, float activeCurrent, float idleCurrent,
                                       float batteryCapacity, std::uint8_t batteryType)
    : ActiveTime(activeTime),
      ActiveCurrent(activeCurrent),
      IdleCurrent(idleCurrent),
      BatteryCapacity(batteryCapacity),
      BatteryType(batteryType)
{
}

bool CDeviceBatteryInfo::FiguresUsable(double temperature) const
{
    // Zero currents or active time, a capacity that is not positive, or a temperature below -30
    // make the models meaningless, so GetLifeHours returns 0 for them.
    return IdleCurrent != 0.0f && ActiveCurrent != 0.0f && ActiveTime != 0.0f && BatteryCapacity > 0.0f &&
           temperature >= -30.0;
}

double CDeviceBatteryInfo::MeanCurrent(double period) const
{
    // Period is in half-seconds, so 20 gives 10000 ms. The mean weights the active current by
    // ActiveTime and the idle current by the rest of the period: ActiveTime 100, ActiveCurrent 5
    // and IdleCurrent 0.01 at period 20 give (99 + 500) / 10000 / 1000.
    const double periodMs = 500.0 * period;
    return ((periodMs - ActiveTime) * IdleCurrent + ActiveCurrent * ActiveTime) / periodMs / 1000.0;
}

double CDeviceBatteryInfo::LifeModelMnO2(double temperature, double period) const
{
    const double t = temperature > 20.0 ? 20.0 : temperature;
    const double periodMs = 500.0 * period;
    // The active share is floored at 0.01 and the temperature is capped at 20, so warmer readings
    // are modelled as 20 and belowTwenty is never negative.
    double activeShare = ActiveTime / periodMs;
    if (activeShare < 0.01)
        activeShare = 0.01;
    const double belowTwenty = 20.0 - t;
    const double k = 9.93 * std::exp(-2.31 * activeShare) * (1.0 - (t + 30.0) / 50.0) - belowTwenty / 50.0 + 1.0;
    const double charge = std::exp(-1.1687 * (1.0 + belowTwenty / 10.0)) * 3.165 * BatteryCapacity * 0.93 * k;
    return charge / MeanCurrent(period);
}

double CDeviceBatteryInfo::LifeModelSOCl2(double temperature, double period) const
{
    // Capacity is scaled by a factor linear in temperature within each band: below 0 it is 0.25 +
    // 0.003125 t, from 0 to 25 it is 0.25 + 0.0075 t (0.4 at 20), from 25 to 45 it is 0.515625 -
    // 0.003125 t, and from 45 it is 0.25 - 0.0041667 t, which at the cap of 60 is just below zero,
    // so GetLifeHours yields 0.
    const double t = temperature > 60.0 ? 60.0 : temperature;
    double intercept = 0.25;
    double slope = 0.003125;
    if (t >= 45.0) {
        slope = -0.0041667;
    } else if (t >= 25.0) {
        intercept = 0.515625;
        slope = -0.003125;
    } else if (t >= 0.0) {
        slope = 0.0075;
    }
    return (intercept + slope * t) * BatteryCapacity / MeanCurrent(period);
}

std::chrono::hours CDeviceBatteryInfo::GetLifeHours(float temperature, float period) const
{
    if ((BatteryType != kTypeMnO2 && BatteryType != kTypeSOCl2) || !FiguresUsable(temperature))
        return std::chrono::hours(0);
    const double hours =
        BatteryType == kTypeMnO2 ? LifeModelMnO2(temperature, period) : LifeModelSOCl2(temperature, period);
    // A period of 0 divides by zero; a negative mean current gives a negative life.
    if (!(hours > 0.0) || !std::isfinite(hours))
        return std::chrono::hours(0);
    // Truncates to whole hours, so 23.9 h becomes 23.
    return std::chrono::hours(static_cast<std::int64_t>(hours));
}

std::wstring CDeviceBatteryInfo::GetLifeText(float temperature, float period) const
{
    // An unknown type shows dashes rather than the battery-change text, which is kept for a life
    // of 0 hours.
    if (BatteryType != kTypeMnO2 && BatteryType != kTypeSOCl2)
        return L"---";
    const std::int64_t hours = GetLifeHours(temperature, period).count();
    if (hours == 0)
        return LoadResourceString(IDS_BATTERY_CHANGE);
    std::wstring text = FormatResourceString(IDS_BATTERY_LIFE_AT_TEMPERATURE, FormatG(temperature)) + L" ";
    const std::uint64_t days = static_cast<std::uint64_t>(hours / 24);
    // Days appear from 24 hours on, and leftover hours only below 30 days: 50 h reads as 2 days 2
    // hours, 800 h as 33 days.
    if (hours >= 24)
        text += FormatResourceString(IDS_SPAN_DAYS, days) + L" ";
    if (days < 30 && hours % 24 != 0)
        text += FormatResourceString(IDS_SPAN_HOURS, static_cast<std::uint64_t>(hours % 24));
    return text;
}

std::wstring CDeviceBatteryInfo::GetBatteryTypeName(std::uint8_t batteryType)
{
    switch (batteryType) {
    case kTypeMnO2:
        // The letters after the degree signs are the Cyrillic capital Es, as the name has always been shown.
        return L"Li/MnO2 (-30\u00B0\u0421\u2026+70\u00B0\u0421, Renata)";
    case kTypeSOCl2:
        return L"Li/SOCl2 (-30\u00B0C\u2026+60\u00B0C)";
    default:
        // Any other type code is shown by its number in the unsupported-type text.
        return FormatResourceString(IDS_BATTERY_TYPE_UNSUPPORTED, static_cast<unsigned>(batteryType));
    }
}
