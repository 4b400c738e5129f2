// The ACTIONS row.
#include "database/CDBActionDescr.h"

// Every column is set from its argument, so AUTORIZED does not keep its default of 1.
CDBActionDescr::CDBActionDescr(std::int32_t id, const std::wstring& name, const std::wstring& text,
    std::int16_t autorized)
    : m_id(id), m_name(name), m_text(text), m_autorized(autorized)
{
}
