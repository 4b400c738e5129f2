// CArchRow: the archived values of one moment, one row of the archive table.
#pragma once

#include "database/CDBArchRecord.h"
#include "foundation/CTime.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

// Every value of a row has the row's time, and no two values share a PARAM_ID. A value is kept without its time
// (the row's), in 16 bytes. Copied freely.
class CArchRow
{
public:
    // A value as the row keeps it.
    struct Value {
        std::int32_t paramId;
        std::int16_t state;
        double data;
    };

    // The values in the order added, read as records of the row's time.
    class Values
    {
    public:
        class const_iterator
        {
        public:
            // Records are made on the spot, so the iterator only reads forward once.
            using iterator_category = std::input_iterator_tag;
            using value_type = CDBArchRecord;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = CDBArchRecord;

            // What operator-> points at: the record, made on the spot.
            class Arrow
            {
            public:
                explicit Arrow(CDBArchRecord record) : m_record(record) {}
                const CDBArchRecord* operator->() const { return &m_record; }

            private:
                CDBArchRecord m_record;
            };

            const_iterator() = default;
            const_iterator(const Value* value, CTime time) : m_value(value), m_time(time) {}

            CDBArchRecord operator*() const;
            Arrow operator->() const { return Arrow(**this); }
            const_iterator& operator++()
            {
                ++m_value;
                return *this;
            }
            const_iterator operator++(int)
            {
                const const_iterator before = *this;
                ++m_value;
                return before;
            }
            bool operator==(const const_iterator& other) const { return m_value == other.m_value; }

        private:
            const Value* m_value = nullptr;
            CTime m_time = 0;
        };

        Values(const std::vector<Value>& values, CTime time) : m_values(values), m_time(time) {}

        std::size_t GetCount() const { return m_values.size(); }
        bool IsEmpty() const { return m_values.empty(); }
        const_iterator begin() const { return const_iterator(m_values.data(), m_time); }
        const_iterator end() const { return const_iterator(m_values.data() + m_values.size(), m_time); }

    private:
        const std::vector<Value>& m_values;
        CTime m_time;
    };

    // Time 0, no values.
    CArchRow() = default;
    // The record's time and the record's value, with room for `width` values in all.
    explicit CArchRow(const CDBArchRecord& record, std::size_t width = 1);

    // Adds the record's value unless its PARAM_ID is already in the row: -1 when that value has the same
    // DATETIME, 0 when it has another. A record whose DATETIME is not the row's time is refused with 0 too.
    // 1 when the record was added.
    int AddRecord(const CDBArchRecord& record);

    CTime GetTime() const { return m_time; }
    // Valid while the row is unchanged.
    Values GetValues() const { return Values(m_values, m_time); }

private:
    CTime m_time = 0;
    std::vector<Value> m_values;
};
