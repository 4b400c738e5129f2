// Grid control: current cell, view position, moves with their notifications, and cell geometry.
#include "grid/CDGCtrl.h"

#include "grid/CDGCellType.h"
#include "grid/CDGCnrBtn.h"
#include "grid/CDGDataSource.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGHScroll.h"
#include "grid/CDGSideHdg.h"
#include "grid/CDGTopHdg.h"
#include "grid/CDGVScroll.h"

#include <algorithm>

int CDGCtrl::GetCurrentColumn() const
{
    return m_gridInfo->m_currentCol;
}

std::int32_t CDGCtrl::GetCurrentRow() const
{
    return m_gridInfo->m_currentRow;
}

int CDGCtrl::GetLeftColumn() const
{
    return m_gridInfo->m_leftCol;
}

std::int32_t CDGCtrl::GetTopRow() const
{
    return m_gridInfo->m_topRow;
}

// The right column and bottom row are recomputed only when ApplyMove runs with painting enabled;
// otherwise they keep earlier values.
int CDGCtrl::GetRightColumn() const
{
    return m_gridInfo->m_rightCol;
}

std::int32_t CDGCtrl::GetBottomRow() const
{
    return m_gridInfo->m_bottomRow;
}

// Asks for the rows from the count up to row: 10 rows and row 14 ask for 5. The number the data
// source reports found is passed on to OnRowsRequested; this method does not set the row count
// itself.
void CDGCtrl::RequestRows(std::int32_t row)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (row < gi.m_rowCount)
        return;
    const std::int32_t count = gi.m_rowCount;
    std::int32_t found = 0;
    gi.m_defaultDataSource->OnRowsRequested(count, row - count + 1, &found);
    OnRowsRequested(count, row - count + 1, found);
}

// Moves from the target row, not the current one. Past the end it first asks for rows: with 10
// rows, target 9 and row 12, a count still at 10 returns 1; otherwise the row is clamped to the
// last one. Negative rows become 0.
int CDGCtrl::GotoRow(std::int32_t row)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (row == gi.m_targetRow)
        return 0;
    if (row >= gi.m_rowCount) {
        RequestRows(row);
        if (gi.m_rowCount == gi.m_targetRow + 1)
            return 1;
        row = std::min(row, gi.m_rowCount - 1);
    }
    if (row < 0)
        row = 0;
    if (row == gi.m_targetRow)
        return 0;
    if (!OnCanMove(gi.m_targetCol, gi.m_targetRow, gi.m_targetCol, row))
        return 2;
    // The view hook is asked only when the row lies outside the shown rows, from the top row up to
    // but not including the bottom row.
    if ((row < gi.m_topRow || row >= gi.m_bottomRow) && !OnCanMoveView(gi.m_leftCol, gi.m_topRow, gi.m_leftCol, row))
        return 2;
    // A refusal before this point leaves the target and view unchanged; here the target is set,
    // the view scrolled to it and ApplyMove commits and notifies.
    gi.m_targetRow = row;
    BringTargetRowIntoView();
    ApplyMove();
    return 0;
}

// Columns are never requested: past the end it returns 1 when the target already is the last
// column, else clamps to it. The data source must answer exactly 1 to allow the move.
int CDGCtrl::GotoCol(int col)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (col == gi.m_targetCol)
        return 0;
    if (col >= gi.m_columnCount) {
        if (gi.m_columnCount == gi.m_targetCol + 1)
            return 1;
        col = gi.m_columnCount - 1;
    }
    if (col < 0)
        col = 0;
    if (col == gi.m_targetCol)
        return 0;
    if (gi.m_defaultDataSource->OnCanMove(gi.m_targetCol, gi.m_targetRow, col, gi.m_targetRow) != 1)
        return 2;
    if (!OnCanMove(gi.m_targetCol, gi.m_targetRow, col, gi.m_targetRow))
        return 2;
    if ((col < gi.m_leftCol || col >= gi.m_rightCol) && !OnCanMoveView(gi.m_leftCol, gi.m_topRow, col, gi.m_topRow))
        return 2;
    gi.m_targetCol = col;
    BringTargetColIntoView();
    ApplyMove();
    return 0;
}

