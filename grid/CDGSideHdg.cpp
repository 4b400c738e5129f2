// The grid's side heading window.
#include "grid/CDGSideHdg.h"

#include "grid/CDGCellType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"

#include <QPainter>

#include <algorithm>
#include <limits>

CDGSideHdg::CDGSideHdg(CDGCtrl* control, CDGGridInfo* info)
    : CDGHeading(control, info, CDGCtrl::kSectionSideHeading)
{
}

void CDGSideHdg::InvalidateAllCells()
{
    // Marks every heading column, by its negative index, across all rows for redraw.
    m_redrawList.AddRange(-m_info->m_sideHeadingColumnCount, 0, 0, m_info->m_rowCount);
}

void CDGSideHdg::DrawCells(QPainter* painter)
{
    const CDGGridInfo& gi = *m_info;
    m_control->OnBeforePaint(painter, nullptr, CDGCtrl::kSectionSideHeading);
    if (gi.m_defaultFont != nullptr)
        painter->setFont(*gi.m_defaultFont);
    int y = 0;
    // Rows start at the top row, never below 0, and go down until one passes the grid height. Rows
    // of height 0 take no space and are skipped.
    for (std::int32_t row = std::max(gi.m_topRow, std::int32_t{0}); row < gi.m_rowCount; ++row) {
        const int height = gi.RowHeight(row);
        if (height == 0)
            continue;
        int x = 0;
        // Columns run left to right from -n, and the width of column c sits at index -c-1. With
        // widths {30, 40}, column -2 spans x 0..40 and column -1 spans 40..70.
        for (int col = -gi.m_sideHeadingColumnCount; col <= -1; ++col) {
            const int width = gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(-col - 1)];
            // Only cells on the redraw list are drawn, but x still advances past the others.
            if (m_redrawList.IsInvalid(col, row)) {
                DGRect rect{x, y, x + width, y + height};
                m_control->GetEffectiveCell(col, row, &m_scratchCell);
                painter->save();
                m_control->GetCellTypeByIndex(m_scratchCell.GetCellType())
                    ->Draw(painter, &rect, col, row, &m_scratchCell, 0, 0);
                painter->restore();
            }
            x += width;
        }
        y += height;
        // The row that ends below the grid height is still drawn and recorded before the loop
        // stops.
        m_lastRowDrawn = row;
        if (y > gi.m_gridHeight)
            break;
    }
    // Below the last row and right of the heading columns (the heading may be wider than its columns): the
    // window is opaque, so every pixel is painted here.
    const QColor back = DGToQColor(m_control->OnGetDefaultBackColor(CDGCtrl::kSectionSideHeading));
    if (y < height())
        painter->fillRect(QRect(0, y, width(), height() - y), back);
    int columnsWidth = 0;
    for (int col = -gi.m_sideHeadingColumnCount; col <= -1; ++col)
        columnsWidth += gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(-col - 1)];
    if (columnsWidth < width())
        painter->fillRect(QRect(columnsWidth, 0, width() - columnsWidth, std::min(y, height())), back);
}

QRect CDGSideHdg::RowRect(std::int32_t row)
{
    DGRect rect;
    m_control->GetCellRect(-1, row, &rect);
    // Top and height come from the cell rect of column -1. The width is the whole window, covering
    // every heading column.
    return QRect(0, rect.top, width(), rect.Height());
}

