// CArchRow: the archived values of one moment, one row of the archive table.
#pragma once

#include "database/CDBArchRecord.h"
#include "database/CDBArchRecordList.h"
#include "foundation/CTime.h"

// Every value of a row has the row's time, and no two values share a PARAM_ID. Copied freely.
class CArchRow
{
public:
    // Time 0, no values.
    CArchRow() = default;
    // The record's time and one copy of the record.
    explicit CArchRow(const CDBArchRecord& record);

    // Adds a copy of the record unless its PARAM_ID is already in the row: -1 when that value has the same
    // DATETIME, 0 when it has another. A record whose DATETIME is not the row's time is refused with 0 too.
    // 1 when the record was added.
    int AddRecord(const CDBArchRecord& record);

    CTime GetTime() const { return m_time; }
    const CDBArchRecordList& GetValues() const { return m_values; }

private:
    CTime m_time = 0;
    CDBArchRecordList m_values;
};
