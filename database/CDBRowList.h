// CDBRowList: an ordered list of row objects that the data-access object appends to.
#pragma once

#include <cstddef>
#include <iterator>
#include <list>

// Holds copies of rows in the order they were appended. With the default storage, positions stay valid while other
// rows are added; with a vector the rows lie in one block, which RemoveAll keeps for the next rows. The caller owns
// the list; one thread at a time.
template <typename Row, typename Storage = std::list<Row>>
class CDBRowList
{
public:
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    CDBRowList() = default;
    CDBRowList(const CDBRowList&) = default;
    CDBRowList(CDBRowList&&) noexcept = default;
    CDBRowList& operator=(const CDBRowList&) = default;
    CDBRowList& operator=(CDBRowList&&) noexcept = default;
    virtual ~CDBRowList() = default;

    void AddTail(const Row& row) { m_rows.push_back(row); }
    void RemoveAll() { m_rows.clear(); }
    // Keeps the first `count` rows.
    void Truncate(std::size_t count)
    {
        if (count < m_rows.size())
            m_rows.erase(std::next(m_rows.begin(), static_cast<std::ptrdiff_t>(count)), m_rows.end());
    }

    std::size_t GetCount() const { return m_rows.size(); }
    bool IsEmpty() const { return m_rows.empty(); }

    iterator begin() { return m_rows.begin(); }
    iterator end() { return m_rows.end(); }
    const_iterator begin() const { return m_rows.begin(); }
    const_iterator end() const { return m_rows.end(); }

private:
    Storage m_rows;
};
