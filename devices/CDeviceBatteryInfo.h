// CDeviceBatteryInfo, the battery-life estimate of a logger from the battery and consumption figures of its
// settings header.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class CDeviceProfileHeader;

// Estimates how long a logger's battery lasts at a temperature and a logging period, with the model of its battery
// type. A plain value built on the stack from a settings header; any thread.
class CDeviceBatteryInfo
{
public:
    explicit CDeviceBatteryInfo(const CDeviceProfileHeader& header);
    CDeviceBatteryInfo(float activeTime, float activeCurrent, float idleCurrent, float batteryCapacity,
                       std::uint8_t batteryType);
    virtual ~CDeviceBatteryInfo() = default;

    // The battery life at `temperature` (°C) and a logging period of `period` half-seconds, in whole hours, by the
    // model of the battery type; zero for another type or figures the models cannot use.
    std::chrono::hours GetLifeHours(float temperature, float period) const;

    // "---" for another battery type; "Change the battery!" for a life of zero hours; otherwise the temperature
    // followed by the whole days and, under 30 days, the remaining hours.
    std::wstring GetLifeText(float temperature, float period) const;

    // The name of a battery type; for an unknown type, the text saying it is not supported.
    static std::wstring GetBatteryTypeName(std::uint8_t batteryType);

    float ActiveTime = 0.0f;       // milliseconds of activity per logging period
    float ActiveCurrent = 0.0f;
    float IdleCurrent = 0.0f;
    float BatteryCapacity = 0.0f;  // mAh
    std::uint8_t BatteryType = 0;  // 1 Li/MnO2, 2 Li/SOCl2

private:
    // Hours before truncation, or a negative value when the figures are unusable.
    double LifeModelMnO2(double temperature, double period) const;
    double LifeModelSOCl2(double temperature, double period) const;

    bool FiguresUsable(double temperature) const;
    // Mean current in mA at a logging period of `period` half-seconds.
    double MeanCurrent(double period) const;
};
