/*
 * Holds loaded archive rows in two flat vectors: the times, and the cells row after row. ValueAt
 * finds a cell at row × columns + column. Fill decides each value's column through the PARAM_ID
 * map, and the static text helpers format times and values only when a view asks.
 */
#include "app/CTableRows.h"

#include "app/MyDgDeviceLog.h"
#include "database/CArchTable.h"


namespace {

constexpr std::int16_t kStateValid = 0;
constexpr std::int16_t kStateOff = 11;
constexpr std::int16_t kStateAlarm = 12;

}

void CTableRows::Reset(int columns)
{
    // A negative column count is clamped to 0. With zero columns, Fill still records every row's
    // time but keeps no values.
    m_columns = columns < 0 ? 0 : columns;
    m_times = {};
    m_values = {};
}

void CTableRows::Fill(const CArchTable& table, const std::unordered_map<std::int32_t, int>& columnOf)
{
    const int columns = m_columns;
    // Reset keeps the column count and drops the old rows. resize then default-constructs every
    // cell, so each one starts not present.
    Reset(columns);
    m_times.reserve(table.GetCount());
    m_values.resize(table.GetCount() * static_cast<std::size_t>(columns));
    std::size_t first = 0;
    for (const CArchRow& row : table) {
        m_times.push_back(row.GetTime());
        for (const CDBArchRecord& record : row.GetValues()) {
            const auto column = columnOf.find(record.m_paramId);
            // When a row has two records for the same column, the later one overwrites the
            // earlier.
            if (column == columnOf.end() || column->second < 0 || column->second >= columns)
                continue;
            // For example, with 3 columns the third row begins at first = 6, so column 1 goes to
            // index 7.
            Value& value = m_values[first + static_cast<std::size_t>(column->second)];
            value.data = record.m_data;
            value.state = record.m_state;
            value.present = true;
        }
        first += static_cast<std::size_t>(columns);
    }
}

const CTableRows::Value* CTableRows::ValueAt(std::size_t row, int col) const
{
    if (row >= m_times.size() || col < 0 || col >= m_columns)
        return nullptr;
    const Value& value = m_values[row * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(col)];
    return value.present ? &value : nullptr;
}

std::size_t CTableRows::BytesHeld() const
{
    // Capacities rather than sizes are counted, because reserved but unused space is held too.
    return sizeof(*this) + m_times.capacity() * sizeof(CTime) + m_values.capacity() * sizeof(Value);
}

QString CTableRows::TimeText(CTime time)
{
    return MyDgDeviceLog::EventTimeText(time);
}

QString CTableRows::ValueText(const Value& value, const StateTexts& texts)
{
    switch (value.state) {
    case kStateValid: {
        CDBArchRecord record;
        record.m_data = value.data;
        // Formatting goes through CDBArchRecord::GetDataText on a record carrying only the data.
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
