// The table's rows: the columns' times merged into one row per time, a cell's value and its text.
#include "app/views/CTableRows.h"

#include "app/grids/MyDgDeviceLog.h"
#include "database/CDBArchRecord.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::int16_t kStateValid = 0;
constexpr std::int16_t kStateOff = 11;
constexpr std::int16_t kStateAlarm = 12;

}

void CTableRows::Reset(int columns)
{
    // The column count stays; the rows and every gathered value are dropped.
    m_columns = columns < 0 ? 0 : columns;
    m_times = {};
    m_values.Reset(0);
}

void CTableRows::Fill(CTableColumnValues values)
{
    // Empties the rows first while keeping the column count, so a Fill always replaces the rows
    // before it.
    Reset(m_columns);
    values.SortColumns();
    m_values = std::move(values);
    // Columns past either count are ignored, so gathered values beyond m_columns never get a row.
    const int columns = std::min(m_columns, m_values.ColumnCount());
    std::size_t longest = 0;
    for (int col = 0; col < columns; ++col)
        longest = std::max(longest, m_values.Count(col));
    // The longest column is a lower bound on the row count, since each of its values has a
    // distinct time after SortColumns.
    m_times.reserve(longest);
    // A merge of the sorted columns: each row takes the earliest time not yet taken.
    std::vector<std::size_t> next(static_cast<std::size_t>(columns), 0);
    // Each pass takes the smallest time at the front of any column, then advances every column
    // whose front equals it. Columns holding 1, 3 and 2, 3 give rows 1, 2, 3. The loop ends when
    // every column is used up, so the cost is rows times columns.
    for (;;) {
        bool any = false;
        CTime earliest = 0;
        for (int col = 0; col < columns; ++col) {
            const std::size_t at = next[static_cast<std::size_t>(col)];
            if (at < m_values.Count(col) && (!any || m_values.At(col, at).time < earliest)) {
                earliest = m_values.At(col, at).time;
                any = true;
            }
        }
        if (!any)
            break;
        m_times.push_back(earliest);
        for (int col = 0; col < columns; ++col) {
            std::size_t& at = next[static_cast<std::size_t>(col)];
            if (at < m_values.Count(col) && m_values.At(col, at).time == earliest)
                ++at;
        }
    }
}

const CTableRows::Value* CTableRows::ValueAt(std::size_t row, int col) const
{
    // Also rejects a column within m_columns but past the values' own count, which a Fill with
    // fewer gathered columns leaves.
    if (row >= m_times.size() || col < 0 || col >= m_columns || col >= m_values.ColumnCount())
        return nullptr;
    // A column with a value in every row needs no search.
    const std::size_t index = m_values.Count(col) == m_times.size() ? row : m_values.Find(col, m_times[row]);
    // Find returns Count(col) for a time the column lacks, and that becomes null here.
    return index < m_values.Count(col) ? &m_values.At(col, index) : nullptr;
}

std::size_t CTableRows::BytesHeld() const
{
    // m_values is counted once through its own BytesHeld, which already includes its sizeof, so it
    // is taken out of this object's size.
    return sizeof(*this) - sizeof(m_values) + m_times.capacity() * sizeof(CTime) + m_values.BytesHeld();
}

QString CTableRows::TimeText(CTime time)
{
    return MyDgDeviceLog::EventTimeText(time);
}

QString CTableRows::ValueText(const Value& value, const StateTexts& texts)
{
    // For state 0 the number is formatted by GetDataText on a record holding only the value.
    switch (value.state) {
    case kStateValid: {
        CDBArchRecord record;
        record.m_data = value.data;
        return QString::fromStdWString(record.GetDataText());
    }
    case kStateOff:
        return texts.off;
    case kStateAlarm:
        return texts.alarm;
    default:
        return texts.unknown;
    }
}
