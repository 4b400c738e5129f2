// CDBArchPeriodDescr: one row of ARCHPERIOD, a logger's logging period from a moment on.
#pragma once

#include "foundation/CTime.h"

#include <cstdint>

// Value class; copied freely.
class CDBArchPeriodDescr
{
public:
    CDBArchPeriodDescr() = default;
    CDBArchPeriodDescr(const CDBArchPeriodDescr&) = default;
    CDBArchPeriodDescr& operator=(const CDBArchPeriodDescr&) = default;
    virtual ~CDBArchPeriodDescr() = default;

    std::int32_t m_deviceId = 0; // DEVICE_ID
    CTime m_dateTime = 0;        // DATETIME
    std::int32_t m_period = 0;   // PERIOD
};
