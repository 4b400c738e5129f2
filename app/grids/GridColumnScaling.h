// The arithmetic by which a grid's columns follow the width of its window.
#pragma once

#include <optional>
#include <vector>

// The column-area width to scale the columns to when the grid window's client width becomes `clientWidth`, from
// the frame width (side heading, scroll bar, borders), the column-area width the columns were last fitted to and
// the width of the narrowest column (the column-area width when there are no columns). Narrowing takes at least
// the share of one pixel of the narrowest column and never leaves the area wider than the window; widening waits
// until the narrowest column would gain a whole pixel. Empty when the columns stay as they are: equal widths, a
// growth below that threshold, or a narrowest column or column area of width 0 (no ratio exists then).
std::optional<int> ColumnAreaWidthFor(int clientWidth, int frameWidth, int columnAreaWidth, int narrowestColumn);

// Each width times target / sum, in single precision and truncated; the remainder is given to no column. The
// widths come back unchanged when they add up to 0 or less.
std::vector<int> ScaledColumnWidths(const std::vector<int>& widths, int target);

// False when scaling took a column of some width down to none (or below).
bool KeepsEveryColumn(const std::vector<int>& before, const std::vector<int>& after);

// Widths for columns that each need `needs` to show their texts whole: the needs, and the room of `area` beyond
// them shared by `weights` (the remainder of the division to the last column of weight), so no column is cut while
// the area holds them all. An area narrower than the needs leaves the needs (the grid scrolls); weights that add
// up to 0 give the extra room to no column.
std::vector<int> ShareWidthsByNeed(const std::vector<int>& needs, const std::vector<int>& weights, int area);
