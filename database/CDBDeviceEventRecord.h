// CDBDeviceEventRecord: one row of DEVICEHISTORY, an event a logger reported.
#pragma once

#include "foundation/CTime.h"

#include <cstdint>
#include <string>

// Value class; copied freely.
class CDBDeviceEventRecord
{
public:
    CDBDeviceEventRecord() = default;
    CDBDeviceEventRecord(std::int32_t deviceId, CTime dateTime, std::int32_t number, std::int32_t bitIndex,
        std::int32_t bitActive, const std::wstring& text);
    CDBDeviceEventRecord(const CDBDeviceEventRecord&) = default;
    CDBDeviceEventRecord& operator=(const CDBDeviceEventRecord&) = default;
    virtual ~CDBDeviceEventRecord() = default;

    std::int32_t m_deviceId = 0;  // DEVICE_ID
    CTime m_dateTime = 0;         // DATETIME
    std::int32_t m_number = 0;    // NUMBER
    std::int32_t m_bitIndex = 0;  // BIT_INDEX
    std::int32_t m_bitActive = 0; // BIT_ACTIVE
    std::wstring m_text;          // TEXT
};
