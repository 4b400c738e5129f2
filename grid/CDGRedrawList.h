// The cell ranges a grid window draws on its next paint pass.
#pragma once

#include <cstdint>
#include <vector>

// Ranges in insertion order, bounds inclusive, with the smallest range covering them all. Heading cells use
// negative numbers. Owned by the window that paints from it; user-interface thread only.
class CDGRedrawList
{
public:
    struct Range {
        int left;
        std::int32_t top;
        int right;
        std::int32_t bottom;
    };

    void Clear();
    void AddRange(int left, std::int32_t top, int right, std::int32_t bottom);
    // Widens the first range (an empty list gets the range as its first).
    void AddToFirstRange(int left, std::int32_t top, int right, std::int32_t bottom);
    void AddCell(int col, std::int32_t row) { AddRange(col, row, col, row); }
    // False for an empty list or a cell outside the bounds; else whether any range holds the cell.
    bool IsInvalid(int col, std::int32_t row) const;
    bool IsEmpty() const { return m_ranges.empty(); }
    const Range& Bounds() const { return m_bounds; }
    const std::vector<Range>& Ranges() const { return m_ranges; }

private:
    static void Widen(Range& range, const Range& by);

    std::vector<Range> m_ranges;
    Range m_bounds{0, 0, 0, 0};
};
