// The table view's loaded values, one compact row per time stamp.
#pragma once

#include "foundation/CTime.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CArchTable;

// A row is its time and, per column, at most one value with its state; the texts are made only when asked for.
// Copied freely; one thread at a time.
class CTableRows
{
public:
    struct Value {
        double data = 0;
        std::int16_t state = 0;
        bool present = false;
    };

    // The texts of the states 11 and 12 and of every state the table does not know.
    struct StateTexts {
        QString off;
        QString alarm;
        QString unknown;
    };

    // No rows; `columns` columns.
    void Reset(int columns);
    // One row per row of the table, in its order; a value goes into the column its PARAM_ID maps to, and a value of a
    // PARAM_ID without a column, or with a column outside the rows, is dropped.
    void Fill(const CArchTable& table, const std::unordered_map<std::int32_t, int>& columnOf);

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
    std::vector<Value> m_values;
};