// An out-of-range cell is refused with 1 rather than clamped, and the hooks get the current cell
// as the old position.
int CDGCtrl::GotoCell(int col, std::int32_t row)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (col < 0 || col >= gi.m_columnCount || row < 0 || row >= gi.m_rowCount)
        return 1;
    if (col == gi.m_targetCol && row == gi.m_targetRow)
        return 0;
    if (gi.m_defaultDataSource->OnCanMove(gi.m_currentCol, gi.m_currentRow, col, row) != 1)
        return 2;
    if (!OnCanMove(gi.m_currentCol, gi.m_currentRow, col, row))
        return 2;
    const bool outside = col < gi.m_leftCol || col >= gi.m_rightCol || row < gi.m_topRow || row >= gi.m_bottomRow;
    if (outside && !OnCanMoveView(gi.m_leftCol, gi.m_topRow, col, row))
        return 2;
    gi.m_targetCol = col;
    gi.m_targetRow = row;
    BringTargetColIntoView();
    BringTargetRowIntoView();
    ApplyMove();
    return 0;
}

// The row is clamped to [0, max top row]; a negative max top row clamps to 0.
int CDGCtrl::SetTopRow(std::int32_t row)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (row == gi.m_topRow)
        return 0;
    row = std::clamp(row, std::int32_t{0}, std::max(gi.m_maxTopRow, std::int32_t{0}));
    if (!OnCanMoveView(gi.m_leftCol, gi.m_topRow, gi.m_leftCol, row))
        return 2;
    gi.m_topRow = row;
    ApplyMove();
    return 0;
}

// A column that clamps to the present left column returns 0 without asking OnCanMoveView.
int CDGCtrl::SetLeftCol(int col)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (col == gi.m_leftCol)
        return 0;
    col = std::clamp(col, 0, std::max(gi.m_maxLeftCol, 0));
    if (col == gi.m_leftCol)
        return 0;
    if (!OnCanMoveView(gi.m_leftCol, gi.m_topRow, col, gi.m_topRow))
        return 2;
    gi.m_leftCol = col;
    ApplyMove();
    return 0;
}

int CDGCtrl::RowPixelHeight(std::int32_t row) const
{
    // Rows outside the grid count the default height.
    const CDGGridInfo& gi = *m_gridInfo;
    if (row < 0 || row >= gi.m_rowCount)
        return gi.m_defaultRowHeight;
    return gi.RowHeight(row);
}

// how: 0 up and 1 down one row, skipping zero-height rows and staying put when none is found; 2
// page up, 3 page down; 4 the first and 5 the last row, which SetTopRow clamps to the max top row.
// Returns 1 when there are no rows.
int CDGCtrl::MoveTopRow(int how)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (gi.m_rowCount <= 0)
        return 1;
    // At least 1 so that rows before row 0 (page up) or past the max top row (page down) always
    // lower the remaining height and the loop ends.
    const int defaultHeight = std::max(gi.m_defaultRowHeight, 1);
    std::int32_t r = gi.m_topRow;
    switch (how) {
    case 0:
        r = gi.m_topRow - 1;
        while (r >= 0 && gi.RowHeight(r) == 0)
            --r;
        return SetTopRow(r < 0 ? gi.m_topRow : r);
    case 1:
        r = gi.m_topRow + 1;
        while (r < gi.m_rowCount && gi.RowHeight(r) == 0)
            ++r;
        return SetTopRow(r >= gi.m_rowCount ? gi.m_topRow : r);
    // Steps upward while the remaining height still takes the row above: with a 100-pixel view of
    // 20-pixel rows and top row 10, the remaining height goes 80, 60, 40, 20, 0 and it stops at 5.
    // SetTopRow clamps a negative result to 0.
    case 2: {
        long long h = gi.m_gridHeight;
        const auto height = [&](std::int32_t row) { return row < 0 ? defaultHeight : gi.RowHeight(row); };
        do {
            h -= height(r);
            --r;
        } while (h >= height(r));
        return SetTopRow(r);
    }
    // Steps down while the remaining height still takes the next row: from top row 0 with 20-pixel
    // rows in a 100-pixel view it lands on 5, then SetTopRow clamps to the max top row.
    case 3: {
        long long h = gi.m_gridHeight;
        const auto height = [&](std::int32_t row) {
            return row >= gi.m_maxTopRow ? defaultHeight : gi.RowHeight(row);
        };
        do {
            h -= height(r);
            ++r;
        } while (h >= height(r) && h >= 0);
        return SetTopRow(r);
    }
    case 4:
        return SetTopRow(0);
    case 5:
        return SetTopRow(gi.m_rowCount - 1);
    default:
        return 0;
    }
}

