// CArchTable: archived values arranged by time, for the table view and the reports.
#pragma once

#include "database/CArchRow.h"
#include "database/CDBArchRecord.h"

#include <cstddef>
#include <list>

// Rows in strictly ascending time, one per distinct time; within a row at most one value per PARAM_ID.
// The owner fills it with AddRecord and reads it front to back. Not copyable: it remembers a position in its
// own rows. One thread at a time.
class CArchTable
{
public:
    using const_iterator = std::list<CArchRow>::const_iterator;

    CArchTable() = default;
    CArchTable(const CArchTable&) = delete;
    CArchTable& operator=(const CArchTable&) = delete;

    // Puts the record into the row of its time, making that row where needed. A second value for the same
    // PARAM_ID and time is dropped. Values that arrive in ascending time take a constant number of steps each.
    void AddRecord(const CDBArchRecord& record);

    void RemoveAll();

    std::size_t GetCount() const { return m_rows.size(); }
    bool IsEmpty() const { return m_rows.empty(); }
    const_iterator begin() const { return m_rows.begin(); }
    const_iterator end() const { return m_rows.end(); }

private:
    std::list<CArchRow> m_rows;
    // The row the latest AddRecord touched; end() while there is none.
    std::list<CArchRow>::iterator m_lastRow = m_rows.end();
};
