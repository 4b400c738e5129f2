// The grid's top heading window.
#include "grid/CDGTopHdg.h"

#include "grid/CDGCellType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"

#include <QPainter>

#include <algorithm>
#include <limits>

CDGTopHdg::CDGTopHdg(CDGCtrl* control, CDGGridInfo* info)
    : CDGHeading(control, info, CDGCtrl::kSectionTopHeading)
{
}

void CDGTopHdg::InvalidateAllCells()
{
    // Marks every heading row, by its negative index, across all columns for redraw.
    m_redrawList.AddRange(0, -m_info->m_topHeadingRowCount, m_info->m_columnCount, 0);
}

void CDGTopHdg::DrawCells(QPainter* painter)
{
    const CDGGridInfo& gi = *m_info;
    m_control->OnBeforePaint(painter, nullptr, CDGCtrl::kSectionTopHeading);
    if (gi.m_defaultFont != nullptr)
        painter->setFont(*gi.m_defaultFont);
    int maxRight = 0;
    // Heading rows run top to bottom from -n, and the height of row r sits at index -r-1. Each
    // row's columns start at the left column (at least 0) and stop after the first one whose right
    // edge passes the grid width.
    for (std::int32_t row = -gi.m_topHeadingRowCount; row <= -1; ++row) {
        for (int col = std::max(gi.m_leftCol, 0); col < gi.m_columnCount; ++col) {
            DGRect rect;
            // The rect is fetched for every column, drawn or not, because maxRight and the stop
            // test need it.
            m_control->GetCellRect(col, row, &rect);
            if (m_redrawList.IsInvalid(col, row)) {
                m_control->GetEffectiveCell(col, row, &m_scratchCell);
                // Columns of width 0 are skipped when drawing but still counted toward maxRight.
                if (rect.Width() > 0) {
                    painter->save();
                    m_control->GetCellTypeByIndex(m_scratchCell.GetCellType())
                        ->Draw(painter, &rect, col, row, &m_scratchCell, 0, 0);
                    painter->restore();
                }
            }
            maxRight = std::max(maxRight, rect.right);
            if (rect.right > gi.m_gridWidth)
                break;
        }
    }
    // Right of the last column and below the heading rows (the heading may be taller than its rows): the window
    // is opaque, so every pixel is painted here.
    const QColor back = DGToQColor(m_control->OnGetDefaultBackColor(CDGCtrl::kSectionTopHeading));
    if (maxRight < width())
        painter->fillRect(QRect(maxRight, 0, width() - maxRight, height()), back);
    int rowsHeight = 0;
    for (std::int32_t row = -gi.m_topHeadingRowCount; row <= -1; ++row)
        rowsHeight += gi.m_topHeadingRowHeights[static_cast<std::size_t>(-row - 1)];
    if (rowsHeight < height())
        painter->fillRect(QRect(0, rowsHeight, std::min(maxRight, width()), height() - rowsHeight), back);
}

void CDGTopHdg::RefreshAfterMove()
{
    // Only a change of the left column repaints, and then it repaints the whole heading. A top-row
    // move alone changes nothing here.
    if (m_info->m_leftCol != m_info->m_previousLeftCol)
        update();
}

int CDGTopHdg::GetCellFromPoint(const QPoint& point, int* col, std::int32_t* row, DGRect* rect)
{
    const CDGGridInfo& gi = *m_info;
    *col = -1;
    *row = -1;
    std::int32_t foundCol = -1;
    // Columns are searched from the left column (at least 0) with no limit, and heading rows from
    // -n up to 0. A point left of or above the window fails with 1 and both indexes at -1.
    const bool colFound = FindSpan(
        point.x(), std::max(gi.m_leftCol, 0), gi.m_columnCount, [&gi](std::int32_t c) { return gi.ColumnWidth(c); },
        std::numeric_limits<int>::max(), &foundCol, &rect->left, &rect->right);
    std::int32_t foundRowIndex = -1;
    const bool rowFound = FindSpan(
        point.y(), -gi.m_topHeadingRowCount, 0,
        [&gi](std::int32_t r) { return gi.m_topHeadingRowHeights[static_cast<std::size_t>(-r - 1)]; },
        std::numeric_limits<int>::max(), &foundRowIndex, &rect->top, &rect->bottom);
    if (!colFound || !rowFound || point.x() < 0 || point.y() < 0)
        return 1;
    *col = foundCol;
    *row = foundRowIndex;
    return 0;
}

void CDGTopHdg::FitLastRow()
{
    const CDGGridInfo& gi = *m_info;
    m_control->SetTopHeadingRowHeight(
        -gi.m_topHeadingRowCount,
        RemainingSize(gi.m_topHeadingRowHeights, gi.m_topHeadingRowCount, gi.m_topHeadingHeight));
    update();
}

