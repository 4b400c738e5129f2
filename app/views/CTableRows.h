// The table view's loaded values, one row per time stamp.
#pragma once

#include "app/views/CTableColumnValues.h"
#include "foundation/CTime.h"

#include <QString>

#include <cstddef>
#include <vector>

// A row is a time and, per column, at most one value with its state; the rows keep the columns' values as gathered
// and make the texts only when asked for. Copied freely; one thread at a time.
class CTableRows
{
public:
    using Value = CTableColumnValues::Entry;

    // The texts of the states 11 and 12 and of every state the table does not know.
    struct StateTexts {
        QString off;
        QString alarm;
        QString unknown;
    };

    // No rows; `columns` columns.
    void Reset(int columns);
    // Takes `values` over: one row per time that any of its columns holds, in ascending time. The values of a column
    // outside the rows are never shown.
    void Fill(CTableColumnValues values);

    std::size_t RowCount() const { return m_times.size(); }
    int ColumnCount() const { return m_columns; }
    CTime TimeAt(std::size_t row) const { return m_times[row]; }
    // Null for a cell without a value or outside the rows.
    const Value* ValueAt(std::size_t row, int col) const;
    // The memory the rows hold.
    std::size_t BytesHeld() const;

    // The time as "%d.%m.%Y %H:%M:%S" in local time.
    static QString TimeText(CTime time);
    // State 0: the value with two decimals and '.'; 11 and 12 their texts; any other state the unknown text.
    static QString ValueText(const Value& value, const StateTexts& texts);

private:
    int m_columns = 0;
    std::vector<CTime> m_times;
    CTableColumnValues m_values;
};
