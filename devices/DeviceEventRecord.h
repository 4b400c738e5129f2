// DeviceEventRecord: one event decoded from a logger's event log.
#pragma once

#include "foundation/CTime.h"

#include <cstdint>
#include <string>

// Value type; maps one to one onto a DEVICEHISTORY row.
struct DeviceEventRecord
{
    CTime m_time = 0;            // 0 when the stored time is not a valid date
    std::int32_t m_number = 0;   // record number; its meaning depends on the log format
    std::uint8_t m_bitIndex = 0; // state bit that changed; 255 for fixed event records
    std::uint8_t m_bitActive = 0; // the bit's new value; 1 for fixed event records
    std::wstring m_text;

    bool operator==(const DeviceEventRecord&) const = default;
};
