// The in-memory copy of a KX5 logger's parameters with one change flag per writable parameter.
#pragma once

#include "comm/DevDateTime.h"

#include <array>
#include <cstdint>

// A plain value: owns no memory; copying (CopyFrom or assignment) copies every field, the flags included.
// The detected logger owns one for a KX5 logger; the settings pages keep copies by value. Not locked: one
// thread at a time.
class CKX5Info
{
public:
    static constexpr std::size_t kChannels = 3;

    CKX5Info() = default;
    CKX5Info(const CKX5Info&) = default;
    CKX5Info& operator=(const CKX5Info&) = default;
    virtual ~CKX5Info() = default;

    // Every field to zero: values, change flags and archive geometry.
    void Clear();
    void CopyFrom(const CKX5Info& source);
    // Makes each channel's unit byte agree with its sensor type: 13, 60, 61, 102 give 0x03 (°C, no
    // multiplier), 101 gives 0x53 (%), 103 gives unit code 11 (ppm) with the multiplier code kept; other
    // types keep their byte. Sets UnitsChanged when a byte changed; never clears it.
    void NormalizeChannelUnits();

    std::uint16_t Period = 0;    // half-seconds
    float Battery = 0.0f;        // volts, read only
    std::int16_t DailyCorrection = 0;    // half-seconds a day
    std::uint8_t ChannelCount = 0;
    std::array<std::uint8_t, kChannels> SensorType{};
    // Bits 7-3 the measurement unit code, bits 2-0 the multiplier code.
    std::array<std::uint8_t, kChannels> UnitByte{};
    std::array<float, kChannels> Incline{};
    std::array<float, kChannels> Offset{};
    std::array<float, kChannels> LowLimit{};
    std::array<float, kChannels> HighLimit{};
    std::array<float, kChannels> ScaleMin{};
    std::array<float, kChannels> ScaleMax{};
    DevDateTime DelayedStart{};

    bool PeriodChanged = false;
    bool DailyCorrectionChanged = false;
    bool ChannelCountChanged = false;
    bool SensorTypeChanged = false;
    bool UnitsChanged = false;
    bool InclineChanged = false;
    bool OffsetChanged = false;
    bool LowLimitChanged = false;
    bool HighLimitChanged = false;
    bool ScaleMinChanged = false;
    bool ScaleMaxChanged = false;
    bool DelayedStartChanged = false;

    // EEPROM geometry, filled by the geometry read only.
    std::uint32_t ArchiveStart = 0;
    std::uint32_t ArchiveSize = 0;
    std::uint32_t EventLogStart = 0;
    std::uint32_t EventLogSize = 0;
};
