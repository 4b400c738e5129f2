// The settings tasks of the exchange tool: read and write the settings image, the channel count, the default
// settings and the certification data.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CoProtocol.h"
#include "comm/DevDateTime.h"
#include "comm/ProtocolResult.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceProfile.h"
#include "devices/CExchangeTask.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using ProtocolResult::RES_OK;

namespace {

constexpr int kInfo = 1;
constexpr int kError = 3;

constexpr std::uint8_t kTypeByte = 0;
constexpr std::uint8_t kWriteEeprom = 0x13;
// Bytes of the image moved by one request.
constexpr std::uint32_t kChunkBytes = 245;

constexpr std::uint32_t kMarkerAddress = 48;
constexpr std::size_t kMarkerBytes = 5;
constexpr std::uint32_t kRestoreCommand = 0xFF000004;
constexpr std::uint32_t kBeginWriteCommand = 0xFF000008;
constexpr std::uint32_t kApplyWriteCommand = 0xFF00000C;
// The reply time-out while the logger stores its settings.
constexpr std::uint32_t kStoreReplyTimeoutMs = 5000;
// The highest base address below which the largest image (65535 bytes) ends before the command addresses.
constexpr std::uint32_t kHighestBaseAddress = 0xFF000000 - 0x10000;
// Date-time and number of the certification data.
constexpr std::size_t kCertificationBytes = 18;
constexpr std::size_t kDateTimeBytes = 6;
constexpr int kMaxCertificateNumberLength = 12;

constexpr std::uint32_t IDS_READING = 45440;
constexpr std::uint32_t IDS_MARKER_FAILED = 45441;
constexpr std::uint32_t IDS_HEADER_VERSION = 45442;
constexpr std::uint32_t IDS_HEADER_READ_FAILED = 45443;
constexpr std::uint32_t IDS_PARSING_HEADER = 45444;
constexpr std::uint32_t IDS_HEADER_PARSE_FAILED = 45445;
constexpr std::uint32_t IDS_BODY_VERSION = 45446;
constexpr std::uint32_t IDS_BODY_READ_FAILED = 45447;
constexpr std::uint32_t IDS_PARSING_BODY = 45448;
constexpr std::uint32_t IDS_BODY_PARSE_FAILED = 45449;
constexpr std::uint32_t IDS_READ_DONE = 45450;
constexpr std::uint32_t IDS_BASE_ADDRESS_TOO_HIGH = 45451;
constexpr std::uint32_t IDS_OTHER_HEADER_VERSION = 45452;
constexpr std::uint32_t IDS_OTHER_BODY_VERSION = 45453;
constexpr std::uint32_t IDS_OTHER_IMAGE_SIZE = 45454;
constexpr std::uint32_t IDS_OTHER_PROCESSING_OFFSET = 45455;
constexpr std::uint32_t IDS_OTHER_SENSOR_OFFSET = 45456;
constexpr std::uint32_t IDS_NO_SETTINGS_IMAGE = 45457;
constexpr std::uint32_t IDS_WRITING = 45461;
constexpr std::uint32_t IDS_CHANNELS_DIFFER = 45462;
constexpr std::uint32_t IDS_PACK_FAILED = 45463;
constexpr std::uint32_t IDS_BEGIN_FAILED = 45464;
constexpr std::uint32_t IDS_BODY_WRITE_FAILED = 45465;
constexpr std::uint32_t IDS_APPLY_FAILED = 45466;
constexpr std::uint32_t IDS_WRITE_DONE = 45467;
constexpr std::uint32_t IDS_NOT_APPLIED = 45468;
constexpr std::uint32_t IDS_WRITING_COUNT = 45470;
constexpr std::uint32_t IDS_COUNT_ZERO = 45471;
constexpr std::uint32_t IDS_COUNT_NOT_READ = 45472;
constexpr std::uint32_t IDS_COUNT_TOO_LARGE = 45473;
constexpr std::uint32_t IDS_COUNT_WRITE_FAILED = 45474;
constexpr std::uint32_t IDS_COUNT_DONE = 45475;
constexpr std::uint32_t IDS_RESTORING = 45480;
constexpr std::uint32_t IDS_RESTORE_FAILED = 45481;
constexpr std::uint32_t IDS_RESTORE_DONE = 45482;
constexpr std::uint32_t IDS_IMAGE_TOO_SHORT = 45483;
constexpr std::uint32_t IDS_CONVERSION_FAILED = 45220;
constexpr std::uint32_t IDS_WRITING_CERTIFICATION = 45510;
constexpr std::uint32_t IDS_NUMBER_TOO_LONG = 45511;
constexpr std::uint32_t IDS_CERTIFICATION_NOT_READ = 45512;
constexpr std::uint32_t IDS_CERTIFICATION_WRITE_FAILED = 45513;
constexpr std::uint32_t IDS_CERTIFICATION_DONE = 45514;

// Sets the bus's reply time-out and puts the previous one back, whichever way the scope is left.
class CReplyTimeoutOverride
{
public:
    CReplyTimeoutOverride(CoProtocol& bus, std::uint32_t timeoutMs) : m_bus(bus), m_savedMs(bus.GetReplyTimeout())
    {
        m_bus.SetReplyTimeout(timeoutMs);
    }
    ~CReplyTimeoutOverride() { m_bus.SetReplyTimeout(m_savedMs); }
    CReplyTimeoutOverride(const CReplyTimeoutOverride&) = delete;
    CReplyTimeoutOverride& operator=(const CReplyTimeoutOverride&) = delete;

private:
    CoProtocol& m_bus;
    std::uint32_t m_savedMs;
};

// The low nibble of the format byte selects the memory functions of the image.
std::uint8_t ImageReadFunction(const CDeviceProfile& profile)
{
    return (profile.FormatByte & 0x0F) == 1 ? 0x42 : 0x12;
}

std::uint8_t ImageWriteFunction(const CDeviceProfile& profile)
{
    return (profile.FormatByte & 0x0F) == 1 ? 0x43 : 0x13;
}

std::uint32_t HeaderLength(const CDeviceProfile& profile)
{
    return CDeviceProfileHeader::GetLength(profile.Header.Version);
}

std::vector<std::uint8_t> ImageBytes(CDeviceProfile& profile)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(profile.Image.GetLength()));
    const std::uint64_t back = profile.Image.GetPosition();
    profile.Image.SeekToBegin();
    const std::int64_t got = profile.Image.Read(bytes.data(), bytes.size());
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    profile.Image.Seek(back);
    return bytes;
}

