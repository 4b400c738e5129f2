// Appending points with gaps and thinning, dropping old ones, block summaries for range bounds, time searches.
#include "graphlib/CGraphPointList.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// A gap marker carries the time of the point before it, so entries stay ordered by time for the
// binary searches below.
TG_Point GapAfter(const TG_Point& point)
{
    return TG_Point{point.time, 0.0f, 1};
}

// Example with a step of 10 s: 16 s apart is far, 15 s is not.
bool IsFarApart(CTime older, CTime newer, float stepSeconds)
{
    return static_cast<double>(stepSeconds) * 1.5 < static_cast<double>(newer - older);
}

}

void CGraphPointList::Entries::push_back(const TG_Point& entry)
{
    // at counts from the start of the first block, so m_head entries already taken from the front
    // are skipped.
    const std::size_t at = m_head + m_size;
    if (at / kEntriesPerBlock == m_blocks.size())
        m_blocks.push_back(std::make_unique<TG_Point[]>(kEntriesPerBlock));
    m_blocks[at / kEntriesPerBlock][at % kEntriesPerBlock] = entry;
    ++m_size;
}

void CGraphPointList::Entries::pop_front(std::size_t count)
{
    // Example with blocks of N entries: m_head N-1 and count 2 gives N+1; one block is freed and
    // m_head becomes 1.
    m_head += count;
    m_size -= count;
    const std::size_t emptied = m_head / kEntriesPerBlock;
    m_blocks.erase(m_blocks.begin(), m_blocks.begin() + static_cast<std::ptrdiff_t>(emptied));
    m_head -= emptied * kEntriesPerBlock;
}

void CGraphPointList::Entries::clear()
{
    m_blocks.clear();
    m_head = 0;
    m_size = 0;
}

std::size_t CGraphPointList::Entries::MemoryBytes() const
{
    // An estimate: whole blocks plus the capacity of the block-pointer vector.
    return m_blocks.size() * kEntriesPerBlock * sizeof(TG_Point) + m_blocks.capacity() * sizeof(void*);
}

