// The LABEL row.
#include "database/CDBLabelDescr.h"

CDBLabelDescr::CDBLabelDescr(std::int32_t id, const std::wstring& label) : m_id(id), m_label(label) {}
