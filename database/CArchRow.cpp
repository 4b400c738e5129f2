// The archive table's row.
#include "database/CArchRow.h"

#include <algorithm>

// Builds a full record on each dereference from the kept value and the row's time, as values are
// stored without their own time.
CDBArchRecord CArchRow::Values::const_iterator::operator*() const
{
    CDBArchRecord record;
    record.m_paramId = m_value->paramId;
    record.m_dateTime = m_time;
    record.m_state = m_value->state;
    record.m_data = m_value->data;
    return record;
}

CArchRow::CArchRow(const CDBArchRecord& record, std::size_t width) : m_time(record.m_dateTime)
{
    // At least one slot is reserved, so a width of 0 still leaves room for the first value.
    m_values.reserve(std::max<std::size_t>(width, 1));
    m_values.push_back(Value{record.m_paramId, record.m_state, record.m_data});
}

int CArchRow::AddRecord(const CDBArchRecord& record)
{
    const bool known = std::any_of(m_values.begin(), m_values.end(),
                                   [&record](const Value& value) { return value.paramId == record.m_paramId; });
    // A known PARAM_ID at the row's time is a duplicate (-1); at another time the record is simply
    // refused (0).
    if (known)
        return record.m_dateTime == m_time ? -1 : 0;
    // A value of another moment would be shown at this row's time.
    if (record.m_dateTime != m_time)
        return 0;
    m_values.push_back(Value{record.m_paramId, record.m_state, record.m_data});
    return 1;
}
