// The settings of one measuring channel of a logger and their blocks in the settings image.
#include "devices/CDeviceChannelSettings.h"

#include "devices/ImageFields_p.h"
#include "foundation/ResourceStrings.h"

#include <algorithm>

using namespace image_fields;

namespace {

// Descriptor.
constexpr std::size_t kVariableAddressAt = 0;
// The descriptor starts with the 16-bit variable address at bytes 0 and 1, so the array index
// takes byte 2 and the flags take byte 3; the processing block offset fills bytes 4 to 7.
constexpr std::size_t kArrayIndexAt = 2;
constexpr std::size_t kFlagsAt = 3;
constexpr std::size_t kProcessingOffsetAt = 4;
// Bytes 8 and 12 mean different things by version. Version 0 stores the factory incline and offset
// floats there. Versions 1 to 3 store the 32-bit sensor block offset at 8 and the calibration
// procedure byte at 12. The encoder or decoder the caller picks decides which reading applies.
constexpr std::size_t kFactoryInclineV0At = 8;
constexpr std::size_t kFactoryOffsetV0At = 12;
constexpr std::size_t kSensorOffsetAt = 8;
constexpr std::size_t kCalibrationProcedureAt = 12;

// Bits of descriptor byte 3 in versions 1 to 3; the other bits are ignored on decode and written
// 0. The version 0 encoder writes the byte as 1 or 0, which is the same as kFlagMultiLevel alone.
constexpr std::uint8_t kFlagMultiLevel = 0x01;
constexpr std::uint8_t kFlagCalibration = 0x02;
constexpr std::uint8_t kFlagSensorTypeChangeable = 0x04;
constexpr std::uint8_t kFlagInternal = 0x08;

// Processing block.
constexpr std::size_t kProcessingModeAt = 0;
// Byte 2 carries no field, so encoders leave it 0. The sensor type is decoded and encoded only for
// the full block of versions 1 to 3.
constexpr std::size_t kSensorTypeAt = 1;
constexpr std::size_t kDelayTypeAt = 3;
constexpr std::size_t kLowLimitAt = 4;
constexpr std::size_t kHighLimitAt = 8;
constexpr std::size_t kAlarmDelayAt = 12;
constexpr std::size_t kZoneFlagsAt = 16;    // zone 1, zone 2, zone 6, zones 3 and 5 coupled
// Five floats at 20, 24, 28, 32 and 36, ending at byte 39.
constexpr std::size_t kLevelsAt = 20;
// Five 32-bit delays fill bytes 40 to 59. The per-zone delay-type bytes take 60 to 64 and the
// violation bytes 65 to 69, which is the last byte the version 0 block uses; its bytes 70 and 71
// stay 0.
constexpr std::size_t kZoneDelaysAt = 40;
constexpr std::size_t kZoneDelayTypesAt = 60;
constexpr std::size_t kZoneViolationsAt = 65;
// From here on the fields exist only in the 92-byte block of versions 1 to 3. The unit takes 70
// and 71 and the multiplier 72; bytes 73 to 75 are unused. Four floats at 76, 80, 84 and 88 end
// exactly at byte 91.
constexpr std::size_t kUnitAt = 70;
constexpr std::size_t kMultiplierAt = 72;
constexpr std::size_t kInclineAt = 76;
constexpr std::size_t kOffsetAt = 80;
constexpr std::size_t kScaleMinAt = 84;
constexpr std::size_t kScaleMaxAt = 88;

// Sensor block.
constexpr std::size_t kFactoryInclineAt = 0;
// The sensor block holds the factory incline at 0 and offset at 4, the physical channel at 8, the
// flags at 9 and the mask at 10 to 15, together kSensorBytesV1. Version 3 adds seven 16-bit
// parameters at 16 to 29; bytes 30 and 31 stay 0.
constexpr std::size_t kFactoryOffsetAt = 4;
constexpr std::size_t kPhysicalChannelAt = 8;
constexpr std::size_t kSensorFlagsAt = 9;
constexpr std::size_t kSensorMaskAt = 10;
constexpr std::size_t kSensorMaskBytes = 6;
constexpr std::size_t kCalibrationParamsAt = 16;
constexpr std::uint8_t kFlagCorrectionAllowed = 0x01;

// Each name is the first id plus the value, with the value capped at the named count. For example,
// processing mode 7 gives 40790 + min(7, 3) = 40793, the shared text for any value past the last
// named one.
constexpr std::uint32_t IDS_PROCESSING_MODE_FIRST = 40790;    // modes 0..2, then "not defined"
constexpr std::uint32_t IDS_VIOLATION_COUNT_TYPE_FIRST = 40800;    // types 0..1, then "not defined"

std::wstring NameFromRange(std::uint32_t firstId, std::uint32_t value, std::uint32_t namedCount)
{
    // The cap keeps any value, however large, inside the named ids plus one.
    return LoadResourceString(firstId + std::min(value, namedCount));
}

}