// The transfers of one settings task: image bytes in chunks, the marker and header, the commands. Each failure is
// reported to the task.
class CSettingsTransfer
{
public:
    CSettingsTransfer(CDeviceExchangeTool& tool, CExchangeTask& task, std::uint8_t busAddress)
        : m_tool(tool), m_task(task), m_busAddress(busAddress)
    {
    }

    // Reads `count` image bytes from `address` on in chunks and appends them to the profile's image; the first
    // failed transfer is reported with `failureId`.
    bool ReadBytes(CDeviceProfile& profile, std::uint32_t address, std::uint32_t count, std::uint32_t failureId);
    // The marker into BaseAddress, FormatByte and the header version, then the header into the emptied image
    // and its decoding; a body version above 3 is refused.
    bool ReadHeader(CDeviceProfile& profile);
    // A profile that was not read from this logger goes onto it only with the logger's layout: the same
    // versions, counts, image size and block offsets. `copy` holds the logger's marker and header; its image
    // gets the logger's whole image, which the packing then writes over.
    bool MatchLoggerLayout(const CDeviceProfile& profile, CDeviceProfile& copy);
    // Writes `count` image bytes from `position` of the profile's image on to `address` on in chunks; a failed
    // transfer is reported with `failureId` and logged as not applied, a short image fails unreported.
    bool WriteBytes(CDeviceProfile& profile, std::uint32_t position, std::uint32_t address, std::uint32_t count,
                    std::uint32_t failureId);
    // Bytes written into the profile's image on the logger; the bus result.
    std::uint8_t WriteImage(const CDeviceProfile& profile, std::uint32_t address, std::span<const std::uint8_t> bytes);
    // A command whose failure is reported with `failureId`; the storing one waits the longer reply time-out
    // the logger needs while it stores its settings.
    bool Command(std::uint32_t address, std::uint32_t failureId) { return Check(WriteCommand(address), failureId); }
    bool StoringCommand(std::uint32_t address, std::uint32_t failureId);
    // A profile written in place must have been read from the logger (else `notReadId` is reported) and carry
    // a header version up to 1.
    bool CanWriteInPlace(const CDeviceProfile& profile, std::uint32_t notReadId);
    // True for RES_OK; any other result is reported with `failureId` and its text. A failed write between the
    // begin and apply commands is also logged as not applied.
    bool Check(std::uint8_t result, std::uint32_t failureId)
    {
        if (result == RES_OK)
            return true;
        Fail(FormatResourceString(failureId, CoProtocol::GetResultText(result)));
        return false;
    }
    bool CheckApplied(std::uint8_t result, std::uint32_t failureId)
    {
        if (Check(result, failureId))
            return true;
        // No apply command follows, so the logger drops what it was sent.
        m_tool.LogWithPort(kError, LoadResourceString(IDS_NOT_APPLIED));
        return false;
    }
    void Fail(const std::wstring& text) { m_tool.Report(m_task, text); }

private:
    // One byte 0 to a command address with function 0x13.
    std::uint8_t WriteCommand(std::uint32_t address)
    {
        const std::uint8_t zero = 0;
        return m_tool.GetBus().WriteVarByAddress(m_busAddress, kWriteEeprom, address, std::span(&zero, 1), 1,
                                                 kTypeByte);
    }

