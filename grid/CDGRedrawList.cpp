// Repaint list of a grid window.
#include "grid/CDGRedrawList.h"

#include <algorithm>

void CDGRedrawList::Clear()
{
    // The bounds are left as they were; IsInvalid checks for an empty list first, and the next
    // AddRange replaces them.
    m_ranges.clear();
}

void CDGRedrawList::Widen(Range& range, const Range& by)
{
    range.left = std::min(range.left, by.left);
    range.top = std::min(range.top, by.top);
    range.right = std::max(range.right, by.right);
    range.bottom = std::max(range.bottom, by.bottom);
}

void CDGRedrawList::AddRange(int left, std::int32_t top, int right, std::int32_t bottom)
{
    const Range range{left, top, right, bottom};
    if (m_ranges.empty())
        m_bounds = range;
    else
        Widen(m_bounds, range);
    m_ranges.push_back(range);
}

void CDGRedrawList::AddToFirstRange(int left, std::int32_t top, int right, std::int32_t bottom)
{
    if (m_ranges.empty()) {
        AddRange(left, top, right, bottom);
        return;
    }
    const Range range{left, top, right, bottom};
    // The first range widens to the box that covers both, which takes in the cells between them
    // too: (0,0)-(1,1) with (5,5) becomes (0,0)-(5,5).
    Widen(m_ranges.front(), range);
    Widen(m_bounds, range);
}

bool CDGRedrawList::IsInvalid(int col, std::int32_t row) const
{
    // The bounds test turns away most cells before the ranges are scanned.
    if (m_ranges.empty() || col < m_bounds.left || col > m_bounds.right || row < m_bounds.top
        || row > m_bounds.bottom)
        return false;
    return std::any_of(m_ranges.begin(), m_ranges.end(), [&](const Range& r) {
        return col >= r.left && col <= r.right && row >= r.top && row <= r.bottom;
    });
}
