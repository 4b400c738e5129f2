// Channel blocks of the settings image: reset values, the three block versions, the sensor mask, copies, names.
#include "devices/CDeviceChannelSettings.h"

#include "testing/emulator/EmuSettingsImageBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <span>

namespace {

using namespace settings_test;
using Channel = CDeviceChannelSettings;

// Views N bytes starting at offset at as a fixed-extent span. The caller must make sure at + N
// lies inside bytes.
template <std::size_t N>
std::span<const std::uint8_t, N> Block(const Bytes& bytes, std::size_t at)
{
    return std::span<const std::uint8_t, N>(bytes.data() + at, N);
}

// Picks block sizes by body version. Version 0 has a 72-byte processing block and no sensor block,
// and version 3 has 92 and 32 bytes. Every other version uses 92 and 16 bytes. Descriptors follow
// the header one after another, 16 bytes each.
Channel DecodeChannel(const SettingsImage& image, std::uint8_t bodyVersion, int index)
{
    const auto descriptor = Block<16>(image.bytes, image.headerLength + 16 * index);
    const std::uint32_t p = image.processingAt[index];
    const std::uint32_t s = image.sensorAt[index];
    switch (bodyVersion) {
    case 0:
        return Channel::FromBlocksV0(descriptor, Block<72>(image.bytes, p));
    case 3:
        return Channel::FromBlocksV3(descriptor, Block<92>(image.bytes, p), Block<32>(image.bytes, s));
    default:
        return Channel::FromBlocksV1(descriptor, Block<92>(image.bytes, p), Block<16>(image.bytes, s));
    }
}

TEST(CDeviceChannelSettingsTest, FreshChannelEncodesItsResetValues)
{
    const Channel channel;
    std::array<std::uint8_t, 16> descriptor;
    // Prefilling with 0xEE makes any byte the encoder skips show up, so the checks below prove
    // that all 16 bytes are written.
    descriptor.fill(0xEE);
    ASSERT_TRUE(channel.EncodeDescriptorV1(descriptor));
    EXPECT_EQ(descriptor[0], 0xFF);
    EXPECT_EQ(descriptor[1], 0xFF);
    EXPECT_EQ(descriptor[2], 255);
    EXPECT_EQ(descriptor[3], 0x08);    // internal
    for (std::size_t i = 4; i < 16; ++i)
        EXPECT_EQ(descriptor[i], 0) << "descriptor byte " << i;

    std::array<std::uint8_t, 92> processing;
    // The same prefill lets the compare against the mostly zero expectation catch any unwritten
    // byte.
    processing.fill(0xEE);
    ASSERT_TRUE(channel.EncodeProcessingV1(processing));
    Bytes expected(92, 0);
    expected[1] = 255;    // sensor type
    expected[3] = 1;      // delay type
    expected[16] = expected[17] = expected[18] = 1;    // zones 1, 2 and 6 in use
    for (int k = 0; k < 5; ++k)
        expected[60 + k] = 1;    // zone delay types
    EXPECT_EQ(Bytes(processing.begin(), processing.end()), expected);
}

TEST(CDeviceChannelSettingsTest, BlocksDecodeEveryFieldFromItsOffset)
{
    const SettingsImage image = BuildImage(1, 3, 2);
    // Decodes channel 1 of an image built for block version 3, so its sensor block is read as 32
    // bytes.
    const Channel channel = DecodeChannel(image, 3, 1);
    EXPECT_EQ(channel.VariableAddress, 0x1001);
    EXPECT_EQ(channel.ArrayIndex, 1);
    EXPECT_TRUE(channel.MultiLevelSupported);
    EXPECT_FALSE(channel.CalibrationSupported);
    EXPECT_FALSE(channel.SensorTypeChangeable);
    EXPECT_FALSE(channel.Internal);
    EXPECT_EQ(channel.ProcessingBlockOffset, image.processingAt[1]);
    EXPECT_EQ(channel.SensorBlockOffset, image.sensorAt[1]);
    EXPECT_EQ(channel.CalibrationProcedure, 2);

    EXPECT_FLOAT_EQ(channel.FactoryIncline, 0.98f);
    EXPECT_FLOAT_EQ(channel.FactoryOffset, -0.1f);
    EXPECT_EQ(channel.PhysicalChannel, 1);
    EXPECT_TRUE(channel.CorrectionAllowed);
    // The sensor list comes from the bit mask through the code table tested further down, so it
    // holds codes, not bit numbers.
    EXPECT_EQ(channel.AllowedSensorTypes, (std::vector<int>{0, 13, 20, 254, 255}));
    EXPECT_EQ(channel.CalibrationParams, (std::array<std::uint16_t, 7>{100, 101, 102, 103, 104, 105, 106}));

    EXPECT_EQ(channel.ProcessingMode, 1u);
    EXPECT_EQ(channel.SensorType, 14);
    EXPECT_EQ(channel.DelayType, 0u);
    EXPECT_FLOAT_EQ(channel.LowLimit, -10.0f);
    EXPECT_FLOAT_EQ(channel.HighLimit, 41.0f);
    EXPECT_EQ(channel.AlarmDelay, 300u);
    // Only three zone flags exist, while the levels and zone records number five.
    EXPECT_EQ(channel.ZoneEnabled, (std::array<bool, 3>{true, false, true}));
    EXPECT_TRUE(channel.Zones3And5Coupled);
    EXPECT_EQ(channel.Levels, (std::array<float, 5>{-19.0f, -9.0f, 1.0f, 11.0f, 21.0f}));
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(channel.Zones[k].Delay, 10u * (k + 1));
        EXPECT_EQ(channel.Zones[k].DelayType, static_cast<std::uint32_t>(k & 1));
        EXPECT_EQ(channel.Zones[k].Violations, k + 1);
    }
    EXPECT_EQ(channel.Unit, 3);
    EXPECT_EQ(channel.Multiplier, -3);
    EXPECT_FLOAT_EQ(channel.Incline, 1.01f);
    EXPECT_FLOAT_EQ(channel.Offset, 0.2f);
    EXPECT_FLOAT_EQ(channel.ScaleMin, -40.0f);
    EXPECT_FLOAT_EQ(channel.ScaleMax, 125.0f);
}

