// The header of a logger's settings image: versions, sizes, limits, battery model and certification.
#include "devices/CDeviceProfileHeader.h"

#include "database/CFile.h"
#include "devices/DeviceProfileStrings_p.h"
#include "devices/ImageFields_p.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <cstring>

using namespace image_fields;
using namespace profile_strings;

namespace {

// Byte offsets of the header fields. The gap to the next offset gives each field's width:
// StateTime at 8 and ArchiveCapacity at 12 make a 4-byte field, and each date-time takes 6 bytes
// (20, 26 and 32).
constexpr std::size_t kImageSizeAt = 0;
constexpr std::size_t kBodyVersionAt = 2;
constexpr std::size_t kChannelBlockCountAt = 3;
constexpr std::size_t kChannelCountAt = 4;
constexpr std::size_t kAuxByteAt = 5;
constexpr std::size_t kLoggerStateAt = 6;
constexpr std::size_t kBatteryTypeAt = 7;
constexpr std::size_t kStateTimeAt = 8;
constexpr std::size_t kArchiveCapacityAt = 12;
constexpr std::size_t kMinPeriodAt = 16;
constexpr std::size_t kMaxPeriodAt = 18;
constexpr std::size_t kLoggingStartTimeAt = 20;
constexpr std::size_t kAuxTime1At = 26;
constexpr std::size_t kAuxTime2At = 32;
constexpr std::size_t kMinTemperatureAt = 38;
constexpr std::size_t kMaxTemperatureAt = 39;
constexpr std::size_t kActiveTimeAt = 40;
constexpr std::size_t kActiveCurrentAt = 44;
constexpr std::size_t kIdleCurrentAt = 48;
constexpr std::size_t kBatteryCapacityAt = 52;
constexpr std::size_t kCertificateValidUntilAt = 56;
constexpr std::size_t kCertificateNumberAt = 62;
// The language mask covers bytes 74 and 75. The 76-byte version-0 header therefore ends with it,
// and only the 80-byte version-1 header holds the bytes from 76 on.
constexpr std::size_t kLanguageMaskAt = 74;
constexpr std::size_t kReportFormatFlagsAt = 76;    // version 1
constexpr std::size_t kUnitSetAt = 77;              // version 1

// Only this bit of byte 76 is used. Parse ignores the byte's other bits, and Pack writes them as
// zero.
constexpr std::uint8_t kReportFormatSelectableBit = 0x01;

}

// Assigning a default-constructed object puts every field back to its in-class initializer, such
// as BodyVersion 255 and LoggerState 7. It also empties the strings and the language list and
// replaces the four CWireDateTime members with default-constructed ones.
void CDeviceProfileHeader::Reset()
{
    *this = CDeviceProfileHeader();
}

std::uint32_t CDeviceProfileHeader::GetLength(std::uint8_t version)
{
    // Any version other than 0 or 1 yields 0. Parse turns that into its unsupported-version error,
    // and GetChannelCountOffset turns it into -1.
    switch (version) {
    case 0:
        return kLengthV0;
    case 1:
        return kLengthV1;
    default:
        return 0;
    }
}

int CDeviceProfileHeader::GetChannelCountOffset() const
{
    // Both header versions put ChannelCount at the same offset, so the only check needed is
    // whether the version exists.
    return GetLength(Version) != 0 ? static_cast<int>(kChannelCountAt) : -1;
}