    CDeviceExchangeTool& m_tool;
    CExchangeTask& m_task;
    std::uint8_t m_busAddress;
};

bool CSettingsTransfer::ReadBytes(CDeviceProfile& profile, std::uint32_t address, std::uint32_t count,
                                  std::uint32_t failureId)
{
    const std::uint8_t function = ImageReadFunction(profile);
    std::array<std::uint8_t, kChunkBytes> chunk{};
    profile.Image.Seek(profile.Image.GetLength());
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t size = std::min(count - done, kChunkBytes);
        const std::span<std::uint8_t> bytes(chunk.data(), size);
        const std::uint8_t result = m_tool.GetBus().ReadVarByAddress(m_busAddress, function, address + done,
                                                                 bytes, static_cast<std::uint8_t>(size), kTypeByte);
        if (!Check(result, failureId))
            return false;
        profile.Image.Write(bytes.data(), bytes.size());
        done += size;
    }
    return true;
}

bool CSettingsTransfer::ReadHeader(CDeviceProfile& profile)
{
    std::array<std::uint8_t, kMarkerBytes> marker{};
    const std::uint8_t result = m_tool.GetBus().ReadVarByAddress(m_busAddress, 0x12, kMarkerAddress,
                                                                 marker, kMarkerBytes, kTypeByte);
    if (!Check(result, IDS_MARKER_FAILED))
        return false;
    // The base address is little-endian.
    profile.BaseAddress = static_cast<std::uint32_t>(marker[0]) | (static_cast<std::uint32_t>(marker[1]) << 8)
                          | (static_cast<std::uint32_t>(marker[2]) << 16)
                          | (static_cast<std::uint32_t>(marker[3]) << 24);
    profile.FormatByte = marker[4];
    profile.Header.Version = static_cast<std::uint8_t>(marker[4] >> 4);
    if (profile.Header.Version > 1) {
        Fail(FormatResourceString(IDS_HEADER_VERSION, static_cast<int>(profile.Header.Version)));
        return false;
    }
    // An image above this address would run into the command addresses, where a write is a command.
    if (profile.BaseAddress > kHighestBaseAddress) {
        Fail(FormatResourceString(IDS_BASE_ADDRESS_TOO_HIGH, profile.BaseAddress, kHighestBaseAddress));
        return false;
    }

    profile.Image.SeekToBegin();
    profile.Image.SetLength(0);
    if (!ReadBytes(profile, profile.BaseAddress, HeaderLength(profile), IDS_HEADER_READ_FAILED))
        return false;
    m_tool.LogWithPort(kInfo, LoadResourceString(IDS_PARSING_HEADER));
    if (!profile.ParseHeader()) {
        Fail(LoadResourceString(IDS_HEADER_PARSE_FAILED));
        return false;
    }
    if (profile.Header.BodyVersion > 3) {
        Fail(FormatResourceString(IDS_BODY_VERSION, static_cast<int>(profile.Header.BodyVersion)));
        return false;
    }
    return true;
}

