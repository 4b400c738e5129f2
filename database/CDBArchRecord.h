// CDBArchRecord: one row of ARCHDATA, an archived value of a logical parameter.
#pragma once

#include "foundation/CTime.h"

#include <cstdint>
#include <string>

// Value class; copied freely.
class CDBArchRecord
{
public:
    CDBArchRecord() = default;
    CDBArchRecord(const CDBArchRecord&) = default;
    CDBArchRecord& operator=(const CDBArchRecord&) = default;
    virtual ~CDBArchRecord() = default;

    // DATA with exactly two decimals and '.' as the decimal point, whatever the locale.
    std::wstring GetDataText() const;

    std::int32_t m_paramId = 0; // PARAM_ID
    CTime m_dateTime = 0;       // DATETIME
    std::int16_t m_state = 11;  // STATE
    double m_data = 0.0;        // DATA
};