bool CDeviceProfileHeader::Parse(CFile& image, std::wstring* error)
{
    // The list is emptied before any failure can return, so a rejected header never leaves
    // languages from an earlier call behind.
    Languages.clear();
    const std::uint32_t length = GetLength(Version);
    if (length == 0)
        return Fail(error, FormatResourceString(IDS_HEADER_VERSION_UNSUPPORTED, Version));
    // The buffer always has room for the longer version-1 header. Only the first `length` bytes
    // are read and viewed, so a version-0 parse never looks at offsets 76 and up.
    std::array<std::uint8_t, kLengthV1> buffer{};
    const std::int64_t got = image.Read(buffer.data(), length);
    // A short read fails: with 80 bytes wanted and 50 left, `got` is 50 and both numbers go into
    // the message. A negative count is shown as 0.
    if (got != static_cast<std::int64_t>(length))
        return Fail(error, FormatResourceString(IDS_HEADER_SHORT, Version, length,
                                                static_cast<std::uint64_t>(std::max<std::int64_t>(got, 0))));
    const std::span<const std::uint8_t> bytes(buffer.data(), length);

    ImageSize = GetU16(bytes, kImageSizeAt);
    BodyVersion = bytes[kBodyVersionAt];
    ChannelBlockCount = bytes[kChannelBlockCountAt];
    ChannelCount = bytes[kChannelCountAt];
    AuxByte = bytes[kAuxByteAt];
    LoggerState = bytes[kLoggerStateAt];
    BatteryType = bytes[kBatteryTypeAt];
    StateTime = GetU32(bytes, kStateTimeAt);
    ArchiveCapacity = GetU32(bytes, kArchiveCapacityAt);
    MinPeriod = GetU16(bytes, kMinPeriodAt);
    MaxPeriod = GetU16(bytes, kMaxPeriodAt);
    // Each date-time goes through its own CWireDateTime, which keeps what was on the wire so that
    // Pack can reproduce those bytes.
    LoggingStartTime = m_loggingStartTimeWire.Decode(GetDateTime(bytes, kLoggingStartTimeAt));
    AuxTime1 = m_auxTime1Wire.Decode(GetDateTime(bytes, kAuxTime1At));
    AuxTime2 = m_auxTime2Wire.Decode(GetDateTime(bytes, kAuxTime2At));
    MinTemperature = GetS8(bytes, kMinTemperatureAt);
    MaxTemperature = GetS8(bytes, kMaxTemperatureAt);
    ActiveTime = GetF32(bytes, kActiveTimeAt);
    ActiveCurrent = GetF32(bytes, kActiveCurrentAt);
    IdleCurrent = GetF32(bytes, kIdleCurrentAt);
    BatteryCapacity = GetF32(bytes, kBatteryCapacityAt);
    CertificateValidUntil = m_certificateValidUntilWire.Decode(GetDateTime(bytes, kCertificateValidUntilAt));

    // Twelve bytes, zero-padded; a number of exactly twelve characters has no terminating zero.
    const auto numberBytes = bytes.subspan(kCertificateNumberAt, kCertificateNumberBytes);
    const auto numberEnd = std::find(numberBytes.begin(), numberBytes.end(), std::uint8_t{0});
    // When the code-page conversion fails, this returns false and leaves `error` as it was.
    if (!CharacterSetConvertTool().MultiByteToUnicode(std::string(numberBytes.begin(), numberEnd), CertificateNumber))
        return false;

    const std::uint16_t languageMask = GetU16(bytes, kLanguageMaskAt);
    // Bit i of the mask appends LanguageCodeTable[i]. For example, mask 0x0005 has bits 0 and 2
    // set and gives codes 0 and 2. A set bit from 3 upward appends 255.
    for (std::size_t bit = 0; bit < LanguageCodeTable.size(); ++bit) {
        if ((languageMask >> bit) & 1)
            Languages.push_back(LanguageCodeTable[bit]);
    }
    // A version-0 header leaves ReportFormatSelectable and UnitSet with whatever values they
    // already held, because those bytes are not in the 76-byte image.
    if (Version == 1) {
        ReportFormatSelectable = (bytes[kReportFormatFlagsAt] & kReportFormatSelectableBit) != 0 ? 1 : 0;
        UnitSet = bytes[kUnitSetAt];
    }

    // The checks run only after every field is decoded, in the order listed in the header. For
    // example, ImageSize 70 in a version-1 header (length 80) fails here even though all fields
    // were already stored.
    if (ImageSize < length)
        return Fail(error, FormatResourceString(IDS_IMAGE_SIZE_BELOW_HEADER, ImageSize, length));
    if (MaxPeriod < MinPeriod)
        return Fail(error, FormatResourceString(IDS_PERIODS_REVERSED, MaxPeriod, MinPeriod));
    // A logger that reports 10 channels but only 8 channel blocks is rejected here.
    if (ChannelBlockCount < ChannelCount)
        return Fail(error, FormatResourceString(IDS_CHANNEL_COUNT_ABOVE_BLOCKS, ChannelCount, ChannelBlockCount));
    if (MaxTemperature < MinTemperature)
        return Fail(error, FormatResourceString(IDS_TEMPERATURES_REVERSED, MaxTemperature, MinTemperature));
    return true;
}