void CDGSideHdg::RefreshAfterMove()
{
    const CDGGridInfo& gi = *m_info;
    const bool topMoved = gi.m_topRow != gi.m_previousTopRow;
    // Nothing to do when neither the top row nor the current row changed.
    if (!topMoved && gi.m_currentRow == gi.m_previousCurrentRow)
        return;
    if (topMoved) {
        long long dy = 0;
        // With uniform heights, dy is the row delta times the default height. Moving the top row
        // from 5 to 8 at 20 pixels gives 60, so the pixels scroll up by 60.
        if (gi.m_uniformRowHeight) {
            dy = static_cast<long long>(gi.m_topRow - gi.m_previousTopRow) * gi.m_defaultRowHeight;
        } else if (gi.m_topRow > gi.m_previousTopRow) {
            // With varying heights, the heights of the rows passed over are summed. The sum stops
            // once it passes the grid height, because everything is repainted in that case anyway.
            for (std::int32_t r = gi.m_previousTopRow; r < gi.m_topRow && dy <= gi.m_gridHeight; ++r)
                dy += gi.RowHeight(r);
        } else {
            for (std::int32_t r = gi.m_topRow; r < gi.m_previousTopRow && -dy <= gi.m_gridHeight; ++r)
                dy -= gi.RowHeight(r);
        }
        // A move larger than the visible height repaints everything. A smaller one shifts the
        // existing pixels, and Qt repaints the strip that is exposed.
        if (dy > gi.m_gridHeight || -dy > gi.m_gridHeight)
            update();
        else if (dy != 0)
            scroll(0, static_cast<int>(-dy));
    }
    // The row losing the current mark and the row gaining it are repainted, each only when its
    // index is not negative.
    if (gi.m_previousCurrentRow >= 0)
        update(RowRect(gi.m_previousCurrentRow));
    if (gi.m_currentRow >= 0)
        update(RowRect(gi.m_currentRow));
}

int CDGSideHdg::GetCellFromPoint(const QPoint& point, int* col, std::int32_t* row, DGRect* rect)
{
    const CDGGridInfo& gi = *m_info;
    *col = -1;
    *row = -1;
    if (point.x() < 0 || point.y() < 0)
        return 1;
    // Rows are searched from the top row (at least 0) within the grid height, and heading columns
    // from -n up to 0 with no limit. FindSpan also fills the rect's edges.
    std::int32_t foundRow = -1;
    const bool rowFound = FindSpan(
        point.y(), std::max(gi.m_topRow, std::int32_t{0}), gi.m_rowCount,
        [&gi](std::int32_t r) { return gi.RowHeight(r); }, gi.m_gridHeight, &foundRow, &rect->top, &rect->bottom);
    std::int32_t foundCol = 0;
    const bool colFound = FindSpan(
        point.x(), -gi.m_sideHeadingColumnCount, 0,
        [&gi](std::int32_t c) { return gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(-c - 1)]; },
        std::numeric_limits<int>::max(), &foundCol, &rect->left, &rect->right);
    if (!rowFound || !colFound)
        return 1;
    *col = foundCol;
    *row = foundRow;
    return 0;
}

void CDGSideHdg::FitLastColumn()
{
    const CDGGridInfo& gi = *m_info;
    // Column -n is set through the control to RemainingSize, which weighs the widths against the
    // heading width.
    m_control->SetSideHeadingColumnWidth(
        -gi.m_sideHeadingColumnCount,
        RemainingSize(gi.m_sideHeadingColumnWidths, gi.m_sideHeadingColumnCount, gi.m_sideHeadingWidth));
    update();
}

void CDGSideHdg::TrackSizingEdge(const QPoint& point)
{
    const CDGGridInfo& gi = *m_info;
    const int wasOver = m_overEdge;
    m_overEdge = 0;
    // Heading-column edges take priority over row edges. The result is an index into the widths
    // array, not a negative column number.
    const int column =
        FindHeadingEdge(point.x(), gi.m_sideHeadingColumnWidths, gi.m_sideHeadingColumnCount, gi.m_sideHeadingWidth);
    if (column >= 0) {
        // A refused edge leaves m_overEdge at 0. UpdateCursor still runs, so the cursor follows
        // the cleared state.
        if (m_control->OnCanSizeSideHeading()) {
            m_overEdge = 1;
            m_sizingHeight = 0;
            m_sizedIndex = column;
            m_startSize = gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(column)];
            m_startCoord = point.x();
            // The heading width at arm time lets the drag grow the whole heading by the same
            // amount as the column.
            m_startHeadingSize = gi.m_sideHeadingWidth;
        }
        UpdateCursor();
        return;
    }
    const std::int32_t sized = FindCellEdge(
        point.y(), gi.m_topRow, gi.m_rowCount, [&gi](std::int32_t row) { return gi.RowHeight(row); }, gi.m_gridHeight);
    if (sized >= 0) {
        if (m_control->OnCanSizeRow(sized)) {
            m_overEdge = 1;
            m_sizingHeight = 1;
            m_sizedIndex = static_cast<int>(sized);
            m_startSize = gi.RowHeight(sized);
            m_startCoord = point.y();
            // With uniform heights, this counts the default-height rows above the pointer: y 95 at
            // 20 pixels gives 4.
            m_rowsAbove = gi.m_uniformRowHeight && gi.m_defaultRowHeight > 0 ? point.y() / gi.m_defaultRowHeight : 0;
        }
        UpdateCursor();
        return;
    }
    // With no edge under the pointer, the cursor is refreshed only if an edge was armed before.
    if (wasOver)
        UpdateCursor();
}