bool CSettingsTransfer::MatchLoggerLayout(const CDeviceProfile& profile, CDeviceProfile& copy)
{
    const CDeviceProfileHeader& mine = profile.Header;
    const CDeviceProfileHeader& logger = copy.Header;
    if (mine.Version != logger.Version) {
        Fail(FormatResourceString(IDS_OTHER_HEADER_VERSION, static_cast<int>(mine.Version),
                                  static_cast<int>(logger.Version)));
        return false;
    }
    if (mine.BodyVersion != logger.BodyVersion) {
        Fail(FormatResourceString(IDS_OTHER_BODY_VERSION, static_cast<int>(mine.BodyVersion),
                                  static_cast<int>(logger.BodyVersion)));
        return false;
    }
    if (mine.ChannelBlockCount != logger.ChannelBlockCount || mine.ChannelCount != logger.ChannelCount) {
        Fail(LoadResourceString(IDS_CHANNELS_DIFFER));
        return false;
    }
    if (mine.ImageSize != logger.ImageSize) {
        Fail(FormatResourceString(IDS_OTHER_IMAGE_SIZE, mine.ImageSize, logger.ImageSize));
        return false;
    }
    if (!ReadBytes(copy, copy.BaseAddress + HeaderLength(copy), copy.GetBodySize(), IDS_BODY_READ_FAILED))
        return false;

    // The logger's block offsets come from its image decoded apart from the copy, whose body is the profile's.
    CDeviceProfile loggerLayout;
    loggerLayout.Header.Version = logger.Version;
    const std::vector<std::uint8_t> bytes = ImageBytes(copy);
    loggerLayout.Image.Write(bytes.data(), bytes.size());
    m_tool.LogWithPort(kInfo, LoadResourceString(IDS_PARSING_BODY));
    if (!loggerLayout.ParseHeader() || !loggerLayout.ParseBody()) {
        Fail(LoadResourceString(IDS_BODY_PARSE_FAILED));
        return false;
    }
    const std::vector<CDeviceChannelSettings>& ours = profile.Body.Channels;
    const std::vector<CDeviceChannelSettings>& theirs = loggerLayout.Body.Channels;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        const std::uint32_t ourProcessing = i < ours.size() ? ours[i].ProcessingBlockOffset : 0;
        if (ourProcessing != theirs[i].ProcessingBlockOffset) {
            Fail(FormatResourceString(IDS_OTHER_PROCESSING_OFFSET, i, ourProcessing,
                                      theirs[i].ProcessingBlockOffset));
            return false;
        }
        // Body version 0 has no sensor blocks.
        const std::uint32_t ourSensor = i < ours.size() ? ours[i].SensorBlockOffset : 0;
        if (logger.BodyVersion != 0 && ourSensor != theirs[i].SensorBlockOffset) {
            Fail(FormatResourceString(IDS_OTHER_SENSOR_OFFSET, i, ourSensor, theirs[i].SensorBlockOffset));
            return false;
        }
    }
    return true;
}

bool CSettingsTransfer::WriteBytes(CDeviceProfile& profile, std::uint32_t position, std::uint32_t address,
                                   std::uint32_t count, std::uint32_t failureId)
{
    std::array<std::uint8_t, kChunkBytes> chunk{};
    profile.Image.Seek(position);
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t size = std::min(count - done, kChunkBytes);
        if (profile.Image.Read(chunk.data(), size) != static_cast<std::int64_t>(size)) {
            Fail(FormatResourceString(IDS_IMAGE_TOO_SHORT, static_cast<std::uint64_t>(position + done + size),
                                      static_cast<std::uint64_t>(profile.Image.GetLength())));
            return false;
        }
        if (!CheckApplied(WriteImage(profile, address + done, std::span(chunk.data(), size)), failureId))
            return false;
        done += size;
    }
    return true;
}

std::uint8_t CSettingsTransfer::WriteImage(const CDeviceProfile& profile, std::uint32_t address,
                                           std::span<const std::uint8_t> bytes)
{
    return m_tool.GetBus().WriteVarByAddress(m_busAddress, ImageWriteFunction(profile), address, bytes,
                                             static_cast<std::uint8_t>(bytes.size()), kTypeByte);
}

