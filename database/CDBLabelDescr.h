// CDBLabelDescr: one row of LABEL, a text label that can be written into loggers.
#pragma once

#include <cstdint>
#include <string>

// Value class; copied freely.
class CDBLabelDescr
{
public:
    CDBLabelDescr() = default;
    CDBLabelDescr(std::int32_t id, const std::wstring& label);
    CDBLabelDescr(const CDBLabelDescr&) = default;
    CDBLabelDescr& operator=(const CDBLabelDescr&) = default;
    virtual ~CDBLabelDescr() = default;

    std::int32_t m_id = 0; // ID
    std::wstring m_label;  // LABEL
};
