// The grid's side heading window.
#include "grid/CDGSideHdg.h"

#include "grid/CDGCellType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kEdgeReach = 3;

} // namespace

CDGSideHdg::CDGSideHdg(CDGCtrl* control, CDGGridInfo* info)
    : QWidget(control), m_control(control), m_info(info)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void CDGSideHdg::paintEvent(QPaintEvent*)
{
    if (!m_info->m_paintEnabled)
        return;
    m_redrawList.AddRange(-m_info->m_sideHeadingColumnCount, 0, 0, m_info->m_rowCount);
    QPainter painter(this);
    DrawCells(&painter);
    m_redrawList.Clear();
}

void CDGSideHdg::DrawCells(QPainter* painter)
{
    const CDGGridInfo& gi = *m_info;
    m_control->OnBeforePaint(painter, nullptr, CDGCtrl::kSectionSideHeading);
    if (gi.m_defaultFont != nullptr)
        painter->setFont(*gi.m_defaultFont);
    int y = 0;
    for (std::int32_t row = std::max(gi.m_topRow, std::int32_t{0}); row < gi.m_rowCount; ++row) {
        const int height = gi.RowHeight(row);
        if (height == 0)
            continue;
        int x = 0;
        for (int col = -gi.m_sideHeadingColumnCount; col <= -1; ++col) {
            const int width = gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(-col - 1)];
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
        m_lastRowDrawn = row;
        if (y > gi.m_gridHeight)
            break;
    }
    if (y < gi.m_gridHeight)
        painter->fillRect(QRect(0, y, width(), gi.m_gridHeight - y),
                          DGToQColor(m_control->OnGetDefaultBackColor(CDGCtrl::kSectionSideHeading)));
}

QRect CDGSideHdg::RowRect(std::int32_t row)
{
    DGRect rect;
    m_control->GetCellRect(-1, row, &rect);
    return QRect(0, rect.top, width(), rect.Height());
}

void CDGSideHdg::RefreshAfterMove()
{
    const CDGGridInfo& gi = *m_info;
    const bool topMoved = gi.m_topRow != gi.m_previousTopRow;
    if (!topMoved && gi.m_currentRow == gi.m_previousCurrentRow)
        return;
    if (topMoved) {
        long long dy = 0;
        if (gi.m_uniformRowHeight) {
            dy = static_cast<long long>(gi.m_topRow - gi.m_previousTopRow) * gi.m_defaultRowHeight;
        } else if (gi.m_topRow > gi.m_previousTopRow) {
            for (std::int32_t r = gi.m_previousTopRow; r < gi.m_topRow && dy <= gi.m_gridHeight; ++r)
                dy += gi.RowHeight(r);
        } else {
            for (std::int32_t r = gi.m_topRow; r < gi.m_previousTopRow && -dy <= gi.m_gridHeight; ++r)
                dy -= gi.RowHeight(r);
        }
        if (dy > gi.m_gridHeight || -dy > gi.m_gridHeight)
            update();
        else if (dy != 0)
            scroll(0, static_cast<int>(-dy));
    }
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
    std::int32_t foundRow = -1;
    int top = 0;
    for (std::int32_t r = std::max(gi.m_topRow, std::int32_t{0}); r < gi.m_rowCount && top <= gi.m_gridHeight; ++r) {
        const int bottom = top + gi.RowHeight(r);
        if (bottom > point.y()) {
            foundRow = r;
            rect->top = top;
            rect->bottom = bottom;
            break;
        }
        top = bottom;
    }
    int foundCol = 0;
    int left = 0;
    for (int c = -gi.m_sideHeadingColumnCount; c <= -1; ++c) {
        const int right = left + gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(-c - 1)];
        if (right > point.x()) {
            foundCol = c;
            rect->left = left;
            rect->right = right;
            break;
        }
        left = right;
    }
    if (foundRow < 0 || foundCol == 0)
        return 1;
    *col = foundCol;
    *row = foundRow;
    return 0;
}

void CDGSideHdg::FitLastColumn()
{
    CDGGridInfo& gi = *m_info;
    int others = 0;
    for (int i = 0; i + 1 < gi.m_sideHeadingColumnCount; ++i)
        others += gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(i)];
    m_control->SetSideHeadingColumnWidth(-gi.m_sideHeadingColumnCount, std::max(0, gi.m_sideHeadingWidth - others));
    update();
}