int CDGCtrl::MoveLeftCol(int how)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (gi.m_columnCount <= 0)
        return 1;
    const auto width = [&](int col) { return col < 0 ? gi.m_defaultColumnWidth : gi.ColumnWidth(col); };
    switch (how) {
    case 0:
        return SetLeftCol(gi.m_leftCol - 1);
    case 1:
        return SetLeftCol(gi.m_leftCol + 1);
    // Walks left of the left column, each column counting at least 1 pixel and columns before 0
    // the default width, until the view is overfilled or c reaches minus the column count; the
    // column after it becomes the left one. A 100-pixel view, 30-pixel columns, left column 6: 70,
    // 40, 10, -20 stop at c = 2, giving 3.
    case 2: {
        long long w = gi.m_gridWidth;
        int c = gi.m_leftCol;
        while (w >= 0 && c > -gi.m_columnCount) {
            --c;
            w -= std::max(width(c), 1);
        }
        return SetLeftCol(c + 1);
    }
    // Moves past the columns that fit wholly: from left column 0 with 30-pixel columns in 100
    // pixels it stops at 3, never past the last column, and SetLeftCol clamps to the max left
    // column.
    case 3: {
        long long w = gi.m_gridWidth;
        int c = gi.m_leftCol;
        while (c < gi.m_columnCount - 1) {
            w -= width(c);
            if (w < 0)
                break;
            ++c;
        }
        return SetLeftCol(c);
    }
    case 4:
        return SetLeftCol(0);
    case 5:
        return SetLeftCol(gi.m_columnCount - 1);
    default:
        return 0;
    }
}

// Same codes for the target row through GotoRow; page moves count rows outside the grid at the
// default height, so a page down near the end may pass the count, and GotoRow then requests rows.
int CDGCtrl::MoveCurrentRow(int how)
{
    CDGGridInfo& gi = *m_gridInfo;
    const int defaultHeight = std::max(gi.m_defaultRowHeight, 1);
    const auto height = [&](std::int32_t row) {
        return row < 0 || row >= gi.m_rowCount ? defaultHeight : gi.RowHeight(row);
    };
    std::int32_t r = gi.m_targetRow;
    switch (how) {
    case 0:
        return GotoRow(gi.m_targetRow - 1);
    case 1:
        return GotoRow(gi.m_targetRow + 1);
    case 2: {
        long long h = gi.m_gridHeight;
        do {
            h -= height(r);
            --r;
        } while (h >= height(r));
        return GotoRow(r);
    }
    case 3: {
        long long h = gi.m_gridHeight;
        do {
            h -= height(r);
            ++r;
        } while (h >= height(r) && h >= 0);
        return GotoRow(r);
    }
    case 4:
        return GotoRow(0);
    case 5:
        return GotoRow(gi.m_rowCount - 1);
    default:
        return 0;
    }
}