void CDGSideHdg::DragSizingEdge(const QPoint& point)
{
    CDGGridInfo& gi = *m_info;
    if (m_sizingHeight) {
        int height = 0;
        if (gi.m_uniformRowHeight) {
            // With uniform heights, the height is the pointer's y divided by the rows counted
            // above it at arm time. Dragging to y 120 with 4 rows gives 30; with none counted, the
            // height is y itself.
            height = std::max(point.y(), 1);
            if (m_rowsAbove > 0)
                height /= m_rowsAbove;
        } else {
            // Otherwise the height is the start height plus the pointer's movement: 20 armed at y
            // 100 and dragged to 115 gives 35.
            height = m_startSize + point.y() - m_startCoord;
        }
        height = std::max(height, 0);
        // TellRowHeight and OnRowSizing each receive the height by pointer and may change it
        // before it is set.
        m_control->TellRowHeight(m_sizedIndex, &height, true);
        m_control->OnRowSizing(m_sizedIndex, &height);
        m_control->SetRowHeight(m_sizedIndex, height);
        FitLastColumn();
        // A two-pixel outline across the cell area marks the new row edge.
        m_control->GetCellArea()->SetSizingOutline({0, point.y() - 1, gi.m_gridWidth, point.y() + 1});
        return;
    }
    // The column width goes straight into the array. The heading width grows by the same movement,
    // and OnSideHeadingSizing may adjust it before it is stored and the children are laid out
    // again.
    gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(m_sizedIndex)] =
        std::max(0, m_startSize + point.x() - m_startCoord);
    int total = std::max(0, m_startHeadingSize + point.x() - m_startCoord);
    m_control->OnSideHeadingSizing(&total);
    gi.m_sideHeadingWidth = total;
    m_control->LayoutChildren();
}

void CDGSideHdg::FinishSizing()
{
    const CDGGridInfo& gi = *m_info;
    // Clears the sizing state and removes the outline with an empty rect before the notifications
    // run.
    m_sizing = 0;
    m_control->GetCellArea()->SetSizingOutline({});
    if (m_sizingHeight) {
        // The final height is read back from the grid info and passed through TellRowHeight with
        // false and then OnRowSized. It is then set to whatever value they leave.
        int height = gi.RowHeight(m_sizedIndex);
        m_control->TellRowHeight(m_sizedIndex, &height, false);
        m_control->OnRowSized(m_sizedIndex, &height);
        m_control->SetRowHeight(m_sizedIndex, height);
    } else {
        int total = gi.m_sideHeadingWidth;
        m_control->OnSideHeadingSized(&total);
    }
    m_control->LayoutChildren();
}

void CDGSideHdg::NotifyClicked(int col, std::int32_t row, bool down, DGRect* rect, QPoint* point, int processed)
{
    m_control->OnSideHeadingClicked(col, row, down, rect, point, processed);
}

void CDGSideHdg::NotifyRightClicked(int col, std::int32_t row, bool down, DGRect* rect, QPoint* point)
{
    // Right-clicks always pass 0 for processed.
    m_control->OnSideHeadingRightClicked(col, row, down, rect, point, 0);
}

void CDGSideHdg::NotifyDoubleClicked(int col, std::int32_t row, DGRect* rect, QPoint* point, int processed)
{
    m_control->OnSideHeadingDoubleClicked(col, row, rect, point, processed);
}
