// The header of a logger's settings image: versions, sizes, limits, battery model and certification.
#pragma once

#include "devices/CWireDateTime.h"
#include "foundation/CTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CFile;

// The decoded header (76 bytes for header version 0, 80 for version 1). A plain value owned by a
// CDeviceProfile and copied by the settings pages; one thread at a time. Its date-times pack back to the
// bytes they were parsed from while they keep the parsed time (CWireDateTime).
class CDeviceProfileHeader
{
public:
    static constexpr std::uint32_t kLengthV0 = 76;
    static constexpr std::uint32_t kLengthV1 = 80;
    static constexpr std::size_t kCertificateNumberBytes = 12;

    // Language code of each bit of the language mask.
    static constexpr std::array<int, 16> LanguageCodeTable = {0,   1,   2,   255, 255, 255, 255, 255,
                                                              255, 255, 255, 255, 255, 255, 255, 255};

    CDeviceProfileHeader() = default;
    CDeviceProfileHeader(const CDeviceProfileHeader&) = default;
    CDeviceProfileHeader& operator=(const CDeviceProfileHeader&) = default;
    virtual ~CDeviceProfileHeader() = default;

    // Every field to its reset value.
    void Reset();

    // The header length of a header version: 76, 80, or 0 for a version that does not exist.
    static std::uint32_t GetLength(std::uint8_t version);

    // Decodes the header of version `Version` from the image's current position, then checks, in this order:
    // ImageSize not below the header length, MaxPeriod not below MinPeriod, ChannelBlockCount not below
    // ChannelCount, MaxTemperature not below MinTemperature. False for another version, a short read or a
    // failed check, with the reason in `error` when given; the fields decoded before a failed check keep their
    // new values.
    bool Parse(CFile& image, std::wstring* error = nullptr);

    // Write the 76- or 80-byte header at the image's current position. False, with nothing written, when the
    // certificate number has a character that the 8-bit code page lacks; a longer number is cut to 12 bytes.
    bool PackV0(CFile& image, std::wstring* error = nullptr) const;
    bool PackV1(CFile& image, std::wstring* error = nullptr) const;

    // Offset of the ChannelCount byte in the image: 4, or -1 for a header version that does not exist.
    int GetChannelCountOffset() const;

    std::uint8_t Version = 0;
    std::uint32_t ImageSize = 0;          // 16-bit on the wire
    std::uint8_t BodyVersion = 255;
    std::uint8_t BatteryType = 0;         // 1 Li/MnO2, 2 Li/SOCl2
    std::int8_t MinTemperature = 0;       // °C
    std::int8_t MaxTemperature = 0;
    std::uint8_t ChannelBlockCount = 0;
    std::uint8_t ChannelCount = 0;
    std::uint16_t MinPeriod = 0;          // half-seconds
    std::uint16_t MaxPeriod = 0;
    std::uint32_t ArchiveCapacity = 0;    // records
    std::uint32_t LoggerState = 7;        // 8-bit on the wire
    CTime LoggingStartTime = 0;
    CTime AuxTime1 = 0;
    CTime AuxTime2 = 0;
    std::uint8_t AuxByte = 0;
    std::uint32_t StateTime = 0;          // minutes
    float ActiveTime = 0.0f;              // milliseconds
    float ActiveCurrent = 0.0f;
    float IdleCurrent = 0.0f;
    float BatteryCapacity = 0.0f;         // mAh
    CTime CertificateValidUntil = 0;
    std::wstring CertificateNumber;
    std::vector<int> Languages;
    std::uint8_t UnitSet = 0;             // header version 1
    std::uint8_t ReportFormatSelectable = 0;    // header version 1, 0 or 1

private:
    bool Pack(CFile& image, std::uint32_t length, std::wstring* error) const;

    CWireDateTime m_loggingStartTimeWire;
    CWireDateTime m_auxTime1Wire;
    CWireDateTime m_auxTime2Wire;
    CWireDateTime m_certificateValidUntilWire;
};