bool CSettingsTransfer::StoringCommand(std::uint32_t address, std::uint32_t failureId)
{
    std::uint8_t result = 0;
    {
        const CReplyTimeoutOverride storing(m_tool.GetBus(), kStoreReplyTimeoutMs);
        result = WriteCommand(address);
    }
    return Check(result, failureId);
}

bool CSettingsTransfer::CanWriteInPlace(const CDeviceProfile& profile, std::uint32_t notReadId)
{
    if (profile.BaseAddress == 0) {
        Fail(LoadResourceString(notReadId));
        return false;
    }
    if (profile.Header.Version > 1) {
        Fail(FormatResourceString(IDS_HEADER_VERSION, static_cast<int>(profile.Header.Version)));
        return false;
    }
    return true;
}

// The profile of the task's logger; null, reported, when it has none.
CDeviceProfile* ProfileOf(CDeviceExchangeTool& tool, CExchangeTask& task)
{
    CDetectedDevice& device = *task.m_device;
    CDeviceProfile* const profile = device.GetProfile();
    if (profile == nullptr)
        tool.Report(task, FormatResourceString(IDS_NO_SETTINGS_IMAGE, device.GetSerialNumber()));
    return profile;
}

}  // namespace

bool CDeviceExchangeTool::ReadSettings(CExchangeTask& task)
{
    CDeviceProfile* const profile = ProfileOf(*this, task);
    if (profile == nullptr)
        return false;
    CDetectedDevice& device = *task.m_device;
    LogWithPort(kInfo, FormatResourceString(IDS_READING, device.GetSerialNumber()));
    CSettingsTransfer transfer(*this, task, BusAddressOf(device));
    if (!transfer.ReadHeader(*profile))
        return false;
    if (!transfer.ReadBytes(*profile, profile->BaseAddress + HeaderLength(*profile), profile->GetBodySize(),
                            IDS_BODY_READ_FAILED))
        return false;
    LogWithPort(kInfo, LoadResourceString(IDS_PARSING_BODY));
    if (!profile->ParseBody()) {
        Report(task, LoadResourceString(IDS_BODY_PARSE_FAILED));
        return false;
    }
    LogWithPort(kInfo, LoadResourceString(IDS_READ_DONE));
    return true;
}

bool CDeviceExchangeTool::WriteSettings(CExchangeTask& task)
{
    CDeviceProfile* const profile = ProfileOf(*this, task);
    if (profile == nullptr)
        return false;
    CDetectedDevice& device = *task.m_device;
    // The copy keeps the bytes the profile was decoded from, so that packing writes the fields over them.
    CDeviceProfile copy(*profile);
    LogWithPort(kInfo, FormatResourceString(IDS_WRITING, device.GetSerialNumber()));
    bool withDescriptors = profile->Body.BodyVersion == 0;

    CSettingsTransfer transfer(*this, task, BusAddressOf(device));
    if (copy.BaseAddress == 0) {
        if (!transfer.ReadHeader(copy) || !transfer.MatchLoggerLayout(*profile, copy))
            return false;
        withDescriptors = false;
    }

    if (!copy.Pack()) {
        Report(task, LoadResourceString(IDS_PACK_FAILED));
        return false;
    }
    // The header is never written; the descriptor table only for body version 0 read from this logger.
    std::uint32_t position = HeaderLength(copy);
    std::uint32_t count = copy.Header.ImageSize - position;
    if (!withDescriptors) {
        const std::uint32_t table = copy.GetDescriptorTableSize();
        if (table > count) {
            Report(task, LoadResourceString(IDS_PACK_FAILED));
            return false;
        }
        position += table;
        count -= table;
    }
    const std::uint32_t address = copy.BaseAddress + position;

    if (!transfer.Command(kBeginWriteCommand, IDS_BEGIN_FAILED)
        || !transfer.WriteBytes(copy, position, address, count, IDS_BODY_WRITE_FAILED)
        || !transfer.Command(kApplyWriteCommand, IDS_APPLY_FAILED))
        return false;
    LogWithPort(kInfo, LoadResourceString(IDS_WRITE_DONE));
    return true;
}

