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
            m_entries.push_back(GapAfter(last));
        } else if (thin && static_cast<double>(gap) < stepSeconds && m_entries.size() > 1) {
            const TG_Point& prev = m_entries[m_entries.size() - 2];
            if (!prev.IsGap() && static_cast<double>(time - prev.time) <= stepSeconds)
                m_entries.pop_back();
        }
    }
    m_entries.push_back(TG_Point{time, value, 0});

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
        m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(keepFrom));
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
