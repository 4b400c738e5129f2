// CDBDeviceDescr: one row of DEVICE, a logger the database knows.
#pragma once

#include <cstdint>
#include <string>

// Value class; copied freely. A logger of the device domain derives from it.
class CDBDeviceDescr
{
public:
    CDBDeviceDescr() = default;
    CDBDeviceDescr(std::int32_t id, std::int32_t devTypeId, const std::wstring& serialNo, std::uint16_t state,
        std::int32_t hasLogic);
    CDBDeviceDescr(const CDBDeviceDescr&) = default;
    CDBDeviceDescr& operator=(const CDBDeviceDescr&) = default;
    virtual ~CDBDeviceDescr() = default;

    std::int32_t m_id = 0;        // ID
    std::int32_t m_devTypeId = 0; // DEV_TYPE_ID
    std::wstring m_serialNo;      // SERIAL_NO
    std::uint16_t m_state = 0;    // STATE
    std::int32_t m_hasLogic = 0;  // HAS_LOGIC
};