void CDGSideHdg::UpdateCursor()
{
    if (!m_overEdge && !m_sizing)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(m_sizingRows ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void CDGSideHdg::TrackSizingEdge(const QPoint& point)
{
    const CDGGridInfo& gi = *m_info;
    const int wasOver = m_overEdge;
    m_overEdge = 0;
    int x = gi.m_sideHeadingWidth;
    for (int i = 0; i < gi.m_sideHeadingColumnCount; ++i) {
        if (std::abs(point.x() - x) < kEdgeReach) {
            if (m_control->OnCanSizeSideHeading()) {
                m_overEdge = 1;
                m_sizingRows = 0;
                m_sizedIndex = i;
                m_startSize = gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(i)];
                m_startCoord = point.x();
                m_startHeadingWidth = gi.m_sideHeadingWidth;
            }
            UpdateCursor();
            return;
        }
        x -= gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(i)];
    }
    int bottom = 0;
    for (std::int32_t row = std::max(gi.m_topRow, std::int32_t{0}); row < gi.m_rowCount; ++row) {
        bottom += gi.RowHeight(row);
        if (std::abs(point.y() - bottom) < kEdgeReach) {
            std::int32_t sized = row;
            if (row + 1 < gi.m_rowCount && gi.RowHeight(row + 1) == 0)
                sized = row + 1;
            if (m_control->OnCanSizeRow(sized)) {
                m_overEdge = 1;
                m_sizingRows = 1;
                m_sizedIndex = static_cast<int>(sized);
                m_startSize = gi.RowHeight(sized);
                m_startCoord = point.y();
                m_rowsAbove = gi.m_uniformRowHeight && gi.m_defaultRowHeight > 0 ? point.y() / gi.m_defaultRowHeight : 0;
            }
            UpdateCursor();
            return;
        }
        if (bottom > gi.m_gridHeight)
            break;
    }
    if (wasOver)
        UpdateCursor();
}

void CDGSideHdg::mouseMoveEvent(QMouseEvent* event)
{
    CDGGridInfo& gi = *m_info;
    const QPoint point = event->position().toPoint();
    if (!m_sizing) {
        if (event->buttons() == Qt::NoButton && gi.m_userSizingMode > 0)
            TrackSizingEdge(point);
        return;
    }
    if (m_sizingRows) {
        int height = 0;
        if (gi.m_uniformRowHeight) {
            height = std::max(point.y(), 1);
            if (m_rowsAbove > 0)
                height /= m_rowsAbove;
        } else {
            height = m_startSize + point.y() - m_startCoord;
        }
        height = std::max(height, 0);
        m_control->TellRowHeight(m_sizedIndex, &height, true);
        m_control->OnRowSizing(m_sizedIndex, &height);
        m_control->SetRowHeight(m_sizedIndex, height);
        FitLastColumn();
        m_control->GetCellArea()->SetSizingOutline({0, point.y() - 1, gi.m_gridWidth, point.y() + 1});
        return;
    }
    gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(m_sizedIndex)] =
        std::max(0, m_startSize + point.x() - m_startCoord);
    int total = std::max(0, m_startHeadingWidth + point.x() - m_startCoord);
    m_control->OnSideHeadingSizing(&total);
    gi.m_sideHeadingWidth = total;
    m_control->LayoutChildren();
}

void CDGSideHdg::mousePressEvent(QMouseEvent* event)
{
    CDGGrid* area = m_control->GetCellArea();
    if (!area->hasFocus())
        area->setFocus(Qt::MouseFocusReason);
    QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_overEdge) {
        m_sizing = 1;
        return;
    }
    int col = -1;
    std::int32_t row = -1;
    DGRect rect;
    const bool onCell = GetCellFromPoint(point, &col, &row, &rect) == 0;
    if (event->button() == Qt::LeftButton) {
        if (onCell) {
            const int processed = m_control->GetCellTypeAt(col, row)->OnClicked(col, row, true, &rect, &point);
            m_control->OnSideHeadingClicked(col, row, true, &rect, &point, processed);
        }
    } else if (event->button() == Qt::RightButton) {
        if (onCell)
            m_control->OnSideHeadingRightClicked(col, row, true, &rect, &point, 0);
        if (m_info->m_menuEnabled)
            m_control->ShowPopupMenu(col, row, mapToGlobal(point), CDGCtrl::kSectionSideHeading);
    }
}

void CDGSideHdg::mouseReleaseEvent(QMouseEvent* event)
{
    CDGGridInfo& gi = *m_info;
    QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_sizing) {
        m_sizing = 0;
        m_control->GetCellArea()->SetSizingOutline({});
        if (m_sizingRows) {
            int height = gi.RowHeight(m_sizedIndex);
            m_control->TellRowHeight(m_sizedIndex, &height, false);
            m_control->OnRowSized(m_sizedIndex, &height);
            m_control->SetRowHeight(m_sizedIndex, height);
        } else {
            int total = gi.m_sideHeadingWidth;
            m_control->OnSideHeadingSized(&total);
        }
        m_control->LayoutChildren();
        UpdateCursor();
        return;
    }
    int col = -1;
    std::int32_t row = -1;
    DGRect rect;
    if (GetCellFromPoint(point, &col, &row, &rect) != 0)
        return;
    if (event->button() == Qt::LeftButton) {
        const int processed = m_control->GetCellTypeAt(col, row)->OnClicked(col, row, false, &rect, &point);
        m_control->OnSideHeadingClicked(col, row, false, &rect, &point, processed);
    } else if (event->button() == Qt::RightButton) {
        m_control->OnSideHeadingRightClicked(col, row, false, &rect, &point, 0);
    }
}

void CDGSideHdg::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton || m_overEdge)
        return;
    int col = -1;
    std::int32_t row = -1;
    DGRect rect;
    if (GetCellFromPoint(point, &col, &row, &rect) != 0)
        return;
    const int processed = m_control->GetCellTypeAt(col, row)->OnDoubleClicked(col, row, &rect, &point);
    m_control->OnSideHeadingDoubleClicked(col, row, &rect, &point, processed);
}
