// The group row.
#include "database/CDBGroupDescr.h"

CDBGroupDescr::CDBGroupDescr(std::int32_t id, const std::wstring& name) : m_id(id), m_name(name) {}
