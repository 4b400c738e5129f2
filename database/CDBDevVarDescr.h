// CDBDevVarDescr: one row of DEVVAR, a variable of a device type.
#pragma once

#include <cstdint>
#include <string>

// Value class; copied freely.
class CDBDevVarDescr
{
public:
    CDBDevVarDescr() = default;
    // `varName` becomes both VARNAME and SHOWTEXT, so the variable shows its name until SHOWTEXT is set.
    CDBDevVarDescr(std::int32_t id, std::int32_t devTypeId, const std::wstring& varName, std::int32_t varType,
        std::int32_t varSize, std::int32_t varAddr, std::int32_t writable);
    CDBDevVarDescr(const CDBDevVarDescr&) = default;
    CDBDevVarDescr& operator=(const CDBDevVarDescr&) = default;
    virtual ~CDBDevVarDescr() = default;

    std::int32_t m_id = 0;        // ID
    std::int32_t m_devTypeId = 0; // DEVTYPE_ID
    std::wstring m_showText;      // SHOWTEXT
    std::wstring m_varName;       // VARNAME
    std::int32_t m_varType = 0;   // VARTYPE
    std::int32_t m_varSize = 0;   // VARSIZE
    std::int32_t m_varAddr = -1;  // VARADDR
    std::int32_t m_writable = 0;  // WRITABLE
};
