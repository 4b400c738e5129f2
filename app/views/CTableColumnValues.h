// The table view's values of a period, kept per column.
#pragma once

#include "foundation/CTime.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Each column keeps its values in blocks of a fixed size, so gathering never moves what it holds and memory grows
// with the values. Values added in ascending time cost a constant number of steps each; SortColumns puts a column
// that received some out of order into time order and keeps only the first value added for a time.
// Copied freely; one thread at a time.
class CTableColumnValues
{
public:
    struct Entry {
        CTime time = 0;
        double data = 0;
        std::int16_t state = 0;
    };

    // No values; `columns` columns.
    void Reset(int columns);
    // A value for a column outside [0, ColumnCount()) is dropped.
    void Add(int column, CTime time, double data, std::int16_t state);
    // Puts every column in ascending time, one value per time.
    void SortColumns();

    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    std::size_t Count(int column) const { return m_columns[static_cast<std::size_t>(column)].count; }
    // The column's value at `index` < Count(column): in the order added, or in time order after SortColumns.
    const Entry& At(int column, std::size_t index) const
    {
        return m_columns[static_cast<std::size_t>(column)].blocks[index / kBlockEntries][index % kBlockEntries];
    }
    // After SortColumns: the index of the column's value at `time`; Count(column) when it has none.
    std::size_t Find(int column, CTime time) const;
    // The memory the values hold.
    std::size_t BytesHeld() const;

private:
    static constexpr std::size_t kBlockEntries = 4096;

    struct Gathered {
        std::vector<std::vector<Entry>> blocks;
        std::size_t count = 0;
        // Every value so far came later than the one before it.
        bool ascending = true;
    };

    static void Append(Gathered& gathered, const Entry& entry);

    std::vector<Gathered> m_columns;
};
