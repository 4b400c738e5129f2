// The settings of one measuring channel of a logger and their blocks in the settings image.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One channel of a settings image: the common part (the 16-byte descriptor: where the values come from and
// where the channel's blocks lie), the sensor part (factory settings) and the processing part (user settings).
// A plain value owned by a CDeviceProfileBody or copied by the settings pages; one thread at a time.
class CDeviceChannelSettings
{
public:
    static constexpr std::size_t kDescriptorBytes = 16;
    static constexpr std::size_t kProcessingBytesV0 = 72;
    static constexpr std::size_t kProcessingBytesV1 = 92;
    static constexpr std::size_t kSensorBytesV1 = 16;
    static constexpr std::size_t kSensorBytesV3 = 32;
    static constexpr std::size_t kZoneCount = 5;
    static constexpr std::size_t kLevelCount = 5;
    static constexpr std::size_t kCalibrationParamCount = 7;

    // Sensor type code of each bit of the 48-bit allowed-sensor mask; code 254 holds bits 43 to 46.
    static constexpr std::array<int, 48> SensorTypeCodeTable = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,                // bits 0-13
        20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,                            // bits 14-24
        40, 41, 42, 43, 44,                                                    // bits 25-29
        50, 51, 52,                                                            // bits 30-32
        60, 61, 62, 63,                                                        // bits 33-36
        80, 81, 85, 92, 95, 96,                                                // bits 37-42
        254, 254, 254, 254, 255};                                              // bits 43-47

    using Descriptor = std::span<const std::uint8_t, kDescriptorBytes>;

    // One alarm zone of the multi-level processing.
    struct AlarmZone
    {
        std::uint32_t Delay = 0;        // seconds
        std::uint32_t DelayType = 1;    // 8-bit on the wire: 0 total for all violations, 1 for each violation
        std::uint8_t Violations = 0;

        bool operator==(const AlarmZone&) const = default;
    };

    CDeviceChannelSettings();
    CDeviceChannelSettings(const CDeviceChannelSettings& other);
    CDeviceChannelSettings& operator=(const CDeviceChannelSettings& other);
    virtual ~CDeviceChannelSettings() = default;

    bool operator==(const CDeviceChannelSettings&) const = default;

    // Every field to its reset value; the allowed sensor types are emptied.
    void Reset();
    // The common part, then the sensor part, then the processing part.
    void CopyFrom(const CDeviceChannelSettings& source);
    // FactoryIncline, FactoryOffset, PhysicalChannel, CorrectionAllowed, AllowedSensorTypes, CalibrationParams.
    void CopySensorSettings(const CDeviceChannelSettings& source);
    // Every field of the processing part.
    void CopyProcessingSettings(const CDeviceChannelSettings& source);

    // A channel at its reset values decoded from its blocks: body version 0 (the factory incline and offset
    // travel in the descriptor, there is no sensor block), versions 1 and 2, and version 3.
    static CDeviceChannelSettings FromBlocksV0(Descriptor descriptor,
                                               std::span<const std::uint8_t, kProcessingBytesV0> processing);
    static CDeviceChannelSettings FromBlocksV1(Descriptor descriptor,
                                               std::span<const std::uint8_t, kProcessingBytesV1> processing,
                                               std::span<const std::uint8_t, kSensorBytesV1> sensor);
    static CDeviceChannelSettings FromBlocksV3(Descriptor descriptor,
                                               std::span<const std::uint8_t, kProcessingBytesV1> processing,
                                               std::span<const std::uint8_t, kSensorBytesV3> sensor);

    // Each encoder overwrites its whole block: bytes that carry no field are written 0. They return true.
    bool EncodeDescriptorV0(std::span<std::uint8_t, kDescriptorBytes> block) const;
    // Body versions 1 to 3.
    bool EncodeDescriptorV1(std::span<std::uint8_t, kDescriptorBytes> block) const;
    bool EncodeProcessingV0(std::span<std::uint8_t, kProcessingBytesV0> block) const;
    // Body versions 1 to 3.
    bool EncodeProcessingV1(std::span<std::uint8_t, kProcessingBytesV1> block) const;
    // Body versions 1 and 2.
    bool EncodeSensorV1(std::span<std::uint8_t, kSensorBytesV1> block) const;
    bool EncodeSensorV3(std::span<std::uint8_t, kSensorBytesV3> block) const;

    // Appends the code of every set bit of the 6-byte mask, bit 0 of byte 0 first.
    static void DecodeSensorMask(std::span<const std::uint8_t, 6> mask, std::vector<int>& codes);
    // Sets, for each code, the first bit whose table entry holds it; a code not in the table sets nothing.
    static void EncodeSensorMask(const std::vector<int>& codes, std::span<std::uint8_t, 6> mask);

    // 40790..40793.
    static std::wstring GetProcessingModeName(std::uint32_t mode);
    // 40800..40802.
    static std::wstring GetViolationCountTypeName(std::uint32_t type);

    // Common part.
    std::uint16_t VariableAddress;
    std::uint8_t ArrayIndex;
    bool MultiLevelSupported;
    bool CalibrationSupported;
    bool SensorTypeChangeable;
    bool Internal;
    std::uint32_t ProcessingBlockOffset;
    std::uint32_t SensorBlockOffset;
    std::uint8_t CalibrationProcedure;

    // Sensor part.
    float FactoryIncline;
    float FactoryOffset;
    std::uint8_t PhysicalChannel;
    bool CorrectionAllowed;
    std::vector<int> AllowedSensorTypes;
    // Points 1 and 2 in ohms, then R1, R2, Rcb, Rref1, Rref2 in tens of ohms (body version 3).
    std::array<std::uint16_t, kCalibrationParamCount> CalibrationParams;

    // Processing part.
    std::uint8_t SensorType;
    std::uint16_t Unit;
    std::int8_t Multiplier;
    float ScaleMin;
    float ScaleMax;
    float Incline;
    float Offset;
    std::uint32_t ProcessingMode;    // 8-bit on the wire: 0 none, 1 minimum/maximum, 2 multi-level
    float LowLimit;
    float HighLimit;
    std::uint32_t AlarmDelay;        // seconds
    std::uint32_t DelayType;         // 8-bit on the wire
    std::array<float, kLevelCount> Levels;
    // Zones 1, 2, 3, 5 and 6; zone 4 is the zone without alarm.
    std::array<AlarmZone, kZoneCount> Zones;
    // Zones 1, 2 and 6 in use.
    std::array<bool, 3> ZoneEnabled;
    bool Zones3And5Coupled;

private:
    void CopyCommonSettings(const CDeviceChannelSettings& source);
    // The processing fields of all versions, then, when `full`, those of versions 1 to 3.
    void DecodeProcessing(std::span<const std::uint8_t> block, bool full);
    void EncodeProcessing(std::span<std::uint8_t> block, bool full) const;
    void DecodeDescriptorV1(Descriptor descriptor);
    void DecodeSensor(std::span<const std::uint8_t> block);
    void EncodeSensor(std::span<std::uint8_t> block) const;
};
