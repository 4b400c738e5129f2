// CDBDeviceLabelDescr: one row of DEVICELABEL, the link between a logger and the label it carries.
#pragma once

#include "foundation/CTime.h"

#include <cstdint>

// Value class; copied freely.
class CDBDeviceLabelDescr
{
public:
    CDBDeviceLabelDescr() = default;
    CDBDeviceLabelDescr(const CDBDeviceLabelDescr&) = default;
    CDBDeviceLabelDescr& operator=(const CDBDeviceLabelDescr&) = default;
    virtual ~CDBDeviceLabelDescr() = default;

    std::int32_t m_id = 0;       // ID
    std::int32_t m_deviceId = 0; // DEVICE_ID
    std::int32_t m_labelId = 0;  // LABEL_ID
    std::int32_t m_isActive = 0; // ISACTIVE
    CTime m_beginTime = 0;       // BEGIN_TIME
    CTime m_endTime = 0;         // END_TIME
};