// Page left counts only columns from the target down to 0: a 100-pixel view, 30-pixel columns and
// target 6 give 3. Page right likewise never passes the last column.
int CDGCtrl::MoveCurrentCol(int how)
{
    CDGGridInfo& gi = *m_gridInfo;
    int c = gi.m_targetCol;
    switch (how) {
    case 0:
        return GotoCol(gi.m_targetCol - 1);
    case 1:
        return GotoCol(gi.m_targetCol + 1);
    case 2: {
        long long w = gi.m_gridWidth;
        while (c > 0) {
            w -= gi.ColumnWidth(c - 1);
            if (w < 0)
                break;
            --c;
        }
        return GotoCol(c);
    }
    case 3: {
        long long w = gi.m_gridWidth;
        while (c < gi.m_columnCount - 1) {
            w -= gi.ColumnWidth(c);
            if (w < 0)
                break;
            ++c;
        }
        return GotoCol(c);
    }
    case 4:
        return GotoCol(0);
    case 5:
        return GotoCol(gi.m_columnCount - 1);
    default:
        return 0;
    }
}

// A row above the view becomes the top row; a row below scrolls only so far that it is the last
// wholly shown row.
void CDGCtrl::BringTargetRowIntoView()
{
    CDGGridInfo& gi = *m_gridInfo;
    const std::int32_t target = gi.m_targetRow;
    if (target < gi.m_topRow) {
        gi.m_topRow = target;
        return;
    }
    if (target == gi.m_topRow)
        return;
    // The target becomes the last row that fits wholly; it never scrolls out of view at the top.
    if (gi.m_uniformRowHeight) {
        // With a 100-pixel view of 20-pixel rows, top row 3 and target 12, 12 - 5 + 1 = 8 becomes
        // the top row; target 5 gives 1 and the top stays 3. A zero default height leaves the view
        // as it is.
        if (gi.m_defaultRowHeight > 0)
            gi.m_topRow = std::max(gi.m_topRow, std::min(target, target - gi.m_gridHeight / gi.m_defaultRowHeight + 1));
        return;
    }
    // Heights are summed from the target upward; the first row that no longer fits makes the row
    // below it the top, never past the target. When all rows back to the top fit, the view stays.
    long long remain = gi.m_gridHeight;
    for (std::int32_t r = target; r >= gi.m_topRow; --r) {
        remain -= gi.RowHeight(r);
        if (remain < 0) {
            gi.m_topRow = std::min(r + 1, target);
            return;
        }
    }
}

// An overflowing column moves the left column only when it lies below the max left column, so the
// new left column never passes it.
void CDGCtrl::BringTargetColIntoView()
{
    CDGGridInfo& gi = *m_gridInfo;
    const int target = gi.m_targetCol;
    if (target < gi.m_leftCol) {
        gi.m_leftCol = target;
        return;
    }
    if (target == gi.m_leftCol)
        return;
    long long remain = gi.m_gridWidth;
    for (int c = target; c >= gi.m_leftCol; --c) {
        remain -= gi.ColumnWidth(c);
        if (remain < 0 && c < gi.m_maxLeftCol) {
            gi.m_leftCol = std::min(c + 1, target);
            return;
        }
    }
}