bool CDeviceProfileHeader::PackV0(CFile& image, std::wstring* error) const
{
    return Pack(image, kLengthV0, error);
}

bool CDeviceProfileHeader::PackV1(CFile& image, std::wstring* error) const
{
    return Pack(image, kLengthV1, error);
}

bool CDeviceProfileHeader::Pack(CFile& image, std::uint32_t length, std::wstring* error) const
{
    // The certificate number is converted before anything else, so a number that cannot be
    // converted returns before any byte reaches the image.
    std::string number;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(CertificateNumber, number))
        return Fail(error, FormatResourceString(IDS_CERTIFICATE_NUMBER_UNCONVERTIBLE, CertificateNumber));

    // The buffer starts zeroed, so every byte not set below is written as zero. This covers the
    // padding after a short certificate number and, in version 1, bytes 78 and 79.
    std::array<std::uint8_t, kLengthV1> buffer{};
    const std::span<std::uint8_t> bytes(buffer.data(), length);
    // The size field is 16 bits wide; CDeviceProfile::Pack refuses larger images before it gets here.
    PutU16(bytes, kImageSizeAt, static_cast<std::uint16_t>(ImageSize));
    bytes[kBodyVersionAt] = BodyVersion;
    bytes[kChannelBlockCountAt] = ChannelBlockCount;
    bytes[kChannelCountAt] = ChannelCount;
    bytes[kAuxByteAt] = AuxByte;
    // Only the low byte of LoggerState is written: 0x107 packs as 0x07.
    bytes[kLoggerStateAt] = static_cast<std::uint8_t>(LoggerState);
    bytes[kBatteryTypeAt] = BatteryType;
    PutU32(bytes, kStateTimeAt, StateTime);
    PutU32(bytes, kArchiveCapacityAt, ArchiveCapacity);
    PutU16(bytes, kMinPeriodAt, MinPeriod);
    PutU16(bytes, kMaxPeriodAt, MaxPeriod);
    PutDateTime(bytes, kLoggingStartTimeAt, m_loggingStartTimeWire.Encode(LoggingStartTime));
    PutDateTime(bytes, kAuxTime1At, m_auxTime1Wire.Encode(AuxTime1));
    PutDateTime(bytes, kAuxTime2At, m_auxTime2Wire.Encode(AuxTime2));
    PutS8(bytes, kMinTemperatureAt, MinTemperature);
    PutS8(bytes, kMaxTemperatureAt, MaxTemperature);
    PutF32(bytes, kActiveTimeAt, ActiveTime);
    PutF32(bytes, kActiveCurrentAt, ActiveCurrent);
    PutF32(bytes, kIdleCurrentAt, IdleCurrent);
    PutF32(bytes, kBatteryCapacityAt, BatteryCapacity);
    PutDateTime(bytes, kCertificateValidUntilAt, m_certificateValidUntilWire.Encode(CertificateValidUntil));
    // A number of 12 or more bytes fills all 12 slots with no terminating zero, and Parse reads it
    // back through the full 12 bytes.
    std::memcpy(bytes.data() + kCertificateNumberAt, number.data(), std::min(number.size(), kCertificateNumberBytes));

    std::uint16_t languageMask = 0;
    // Each code sets the bit of the first table row that holds it. Codes missing from the table
    // are dropped, and duplicates set the same bit once. Code 255 sets only bit 3, the first row
    // that holds it.
    for (const int code : Languages) {
        const auto row = std::find(LanguageCodeTable.begin(), LanguageCodeTable.end(), code);
        if (row != LanguageCodeTable.end())
            languageMask = static_cast<std::uint16_t>(languageMask | (1u << (row - LanguageCodeTable.begin())));
    }
    PutU16(bytes, kLanguageMaskAt, languageMask);
    // Whether the version-1 bytes are written depends on `length`, not on Version. PackV1
    // therefore writes them whatever Version holds.
    if (length == kLengthV1) {
        bytes[kReportFormatFlagsAt] = ReportFormatSelectable != 0 ? kReportFormatSelectableBit : 0;
        bytes[kUnitSetAt] = UnitSet;
    }
    // The whole 76- or 80-byte span goes to Write in one call, and this returns Write's result.
    return image.Write(bytes.data(), bytes.size());
}
