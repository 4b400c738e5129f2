// The stored samples of one graph channel, oldest first, with gap markers between distant points.
#pragma once

#include "foundation/CTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// One entry: a sample, or a gap marker across which no line is drawn. A gap marker carries the time of the
// point before it, so the times of all entries never decrease and can be searched.
struct TG_Point
{
    CTime time = 0;
    float value = 0;
    std::uint32_t gap = 0;

    bool IsGap() const { return gap != 0; }
};
static_assert(sizeof(TG_Point) == 16);

// Appended at the end and trimmed at the front without moving what is stored. Points have strictly
// increasing times; a gap marker never stands first, last or next to another one.
class CGraphPointList
{
public:
    // Appends a point (see CQuorGraphWnd::addNextPoint): refused when `time` is not later than the newest
    // point; a gap of more than 1.5 steps gets a gap marker; with `thin` a run of points closer than one step
    // keeps only its first and its newest point; points older than `holdSeconds` before `time` are dropped,
    // except the newest of them, which stays as the line's left anchor.
    bool Append(CTime time, float value, float stepSeconds, bool thin, std::int64_t holdSeconds);

    // Removes every gap marker and puts one between neighbours more than 1.5 x `stepSeconds` apart.
    void SetStep(float stepSeconds);

    void Clear();
    // Stamps the content: different for every change of any list, so a list's stamp tells whether anything drawn
    // from it may have changed since it was read.
    std::uint64_t Version() const { return m_version; }
    bool Empty() const { return m_entries.empty(); }
    std::size_t Size() const { return m_entries.size(); }
    const TG_Point& operator[](std::size_t index) const { return m_entries[index]; }
    const TG_Point& Front() const { return m_entries.front(); }
    const TG_Point& Back() const { return m_entries.back(); }

    // Index of the last entry of the part that reaches a window ending at `endTime`: the newest point not
    // later than `endTime`, or the point after it when that is no gap marker; the newest entry when every
    // point is later. Size() when the list is empty.
    std::size_t RangeLast(CTime endTime) const;

    // Index of the newest point not later than `time`; Size() when there is none.
    std::size_t LastPointAtOrBefore(CTime time) const;

    // Index of the first entry whose time is not earlier than `time`.
    std::size_t LowerBound(CTime time) const;

    // Bytes held for the entries, the deque's blocks and its block map included.
    std::size_t MemoryBytes() const;

    // Widens `min` and `max` by the points of entries `from` to `to` (both included), in O(log n): entries are
    // summarised in aligned blocks of 16, blocks in groups of 8, groups in groups of 8 and so on.
    void WidenBounds(std::size_t from, std::size_t to, float& min, float& max) const;
    // The indexes of a lowest and of a highest point among entries `from` to `to` (both included); false when
    // they hold no point.
    bool FindExtremes(std::size_t from, std::size_t to, std::size_t& lowest, std::size_t& highest) const;
    // Index of the first gap marker at or after `index`; Size() when there is none.
    std::size_t NextGap(std::size_t index) const;

    // The gap markers from an entry on, one after the other, each found in constant time. Valid while the list
    // is unchanged.
    class GapCursor
    {
    public:
        // Index of the current gap marker; Size() past the last.
        std::size_t Index() const
        {
            return m_position < m_list->m_gaps.size() ? m_list->m_gaps[m_position] - m_list->m_dropped
                                                       : m_list->m_entries.size();
        }
        void Next() { ++m_position; }

    private:
        friend class CGraphPointList;
        GapCursor(const CGraphPointList* list, std::size_t position) : m_list(list), m_position(position) {}

        const CGraphPointList* m_list;
        std::size_t m_position;
    };
    // At the first gap marker at or after `index`.
    GapCursor GapsFrom(std::size_t index) const;

private:
    // The entries in blocks of a fixed size: appended at the back, dropped at the front, found by number in
    // constant time. A loaded period of months makes a few hundred allocations instead of one per 32 points; the
    // list of blocks stays short, so dropping its first costs little.
    class Entries
    {
    public:
        Entries() = default;
        // The source is left empty.
        Entries(Entries&& other) noexcept
            : m_blocks(std::move(other.m_blocks)), m_head(std::exchange(other.m_head, 0)),
              m_size(std::exchange(other.m_size, 0))
        {
            other.m_blocks.clear();
        }
        Entries& operator=(Entries&& other) noexcept
        {
            m_blocks = std::move(other.m_blocks);
            other.m_blocks.clear();
            m_head = std::exchange(other.m_head, 0);
            m_size = std::exchange(other.m_size, 0);
            return *this;
        }

        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const TG_Point& operator[](std::size_t index) const
        {
            const std::size_t at = m_head + index;
            return m_blocks[at / kEntriesPerBlock][at % kEntriesPerBlock];
        }
        const TG_Point& front() const { return (*this)[0]; }
        const TG_Point& back() const { return (*this)[m_size - 1]; }
        void push_back(const TG_Point& entry);
        void pop_back() { --m_size; }
        // Drops the first `count` entries.
        void pop_front(std::size_t count);
        void clear();
        // Bytes of the blocks and of their list.
        std::size_t MemoryBytes() const;

    private:
        static constexpr std::size_t kEntriesPerBlock = 4096;

        std::vector<std::unique_ptr<TG_Point[]>> m_blocks;
        // The first entry's place in the first block.
        std::size_t m_head = 0;
        std::size_t m_size = 0;
    };

    // Lowest and highest value of the points of a block and the numbers of entries that hold them; a block of gap
    // markers only has min > max.
    struct Bounds
    {
        float min;
        float max;
        std::size_t minAt;
        std::size_t maxAt;

        void Widen(const Bounds& other)
        {
            if (other.min < min) {
                min = other.min;
                minAt = other.minAt;
            }
            if (other.max > max) {
                max = other.max;
                maxAt = other.maxAt;
            }
        }
    };
    static constexpr Bounds kNoPoints{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                      0, 0};
    // The bounds of entry numbers [a, b).
    Bounds RangeBounds(std::size_t a, std::size_t b) const;
    static constexpr std::size_t kBlockEntries = 16;
    static constexpr std::size_t kFanOut = 8;
    static constexpr std::size_t kLevels = 8;
    static constexpr std::size_t LevelSpan(std::size_t level)
    {
        std::size_t span = kBlockEntries;
        for (std::size_t k = 0; k < level; ++k)
            span *= kFanOut;
        return span;
    }
    // The summary of block `block` of level `level` from the level below (the entries for level 0).
    Bounds Summarise(std::size_t level, std::size_t block) const;
    void Widen(Bounds& bounds, std::size_t level, std::size_t firstBlock, std::size_t endBlock) const;

    // Index of the first entry whose time `before` does not place before `time`; the entries are ordered by time.
    template <typename Before>
    std::size_t PartitionPoint(CTime time, Before before) const;
    void PushBack(const TG_Point& entry);
    void PopBack();
    void EraseFront(std::size_t count);
    void RebuildSummaries();
    // A stamp no list has had before.
    static std::uint64_t NewVersion();

    std::uint64_t m_version = NewVersion();
    Entries m_entries;
    // Entries dropped at the front since the list was last emptied: entry i is number m_dropped + i overall.
    std::size_t m_dropped = 0;
    // Per level, the summaries of blocks number m_firstBlock[k], m_firstBlock[k] + 1, ...; the first may cover
    // entries already dropped and is then never used.
    std::array<std::deque<Bounds>, kLevels> m_levels;
    std::array<std::size_t, kLevels> m_firstBlock{};
    // Numbers of the gap markers, in order.
    std::deque<std::size_t> m_gaps;
};
