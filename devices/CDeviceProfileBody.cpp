// The body of a logger's settings image: logging and alarm settings and one channel per channel block.
#include "devices/CDeviceProfileBody.h"

#include "database/CFile.h"
#include "devices/DeviceProfileStrings_p.h"
#include "devices/ImageFields_p.h"
#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <array>
#include <stdexcept>

using namespace image_fields;
using namespace profile_strings;

namespace {

// Byte offsets inside the 24-byte common part that follows the descriptor table; since AlarmOn
// sits at 18, the start time read with GetDateTime at 12 has bytes 12 to 17.
constexpr std::size_t kPeriodAt = 0;
constexpr std::size_t kArchiveModeAt = 2;
constexpr std::size_t kStartModeAt = 3;
constexpr std::size_t kStartDelayAt = 4;
constexpr std::size_t kAlarmDelayAt = 8;
constexpr std::size_t kStartTimeAt = 12;
constexpr std::size_t kAlarmOnAt = 18;
constexpr std::size_t kButtonActionsAt = 19;
constexpr std::size_t kOperatingTemperatureAt = 20;
constexpr std::size_t kReportLanguageAt = 21;    // version 1 on
constexpr std::size_t kReportFormatAt = 22;      // version 1 on
constexpr std::size_t kReportRangeAt = 23;       // version 2 on

// Parse and Pack both refuse any BodyVersion above this before touching the image.
constexpr std::uint8_t kLastBodyVersion = 3;

// Block offsets inside a channel descriptor.
constexpr std::size_t kProcessingOffsetAt = 4;
// Both offsets are 32-bit positions counted from the image's first byte, because ReadBlockAt and
// WriteBlockAt seek to them directly; version 0 channels use only the processing offset.
constexpr std::size_t kSensorOffsetAt = 8;

using Channel = CDeviceChannelSettings;

// Version 0 has the short processing block; every later version uses the V1 size.
std::uint32_t ProcessingBytes(std::uint8_t version)
{
    return version == 0 ? Channel::kProcessingBytesV0 : Channel::kProcessingBytesV1;
}

// Version 0 channels have no sensor block, version 3 has the V3 size, and versions 1 and 2 have
// the V1 size.
std::uint32_t SensorBytes(std::uint8_t version)
{
    switch (version) {
    case 0:
        return 0;
    case 3:
        return Channel::kSensorBytesV3;
    default:
        return Channel::kSensorBytesV1;
    }
}

// Whether `count` bytes from `offset` lie inside an image of `length` bytes.
bool Inside(std::uint64_t offset, std::uint64_t count, std::uint64_t length)
{
    // Comparing offset with length first keeps `length - offset` from wrapping and avoids `offset
    // + count`, which could overflow for an offset taken from a descriptor. For example, offset
    // 100, count 8 and length 104 give 8 <= 4, which is false.
    return offset <= length && count <= length - offset;
}

// Reads `block.size()` bytes at `offset` and comes back to where it was. False when the block does not lie
// inside the image.
bool ReadBlockAt(CFile& image, std::uint64_t offset, std::span<std::uint8_t> block)
{
    // The old position is restored even after a short read, so the caller's walk through the
    // descriptor table goes on from the next descriptor; when the bounds check fails, no seek has
    // happened.
    const std::uint64_t back = image.GetPosition();
    if (!Inside(offset, block.size(), image.GetLength()) || !image.Seek(offset))
        return false;
    const bool read = image.Read(block.data(), block.size()) == static_cast<std::int64_t>(block.size());
    return image.Seek(back) && read;
}

// The write counterpart of ReadBlockAt: the bounds check keeps a write from lengthening the image,
// and the position comes back for the next descriptor.
bool WriteBlockAt(CFile& image, std::uint64_t offset, std::span<const std::uint8_t> block)
{
    const std::uint64_t back = image.GetPosition();
    if (!Inside(offset, block.size(), image.GetLength()) || !image.Seek(offset))
        return false;
    const bool written = image.Write(block.data(), block.size());
    return image.Seek(back) && written;
}

}

CDeviceProfileBody::CDeviceProfileBody(const CDeviceProfileBody& other)
{
    *this = other;
}

CDeviceProfileBody& CDeviceProfileBody::operator=(const CDeviceProfileBody& other)
{
    // Without this check, Channels.assign would empty other.Channels before anything was copied
    // from it.
    if (this == &other)
        return *this;
    BodyVersion = other.BodyVersion;
    ChannelBlockCount = other.ChannelBlockCount;
    ChannelCount = other.ChannelCount;
    // Channels is sized by ChannelBlockCount, not by other.Channels: a source with 2 blocks and 3
    // channels yields 2 channels, and one with 3 blocks and 1 channel yields channel 0 copied and
    // channels 1 and 2 at reset values.
    Channels.assign(ChannelBlockCount, CDeviceChannelSettings());
    const std::size_t copied = std::min<std::size_t>(ChannelBlockCount, other.Channels.size());
    for (std::size_t i = 0; i < copied; ++i)
        Channels[i].CopyFrom(other.Channels[i]);
    Period = other.Period;
    ArchiveMode = other.ArchiveMode;
    StartMode = other.StartMode;
    StartDelay = other.StartDelay;
    AlarmDelay = other.AlarmDelay;
    StartTime = other.StartTime;
    // The wire state is copied along with StartTime, so a copy packs the same start-time bytes as
    // the profile it came from.
    m_startTimeWire = other.m_startTimeWire;
    AlarmOn = other.AlarmOn;
    ButtonActions = other.ButtonActions;
    OperatingTemperature = other.OperatingTemperature;
    ReportLanguage = other.ReportLanguage;
    ReportFormat = other.ReportFormat;
    ReportRange = other.ReportRange;
    return *this;
}

