// CDBGroupDescr: a user group, a row of USERS with ISGROUP 1.
#pragma once

#include <cstdint>
#include <string>

// Value class; copied freely.
class CDBGroupDescr
{
public:
    CDBGroupDescr() = default;
    CDBGroupDescr(std::int32_t id, const std::wstring& name);
    CDBGroupDescr(const CDBGroupDescr&) = default;
    CDBGroupDescr& operator=(const CDBGroupDescr&) = default;
    virtual ~CDBGroupDescr() = default;

    std::int32_t m_id = 0; // ID
    std::wstring m_name;   // LASTNAME
};