// Commits the target as current, then notifies against the snapshot from the end of the last call,
// in this order: column change (data source, then grid), row change, cell change, left column, top
// row, and the old cell type's OnLeaveCurrent. Every notification already sees the new values;
// view changes made directly by SetTopRow or SetLeftCol are reported here as well.
void CDGCtrl::ApplyMove()
{
    CDGGridInfo& gi = *m_gridInfo;
    gi.m_currentCol = gi.m_targetCol;
    gi.m_currentRow = gi.m_targetRow;
    const int oldCol = gi.m_previousCurrentCol;
    const std::int32_t oldRow = gi.m_previousCurrentRow;
    const bool colChanged = gi.m_currentCol != oldCol;
    const bool rowChanged = gi.m_currentRow != oldRow;
    if (colChanged) {
        gi.m_defaultDataSource->OnColumnChange(oldCol, gi.m_currentCol);
        OnColumnChange(oldCol, gi.m_currentCol);
    }
    if (rowChanged) {
        gi.m_defaultDataSource->OnRowChange(oldRow, gi.m_currentRow);
        OnRowChange(oldRow, gi.m_currentRow);
    }
    if (colChanged || rowChanged)
        OnCellChange(oldCol, gi.m_currentCol, oldRow, gi.m_currentRow);
    if (gi.m_leftCol != gi.m_previousLeftCol)
        OnLeftColumnChange(gi.m_previousLeftCol, gi.m_leftCol);
    if (gi.m_topRow != gi.m_previousTopRow)
        OnTopRowChange(gi.m_previousTopRow, gi.m_topRow);
    // Before the first move there is no previous cell to leave.
    if ((colChanged || rowChanged) && oldCol >= 0 && oldRow >= 0) {
        CDGCell cell;
        GetEffectiveCell(oldCol, oldRow, &cell);
        GetCellTypeByIndex(cell.GetCellType())->OnLeaveCurrent(oldCol, oldRow, &cell);
    }
    // With painting off, the right column and bottom row stay as last computed, and the Goto
    // methods test visibility against those values.
    if (gi.m_paintEnabled) {
        ComputeRightAndBottom();
        m_grid->RefreshAfterMove();
        m_sideHdg->RefreshAfterMove();
        m_topHdg->RefreshAfterMove();
        m_vScroll->Update();
        m_hScroll->Update();
        m_cnrBtn->RefreshAfterMove();
    }
    // The snapshot is taken last, so each change is reported once, by the ApplyMove that makes it.
    gi.m_previousTopRow = gi.m_topRow;
    gi.m_previousCurrentRow = gi.m_currentRow;
    gi.m_previousLeftCol = gi.m_leftCol;
    gi.m_previousCurrentCol = gi.m_currentCol;
}

// Sums widths from the left column: left column 2 with 50-pixel columns gives 150 for column 5 and
// -100 for column 0, which lo 10 clamps to -10. Columns past the count add nothing, and the loops
// stop once beyond a bound.
long long CDGCtrl::ColumnX(int col, long long lo, long long hi) const
{
    const CDGGridInfo& gi = *m_gridInfo;
    long long x = 0;
    if (col >= gi.m_leftCol) {
        for (int c = gi.m_leftCol; c < col && x <= hi; ++c)
            x += c < gi.m_columnCount ? gi.ColumnWidth(c) : 0;
    } else {
        for (int c = col; c < gi.m_leftCol && x >= -lo; ++c)
            x -= gi.ColumnWidth(c);
    }
    return std::clamp(x, -lo, hi);
}

long long CDGCtrl::RowY(std::int32_t row, long long lo, long long hi) const
{
    const CDGGridInfo& gi = *m_gridInfo;
    long long y = 0;
    // Uniform rows take one multiplication: top row 4, 20-pixel rows and row 7 give 60.
    if (gi.m_uniformRowHeight) {
        y = static_cast<long long>(row - gi.m_topRow) * gi.m_defaultRowHeight;
    } else if (row >= gi.m_topRow) {
        for (std::int32_t r = gi.m_topRow; r < row && y <= hi; ++r)
            y += r < gi.m_rowCount ? gi.RowHeight(r) : 0;
    } else {
        for (std::int32_t r = row; r < gi.m_topRow && y >= -lo; ++r)
            y -= gi.RowHeight(r);
    }
    return std::clamp(y, -lo, hi);
}

// Coordinates are relative to the cell area, with both far edges inside. A cell is taken when its
// far edge exceeds the point, so a boundary belongs to the next cell: with 50-pixel columns, x =
// 50 is the second shown column.
int CDGCtrl::GetCellFromPoint(int x, int y, int* col, std::int32_t* row, DGRect* cell)
{
    const CDGGridInfo& gi = *m_gridInfo;
    *col = -1;
    *row = -1;
    if (x < 0 || x > gi.m_gridWidth || y < 0 || y > gi.m_gridHeight)
        return 1;
    DGRect rect;
    long long left = 0;
    for (int c = gi.m_leftCol; c < gi.m_columnCount; ++c) {
        const long long right = left + gi.ColumnWidth(c);
        if (right > x) {
            *col = c;
            rect.left = static_cast<int>(left);
            rect.right = static_cast<int>(right);
            break;
        }
        left = right;
    }
    if (gi.m_uniformRowHeight) {
        const int h = gi.m_defaultRowHeight;
        if (h > 0) {
            const long long r = gi.m_topRow + y / h;
            if (r < gi.m_rowCount) {
                *row = static_cast<std::int32_t>(r);
                rect.top = static_cast<int>((r - gi.m_topRow) * h);
                rect.bottom = rect.top + h;
            }
        }
    } else {
        long long top = 0;
        for (std::int32_t r = gi.m_topRow; r < gi.m_rowCount; ++r) {
            const long long bottom = top + gi.RowHeight(r);
            if (bottom > y) {
                *row = r;
                rect.top = static_cast<int>(top);
                rect.bottom = static_cast<int>(bottom);
                break;
            }
            top = bottom;
        }
    }
    // A point past the last column or row fails for both coordinates and leaves cell untouched.
    if (*col < 0 || *row < 0) {
        *col = -1;
        *row = -1;
        return 1;
    }
    if (cell != nullptr)
        *cell = rect;
    return 0;
}

