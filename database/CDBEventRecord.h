// CDBEventRecord: one row of EVENTLOG, who did what, where and when.
#pragma once

#include "foundation/CTime.h"

#include <cstdint>
#include <string>

// Value class; copied freely.
class CDBEventRecord
{
public:
    CDBEventRecord() = default;
    // TEXT stays empty; SetText sets it.
    CDBEventRecord(CTime dateTime, std::int32_t userId, std::int32_t hostId, std::int32_t actionId);
    CDBEventRecord(const CDBEventRecord&) = default;
    CDBEventRecord& operator=(const CDBEventRecord&) = default;
    virtual ~CDBEventRecord() = default;

    void SetText(const std::wstring& text) { m_text = text; }

    CTime m_dateTime = 0;        // DATETIME
    std::int32_t m_userId = 0;   // USER_ID
    std::int32_t m_hostId = 0;   // HOST_ID
    std::int32_t m_actionId = 0; // ACTION_ID
    std::wstring m_text;         // TEXT
};
