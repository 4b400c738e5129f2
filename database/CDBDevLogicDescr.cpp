// The DEVICELOGIC row.
#include "database/CDBDevLogicDescr.h"

// Members are set in their declared order, not the parameters' order: measUnitId, the last
// argument, is set before archival and showText.
CDBDevLogicDescr::CDBDevLogicDescr(std::int32_t id, std::int32_t deviceId, std::int32_t devVarId,
    std::int32_t devVarIndex, const std::wstring& showText, std::int32_t archival, std::int32_t measUnitId)
    : m_id(id), m_deviceId(deviceId), m_devVarId(devVarId), m_devVarIndex(devVarIndex), m_measUnitId(measUnitId),
      m_archival(archival), m_showText(showText)
{
}
