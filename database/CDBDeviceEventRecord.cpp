// The DEVICEHISTORY row.
#include "database/CDBDeviceEventRecord.h"

// All six columns are set from the arguments, so none of them keeps its zero or empty default.
CDBDeviceEventRecord::CDBDeviceEventRecord(std::int32_t deviceId, CTime dateTime, std::int32_t number,
    std::int32_t bitIndex, std::int32_t bitActive, const std::wstring& text)
    : m_deviceId(deviceId), m_dateTime(dateTime), m_number(number), m_bitIndex(bitIndex),
      m_bitActive(bitActive), m_text(text)
{
}
