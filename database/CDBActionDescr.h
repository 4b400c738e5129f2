// CDBActionDescr: one row of ACTIONS, a right that can be granted to users and groups.
#pragma once

#include <cstdint>
#include <string>

// Value class; copied freely.
class CDBActionDescr
{
public:
    CDBActionDescr() = default;
    CDBActionDescr(std::int32_t id, const std::wstring& name, const std::wstring& text, std::int16_t autorized);
    CDBActionDescr(const CDBActionDescr&) = default;
    CDBActionDescr& operator=(const CDBActionDescr&) = default;
    virtual ~CDBActionDescr() = default;

    std::int32_t m_id = 0;        // ID
    std::wstring m_name;          // NAME: the action's key
    std::wstring m_text;          // TEXT
    std::int16_t m_autorized = 1; // AUTORIZED: 0 when no grant is needed
};
