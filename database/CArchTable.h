// CArchTable: archived values arranged by time, for the table view and the reports.
#pragma once

#include "database/CArchRow.h"
#include "database/CDBArchRecord.h"

#include <cstddef>
#include <deque>
#include <iterator>
#include <limits>
#include <vector>

// Rows in strictly ascending time, one per distinct time; within a row at most one value per PARAM_ID, in the
// order added. The owner fills it with AddRecord and reads it front to back. Values are kept in rows side by side;
// a value whose time falls between two rows waits apart and takes its place at the next read, so values that
// arrive parameter after parameter, each in ascending time, take a constant number of steps each. Not copyable.
// One thread at a time.
class CArchTable
{
public:
    // A position among the rows, by number: the end stays the end while rows are added, and a position keeps its
    // row while rows are added after it.
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CArchRow;
        using difference_type = std::ptrdiff_t;
        using pointer = const CArchRow*;
        using reference = const CArchRow&;

        const_iterator() = default;

        reference operator*() const { return m_table->Row(m_index); }
        pointer operator->() const { return &m_table->Row(m_index); }
        const_iterator& operator++() { return *this += 1; }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            *this += 1;
            return before;
        }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator--(int)
        {
            const const_iterator before = *this;
            *this -= 1;
            return before;
        }
        const_iterator& operator+=(difference_type n);
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator at, difference_type n) { return at += n; }
        friend const_iterator operator+(difference_type n, const_iterator at) { return at += n; }
        friend const_iterator operator-(const_iterator at, difference_type n) { return at -= n; }
        difference_type operator-(const const_iterator& other) const;
        reference operator[](difference_type n) const { return *(*this + n); }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        auto operator<=>(const const_iterator& other) const { return m_index <=> other.m_index; }

    private:
        friend class CArchTable;
        static constexpr std::size_t kEnd = std::numeric_limits<std::size_t>::max();

        const_iterator(const CArchTable* table, std::size_t index) : m_table(table), m_index(index) {}

        const CArchTable* m_table = nullptr;
        // kEnd past the last row.
        std::size_t m_index = kEnd;
    };

    CArchTable() = default;
    CArchTable(const CArchTable&) = delete;
    CArchTable& operator=(const CArchTable&) = delete;

    // Puts the record's value into the row of its time, making that row where needed. A second value for the
    // same PARAM_ID and time is dropped.
    void AddRecord(const CDBArchRecord& record);

    void RemoveAll();
    // Room for this many values in every row made from now on (the parameters a loaded period has), so a row
    // takes its values without growing; rows grow beyond it all the same.
    void SetRowWidth(std::size_t values) { m_rowWidth = values; }

    std::size_t GetCount() const
    {
        Settle();
        return m_rows.size();
    }
    bool IsEmpty() const { return GetCount() == 0; }
    const_iterator begin() const { return const_iterator(this, GetCount() == 0 ? const_iterator::kEnd : 0); }
    const_iterator end() const { return const_iterator(this, const_iterator::kEnd); }

private:
    const CArchRow& Row(std::size_t index) const
    {
        Settle();
        return m_rows[index];
    }
    // Puts the waiting values into their rows.
    void Settle() const;

    mutable std::deque<CArchRow> m_rows;
    // Values of times between rows, in the order they came; each makes or joins a row at the next Settle.
    mutable std::vector<CDBArchRecord> m_waiting;
    // The row the latest AddRecord touched.
    std::size_t m_lastRow = 0;
    std::size_t m_rowWidth = 0;
};