CDeviceChannelSettings CDeviceProfileBody::GetChannelSettings(std::size_t index) const
{
    // The bound is Channels.size(), not ChannelBlockCount; after operator= the two are equal.
    if (index >= Channels.size())
        throw std::invalid_argument("channel index " + std::to_string(index) + " is beyond the "
                                    + std::to_string(Channels.size()) + " channels of the settings");
    return Channels[index];
}

bool CDeviceProfileBody::Parse(CFile& image, std::wstring* error)
{
    // Clearing first means a version or count failure leaves no channels; after the resize, a
    // later failure leaves the channels before the failing one decoded and the rest at reset
    // values.
    Channels.clear();
    if (BodyVersion > kLastBodyVersion)
        return Fail(error, FormatResourceString(IDS_BODY_VERSION_UNSUPPORTED, BodyVersion));
    if (ChannelBlockCount == 0)
        return Fail(error, LoadResourceString(IDS_NO_CHANNEL_BLOCKS));
    Channels.resize(ChannelBlockCount);

    const std::uint64_t length = image.GetLength();
    const std::uint32_t processingBytes = ProcessingBytes(BodyVersion);
    const std::uint32_t sensorBytes = SensorBytes(BodyVersion);
    // The buffers are sized for the largest block and only their first processingBytes or
    // sensorBytes are used, so one set serves every version.
    std::array<std::uint8_t, Channel::kDescriptorBytes> descriptor{};
    std::array<std::uint8_t, Channel::kProcessingBytesV1> processing{};
    std::array<std::uint8_t, Channel::kSensorBytesV3> sensor{};
    for (std::size_t i = 0; i < ChannelBlockCount; ++i) {
        // Descriptors are read in sequence from the current position; each block read jumps to the
        // descriptor's offset and returns, so the next descriptor follows directly.
        const std::uint64_t at = image.GetPosition();
        if (image.Read(descriptor.data(), descriptor.size()) != static_cast<std::int64_t>(descriptor.size()))
            return Fail(error, FormatResourceString(IDS_DESCRIPTOR_OUTSIDE, i, at, length));
        const std::uint32_t processingAt = GetU32(descriptor, kProcessingOffsetAt);
        if (!ReadBlockAt(image, processingAt, std::span(processing).first(processingBytes)))
            return Fail(error, FormatResourceString(IDS_PROCESSING_BLOCK_OUTSIDE, i, processingBytes, processingAt,
                                                    length));
        if (BodyVersion == 0) {
            Channels[i] = Channel::FromBlocksV0(descriptor, std::span(processing).first<Channel::kProcessingBytesV0>());
            continue;
        }
        const std::uint32_t sensorAt = GetU32(descriptor, kSensorOffsetAt);
        if (!ReadBlockAt(image, sensorAt, std::span(sensor).first(sensorBytes)))
            return Fail(error, FormatResourceString(IDS_SENSOR_BLOCK_OUTSIDE, i, sensorBytes, sensorAt, length));
        Channels[i] = BodyVersion == 3
                          ? Channel::FromBlocksV3(descriptor, processing, sensor)
                          : Channel::FromBlocksV1(descriptor, processing,
                                                  std::span(sensor).first<Channel::kSensorBytesV1>());
    }

    // After the loop the position is just past the last descriptor, so the common part follows the
    // table: a table at 40 with 3 descriptors of 16 bytes puts it at 88.
    std::array<std::uint8_t, kCommonBytes> common{};
    const std::uint64_t commonAt = image.GetPosition();
    if (image.Read(common.data(), common.size()) != static_cast<std::int64_t>(common.size()))
        return Fail(error, FormatResourceString(IDS_COMMON_PART_OUTSIDE, commonAt, length));
    Period = GetU16(common, kPeriodAt);
    ArchiveMode = common[kArchiveModeAt];
    StartMode = common[kStartModeAt];
    StartDelay = GetU32(common, kStartDelayAt);
    AlarmDelay = GetU32(common, kAlarmDelayAt);
    // m_startTimeWire keeps what it decoded here, so Pack can write back the same bytes while
    // StartTime is unchanged.
    StartTime = m_startTimeWire.Decode(GetDateTime(common, kStartTimeAt));
    AlarmOn = common[kAlarmOnAt];
    ButtonActions = common[kButtonActionsAt];
    OperatingTemperature = GetS8(common, kOperatingTemperatureAt);
    // Fields that the version lacks are not reset; they keep the values they held before Parse.
    if (BodyVersion >= 1) {
        ReportLanguage = common[kReportLanguageAt];
        ReportFormat = common[kReportFormatAt];
    }
    if (BodyVersion >= 2)
        ReportRange = common[kReportRangeAt];
    return true;
}

