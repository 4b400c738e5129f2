// A period's values gathered per column in blocks, sorted by time without repeats, and a time looked up.
#include "app/views/CTableColumnValues.h"

#include <algorithm>

void CTableColumnValues::Reset(int columns)
{
    // A negative count gives no columns. Assigning a new vector destroys the old columns with all
    // their blocks, so memory held before is released, not just emptied.
    m_columns = std::vector<Gathered>(columns < 0 ? 0 : static_cast<std::size_t>(columns));
}

void CTableColumnValues::Append(Gathered& gathered, const Entry& entry)
{
    // A count that is a multiple of the block size means there is no block yet or the last one is
    // full. Count 0 opens the first block and 4096 opens the second. Reserving the whole block at
    // once keeps push_back from reallocating, so entries already stored never move.
    if (gathered.count % kBlockEntries == 0) {
        gathered.blocks.emplace_back();
        gathered.blocks.back().reserve(kBlockEntries);
    }
    gathered.blocks.back().push_back(entry);
    ++gathered.count;
}

void CTableColumnValues::Add(int column, CTime time, double data, std::int16_t state)
{
    if (column < 0 || column >= ColumnCount())
        return;
    Gathered& gathered = m_columns[static_cast<std::size_t>(column)];
    // Equal times also clear `ascending`, so a repeated time makes SortColumns run its
    // de-duplication. The first value of a column has nothing to compare with.
    if (gathered.count != 0 && time <= gathered.blocks.back().back().time)
        gathered.ascending = false;
    Append(gathered, Entry{time, data, state});
}

void CTableColumnValues::SortColumns()
{
    for (Gathered& gathered : m_columns) {
        if (gathered.ascending)
            continue;
        // The blocks are copied into one flat vector because the sort and unique need
        // random-access iterators across block boundaries.
        std::vector<Entry> entries;
        entries.reserve(gathered.count);
        for (const std::vector<Entry>& block : gathered.blocks)
            entries.insert(entries.end(), block.begin(), block.end());
        // Stable, so the first value added for a time is the one kept.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
        // Values added with times 5, 3, 5 sort stably to 3, 5 (first), 5 (second). unique then
        // drops the second 5.
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const Entry& a, const Entry& b) { return a.time == b.time; }),
                      entries.end());
        // Rebuilding through Append makes fresh blocks for the sorted count and leaves `ascending`
        // true. A later SortColumns then skips this column unless Add breaks the order again.
        gathered = Gathered{};
        for (const Entry& entry : entries)
            Append(gathered, entry);
    }
}

std::size_t CTableColumnValues::Find(int column, CTime time) const
{
    std::size_t first = 0;
    std::size_t last = Count(column);
    const std::size_t count = last;
    while (first < last) {
        const std::size_t middle = first + (last - first) / 2;
        if (At(column, middle).time < time)
            first = middle + 1;
        else
            last = middle;
    }
    return first < count && At(column, first).time == time ? first : count;
}

std::size_t CTableColumnValues::BytesHeld() const
{
    std::size_t bytes = sizeof(*this) + m_columns.capacity() * sizeof(Gathered);
    for (const Gathered& gathered : m_columns) {
        bytes += gathered.blocks.capacity() * sizeof(std::vector<Entry>);
        for (const std::vector<Entry>& block : gathered.blocks)
            bytes += block.capacity() * sizeof(Entry);
    }
    return bytes;
}
