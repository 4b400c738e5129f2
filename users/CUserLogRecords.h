// CUserLogRecords: the records of one load of the user event log, made in blocks and freed together.
#pragma once

#include "users/MyDgUserLogRecord.h"

#include <cstddef>
#include <memory>
#include <vector>

// A record keeps its address from its making to the end of the whole set, so the grid and the per-action lists
// may point at it. Moved, never copied; a set belongs to one thread at a time.
class CUserLogRecords
{
public:
    CUserLogRecords() = default;
    // The set moved from is left empty.
    CUserLogRecords(CUserLogRecords&& other) noexcept;
    CUserLogRecords& operator=(CUserLogRecords&& other) noexcept;

    // A new empty record after the others.
    MyDgUserLogRecord& Add();
    std::size_t Size() const { return m_size; }
    // Every record, in the order made.
    std::vector<MyDgUserLogRecord*> All() const;

private:
    static constexpr std::size_t kBlock = 4096;

    std::vector<std::unique_ptr<MyDgUserLogRecord[]>> m_blocks;
    std::size_t m_size = 0;
};
