// CDBDevTemplateDescr: one row of DEVTEMPLATE, a logical-parameter template of a device type.
#pragma once

#include <cstdint>
#include <string>

// Value class; copied freely.
class CDBDevTemplateDescr
{
public:
    CDBDevTemplateDescr() = default;
    CDBDevTemplateDescr(std::int32_t id, std::int32_t devTypeId, std::int32_t devVarId, std::int32_t devVarIndex,
        const std::wstring& showText, std::int32_t archival, std::int32_t measUnitId);
    CDBDevTemplateDescr(const CDBDevTemplateDescr&) = default;
    CDBDevTemplateDescr& operator=(const CDBDevTemplateDescr&) = default;
    virtual ~CDBDevTemplateDescr() = default;

    std::int32_t m_id = 0;          // ID
    std::int32_t m_devTypeId = 0;   // DEVTYPE_ID
    std::int32_t m_devVarId = 0;    // DEVVAR_ID
    std::int32_t m_devVarIndex = 0; // DEVVAR_INDEX
    std::int32_t m_measUnitId = 1;  // MEASUNIT_ID
    std::int32_t m_archival = 0;    // ARCHIVAL
    std::wstring m_showText;        // SHOWTEXT
};