TEST(CDeviceChannelSettingsTest, VersionZeroCarriesFactoryValuesInTheDescriptorAndHasNoSensorPart)
{
    const SettingsImage image = BuildImage(0, 0, 2);
    const Channel channel = DecodeChannel(image, 0, 1);
    EXPECT_TRUE(channel.MultiLevelSupported);
    EXPECT_TRUE(channel.Internal);
    EXPECT_FLOAT_EQ(channel.FactoryIncline, 2.5f);
    EXPECT_FLOAT_EQ(channel.FactoryOffset, -0.5f);
    EXPECT_EQ(channel.SensorType, 255);    // not on the wire
    EXPECT_EQ(channel.Unit, 0);

    // Only fields that the version-0 layout does not carry are edited here. Encoding must still
    // reproduce the image's own bytes, the second 16-byte descriptor after a 76-byte header.
    Channel edited = channel;
    edited.PhysicalChannel = 4;
    edited.CorrectionAllowed = true;
    edited.AllowedSensorTypes = {1, 2};
    edited.CalibrationParams.fill(9);
    edited.CalibrationSupported = true;
    edited.Internal = false;
    std::array<std::uint8_t, 16> descriptor{};
    std::array<std::uint8_t, 72> processing{};
    edited.EncodeDescriptorV0(descriptor);
    edited.EncodeProcessingV0(processing);
    EXPECT_EQ(Bytes(descriptor.begin(), descriptor.end()),
              Bytes(image.bytes.begin() + 76 + 16, image.bytes.begin() + 76 + 32));
    // Reparsing returns each such field to its reset value. Internal comes back true because the
    // descriptor bytes are the image's, not the edited flag.
    const Channel reparsed = Channel::FromBlocksV0(descriptor, processing);
    EXPECT_EQ(reparsed.PhysicalChannel, 0);
    EXPECT_FALSE(reparsed.CorrectionAllowed);
    EXPECT_TRUE(reparsed.AllowedSensorTypes.empty());
    EXPECT_EQ(reparsed.CalibrationParams, (std::array<std::uint16_t, 7>{}));
    EXPECT_FALSE(reparsed.CalibrationSupported);
    EXPECT_TRUE(reparsed.Internal);
}

