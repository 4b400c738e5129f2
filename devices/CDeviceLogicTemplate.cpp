// CDeviceLogicTemplate: a logical-parameter template bound to its device variable.
#include "devices/CDeviceLogicTemplate.h"

bool CDeviceLogicTemplate::IsDifferent(const CDeviceLogicTemplate& other) const
{
    return m_id != other.m_id || m_measUnitId != other.m_measUnitId || m_archival != other.m_archival
           || m_showText != other.m_showText;
}
