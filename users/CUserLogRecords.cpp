// The records of one load of the user event log, in blocks.
#include "users/CUserLogRecords.h"

#include <utility>

// Both members are exchanged, so the source ends with no blocks and size 0.
CUserLogRecords::CUserLogRecords(CUserLogRecords&& other) noexcept
    : m_blocks(std::exchange(other.m_blocks, {})), m_size(std::exchange(other.m_size, 0))
{
}

CUserLogRecords& CUserLogRecords::operator=(CUserLogRecords&& other) noexcept
{
    m_blocks = std::exchange(other.m_blocks, {});
    m_size = std::exchange(other.m_size, 0);
    return *this;
}

// A block is added only when every slot is used. At size 4096 with one block, a second block is
// made and the record lands at [1][0]. Growing the vector moves only the block pointers, so record
// addresses stay fixed.
MyDgUserLogRecord& CUserLogRecords::Add()
{
    if (m_size == m_blocks.size() * kBlock)
        m_blocks.push_back(std::make_unique<MyDgUserLogRecord[]>(kBlock));
    MyDgUserLogRecord& record = m_blocks[m_size / kBlock][m_size % kBlock];
    ++m_size;
    return record;
}

std::vector<MyDgUserLogRecord*> CUserLogRecords::All() const
{
    std::vector<MyDgUserLogRecord*> all;
    all.reserve(m_size);
    for (std::size_t i = 0; i < m_size; ++i)
        all.push_back(&m_blocks[i / kBlock][i % kBlock]);
    return all;
}
