// The HOST row.
#include "database/CDBHostDescr.h"

// Stores the three HOST columns as given, with no checks.
CDBHostDescr::CDBHostDescr(std::int32_t id, const std::wstring& text, const std::wstring& ip)
    : m_id(id), m_text(text), m_ip(ip)
{
}