TEST(CDeviceChannelSettingsTest, FlagBytesHoldTheFlagOnlyWhenExactlyOne)
{
    // Values 2, 3 and 0xFF are nonzero yet read as false, because a flag byte counts only when it
    // equals 1.
    for (const std::uint8_t value : {0, 1, 2, 3, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(value));
        Bytes descriptor(16, 0);
        Bytes processing(72, 0);
        descriptor[3] = value;
        // Setting bytes 16 through 19 covers the three zone flags and the zone 3 and 5 coupling
        // flag at once.
        processing[16] = processing[17] = processing[18] = processing[19] = value;
        const Channel channel = Channel::FromBlocksV0(Block<16>(descriptor, 0), Block<72>(processing, 0));
        EXPECT_EQ(channel.MultiLevelSupported, value == 1);
        EXPECT_EQ(channel.ZoneEnabled, (std::array<bool, 3>{value == 1, value == 1, value == 1}));
        EXPECT_EQ(channel.Zones3And5Coupled, value == 1);
    }
}

TEST(CDeviceChannelSettingsTest, EveryBlockVersionEncodesBackToTheBytesItCameFrom)
{
    // Round trip for every version: decode each of the three channels, re-encode it, and compare
    // with the exact bytes it came from.
    for (const std::uint8_t version : {0, 1, 2, 3}) {
        SCOPED_TRACE(static_cast<int>(version));
        const SettingsImage image = BuildImage(1, version, 3);
        for (int i = 0; i < 3; ++i) {
            const Channel channel = DecodeChannel(image, version, i);
            std::array<std::uint8_t, 16> descriptor{};
            // Buffers are sized for the largest layout, and only the version's own byte count is
            // compared.
            std::array<std::uint8_t, 92> processing{};
            std::array<std::uint8_t, 32> sensor{};
            const std::uint32_t processingBytes = version == 0 ? 72 : 92;
            // Stays 0 for version 0, so the sensor compare is between two empty ranges.
            std::uint32_t sensorBytes = 0;
            if (version == 0) {
                channel.EncodeDescriptorV0(descriptor);
                channel.EncodeProcessingV0(std::span(processing).first<72>());
            } else {
                channel.EncodeDescriptorV1(descriptor);
                channel.EncodeProcessingV1(processing);
                if (version == 3) {
                    channel.EncodeSensorV3(sensor);
                    sensorBytes = 32;
                } else {
                    channel.EncodeSensorV1(std::span(sensor).first<16>());
                    sensorBytes = 16;
                }
            }
            const auto from = [&](std::uint32_t at) { return image.bytes.begin() + at; };
            const std::uint32_t d = image.headerLength + 16 * i;
            EXPECT_EQ(Bytes(descriptor.begin(), descriptor.end()), Bytes(from(d), from(d + 16)));
            EXPECT_EQ(Bytes(processing.begin(), processing.begin() + processingBytes),
                      Bytes(from(image.processingAt[i]), from(image.processingAt[i] + processingBytes)));
            EXPECT_EQ(Bytes(sensor.begin(), sensor.begin() + sensorBytes),
                      Bytes(from(image.sensorAt[i]), from(image.sensorAt[i] + sensorBytes)));
        }
    }
}

