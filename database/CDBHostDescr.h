// CDBHostDescr: one row of HOST, a workstation that has used the database.
#pragma once

#include <cstdint>
#include <string>

// Value class; copied freely.
class CDBHostDescr
{
public:
    CDBHostDescr() = default;
    CDBHostDescr(std::int32_t id, const std::wstring& text, const std::wstring& ip);
    CDBHostDescr(const CDBHostDescr&) = default;
    CDBHostDescr& operator=(const CDBHostDescr&) = default;
    virtual ~CDBHostDescr() = default;

    std::int32_t m_id = 0; // ID
    std::wstring m_text;   // TEXT: the computer name
    std::wstring m_ip;     // IP
};