bool CDeviceProfileBody::Pack(CFile& image, std::wstring* error) const
{
    if (BodyVersion > kLastBodyVersion)
        return Fail(error, FormatResourceString(IDS_BODY_VERSION_UNSUPPORTED, BodyVersion));
    if (ChannelBlockCount == 0)
        return Fail(error, LoadResourceString(IDS_NO_CHANNEL_BLOCKS));
    // Pack also demands a channel in use, which Parse never checks, so a parsed body with
    // ChannelCount 0 parses but does not pack.
    if (ChannelCount == 0)
        return Fail(error, LoadResourceString(IDS_NO_CHANNELS_IN_USE));
    // Extra channels beyond ChannelBlockCount are ignored.
    if (Channels.size() < ChannelBlockCount)
        return Fail(error, FormatResourceString(IDS_CHANNEL_LIST_SHORT, Channels.size(), ChannelBlockCount));

    const std::uint64_t length = image.GetLength();
    const std::uint32_t processingBytes = ProcessingBytes(BodyVersion);
    const std::uint32_t sensorBytes = SensorBytes(BodyVersion);
    std::array<std::uint8_t, Channel::kDescriptorBytes> descriptor{};
    std::array<std::uint8_t, Channel::kProcessingBytesV1> processing{};
    std::array<std::uint8_t, Channel::kSensorBytesV3> sensor{};
    for (std::size_t i = 0; i < ChannelBlockCount; ++i) {
        // Block positions come from the channel's ProcessingBlockOffset and SensorBlockOffset, not
        // from the descriptor that was parsed, so editing those fields moves where the blocks are
        // written.
        const Channel& channel = Channels[i];
        const std::uint64_t at = image.GetPosition();
        // Checked before writing because a Write at the end of the image would lengthen it.
        if (!Inside(at, descriptor.size(), length))
            return Fail(error, FormatResourceString(IDS_DESCRIPTOR_OUTSIDE, i, at, length));
        if (BodyVersion == 0) {
            channel.EncodeDescriptorV0(descriptor);
            channel.EncodeProcessingV0(std::span(processing).first<Channel::kProcessingBytesV0>());
        } else {
            channel.EncodeDescriptorV1(descriptor);
            channel.EncodeProcessingV1(processing);
            if (BodyVersion == 3)
                channel.EncodeSensorV3(sensor);
            else
                channel.EncodeSensorV1(std::span(sensor).first<Channel::kSensorBytesV1>());
        }
        // Writing the descriptor advances the position to the next descriptor; the block writes
        // below return to it.
        if (!image.Write(descriptor.data(), descriptor.size()))
            return Fail(error, FormatResourceString(IDS_DESCRIPTOR_OUTSIDE, i, at, length));
        if (!WriteBlockAt(image, channel.ProcessingBlockOffset, std::span(processing).first(processingBytes)))
            return Fail(error, FormatResourceString(IDS_PROCESSING_BLOCK_OUTSIDE, i, processingBytes,
                                                    channel.ProcessingBlockOffset, length));
        if (BodyVersion != 0 && !WriteBlockAt(image, channel.SensorBlockOffset, std::span(sensor).first(sensorBytes)))
            return Fail(error, FormatResourceString(IDS_SENSOR_BLOCK_OUTSIDE, i, sensorBytes,
                                                    channel.SensorBlockOffset, length));
    }

    // The array starts zeroed and is written whole, so bytes that this version has no field for go
    // out as 0: a version 0 body writes 0 at offsets 21 to 23, where Parse would have left the
    // fields alone.
    std::array<std::uint8_t, kCommonBytes> common{};
    PutU16(common, kPeriodAt, Period);
    common[kArchiveModeAt] = static_cast<std::uint8_t>(ArchiveMode);
    common[kStartModeAt] = static_cast<std::uint8_t>(StartMode);
    PutU32(common, kStartDelayAt, StartDelay);
    PutU32(common, kAlarmDelayAt, AlarmDelay);
    PutDateTime(common, kStartTimeAt, m_startTimeWire.Encode(StartTime));
    common[kAlarmOnAt] = static_cast<std::uint8_t>(AlarmOn);
    common[kButtonActionsAt] = static_cast<std::uint8_t>(ButtonActions);
    PutS8(common, kOperatingTemperatureAt, OperatingTemperature);
    if (BodyVersion >= 1) {
        common[kReportLanguageAt] = ReportLanguage;
        common[kReportFormatAt] = static_cast<std::uint8_t>(ReportFormat);
    }
    if (BodyVersion >= 2)
        common[kReportRangeAt] = static_cast<std::uint8_t>(ReportRange);
    // As in Parse, the common part lies right after the last descriptor.
    const std::uint64_t commonAt = image.GetPosition();
    if (!Inside(commonAt, common.size(), length))
        return Fail(error, FormatResourceString(IDS_COMMON_PART_OUTSIDE, commonAt, length));
    return image.Write(common.data(), common.size());
}
