#include "graphlib/CGraphPointList.h"

#include <algorithm>
#include <cstdint>

namespace {

TG_Point GapAfter(const TG_Point& point)
{
    return TG_Point{point.time, 0.0f, 1};
}

bool IsFarApart(CTime older, CTime newer, float stepSeconds)
{
    return static_cast<double>(stepSeconds) * 1.5 < static_cast<double>(newer - older);
}

}

bool CGraphPointList::Append(CTime time, float value, float stepSeconds, bool thin, std::int64_t holdSeconds)
{
    if (!m_entries.empty()) {
        const TG_Point& last = m_entries.back();
        if (time <= last.time)
            return false;
        const CTime gap = time - last.time;
        if (IsFarApart(last.time, time, stepSeconds)) {
            PushBack(GapAfter(last));
        } else if (thin && static_cast<double>(gap) < stepSeconds && m_entries.size() > 1) {
            const TG_Point& prev = m_entries[m_entries.size() - 2];
            if (!prev.IsGap() && static_cast<double>(time - prev.time) <= stepSeconds)
                PopBack();
        }
    }
    PushBack(TG_Point{time, value, 0});

    // The oldest point young enough to stay; the entry before it stays as the left anchor when it is a point.
    CTime oldest = 0;
    if (__builtin_sub_overflow(time, holdSeconds, &oldest))
        oldest = INT64_MIN;
    // Usually nothing or a point or two fall out at the front: look there before searching.
    std::size_t first = 0;
    while (first < m_entries.size() && first < 4 && m_entries[first].time < oldest)
        ++first;
    if (first == 4)
        first = LowerBound(oldest);
    if (first > 0) {
        const std::size_t keepFrom = m_entries[first - 1].IsGap() ? first : first - 1;
        EraseFront(keepFrom);
    }
    return true;
}

void CGraphPointList::SetStep(float stepSeconds)
{
    std::deque<TG_Point> rebuilt;
    for (const TG_Point& entry : m_entries) {
        if (entry.IsGap())
            continue;
        if (!rebuilt.empty() && IsFarApart(rebuilt.back().time, entry.time, stepSeconds))
            rebuilt.push_back(GapAfter(rebuilt.back()));
        rebuilt.push_back(entry);
    }
    m_entries.swap(rebuilt);
    RebuildRuns();
}

void CGraphPointList::PushBack(const TG_Point& entry)
{
    const std::size_t number = m_dropped + m_entries.size();
    m_entries.push_back(entry);
    const std::size_t run = number / kRunLength;
    if (m_runs.empty())
        m_firstRun = run;
    if (run >= m_firstRun + m_runs.size()) {
        m_runs.push_back(Run{entry.value, entry.value, entry.IsGap()});
        return;
    }
    Run& summary = m_runs.back();
    summary.hasGap = summary.hasGap || entry.IsGap();
    if (!entry.IsGap()) {
        summary.min = std::min(summary.min, entry.value);
        summary.max = std::max(summary.max, entry.value);
    }
}

void CGraphPointList::PopBack()
{
    m_entries.pop_back();
    const std::size_t count = m_dropped + m_entries.size();
    // The last run is summarised again from what is left of it.
    while (!m_runs.empty() && (m_firstRun + m_runs.size() - 1) * kRunLength >= count)
        m_runs.pop_back();
    if (m_runs.empty())
        return;
    const std::size_t start = (m_firstRun + m_runs.size() - 1) * kRunLength;
    Run summary{0, 0, false};
    bool first = true;
    for (std::size_t number = std::max(start, m_dropped); number < count; ++number) {
        const TG_Point& entry = m_entries[number - m_dropped];
        summary.hasGap = summary.hasGap || entry.IsGap();
        if (entry.IsGap())
            continue;
        summary.min = first ? entry.value : std::min(summary.min, entry.value);
        summary.max = first ? entry.value : std::max(summary.max, entry.value);
        first = false;
    }
    m_runs.back() = summary;
}

void CGraphPointList::EraseFront(std::size_t count)
{
    m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(count));
    m_dropped += count;
    while (!m_runs.empty() && (m_firstRun + 1) * kRunLength <= m_dropped) {
        m_runs.pop_front();
        ++m_firstRun;
    }
}

void CGraphPointList::RebuildRuns()
{
    const std::deque<TG_Point> entries = std::move(m_entries);
    Clear();
    for (const TG_Point& entry : entries)
        PushBack(entry);
}

void CGraphPointList::WidenBounds(std::size_t from, std::size_t to, float& min, float& max) const
{
    std::size_t i = from;
    while (i <= to && i < m_entries.size()) {
        float runMin = 0;
        float runMax = 0;
        if (i + kRunLength - 1 <= to && RunAt(i, runMin, runMax)) {
            min = std::min(min, runMin);
            max = std::max(max, runMax);
            i += kRunLength;
            continue;
        }
        const TG_Point& entry = m_entries[i++];
        if (!entry.IsGap()) {
            min = std::min(min, entry.value);
            max = std::max(max, entry.value);
        }
    }
}

bool CGraphPointList::RunAt(std::size_t index, float& min, float& max) const
{
    const std::size_t number = m_dropped + index;
    if (number % kRunLength != 0 || index + kRunLength > m_entries.size())
        return false;
    const std::size_t run = number / kRunLength;
    if (run < m_firstRun || run >= m_firstRun + m_runs.size())
        return false;
    const Run& summary = m_runs[run - m_firstRun];
    if (summary.hasGap)
        return false;
    min = summary.min;
    max = summary.max;
    return true;
}

std::size_t CGraphPointList::LowerBound(CTime time) const
{
    const auto it = std::partition_point(m_entries.begin(), m_entries.end(),
                                         [time](const TG_Point& entry) { return entry.time < time; });
    return static_cast<std::size_t>(it - m_entries.begin());
}

std::size_t CGraphPointList::LastPointAtOrBefore(CTime time) const
{
    const auto it = std::partition_point(m_entries.begin(), m_entries.end(),
                                         [time](const TG_Point& entry) { return entry.time <= time; });
    std::size_t index = static_cast<std::size_t>(it - m_entries.begin());
    while (index > 0) {
        --index;
        if (!m_entries[index].IsGap())
            return index;
    }
    return m_entries.size();
}

std::size_t CGraphPointList::RangeLast(CTime endTime) const
{
    if (m_entries.empty())
        return 0;
    const std::size_t found = LastPointAtOrBefore(endTime);
    if (found == m_entries.size())
        return m_entries.size() - 1;
    if (found + 1 < m_entries.size() && !m_entries[found + 1].IsGap())
        return found + 1;
    return found;
}

std::size_t CGraphPointList::MemoryBytes() const
{
    // libstdc++ keeps 512-byte blocks and a map of block pointers with spare room at both ends.
    constexpr std::size_t kBlockBytes = 512;
    constexpr std::size_t kPerBlock = kBlockBytes / sizeof(TG_Point);
    const std::size_t blocks = m_entries.size() / kPerBlock + 1;
    return blocks * kBlockBytes + (blocks + 2) * sizeof(void*);
}
