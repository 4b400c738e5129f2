// CDeviceLogic: a logical parameter bound to its device variable.
#include "devices/CDeviceLogic.h"

bool CDeviceLogic::IsDifferent(const CDeviceLogic& other) const
{
    return m_id != other.m_id || m_measUnitId != other.m_measUnitId || m_archival != other.m_archival
           || m_showText != other.m_showText;
}
