// CDBDevLogicDescr: one row of DEVICELOGIC, a logical parameter: one element of a logger's variable.
#pragma once

#include <cstdint>
#include <string>

// Value class; copied freely.
class CDBDevLogicDescr
{
public:
    CDBDevLogicDescr() = default;
    CDBDevLogicDescr(std::int32_t id, std::int32_t deviceId, std::int32_t devVarId, std::int32_t devVarIndex,
        const std::wstring& showText, std::int32_t archival, std::int32_t measUnitId);
    CDBDevLogicDescr(const CDBDevLogicDescr&) = default;
    CDBDevLogicDescr& operator=(const CDBDevLogicDescr&) = default;
    virtual ~CDBDevLogicDescr() = default;

    std::int32_t m_id = 0;          // ID
    std::int32_t m_deviceId = 0;    // DEVICE_ID
    std::int32_t m_devVarId = 0;    // DEVVAR_ID
    std::int32_t m_devVarIndex = 0; // DEVVAR_INDEX
    std::int32_t m_measUnitId = 1;  // MEASUNIT_ID
    std::int32_t m_archival = 0;    // ARCHIVAL
    std::wstring m_showText;        // SHOWTEXT
};