int CDGCtrl::GetCellRect(int col, std::int32_t row, DGRect* rect)
{
    const CDGGridInfo& gi = *m_gridInfo;
    // A bound large enough that ColumnX and RowY do not clamp.
    constexpr long long kFar = 1LL << 40;
    if (col < 0) {
        // Side heading: heading columns from the leftmost, rows from the top row.
        int x = 0;
        // Heading columns run from minus the count to -1, left to right, width index -c-1: with 2
        // heading columns of widths {40, 30}, column -1 starts at 30 and is 40 wide.
        for (int c = -gi.m_sideHeadingColumnCount; c < col; ++c)
            x += gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(-c - 1)];
        const int w = -col <= gi.m_sideHeadingColumnCount ? gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(-col - 1)] : 0;
        const long long y = RowY(row, kFar, kFar);
        *rect = {x, static_cast<int>(y), x + w, static_cast<int>(y + gi.RowHeight(row))};
        return 0;
    }
    if (row < 0) {
        // Top heading: columns from the left column, heading rows from the topmost.
        int y = 0;
        for (int r = -gi.m_topHeadingRowCount; r < row; ++r)
            y += gi.m_topHeadingRowHeights[static_cast<std::size_t>(-r - 1)];
        const int h = -row <= gi.m_topHeadingRowCount ? gi.m_topHeadingRowHeights[static_cast<std::size_t>(-row - 1)] : 0;
        // Columns left of the left column get a zero-width rectangle at x 0.
        if (col < gi.m_leftCol) {
            *rect = {0, y, 0, y + h};
            return 0;
        }
        const long long x = ColumnX(col, kFar, kFar);
        *rect = {static_cast<int>(x), y, static_cast<int>(x + gi.ColumnWidth(col)), y + h};
        return 0;
    }
    // Edges of cells left of the left column or above the top row stay as a default DGRect has
    // them.
    DGRect r;
    if (col >= gi.m_leftCol) {
        r.left = static_cast<int>(ColumnX(col, kFar, kFar));
        r.right = r.left + gi.ColumnWidth(col);
    }
    if (row >= gi.m_topRow) {
        r.top = static_cast<int>(RowY(row, kFar, kFar));
        r.bottom = r.top + gi.RowHeight(row);
    }
    *rect = r;
    return 0;
}

// The end edges are the start edges of endCol + 1 and endRow + 1; a range beyond the view is held
// 10 pixels outside it, e.g. right 310 in a 300-pixel view.
int CDGCtrl::GetRangeRect(int startCol, std::int32_t startRow, int endCol, std::int32_t endRow, DGRect* rect)
{
    const CDGGridInfo& gi = *m_gridInfo;
    const long long hiX = gi.m_gridWidth + 10LL;
    const long long hiY = gi.m_gridHeight + 10LL;
    rect->left = static_cast<int>(ColumnX(startCol, 10, hiX));
    rect->right = static_cast<int>(ColumnX(endCol + 1, 10, hiX));
    rect->top = static_cast<int>(RowY(startRow, 10, hiY));
    rect->bottom = static_cast<int>(RowY(endRow + 1, 10, hiY));
    return 0;
}
