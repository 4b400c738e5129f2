// The DEVICE row.
#include "database/CDBDeviceDescr.h"

// All five columns come from the arguments, with state held as an unsigned 16-bit value.
CDBDeviceDescr::CDBDeviceDescr(std::int32_t id, std::int32_t devTypeId, const std::wstring& serialNo,
    std::uint16_t state, std::int32_t hasLogic)
    : m_id(id), m_devTypeId(devTypeId), m_serialNo(serialNo), m_state(state), m_hasLogic(hasLogic)
{
}