CDeviceChannelSettings::CDeviceChannelSettings()
{
    // The fields have no in-class initializers, so this call is the only thing that gives a new
    // channel defined values.
    Reset();
}

CDeviceChannelSettings::CDeviceChannelSettings(const CDeviceChannelSettings& other)
{
    // Members are default-constructed first and then overwritten field by field by CopyFrom.
    CopyFrom(other);
}

CDeviceChannelSettings& CDeviceChannelSettings::operator=(const CDeviceChannelSettings& other)
{
    // Skips self-assignment, which would otherwise reach the vector assign with iterators into
    // itself.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CDeviceChannelSettings::Reset()
{
    // The reset values are not all zero (0xFFFF, 255, Internal true, DelayType 1, zones enabled).
    // A reset channel therefore differs from one decoded from an all-zero block.
    VariableAddress = 0xFFFF;
    ArrayIndex = 255;
    MultiLevelSupported = false;
    CalibrationSupported = false;
    SensorTypeChangeable = false;
    Internal = true;
    ProcessingBlockOffset = 0;
    SensorBlockOffset = 0;
    CalibrationProcedure = 0;

    FactoryIncline = 0.0f;
    FactoryOffset = 0.0f;
    PhysicalChannel = 0;
    CorrectionAllowed = false;
    AllowedSensorTypes.clear();
    CalibrationParams.fill(0);

    SensorType = 255;
    Unit = 0;
    Multiplier = 0;
    ScaleMin = 0.0f;
    ScaleMax = 0.0f;
    Incline = 0.0f;
    Offset = 0.0f;
    ProcessingMode = 0;
    LowLimit = 0.0f;
    HighLimit = 0.0f;
    AlarmDelay = 0;
    DelayType = 1;
    Levels.fill(0.0f);
    Zones.fill(AlarmZone{});
    ZoneEnabled.fill(true);
    Zones3And5Coupled = false;
}

void CDeviceChannelSettings::CopyFrom(const CDeviceChannelSettings& source)
{
    // Together the three helpers cover every field, so a copy compares equal with the defaulted
    // operator==.
    CopyCommonSettings(source);
    CopySensorSettings(source);
    CopyProcessingSettings(source);
}

void CDeviceChannelSettings::CopyCommonSettings(const CDeviceChannelSettings& source)
{
    VariableAddress = source.VariableAddress;
    ArrayIndex = source.ArrayIndex;
    MultiLevelSupported = source.MultiLevelSupported;
    CalibrationSupported = source.CalibrationSupported;
    SensorTypeChangeable = source.SensorTypeChangeable;
    Internal = source.Internal;
    ProcessingBlockOffset = source.ProcessingBlockOffset;
    SensorBlockOffset = source.SensorBlockOffset;
    CalibrationProcedure = source.CalibrationProcedure;
}

void CDeviceChannelSettings::CopySensorSettings(const CDeviceChannelSettings& source)
{
    FactoryIncline = source.FactoryIncline;
    FactoryOffset = source.FactoryOffset;
    PhysicalChannel = source.PhysicalChannel;
    CorrectionAllowed = source.CorrectionAllowed;
    // vector::assign from an iterator range requires that the iterators do not point into the
    // vector itself; the check keeps a public call with `this` as source within that rule.
    if (&source != this)
        AllowedSensorTypes.assign(source.AllowedSensorTypes.begin(), source.AllowedSensorTypes.end());
    CalibrationParams = source.CalibrationParams;
}

void CDeviceChannelSettings::CopyProcessingSettings(const CDeviceChannelSettings& source)
{
    SensorType = source.SensorType;
    Unit = source.Unit;
    Multiplier = source.Multiplier;
    ScaleMin = source.ScaleMin;
    ScaleMax = source.ScaleMax;
    Incline = source.Incline;
    Offset = source.Offset;
    ProcessingMode = source.ProcessingMode;
    LowLimit = source.LowLimit;
    HighLimit = source.HighLimit;
    AlarmDelay = source.AlarmDelay;
    DelayType = source.DelayType;
    Levels = source.Levels;
    Zones = source.Zones;
    ZoneEnabled = source.ZoneEnabled;
    Zones3And5Coupled = source.Zones3And5Coupled;
}

CDeviceChannelSettings CDeviceChannelSettings::FromBlocksV0(Descriptor descriptor,
                                                            std::span<const std::uint8_t, kProcessingBytesV0> processing)
{
    // Fields version 0 does not carry keep their reset values, among them SensorBlockOffset 0,
    // Internal true, SensorType 255 and empty AllowedSensorTypes.
    CDeviceChannelSettings channel;
    channel.VariableAddress = GetU16(descriptor, kVariableAddressAt);
    channel.ArrayIndex = descriptor[kArrayIndexAt];
    // Version 0 has the whole byte for the one flag it knows.
    channel.MultiLevelSupported = GetByteFlag(descriptor, kFlagsAt);
    channel.ProcessingBlockOffset = GetU32(descriptor, kProcessingOffsetAt);
    channel.FactoryIncline = GetF32(descriptor, kFactoryInclineV0At);
    channel.FactoryOffset = GetF32(descriptor, kFactoryOffsetV0At);
    // Only the shared processing fields are read. The unit, multiplier, incline, offset, scale and
    // sensor type stay at their reset values.
    channel.DecodeProcessing(processing, false);
    return channel;
}

CDeviceChannelSettings CDeviceChannelSettings::FromBlocksV1(Descriptor descriptor,
                                                            std::span<const std::uint8_t, kProcessingBytesV1> processing,
                                                            std::span<const std::uint8_t, kSensorBytesV1> sensor)
{
    CDeviceChannelSettings channel;
    channel.DecodeDescriptorV1(descriptor);
    channel.DecodeProcessing(processing, true);
    channel.DecodeSensor(sensor);
    return channel;
}

CDeviceChannelSettings CDeviceChannelSettings::FromBlocksV3(Descriptor descriptor,
                                                            std::span<const std::uint8_t, kProcessingBytesV1> processing,
                                                            std::span<const std::uint8_t, kSensorBytesV3> sensor)
{
    CDeviceChannelSettings channel;
    channel.DecodeDescriptorV1(descriptor);
    channel.DecodeProcessing(processing, true);
    // The first 16 bytes of the version 3 sensor block have the version 1 layout, so the same
    // decoder reads them before the calibration parameters.
    channel.DecodeSensor(sensor.first<kSensorBytesV1>());
    for (std::size_t i = 0; i < kCalibrationParamCount; ++i)
        channel.CalibrationParams[i] = GetU16(sensor, kCalibrationParamsAt + 2 * i);
    return channel;
}

void CDeviceChannelSettings::DecodeDescriptorV1(Descriptor descriptor)
{
    VariableAddress = GetU16(descriptor, kVariableAddressAt);
    ArrayIndex = descriptor[kArrayIndexAt];
    // Each of the four flags is one bit. For example, a byte of 0x0A sets CalibrationSupported and
    // Internal and clears the other two.
    const std::uint8_t flags = descriptor[kFlagsAt];
    MultiLevelSupported = (flags & kFlagMultiLevel) != 0;
    CalibrationSupported = (flags & kFlagCalibration) != 0;
    SensorTypeChangeable = (flags & kFlagSensorTypeChangeable) != 0;
    Internal = (flags & kFlagInternal) != 0;
    ProcessingBlockOffset = GetU32(descriptor, kProcessingOffsetAt);
    SensorBlockOffset = GetU32(descriptor, kSensorOffsetAt);
    CalibrationProcedure = descriptor[kCalibrationProcedureAt];
}

// The block has no fixed extent here; its size comes from the fixed-extent spans of the callers.
// With `full` false the highest byte read is 69, within the 72-byte version 0 block; with `full`
// true it is 91, within 92.
void CDeviceChannelSettings::DecodeProcessing(std::span<const std::uint8_t> block, bool full)
{
    ProcessingMode = block[kProcessingModeAt];
    DelayType = block[kDelayTypeAt];
    LowLimit = GetF32(block, kLowLimitAt);
    HighLimit = GetF32(block, kHighLimitAt);
    AlarmDelay = GetU32(block, kAlarmDelayAt);
    for (std::size_t i = 0; i < ZoneEnabled.size(); ++i)
        ZoneEnabled[i] = GetByteFlag(block, kZoneFlagsAt + i);
    // Byte 19, right after the three zone flags.
    Zones3And5Coupled = GetByteFlag(block, kZoneFlagsAt + 3);
    for (std::size_t i = 0; i < kLevelCount; ++i)
        Levels[i] = GetF32(block, kLevelsAt + 4 * i);
    for (std::size_t i = 0; i < kZoneCount; ++i) {
        Zones[i].Delay = GetU32(block, kZoneDelaysAt + 4 * i);
        Zones[i].DelayType = block[kZoneDelayTypesAt + i];
        Zones[i].Violations = block[kZoneViolationsAt + i];
    }
    if (!full)
        return;
    SensorType = block[kSensorTypeAt];
    Unit = GetU16(block, kUnitAt);
    // The multiplier is read as a signed byte, so 0xFF decodes as −1.
    Multiplier = GetS8(block, kMultiplierAt);
    Incline = GetF32(block, kInclineAt);
    Offset = GetF32(block, kOffsetAt);
    ScaleMin = GetF32(block, kScaleMinAt);
    ScaleMax = GetF32(block, kScaleMaxAt);
}

void CDeviceChannelSettings::DecodeSensor(std::span<const std::uint8_t> block)
{
    FactoryIncline = GetF32(block, kFactoryInclineAt);
    FactoryOffset = GetF32(block, kFactoryOffsetAt);
    PhysicalChannel = block[kPhysicalChannelAt];
    CorrectionAllowed = (block[kSensorFlagsAt] & kFlagCorrectionAllowed) != 0;
    // DecodeSensorMask appends, so the list holds only this block's codes because the channel was
    // freshly reset before this call.
    DecodeSensorMask(block.subspan(kSensorMaskAt).first<kSensorMaskBytes>(), AllowedSensorTypes);
}

bool CDeviceChannelSettings::EncodeDescriptorV0(std::span<std::uint8_t, kDescriptorBytes> block) const
{
    // Zeroing first is what makes unused bytes and absent fields come out 0.
    std::fill(block.begin(), block.end(), 0);
    PutU16(block, kVariableAddressAt, VariableAddress);
    block[kArrayIndexAt] = ArrayIndex;
    // The version 0 flag byte holds only multi-level support; the other three flags are not
    // stored.
    block[kFlagsAt] = MultiLevelSupported ? 1 : 0;
    PutU32(block, kProcessingOffsetAt, ProcessingBlockOffset);
    PutF32(block, kFactoryInclineV0At, FactoryIncline);
    PutF32(block, kFactoryOffsetV0At, FactoryOffset);
    return true;
}

bool CDeviceChannelSettings::EncodeDescriptorV1(std::span<std::uint8_t, kDescriptorBytes> block) const
{
    std::fill(block.begin(), block.end(), 0);
    PutU16(block, kVariableAddressAt, VariableAddress);
    block[kArrayIndexAt] = ArrayIndex;
    // For example, multi-level and internal give 0x01 | 0x08 = 0x09.
    block[kFlagsAt] = static_cast<std::uint8_t>((MultiLevelSupported ? kFlagMultiLevel : 0)
                                                | (CalibrationSupported ? kFlagCalibration : 0)
                                                | (SensorTypeChangeable ? kFlagSensorTypeChangeable : 0)
                                                | (Internal ? kFlagInternal : 0));
    PutU32(block, kProcessingOffsetAt, ProcessingBlockOffset);
    PutU32(block, kSensorOffsetAt, SensorBlockOffset);
    block[kCalibrationProcedureAt] = CalibrationProcedure;
    return true;
}

bool CDeviceChannelSettings::EncodeProcessingV0(std::span<std::uint8_t, kProcessingBytesV0> block) const
{
    EncodeProcessing(block, false);
    return true;
}

bool CDeviceChannelSettings::EncodeProcessingV1(std::span<std::uint8_t, kProcessingBytesV1> block) const
{
    EncodeProcessing(block, true);
    return true;
}

void CDeviceChannelSettings::EncodeProcessing(std::span<std::uint8_t> block, bool full) const
{
    // Numbers kept wider in memory are cut to their low byte below, so a ProcessingMode of 0x102
    // is written as 2.
    std::fill(block.begin(), block.end(), 0);
    // Numbers kept wider in memory go to the wire as their low byte.
    block[kProcessingModeAt] = static_cast<std::uint8_t>(ProcessingMode);
    block[kDelayTypeAt] = static_cast<std::uint8_t>(DelayType);
    PutF32(block, kLowLimitAt, LowLimit);
    PutF32(block, kHighLimitAt, HighLimit);
    PutU32(block, kAlarmDelayAt, AlarmDelay);
    for (std::size_t i = 0; i < ZoneEnabled.size(); ++i)
        block[kZoneFlagsAt + i] = ZoneEnabled[i] ? 1 : 0;
    // Byte 19 holds the zones 3 and 5 coupling, following the three zone-enabled bytes.
    block[kZoneFlagsAt + 3] = Zones3And5Coupled ? 1 : 0;
    for (std::size_t i = 0; i < kLevelCount; ++i)
        PutF32(block, kLevelsAt + 4 * i, Levels[i]);
    for (std::size_t i = 0; i < kZoneCount; ++i) {
        PutU32(block, kZoneDelaysAt + 4 * i, Zones[i].Delay);
        block[kZoneDelayTypesAt + i] = static_cast<std::uint8_t>(Zones[i].DelayType);
        block[kZoneViolationsAt + i] = Zones[i].Violations;
    }
    // The version 0 block stops here, so the unit, scale and correction fields of a channel are
    // lost when it is written in the version 0 layout.
    if (!full)
        return;
    block[kSensorTypeAt] = SensorType;
    PutU16(block, kUnitAt, Unit);
    PutS8(block, kMultiplierAt, Multiplier);
    PutF32(block, kInclineAt, Incline);
    PutF32(block, kOffsetAt, Offset);
    PutF32(block, kScaleMinAt, ScaleMin);
    PutF32(block, kScaleMaxAt, ScaleMax);
}

bool CDeviceChannelSettings::EncodeSensorV1(std::span<std::uint8_t, kSensorBytesV1> block) const
{
    EncodeSensor(block);
    return true;
}

bool CDeviceChannelSettings::EncodeSensorV3(std::span<std::uint8_t, kSensorBytesV3> block) const
{
    EncodeSensor(block);
    // EncodeSensor has already zeroed all 32 bytes, so bytes 30 and 31 stay 0.
    for (std::size_t i = 0; i < kCalibrationParamCount; ++i)
        PutU16(block, kCalibrationParamsAt + 2 * i, CalibrationParams[i]);
    return true;
}

void CDeviceChannelSettings::EncodeSensor(std::span<std::uint8_t> block) const
{
    // Zeroing also matters for the mask, because EncodeSensorMask only ORs bits in.
    std::fill(block.begin(), block.end(), 0);
    PutF32(block, kFactoryInclineAt, FactoryIncline);
    PutF32(block, kFactoryOffsetAt, FactoryOffset);
    block[kPhysicalChannelAt] = PhysicalChannel;
    block[kSensorFlagsAt] = CorrectionAllowed ? kFlagCorrectionAllowed : 0;
    EncodeSensorMask(AllowedSensorTypes, block.subspan(kSensorMaskAt).first<kSensorMaskBytes>());
}

void CDeviceChannelSettings::DecodeSensorMask(std::span<const std::uint8_t, 6> mask, std::vector<int>& codes)
{
    // Bit b lives in byte b / 8 at position b % 8. For example, bit 14 is byte 1, bit 6, and
    // appends code 20. Because bits 43 to 46 all map to 254, that code can be appended up to four
    // times.
    for (std::size_t bit = 0; bit < SensorTypeCodeTable.size(); ++bit) {
        if ((mask[bit / 8] >> (bit % 8)) & 1)
            codes.push_back(SensorTypeCodeTable[bit]);
    }
}

void CDeviceChannelSettings::EncodeSensorMask(const std::vector<int>& codes, std::span<std::uint8_t, 6> mask)
{
    for (const int code : codes) {
        // std::find returns the first matching row, so code 254 always sets bit 43, whichever of
        // bits 43 to 46 it was decoded from.
        const auto row = std::find(SensorTypeCodeTable.begin(), SensorTypeCodeTable.end(), code);
        if (row == SensorTypeCodeTable.end())
            continue;
        const auto bit = static_cast<std::size_t>(row - SensorTypeCodeTable.begin());
        // For example, code 20 is row 14, so byte 1 gets 0x40 ORed in. A code listed twice sets
        // the same bit twice, with no further effect.
        mask[bit / 8] = static_cast<std::uint8_t>(mask[bit / 8] | (1u << (bit % 8)));
    }
}

std::wstring CDeviceChannelSettings::GetProcessingModeName(std::uint32_t mode)
{
    // Modes 0 to 2 have their own texts; any higher value gives 40793.
    return NameFromRange(IDS_PROCESSING_MODE_FIRST, mode, 3);
}

std::wstring CDeviceChannelSettings::GetViolationCountTypeName(std::uint32_t type)
{
    // Types 0 and 1 have their own texts; any higher value gives 40802.
    return NameFromRange(IDS_VIOLATION_COUNT_TYPE_FIRST, type, 2);
}
