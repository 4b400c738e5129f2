// CDeviceTypeInfo: the extended information of a device type, kept in the DATA blob of its SUPDEVTYPE row.
#pragma once

#include <cstdint>

// Which device variables carry the label, the clock, the time zone and the daylight-saving flag, and what the
// type supports. Value class; owned by its CDeviceType. The stored form is CDeviceTypeInfoBlob's.
class CDeviceTypeInfo
{
public:
    CDeviceTypeInfo() = default;
    CDeviceTypeInfo(const CDeviceTypeInfo&) = default;
    CDeviceTypeInfo& operator=(const CDeviceTypeInfo&) = default;
    virtual ~CDeviceTypeInfo() = default;

    bool operator==(const CDeviceTypeInfo&) const = default;

    // DEVVAR IDs; 0 means none.
    std::int32_t m_labelVariableId = 0;
    std::int32_t m_dateTimeVariableId = 0; // the 6-byte device date-time
    std::int32_t m_timeZoneVariableId = 0;
    std::int32_t m_dstVariableId = 0;
    // Flags: the type has a time zone (and with it the daylight-saving flag); it takes the time in 6 bytes.
    std::int32_t m_timeZoneSupported = 1;
    std::int32_t m_dateTime6ByteSupported = 1;
    // Units its logical parameters may use: 0 unit codes 0 and 10, 1 codes 0 to 11, any other value none.
    std::uint8_t m_unitSet = 0;
    // Differs from what the database holds; not stored.
    std::int32_t m_modified = 1;
};
