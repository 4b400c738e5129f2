// The archive table's row.
#include "database/CArchRow.h"

#include <algorithm>

CArchRow::CArchRow(const CDBArchRecord& record) : m_time(record.m_dateTime)
{
    m_values.AddTail(record);
}

int CArchRow::AddRecord(const CDBArchRecord& record)
{
    const auto same = std::find_if(m_values.begin(), m_values.end(),
        [&record](const CDBArchRecord& value) { return value.m_paramId == record.m_paramId; });
    if (same != m_values.end())
        return same->m_dateTime == record.m_dateTime ? -1 : 0;
    // A value of another moment would be shown at this row's time.
    if (record.m_dateTime != m_time)
        return 0;
    m_values.AddTail(record);
    return 1;
}
