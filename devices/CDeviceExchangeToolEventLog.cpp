// The event-log read of the exchange tool: the marker, the log area in chunks, the decoding.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CDevArchReaderBase.h"
#include "comm/ProtocolResult.h"
#include "devices/CDetectedDevice.h"
#include "devices/CExchangeTask.h"
#include "devices/LoggerReadReason_p.h"
#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

using ProtocolResult::RES_OK;

namespace {

constexpr int kInfo = 1;
constexpr int kWarning = 2;

constexpr std::uint8_t kReadEeprom = 0x12;
constexpr std::uint8_t kTypeByte = 0;
// Bytes of the log area read by one request.
constexpr std::uint32_t kChunkBytes = 245;
// KX5 loggers keep their log as fixed 8-byte records whatever their version byte says.
constexpr std::uint8_t kKX5Version = 0xF0;
// Longest log area accepted from a marker. At 9600 baud one mebibyte takes about twenty minutes to read, far
// above the log area of any logger, while a corrupt marker can announce up to 4 GiB.
constexpr std::uint32_t kMaxLogLength = 1024 * 1024;
// Logger memory ends below the command addresses: an area reaching them (or wrapping past 2^32) is no log.
constexpr std::uint64_t kMemoryEnd = 0xFF000000;

constexpr std::uint32_t IDS_DOWNLOADING = 45400;
constexpr std::uint32_t IDS_MARKER_FAILED = 45401;
constexpr std::uint32_t IDS_VERSION_NOT_SUPPORTED = 45402;
constexpr std::uint32_t IDS_INTERRUPTED = 45403;
constexpr std::uint32_t IDS_AREA_FAILED = 45404;
constexpr std::uint32_t IDS_PARSING = 45405;
constexpr std::uint32_t IDS_PARSE_FAILED = 45406;
constexpr std::uint32_t IDS_DOWNLOADED = 45407;
constexpr std::uint32_t IDS_AREA_OUT_OF_MEMORY = 45413;

std::uint8_t BusAddress(const CDetectedDevice& device)
{
    return device.m_busAddress >= 0 && device.m_busAddress <= 255 ? static_cast<std::uint8_t>(device.m_busAddress)
                                                                  : 0;
}

bool IsSupportedFormat(int format)
{
    return format == 0 || format == 1 || format == 2 || format == 15;
}

}  // namespace

bool CDeviceExchangeTool::ReadEventLog(CExchangeTask& task)
{
    CDevArchReaderBase* const reader = m_archiveReader;
    const CDetectedDevice& device = *task.m_device;
    const std::uint8_t busAddress = BusAddress(device);
    CDeviceHistory& history = task.m_history;
    LogWithPort(kInfo, FormatResourceString(IDS_DOWNLOADING, device.GetSerialNumber()));

    std::array<std::uint8_t, CDeviceHistory::kMarkerSize> marker{};
    const std::uint8_t markerResult = m_bus.ReadVarByAddress(busAddress, kReadEeprom, CDeviceHistory::kMarkerAddress,
                                                             marker, CDeviceHistory::kMarkerSize, kTypeByte);
    if (markerResult != RES_OK) {
        task.m_noAnswer = markerResult == ProtocolResult::RES_NO_RESPONSE;
        Report(task, FormatResourceString(IDS_MARKER_FAILED,
                                          logger_read_reason::FailureReason(markerResult, device.GetSerialNumber())));
        return false;
    }
    history.DecodeMarker(marker);
    if (device.IsKX5())
        history.SetVersion(kKX5Version);
    if (!IsSupportedFormat(history.GetFormat())) {
        Report(task, FormatResourceString(IDS_VERSION_NOT_SUPPORTED, history.GetFormat()));
        return false;
    }
    const std::uint32_t start = history.GetStart();
    const std::uint32_t length = history.GetLength();
    if (length > kMaxLogLength || std::uint64_t{start} + length > kMemoryEnd) {
        Report(task, FormatResourceString(IDS_AREA_OUT_OF_MEMORY, length, start, kMaxLogLength));
        return false;
    }

    CMemFile& image = history.GetImage();
    image.SetLength(0);
    image.Seek(0);
    const std::uint8_t function = history.GetImageReadFunction();
    std::uint32_t remaining = length;
    std::uint32_t downloaded = 0;
    // Without a callback the area is read whole, with no progress reports.
    const auto progress = [&] { return reader == nullptr || reader->OnProgress(downloaded, remaining); };
    bool goOn = progress();
    std::array<std::uint8_t, kChunkBytes> chunk{};
    while (goOn && remaining > 0) {
        const std::uint32_t count = std::min(remaining, kChunkBytes);
        const std::span<std::uint8_t> bytes(chunk.data(), count);
        const std::uint8_t result = m_bus.ReadVarByAddress(busAddress, function, start + downloaded, bytes,
                                                           static_cast<std::uint8_t>(count), kTypeByte);
        if (result != RES_OK) {
            task.m_noAnswer = result == ProtocolResult::RES_NO_RESPONSE;
            Report(task, FormatResourceString(IDS_AREA_FAILED,
                                              logger_read_reason::FailureReason(result, device.GetSerialNumber())));
            return false;
        }
        image.Write(bytes.data(), bytes.size());
        remaining -= count;
        downloaded += count;
        goOn = progress();
    }
    if (!goOn) {
        LogWithPort(kWarning, LoadResourceString(IDS_INTERRUPTED));
        return true;
    }

    LogWithPort(kInfo, LoadResourceString(IDS_PARSING));
    if (!history.Parse()) {
        Report(task, LoadResourceString(IDS_PARSE_FAILED));
        return false;
    }
    LogWithPort(kInfo, LoadResourceString(IDS_DOWNLOADED));
    return true;
}
