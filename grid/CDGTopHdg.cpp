// The grid's top heading window.
#include "grid/CDGTopHdg.h"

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

CDGTopHdg::CDGTopHdg(CDGCtrl* control, CDGGridInfo* info)
    : QWidget(control), m_control(control), m_info(info)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void CDGTopHdg::paintEvent(QPaintEvent*)
{
    if (!m_info->m_paintEnabled)
        return;
    m_redrawList.AddRange(0, -m_info->m_topHeadingRowCount, m_info->m_columnCount, 0);
    QPainter painter(this);
    DrawCells(&painter);
    m_redrawList.Clear();
}

void CDGTopHdg::DrawCells(QPainter* painter)
{
    const CDGGridInfo& gi = *m_info;
    m_control->OnBeforePaint(painter, nullptr, CDGCtrl::kSectionTopHeading);
    if (gi.m_defaultFont != nullptr)
        painter->setFont(*gi.m_defaultFont);
    int maxRight = 0;
    for (std::int32_t row = -gi.m_topHeadingRowCount; row <= -1; ++row) {
        for (int col = std::max(gi.m_leftCol, 0); col < gi.m_columnCount; ++col) {
            DGRect rect;
            m_control->GetCellRect(col, row, &rect);
            if (m_redrawList.IsInvalid(col, row)) {
                m_control->GetEffectiveCell(col, row, &m_scratchCell);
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
    if (maxRight < width())
        painter->fillRect(QRect(maxRight, 0, width() - maxRight, height()),
                          DGToQColor(m_control->OnGetDefaultBackColor(CDGCtrl::kSectionTopHeading)));
}

void CDGTopHdg::RefreshAfterMove()
{
    if (m_info->m_leftCol != m_info->m_previousLeftCol)
        update();
}

int CDGTopHdg::GetCellFromPoint(const QPoint& point, int* col, std::int32_t* row, DGRect* rect)
{
    const CDGGridInfo& gi = *m_info;
    *col = -1;
    *row = -1;
    int foundCol = -1;
    int left = 0;
    for (int c = std::max(gi.m_leftCol, 0); c < gi.m_columnCount; ++c) {
        const int right = left + gi.ColumnWidth(c);
        if (right > point.x()) {
            foundCol = c;
            rect->left = left;
            rect->right = right;
            break;
        }
        left = right;
    }
    bool foundRow = false;
    std::int32_t foundRowIndex = -1;
    int top = 0;
    for (std::int32_t r = -gi.m_topHeadingRowCount; r <= -1; ++r) {
        const int bottom = top + gi.m_topHeadingRowHeights[static_cast<std::size_t>(-r - 1)];
        if (bottom > point.y()) {
            foundRow = true;
            foundRowIndex = r;
            rect->top = top;
            rect->bottom = bottom;
            break;
        }
        top = bottom;
    }
    if (foundCol < 0 || !foundRow || point.x() < 0 || point.y() < 0)
        return 1;
    *col = foundCol;
    *row = foundRowIndex;
    return 0;
}

void CDGTopHdg::FitLastRow()
{
    CDGGridInfo& gi = *m_info;
    int others = 0;
    for (int i = 0; i + 1 < gi.m_topHeadingRowCount; ++i)
        others += gi.m_topHeadingRowHeights[static_cast<std::size_t>(i)];
    m_control->SetTopHeadingRowHeight(-gi.m_topHeadingRowCount, std::max(0, gi.m_topHeadingHeight - others));
    update();
}

void CDGTopHdg::UpdateCursor()
{
    if (!m_overEdge && !m_sizing)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(m_sizingHeights ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void CDGTopHdg::TrackSizingEdge(const QPoint& point)
{
    const CDGGridInfo& gi = *m_info;
    int right = 0;
    for (int col = std::max(gi.m_leftCol, 0); col < gi.m_columnCount; ++col) {
        right += gi.ColumnWidth(col);
        if (std::abs(point.x() - right) < kEdgeReach) {
            // A hidden column right of the edge is the one pulled open.
            int sized = col;
            if (col + 1 < gi.m_columnCount && gi.ColumnWidth(col + 1) == 0)
                sized = col + 1;
            if (!m_control->OnCanSizeColumn(sized))
                return;
            m_overEdge = 1;
            m_sizingHeights = 0;
            m_sizedIndex = sized;
            m_startSize = gi.ColumnWidth(sized);
            m_startCoord = point.x();
            UpdateCursor();
            return;
        }
        if (right > gi.m_gridWidth)
            break;
    }
    int y = gi.m_topHeadingHeight;
    for (int i = 0; i < gi.m_topHeadingRowCount; ++i) {
        if (std::abs(point.y() - y) < kEdgeReach) {
            if (!m_control->OnCanSizeTopHeading())
                return;
            m_overEdge = 1;
            m_sizingHeights = 1;
            m_sizedIndex = i;
            m_startSize = gi.m_topHeadingRowHeights[static_cast<std::size_t>(i)];
            m_startCoord = point.y();
            m_startHeadingHeight = gi.m_topHeadingHeight;
            UpdateCursor();
            return;
        }
        y -= gi.m_topHeadingRowHeights[static_cast<std::size_t>(i)];
    }
    if (m_overEdge) {
        m_overEdge = 0;
        UpdateCursor();
    }
}

void CDGTopHdg::mouseMoveEvent(QMouseEvent* event)
{
    CDGGridInfo& gi = *m_info;
    const QPoint point = event->position().toPoint();
    if (!m_sizing) {
        if (event->buttons() == Qt::NoButton && gi.m_userSizingMode > 0)
            TrackSizingEdge(point);
        return;
    }
    if (!m_sizingHeights) {
        const int x = std::max(point.x(), m_startCoord - m_startSize);
        int width = m_startSize + x - m_startCoord;
        m_control->TellColumnWidth(m_sizedIndex, &width, true);
        m_control->OnColumnSizing(m_sizedIndex, &width);
        m_control->SetColumnWidth(m_sizedIndex, width);
        FitLastRow();
        m_control->GetCellArea()->SetSizingOutline({x - 1, 0, x + 1, gi.m_gridHeight});
        return;
    }
    const std::size_t index = static_cast<std::size_t>(m_sizedIndex);
    gi.m_topHeadingRowHeights[index] = std::max(0, m_startSize + point.y() - m_startCoord);
    int total = std::max(0, m_startHeadingHeight + point.y() - m_startCoord);
    if (m_control->OnTopHeadingSizing(&total) == 1) {
        gi.m_topHeadingHeight = total;
        m_control->LayoutChildren();
    }
    update();
}

void CDGTopHdg::mousePressEvent(QMouseEvent* event)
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
            m_control->OnTopHeadingClicked(col, row, true, &rect, &point, processed);
        }
    } else if (event->button() == Qt::RightButton) {
        if (onCell)
            m_control->OnTopHeadingRightClicked(col, row, true, &rect, &point, 0);
        if (m_info->m_menuEnabled)
            m_control->ShowPopupMenu(col, row, mapToGlobal(point), CDGCtrl::kSectionTopHeading);
    }
}

void CDGTopHdg::mouseReleaseEvent(QMouseEvent* event)
{
    CDGGridInfo& gi = *m_info;
    QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_sizing) {
        if (m_sizingHeights) {
            int total = gi.m_topHeadingHeight;
            m_control->OnTopHeadingSized(&total);
        } else {
            int width = gi.ColumnWidth(m_sizedIndex);
            const int before = width;
            m_control->TellColumnWidth(m_sizedIndex, &width, false);
            m_control->OnColumnSized(m_sizedIndex, &width);
            if (width != before)
                m_control->SetColumnWidth(m_sizedIndex, width);
        }
        m_sizing = 0;
        m_control->GetCellArea()->Repaint();
        m_control->LayoutChildren();
        m_control->GetCellArea()->SetSizingOutline({});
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
        m_control->OnTopHeadingClicked(col, row, false, &rect, &point, processed);
    } else if (event->button() == Qt::RightButton) {
        m_control->OnTopHeadingRightClicked(col, row, false, &rect, &point, 0);
    }
}

void CDGTopHdg::mouseDoubleClickEvent(QMouseEvent* event)
{
    CDGGridInfo& gi = *m_info;
    QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    if (m_overEdge) {
        if (!m_sizingHeights && gi.m_bestFitOnEdgeDoubleClick) {
            const int col = m_sizedIndex;
            m_control->FitColumnsToContent(col, col, 20, 1);
            TrackSizingEdge(point);
            int width = gi.ColumnWidth(col);
            const int before = width;
            m_control->TellColumnWidth(col, &width, false);
            m_control->OnColumnSized(col, &width);
            if (width != before)
                m_control->SetColumnWidth(col, width);
            m_sizing = 0;
        }
        return;
    }
    int col = -1;
    std::int32_t row = -1;
    DGRect rect;
    if (GetCellFromPoint(point, &col, &row, &rect) != 0)
        return;
    const int processed = m_control->GetCellTypeAt(col, row)->OnDoubleClicked(col, row, &rect, &point);
    m_control->OnTopHeadingDoubleClicked(col, row, &rect, &point, processed);
}
