// The archive table.
#include "database/CArchTable.h"

void CArchTable::AddRecord(const CDBArchRecord& record)
{
    const CTime time = record.m_dateTime;
    if (m_rows.empty() || time < m_rows.front().GetTime()) {
        m_lastRow = m_rows.emplace(m_rows.begin(), record);
        return;
    }
    if (time > m_rows.back().GetTime()) {
        m_lastRow = m_rows.emplace(m_rows.end(), record);
        return;
    }
    // Values mostly arrive in ascending time, several of one time in a row, so the search starts at the row
    // touched last unless that row lies after the time.
    auto row = m_lastRow != m_rows.end() && m_lastRow->GetTime() <= time ? m_lastRow : m_rows.begin();
    while (row->GetTime() < time)
        ++row;
    if (row->GetTime() == time) {
        // -1 means the PARAM_ID is already there: the value is dropped.
        row->AddRecord(record);
        m_lastRow = row;
        return;
    }
    m_lastRow = m_rows.emplace(row, record);
}

void CArchTable::RemoveAll()
{
    m_rows.clear();
    m_lastRow = m_rows.end();
}