TEST(CDeviceChannelSettingsTest, SensorMaskDecodesAndEncodesThroughTheCodeTable)
{
    // Bits 43 and 46 both stand for 254; 254 always encodes to bit 43.
    const std::array<std::uint8_t, 6> mask254 = {0, 0, 0, 0, 0, 0x48};
    // 0x48 sets bits 3 and 6 of byte 5, which are mask bits 43 and 46.
    std::vector<int> codes;
    Channel::DecodeSensorMask(mask254, codes);
    EXPECT_EQ(codes, (std::vector<int>{254, 254}));
    std::array<std::uint8_t, 6> encoded{};
    Channel::EncodeSensorMask(codes, encoded);
    // Only bit 43 (0x08 in byte 5) comes back, so the duplicate codes collapse to one bit.
    EXPECT_EQ(encoded, (std::array<std::uint8_t, 6>{0, 0, 0, 0, 0, 0x08}));

    // A code that is not in the table sets nothing.
    encoded.fill(0);
    // Codes 14, 1000 and -1 have no bit in the table, so all three are ignored.
    Channel::EncodeSensorMask({14, 1000, -1}, encoded);
    EXPECT_EQ(encoded, (std::array<std::uint8_t, 6>{}));

    // Decoding appends to the list.
    codes = {7};
    // 0x02 is bit 1, which gives code 1 after the existing 7.
    Channel::DecodeSensorMask(std::array<std::uint8_t, 6>{0x02, 0, 0, 0, 0, 0}, codes);
    EXPECT_EQ(codes, (std::vector<int>{7, 1}));

    struct Case { int bit; int code; };
    // Codes match bit numbers only up to 13. From bit 14 on they jump (bit 14 gives 20, bit 24
    // gives 30), so the table is not contiguous.
    const Case cases[] = {{0, 0},   {13, 13}, {14, 20}, {24, 30}, {25, 40}, {29, 44}, {30, 50}, {32, 52},
                          {33, 60}, {36, 63}, {37, 80}, {38, 81}, {39, 85}, {40, 92}, {41, 95}, {42, 96},
                          {43, 254}, {47, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        std::array<std::uint8_t, 6> mask{};
        // Bits count from the low bit of byte 0. Bit 43, for example, is byte 5 with value 1 << 3
        // = 0x08.
        mask[c.bit / 8] = static_cast<std::uint8_t>(1 << (c.bit % 8));
        std::vector<int> decoded;
        Channel::DecodeSensorMask(mask, decoded);
        EXPECT_EQ(decoded, std::vector<int>{c.code});
        std::array<std::uint8_t, 6> back{};
        Channel::EncodeSensorMask(decoded, back);
        // Each listed bit survives decode then encode unchanged.
        EXPECT_EQ(back, mask);
    }
}

// Gives FactoryIncline and Incline different seed-based values, so the copy tests can tell which
// copy moved which field.
Channel FilledChannel(float seed)
{
    const SettingsImage image = BuildImage(1, 3, 2);
    Channel channel = DecodeChannel(image, 3, 1);
    channel.FactoryIncline = seed;
    channel.Incline = seed + 1;
    return channel;
}

TEST(CDeviceChannelSettingsTest, EachCopyTakesOnlyItsPart)
{
    const Channel source = FilledChannel(7.0f);
    const Channel fresh;

    Channel processing;
    // The processing copy brings Incline 8 from the source. It leaves the factory values, the
    // sensor list and the descriptor fields at their reset values.
    processing.CopyProcessingSettings(source);
    EXPECT_FLOAT_EQ(processing.Incline, 8.0f);
    EXPECT_FLOAT_EQ(processing.Offset, source.Offset);
    EXPECT_EQ(processing.Levels, source.Levels);
    EXPECT_EQ(processing.Zones, source.Zones);
    EXPECT_EQ(processing.SensorType, source.SensorType);
    EXPECT_FLOAT_EQ(processing.FactoryIncline, fresh.FactoryIncline);
    EXPECT_FLOAT_EQ(processing.FactoryOffset, fresh.FactoryOffset);
    EXPECT_TRUE(processing.AllowedSensorTypes.empty());
    EXPECT_EQ(processing.VariableAddress, fresh.VariableAddress);

    Channel sensor = FilledChannel(-3.0f);
    sensor.AllowedSensorTypes = {50, 51, 52, 60};
    // The sensor copy takes factory incline 7, the source's sensor list and its calibration
    // values. It leaves its own Incline at -3 + 1 = -2.
    sensor.CopySensorSettings(source);
    EXPECT_FLOAT_EQ(sensor.FactoryIncline, 7.0f);
    EXPECT_EQ(sensor.AllowedSensorTypes, source.AllowedSensorTypes);    // replaced, not appended to
    EXPECT_EQ(sensor.CalibrationParams, source.CalibrationParams);
    EXPECT_FLOAT_EQ(sensor.Incline, -2.0f);

    Channel whole;
    whole.CopyFrom(source);
    // CopyFrom and plain assignment both yield a channel that operator== finds equal to the
    // source.
    EXPECT_EQ(whole, source);
    Channel assigned = FilledChannel(1.0f);
    assigned = source;
    EXPECT_EQ(assigned, source);
}

TEST(CDeviceChannelSettingsTest, NamesOfProcessingModesAndViolationCountTypes)
{
    EXPECT_EQ(Channel::GetProcessingModeName(0), L"Do not process");
    EXPECT_EQ(Channel::GetProcessingModeName(1), L"Minumum/maximum");
    EXPECT_EQ(Channel::GetProcessingModeName(2), L"Multilevel");
    // Any mode above 2, up to the largest 32-bit value, falls back to the same text.
    EXPECT_EQ(Channel::GetProcessingModeName(3), L"Mode is not defined");
    EXPECT_EQ(Channel::GetProcessingModeName(0xFFFFFFFF), L"Mode is not defined");
    EXPECT_EQ(Channel::GetViolationCountTypeName(0), L"Total for all violations");
    EXPECT_EQ(Channel::GetViolationCountTypeName(1), L"For each violation");
    // Every type other than 0 and 1 shares one fallback text.
    EXPECT_EQ(Channel::GetViolationCountTypeName(2), L"Type is not defined");
}

}