bool CDeviceExchangeTool::WriteChannelCount(CExchangeTask& task)
{
    CDeviceProfile* const profile = ProfileOf(*this, task);
    if (profile == nullptr)
        return false;
    CDetectedDevice& device = *task.m_device;
    const CDeviceProfileHeader& header = profile->Header;
    const std::uint8_t channels = header.ChannelCount;
    LogWithPort(kInfo, FormatResourceString(IDS_WRITING_COUNT, device.GetSerialNumber(), channels));
    if (channels == 0) {
        Report(task, LoadResourceString(IDS_COUNT_ZERO));
        return false;
    }
    CSettingsTransfer transfer(*this, task, BusAddressOf(device));
    if (!transfer.CanWriteInPlace(*profile, IDS_COUNT_NOT_READ))
        return false;
    if (channels > header.ChannelBlockCount) {
        Report(task, FormatResourceString(IDS_COUNT_TOO_LARGE, header.ChannelBlockCount));
        return false;
    }

    const std::uint32_t address = profile->BaseAddress + static_cast<std::uint32_t>(header.GetChannelCountOffset());
    if (!transfer.Command(kBeginWriteCommand, IDS_BEGIN_FAILED)
        || !transfer.CheckApplied(transfer.WriteImage(*profile, address, std::span(&channels, 1)),
                                  IDS_COUNT_WRITE_FAILED)
        || !transfer.StoringCommand(kApplyWriteCommand, IDS_APPLY_FAILED))
        return false;
    LogWithPort(kInfo, LoadResourceString(IDS_COUNT_DONE));
    return true;
}

bool CDeviceExchangeTool::RestoreDefaults(CExchangeTask& task)
{
    CDetectedDevice& device = *task.m_device;
    LogWithPort(kInfo, FormatResourceString(IDS_RESTORING, device.GetSerialNumber()));
    CSettingsTransfer transfer(*this, task, BusAddressOf(device));
    if (!transfer.StoringCommand(kRestoreCommand, IDS_RESTORE_FAILED))
        return false;
    LogWithPort(kInfo, LoadResourceString(IDS_RESTORE_DONE));
    return true;
}

bool CDeviceExchangeTool::WriteCertificationInfo(CExchangeTask& task)
{
    CDeviceProfile* const profile = ProfileOf(*this, task);
    if (profile == nullptr)
        return false;
    CDetectedDevice& device = *task.m_device;
    const CDeviceProfileHeader& header = profile->Header;
    LogWithPort(kInfo, FormatResourceString(IDS_WRITING_CERTIFICATION, device.GetSerialNumber(),
                                            profile->GetCertificationText()));
    const int maxLength = header.Version <= 1 ? kMaxCertificateNumberLength : 0;
    if (header.CertificateNumber.size() > static_cast<std::size_t>(maxLength)) {
        Report(task, FormatResourceString(IDS_NUMBER_TOO_LONG, maxLength));
        return false;
    }
    CSettingsTransfer transfer(*this, task, BusAddressOf(device));
    if (!transfer.CanWriteInPlace(*profile, IDS_CERTIFICATION_NOT_READ))
        return false;
    std::string number;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(header.CertificateNumber, number)) {
        Report(task, LoadResourceString(IDS_CONVERSION_FAILED));
        return false;
    }

    // The device date-time: day (u16) then half-seconds (u32), both little-endian; then the number, zero-padded.
    std::array<std::uint8_t, kCertificationBytes> data{};
    const DevDateTime validUntil = LocalTimeToDevDateTime(header.CertificateValidUntil);
    data[0] = static_cast<std::uint8_t>(validUntil.day);
    data[1] = static_cast<std::uint8_t>(validUntil.day >> 8);
    for (std::size_t i = 0; i < 4; ++i)
        data[2 + i] = static_cast<std::uint8_t>(validUntil.halfSeconds >> (8 * i));
    std::copy_n(number.begin(), std::min(number.size(), kCertificationBytes - kDateTimeBytes),
                data.begin() + kDateTimeBytes);

    if (!transfer.Check(transfer.WriteImage(*profile, profile->GetCertificationAddress(), data),
                        IDS_CERTIFICATION_WRITE_FAILED))
        return false;
    LogWithPort(kInfo, LoadResourceString(IDS_CERTIFICATION_DONE));
    return true;
}
