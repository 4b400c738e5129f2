// The DEVVAR row.
#include "database/CDBDevVarDescr.h"

// Seven arguments fill all eight columns, with varName going to two, so no field keeps a default
// such as VARADDR -1.
CDBDevVarDescr::CDBDevVarDescr(std::int32_t id, std::int32_t devTypeId, const std::wstring& varName,
    std::int32_t varType, std::int32_t varSize, std::int32_t varAddr, std::int32_t writable)
    : m_id(id), m_devTypeId(devTypeId), m_showText(varName), m_varName(varName), m_varType(varType),
      m_varSize(varSize), m_varAddr(varAddr), m_writable(writable)
{
}
