// CDBRowList: an ordered list of row objects that the data-access object appends to.
#pragma once

#include <cstddef>
#include <list>

// Holds copies of rows in the order they were appended; positions stay valid while other rows are added.
// The caller owns the list; one thread at a time.
template <typename Row>
class CDBRowList
{
public:
    using iterator = typename std::list<Row>::iterator;
    using const_iterator = typename std::list<Row>::const_iterator;

    virtual ~CDBRowList() = default;

    void AddTail(const Row& row) { m_rows.push_back(row); }
    void RemoveAll() { m_rows.clear(); }

    std::size_t GetCount() const { return m_rows.size(); }
    bool IsEmpty() const { return m_rows.empty(); }

    iterator begin() { return m_rows.begin(); }
    iterator end() { return m_rows.end(); }
    const_iterator begin() const { return m_rows.begin(); }
    const_iterator end() const { return m_rows.end(); }

private:
    std::list<Row> m_rows;
};
