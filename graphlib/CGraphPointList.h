// The stored samples of one graph channel, oldest first, with gap markers between distant points.
#pragma once

#include "foundation/CTime.h"

#include <cstddef>
#include <cstdint>
#include <deque>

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

    void Clear()
    {
        m_entries.clear();
        m_runs.clear();
        m_dropped = 0;
        m_firstRun = 0;
    }
    bool Empty() const { return m_entries.empty(); }
    std::size_t Size() const { return m_entries.size(); }
    const TG_Point& operator[](std::size_t index) const { return m_entries[index]; }
    const TG_Point& Front() const { return m_entries.front(); }
    const TG_Point& Back() const { return m_entries.back(); }
    std::deque<TG_Point>::const_iterator Begin() const { return m_entries.begin(); }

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

    // Entries are summarised in aligned runs of kRunLength, so a long stretch is scanned run by run.
    static constexpr std::size_t kRunLength = 64;
    // Widens `min` and `max` by the points of entries `from` to `to` (both included).
    void WidenBounds(std::size_t from, std::size_t to, float& min, float& max) const;
    // When a whole run without gap markers starts at `index`: its lowest and highest value.
    bool RunAt(std::size_t index, float& min, float& max) const;

private:
    struct Run
    {
        float min = 0;
        float max = 0;
        bool hasGap = false;
    };

    void PushBack(const TG_Point& entry);
    void PopBack();
    void EraseFront(std::size_t count);
    void RebuildRuns();

    std::deque<TG_Point> m_entries;
    // Entries dropped at the front since the list was last emptied: entry i is number m_dropped + i overall.
    std::size_t m_dropped = 0;
    // Summaries of runs number m_firstRun, m_firstRun + 1, ...; the first may cover entries already dropped.
    std::deque<Run> m_runs;
    std::size_t m_firstRun = 0;
};