std::uint64_t CGraphPointList::NewVersion()
{
    // The counter is shared by every list, so a version number never repeats, even across lists; a
    // result stored with one goes stale after any change.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

bool CGraphPointList::Append(CTime time, float value, float stepSeconds, bool thin, std::int64_t holdSeconds)
{
    // The version changes even when the point is rejected below.
    m_version = NewVersion();
    if (!m_entries.empty()) {
        const TG_Point& last = m_entries.back();
        // Times must strictly increase; a repeated or older time is refused.
        if (time <= last.time)
            return false;
        const CTime gap = time - last.time;
        // A gap marker is inserted before the new point so that no line is drawn across the hole.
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
    // An overflowing subtraction keeps every point instead of wrapping round.
    if (__builtin_sub_overflow(time, holdSeconds, &oldest))
        oldest = INT64_MIN;
    // Usually nothing or a point or two fall out at the front: look there before searching.
    std::size_t first = 0;
    while (first < m_entries.size() && first < 4 && m_entries[first].time < oldest)
        ++first;
    // Four old entries at the front mean more may follow, so the exact position comes from the
    // binary search.
    if (first == 4)
        first = LowerBound(oldest);
    if (first > 0) {
        // Example with hold 60 and time 200: oldest is 140; with entries at 120, 130 and 150,
        // first is 2, so 130 stays as the anchor and only 120 goes.
        const std::size_t keepFrom = m_entries[first - 1].IsGap() ? first : first - 1;
        EraseFront(keepFrom);
    }
    return true;
}

void CGraphPointList::SetStep(float stepSeconds)
{
    m_version = NewVersion();
    // Old gap markers are dropped and new ones placed by the new step; no thinning is redone.
    Entries rebuilt;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const TG_Point& entry = m_entries[i];
        if (entry.IsGap())
            continue;
        if (!rebuilt.empty() && IsFarApart(rebuilt.back().time, entry.time, stepSeconds))
            rebuilt.push_back(GapAfter(rebuilt.back()));
        rebuilt.push_back(entry);
    }
    m_entries = std::move(rebuilt);
    // The entries were replaced, so summaries and gap numbers, which refer to entry numbers, must
    // be rebuilt.
    RebuildSummaries();
}

void CGraphPointList::Clear()
{
    m_version = NewVersion();
    m_entries.clear();
    // Numbering starts at zero again, and the summaries are emptied with it.
    m_dropped = 0;
    for (std::deque<Bounds>& level : m_levels)
        level.clear();
    m_firstBlock.fill(0);
    m_gaps.clear();
}

void CGraphPointList::PushBack(const TG_Point& entry)
{
    // Entries get numbers that never change when older ones are dropped at the front; summaries
    // and m_gaps use these numbers.
    const std::size_t number = m_dropped + m_entries.size();
    m_entries.push_back(entry);
    if (entry.IsGap())
        m_gaps.push_back(number);
    // A gap adds no value but still takes a slot, so block boundaries stay aligned with entry
    // numbers.
    const Bounds bounds = entry.IsGap() ? kNoPoints : Bounds{entry.value, entry.value, number, number};
    for (std::size_t k = 0; k < kLevels; ++k) {
        std::deque<Bounds>& level = m_levels[k];
        const std::size_t block = number / LevelSpan(k);
        if (level.empty())
            m_firstBlock[k] = block;
        // The entry starts a new block at this level; otherwise it lies in the last block held and
        // widens it.
        if (block >= m_firstBlock[k] + level.size())
            level.push_back(bounds);
        else
            level.back().Widen(bounds);
    }
}

void CGraphPointList::PopBack()
{
    const TG_Point entry = m_entries.back();
    const std::size_t number = m_dropped + m_entries.size() - 1;
    m_entries.pop_back();
    if (entry.IsGap())
        m_gaps.pop_back();
    for (std::size_t k = 0; k < kLevels; ++k) {
        std::deque<Bounds>& level = m_levels[k];
        // Levels are visited from the bottom, so Summarise at level k reads level k-1 already
        // updated.
        if (number % LevelSpan(k) == 0) {
            // The entry was the block's only one.
            level.pop_back();
            continue;
        }
        // A value strictly inside the block's bounds leaves them, and those of the levels above, as they were.
        if (entry.IsGap() || (entry.value != level.back().min && entry.value != level.back().max))
            break;
        level.back() = Summarise(k, number / LevelSpan(k));
    }
}

void CGraphPointList::EraseFront(std::size_t count)
{
    m_entries.pop_front(count);
    m_dropped += count;
    for (std::size_t k = 0; k < kLevels; ++k) {
        std::deque<Bounds>& level = m_levels[k];
        // Block b covers numbers b * LevelSpan(k) up to (b + 1) * LevelSpan(k); only blocks lying
        // wholly before the first kept entry go, and a partly dropped block keeps its bounds.
        while (!level.empty() && (m_firstBlock[k] + 1) * LevelSpan(k) <= m_dropped) {
            level.pop_front();
            ++m_firstBlock[k];
        }
    }
    // Gap numbers are ascending, so stale ones are all at the front.
    while (!m_gaps.empty() && m_gaps.front() < m_dropped)
        m_gaps.pop_front();
}

void CGraphPointList::RebuildSummaries()
{
    // The entries are moved out because Clear empties m_entries; pushing them back numbers them
    // from zero again.
    const Entries entries = std::move(m_entries);
    Clear();
    for (std::size_t i = 0; i < entries.size(); ++i)
        PushBack(entries[i]);
}

CGraphPointList::Bounds CGraphPointList::Summarise(std::size_t level, std::size_t block) const
{
    Bounds bounds = kNoPoints;
    if (level == 0) {
        // The block may be cut at the front by dropped entries and at the back by the end of the
        // list.
        const std::size_t end = std::min((block + 1) * kBlockEntries, m_dropped + m_entries.size());
        for (std::size_t number = std::max(block * kBlockEntries, m_dropped); number < end; ++number) {
            const TG_Point& entry = m_entries[number - m_dropped];
            if (!entry.IsGap())
                bounds.Widen(Bounds{entry.value, entry.value, number, number});
        }
        return bounds;
    }
    const std::size_t first = m_firstBlock[level - 1];
    const std::size_t end = first + m_levels[level - 1].size();
    // The clamps keep the child range within the blocks held at the level below.
    Widen(bounds, level - 1, std::clamp(block * kFanOut, first, end), std::clamp((block + 1) * kFanOut, first, end));
    return bounds;
}

void CGraphPointList::Widen(Bounds& bounds, std::size_t level, std::size_t firstBlock, std::size_t endBlock) const
{
    const std::deque<Bounds>& summaries = m_levels[level];
    for (std::size_t block = firstBlock; block < endBlock; ++block)
        bounds.Widen(summaries[block - m_firstBlock[level]]);
}

void CGraphPointList::WidenBounds(std::size_t from, std::size_t to, float& min, float& max) const
{
    if (m_entries.empty() || from > to)
        return;
    // from and to are indices into the kept entries, with to inclusive; RangeBounds takes entry
    // numbers as a half-open range.
    to = std::min(to, m_entries.size() - 1);
    const Bounds bounds = RangeBounds(m_dropped + from, m_dropped + to + 1);
    min = std::min(min, bounds.min);
    max = std::max(max, bounds.max);
}

bool CGraphPointList::FindExtremes(std::size_t from, std::size_t to, std::size_t& lowest, std::size_t& highest) const
{
    if (m_entries.empty() || from > to)
        return false;
    to = std::min(to, m_entries.size() - 1);
    const Bounds bounds = RangeBounds(m_dropped + from, m_dropped + to + 1);
    // min above max means the range held no points, only gaps.
    if (bounds.min > bounds.max)
        return false;
    lowest = bounds.minAt - m_dropped;
    highest = bounds.maxAt - m_dropped;
    return true;
}

CGraphPointList::Bounds CGraphPointList::RangeBounds(std::size_t a, std::size_t b) const
{
    Bounds bounds = kNoPoints;
    const auto widenEntries = [this, &bounds](std::size_t first, std::size_t end) {
        for (std::size_t number = first; number < end; ++number) {
            const TG_Point& entry = m_entries[number - m_dropped];
            if (!entry.IsGap())
                bounds.Widen(Bounds{entry.value, entry.value, number, number});
        }
    };
    // The ragged ends one level at a time, whole aligned blocks from the level above.
    const std::size_t a0 = (a + kBlockEntries - 1) / kBlockEntries;
    // Example with blocks of B entries, a = 3B + 5 and b = 9B + 2: entries 3B + 5 to 4B - 1 and 9B
    // to 9B + 1 are read one by one, and blocks 4 to 8 come from the summaries.
    const std::size_t b0 = b / kBlockEntries;
    if (a0 >= b0) {
        widenEntries(a, b);
        return bounds;
    }
    widenEntries(a, a0 * kBlockEntries);
    widenEntries(b0 * kBlockEntries, b);
    std::size_t first = a0;
    std::size_t end = b0;
    for (std::size_t k = 0; k < kLevels; ++k) {
        // Blocks outside whole parent blocks are read at this level; the middle run goes up one
        // level and is read there, as fewer, larger blocks.
        const std::size_t up = (first + kFanOut - 1) / kFanOut;
        const std::size_t down = end / kFanOut;
        // At the top level, or when no whole parent block fits, the rest is read at this level.
        if (k + 1 == kLevels || up >= down) {
            Widen(bounds, k, first, end);
            break;
        }
        Widen(bounds, k, first, up * kFanOut);
        Widen(bounds, k, down * kFanOut, end);
        first = up;
        end = down;
    }
    return bounds;
}

std::size_t CGraphPointList::NextGap(std::size_t index) const
{
    return GapsFrom(index).Index();
}

CGraphPointList::GapCursor CGraphPointList::GapsFrom(std::size_t index) const
{
    // Searching by entry number works because m_gaps is ascending; the cursor holds a position in
    // m_gaps.
    const auto it = std::lower_bound(m_gaps.begin(), m_gaps.end(), m_dropped + index);
    return GapCursor(this, static_cast<std::size_t>(it - m_gaps.begin()));
}

template <typename Before>
std::size_t CGraphPointList::PartitionPoint(CTime time, Before before) const
{
    // Binary search giving the first entry for which before is false; it relies on entry times
    // never decreasing, gap markers included.
    std::size_t first = 0;
    std::size_t count = m_entries.size();
    while (count > 0) {
        const std::size_t half = count / 2;
        if (before(m_entries[first + half].time, time)) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

std::size_t CGraphPointList::LowerBound(CTime time) const
{
    return PartitionPoint(time, [](CTime entry, CTime t) { return entry < t; });
}

std::size_t CGraphPointList::LastPointAtOrBefore(CTime time) const
{
    // index is the first entry later than time; the loop steps back over gap markers to the
    // nearest point.
    std::size_t index = PartitionPoint(time, [](CTime entry, CTime t) { return entry <= t; });
    while (index > 0) {
        --index;
        if (!m_entries[index].IsGap())
            return index;
    }
    // size() means no point at or before time.
    return m_entries.size();
}

std::size_t CGraphPointList::RangeLast(CTime endTime) const
{
    if (m_entries.empty())
        return 0;
    const std::size_t found = LastPointAtOrBefore(endTime);
    // No point at or before endTime: the range ends at the last entry.
    if (found == m_entries.size())
        return m_entries.size() - 1;
    // One point past endTime is included so that the line reaches the right edge, unless a gap
    // follows.
    if (found + 1 < m_entries.size() && !m_entries[found + 1].IsGap())
        return found + 1;
    return found;
}

std::size_t CGraphPointList::MemoryBytes() const
{
    // libstdc++ keeps 512-byte blocks and a map of block pointers with spare room at both ends.
    constexpr std::size_t kDequeBlockBytes = 512;
    const auto dequeBytes = [](std::size_t count, std::size_t elementBytes) {
        // Example with 8-byte size_t and pointers: 100 gap numbers fill 64 per block, so 2 blocks
        // give 1024 bytes plus 4 map pointers, 1056 in all.
        const std::size_t blocks = count / (kDequeBlockBytes / elementBytes) + 1;
        return blocks * kDequeBlockBytes + (blocks + 2) * sizeof(void*);
    };
    std::size_t bytes = m_entries.MemoryBytes() + dequeBytes(m_gaps.size(), sizeof(std::size_t));
    for (const std::deque<Bounds>& level : m_levels)
        bytes += dequeBytes(level.size(), sizeof(Bounds));
    return bytes;
}