void CDGTopHdg::TrackSizingEdge(const QPoint& point)
{
    const CDGGridInfo& gi = *m_info;
    // Column edges take priority over heading-row edges. They are searched from the left column
    // within the grid width.
    const std::int32_t sized = FindCellEdge(
        point.x(), gi.m_leftCol, gi.m_columnCount, [&gi](std::int32_t col) { return gi.ColumnWidth(col); },
        gi.m_gridWidth);
    if (sized >= 0) {
        // A refused edge returns at once, leaving m_overEdge and the cursor as they were.
        if (!m_control->OnCanSizeColumn(sized))
            return;
        m_overEdge = 1;
        m_sizingHeight = 0;
        m_sizedIndex = sized;
        m_startSize = gi.ColumnWidth(sized);
        m_startCoord = point.x();
        UpdateCursor();
        return;
    }
    const int headingRow =
        FindHeadingEdge(point.y(), gi.m_topHeadingRowHeights, gi.m_topHeadingRowCount, gi.m_topHeadingHeight);
    if (headingRow >= 0) {
        if (!m_control->OnCanSizeTopHeading())
            return;
        m_overEdge = 1;
        m_sizingHeight = 1;
        m_sizedIndex = headingRow;
        m_startSize = gi.m_topHeadingRowHeights[static_cast<std::size_t>(headingRow)];
        m_startCoord = point.y();
        // Kept so the drag can grow the whole heading by the same amount as the row.
        m_startHeadingSize = gi.m_topHeadingHeight;
        UpdateCursor();
        return;
    }
    // With no edge under the pointer, the cursor changes only if an edge was armed.
    if (m_overEdge) {
        m_overEdge = 0;
        UpdateCursor();
    }
}

void CDGTopHdg::DragSizingEdge(const QPoint& point)
{
    CDGGridInfo& gi = *m_info;
    if (!m_sizingHeight) {
        // startCoord - startSize is the column's left edge when the pointer was armed on its right
        // edge, so the width cannot go below 0. For example, width 80 armed at x 300 keeps x at
        // 220 or more.
        const int x = std::max(point.x(), m_startCoord - m_startSize);
        int width = m_startSize + x - m_startCoord;
        // TellColumnWidth and OnColumnSizing receive the width by pointer and may change it before
        // it is set.
        m_control->TellColumnWidth(m_sizedIndex, &width, true);
        m_control->OnColumnSizing(m_sizedIndex, &width);
        m_control->SetColumnWidth(m_sizedIndex, width);
        FitLastRow();
        // The outline follows the clamped x, not the raw pointer.
        m_control->GetCellArea()->SetSizingOutline({x - 1, 0, x + 1, gi.m_gridHeight});
        return;
    }
    const std::size_t index = static_cast<std::size_t>(m_sizedIndex);
    gi.m_topHeadingRowHeights[index] = std::max(0, m_startSize + point.y() - m_startCoord);
    int total = std::max(0, m_startHeadingSize + point.y() - m_startCoord);
    // Only a return of 1 from OnTopHeadingSizing applies the new heading height and lays out
    // again. The row height is already stored, and update repaints in either case.
    if (m_control->OnTopHeadingSizing(&total) == 1) {
        gi.m_topHeadingHeight = total;
        m_control->LayoutChildren();
    }
    update();
}

void CDGTopHdg::FinishSizing()
{
    const CDGGridInfo& gi = *m_info;
    if (m_sizingHeight) {
        int total = gi.m_topHeadingHeight;
        m_control->OnTopHeadingSized(&total);
    } else {
        // The column path sets the width again only when TellColumnWidth or OnColumnSized changed
        // it.
        int width = gi.ColumnWidth(m_sizedIndex);
        const int before = width;
        m_control->TellColumnWidth(m_sizedIndex, &width, false);
        m_control->OnColumnSized(m_sizedIndex, &width);
        if (width != before)
            m_control->SetColumnWidth(m_sizedIndex, width);
    }
    // The sizing state is cleared after the notifications. The cell area repaints and the children
    // are laid out before the outline is removed.
    m_sizing = 0;
    m_control->GetCellArea()->Repaint();
    m_control->LayoutChildren();
    m_control->GetCellArea()->SetSizingOutline({});
}

void CDGTopHdg::OnEdgeDoubleClicked(const QPoint& point)
{
    const CDGGridInfo& gi = *m_info;
    // Only column edges take part, and only when best fit on edge double click is on. The armed
    // column comes from the last TrackSizingEdge.
    if (m_sizingHeight || !gi.m_bestFitOnEdgeDoubleClick)
        return;
    // Captured first, because the re-arming below may change m_sizedIndex.
    const int col = m_sizedIndex;
    m_control->FitColumnsToContent(col, col, 20, 1);
    // Fitting moved the column edge, so the edge under the pointer is armed again.
    TrackSizingEdge(point);
    int width = gi.ColumnWidth(col);
    const int before = width;
    // Then the same end-of-sizing notifications as FinishSizing run, and the width is set only if
    // they changed it.
    m_control->TellColumnWidth(col, &width, false);
    m_control->OnColumnSized(col, &width);
    if (width != before)
        m_control->SetColumnWidth(col, width);
    m_sizing = 0;
}

void CDGTopHdg::NotifyClicked(int col, std::int32_t row, bool down, DGRect* rect, QPoint* point, int processed)
{
    m_control->OnTopHeadingClicked(col, row, down, rect, point, processed);
}

void CDGTopHdg::NotifyRightClicked(int col, std::int32_t row, bool down, DGRect* rect, QPoint* point)
{
    // Right-clicks always pass 0 for processed.
    m_control->OnTopHeadingRightClicked(col, row, down, rect, point, 0);
}

void CDGTopHdg::NotifyDoubleClicked(int col, std::int32_t row, DGRect* rect, QPoint* point, int processed)
{
    m_control->OnTopHeadingDoubleClicked(col, row, rect, point, processed);
}
