// The archive table.
#include "database/CArchTable.h"

#include <algorithm>

namespace {

// Waiting values are settled once there are this many, or a quarter as many as rows, whichever is more: each
// settling copies the rows once.
constexpr std::size_t kLeastSettled = 4096;

}

CArchTable::const_iterator& CArchTable::const_iterator::operator+=(difference_type n)
{
    const auto count = static_cast<difference_type>(m_table->GetCount());
    const difference_type from = m_index == kEnd ? count : static_cast<difference_type>(m_index);
    const difference_type to = from + n;
    m_index = to >= count ? kEnd : static_cast<std::size_t>(std::max<difference_type>(to, 0));
    return *this;
}

CArchTable::const_iterator::difference_type CArchTable::const_iterator::operator-(const const_iterator& other) const
{
    const auto count = static_cast<difference_type>(m_table->GetCount());
    const auto number = [count](std::size_t index) {
        return index == kEnd ? count : static_cast<difference_type>(index);
    };
    return number(m_index) - number(other.m_index);
}

void CArchTable::AddRecord(const CDBArchRecord& record)
{
    const CTime time = record.m_dateTime;
    if (m_rows.empty() || time > m_rows.back().GetTime()) {
        // Later than every waiting value too.
        m_rows.emplace_back(record, m_rowWidth);
        m_lastRow = m_rows.size() - 1;
        return;
    }
    if (time < m_rows.front().GetTime()) {
        // Earlier than every row and every waiting value: its row goes first.
        m_rows.emplace_front(record, m_rowWidth);
        m_lastRow = 0;
        return;
    }
    // Values mostly arrive in ascending time, several of one time in a row: the row touched last or the next one
    // is the place, else a search finds it.
    std::size_t row = m_lastRow;
    if (row >= m_rows.size() || m_rows[row].GetTime() != time) {
        if (row + 1 < m_rows.size() && m_rows[row + 1].GetTime() == time) {
            ++row;
        } else {
            const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), time,
                                                [](const CArchRow& a, CTime t) { return a.GetTime() < t; });
            row = static_cast<std::size_t>(found - m_rows.begin());
        }
    }
    if (m_rows[row].GetTime() == time) {
        // -1 means the PARAM_ID is already there: the value is dropped.
        m_rows[row].AddRecord(record);
        m_lastRow = row;
        return;
    }
    m_waiting.push_back(record);
    if (m_waiting.size() >= std::max(kLeastSettled, m_rows.size() / 4))
        Settle();
}

void CArchTable::Settle() const
{
    if (m_waiting.empty())
        return;
    // Stable: the values of one time keep the order they came in, so the first of a PARAM_ID is the one kept.
    std::stable_sort(m_waiting.begin(), m_waiting.end(),
                     [](const CDBArchRecord& a, const CDBArchRecord& b) { return a.m_dateTime < b.m_dateTime; });
    std::deque<CArchRow> merged;
    auto row = m_rows.begin();
    for (auto value = m_waiting.begin(); value != m_waiting.end();) {
        while (row != m_rows.end() && row->GetTime() < value->m_dateTime)
            merged.push_back(std::move(*row++));
        CArchRow& made = merged.emplace_back(*value, m_rowWidth);
        for (++value; value != m_waiting.end() && value->m_dateTime == made.GetTime(); ++value)
            made.AddRecord(*value);
    }
    std::move(row, m_rows.end(), std::back_inserter(merged));
    m_rows = std::move(merged);
    m_waiting.clear();
}

void CArchTable::RemoveAll()
{
    m_rows.clear();
    m_waiting.clear();
    m_lastRow = 0;
}
