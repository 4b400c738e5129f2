// The body of a logger's settings image: logging and alarm settings and one channel per channel block.
#pragma once

#include "devices/CDeviceChannelSettings.h"
#include "devices/CWireDateTime.h"
#include "foundation/CTime.h"

#include <cstdint>
#include <string>
#include <vector>

class CFile;

// The decoded body (body versions 0 to 3): the 24-byte common part after the channel descriptor table, and the
// channels, whose blocks lie wherever their descriptors point. A plain value owned by a CDeviceProfile and
// copied by the settings pages; one thread at a time. StartTime packs back to the bytes it was parsed from
// while it keeps the parsed time.
class CDeviceProfileBody
{
public:
    static constexpr std::uint32_t kCommonBytes = 24;

    CDeviceProfileBody() = default;
    CDeviceProfileBody(const CDeviceProfileBody& other);
    // Version and both counts, then ChannelBlockCount channels copied from `other` (a channel that `other`
    // lacks starts at its reset values), then the common fields.
    CDeviceProfileBody& operator=(const CDeviceProfileBody& other);
    virtual ~CDeviceProfileBody() = default;

    // Decodes the body of version BodyVersion from the image's current position (the descriptor table), with
    // ChannelBlockCount channels. Every descriptor and block must lie inside the image. False, with the reason
    // in `error` when given, for another version, no channel blocks or a block outside the image; the channels
    // decoded so far stay. The position is back after the common part on success.
    bool Parse(CFile& image, std::wstring* error = nullptr);

    // Encodes the body into the image from its current position, over the bytes that are there: only the
    // descriptors, blocks and common part are written, every other byte keeps its value. False, with the reason
    // in `error`, for another version, no channel blocks, no channel in use, fewer channels than blocks or a
    // descriptor or block that would not fit inside the image; the image is never lengthened.
    bool Pack(CFile& image, std::wstring* error = nullptr) const;

    // A copy of channel `index`; std::invalid_argument for an index beyond the channels.
    CDeviceChannelSettings GetChannelSettings(std::size_t index) const;

    std::uint8_t BodyVersion = 0;
    std::uint16_t Period = 0;           // half-seconds
    std::uint32_t ArchiveMode = 0;      // 8-bit on the wire: 0 cyclic, 1 until the memory is full
    std::uint32_t StartMode = 0;        // 8-bit: 0 after setting up, 1 by the button, 2 at StartTime
    std::uint32_t StartDelay = 0;       // seconds
    std::uint32_t AlarmDelay = 0;       // seconds
    CTime StartTime = 0;
    std::uint32_t AlarmOn = 0;          // 8-bit
    std::uint32_t ButtonActions = 1;    // 8-bit
    std::int8_t OperatingTemperature = 0;    // °C
    std::uint8_t ReportLanguage = 0;    // body version 1 on
    std::uint32_t ReportFormat = 0;     // 8-bit, body version 1 on
    std::uint32_t ReportRange = 0;      // 8-bit, body version 2 on
    std::uint8_t ChannelBlockCount = 0;
    std::uint8_t ChannelCount = 0;
    std::vector<CDeviceChannelSettings> Channels;

private:
    CWireDateTime m_startTimeWire;
};
