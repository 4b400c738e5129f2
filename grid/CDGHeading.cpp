// What the grid's top and side headings share.
#include "grid/CDGHeading.h"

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

// Distance within which the pointer counts as on an edge: 0 to 2 pixels on either side.
constexpr int kEdgeReach = 3;

} // namespace

CDGHeading::CDGHeading(CDGCtrl* control, CDGGridInfo* info, int section)
    : QWidget(control), m_control(control), m_info(info), m_section(section)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void CDGHeading::paintEvent(QPaintEvent*)
{
    if (!m_info->m_paintEnabled)
        return;
    // Every paint redraws all heading cells, whatever the paint region.
    InvalidateAllCells();
    QPainter painter(this);
    DrawCells(&painter);
    m_redrawList.Clear();
}

void CDGHeading::UpdateCursor()
{
    if (!m_overEdge && !m_sizing)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(m_sizingHeight ? Qt::SplitVCursor : Qt::SplitHCursor);
}

// Starts at total and subtracts sizes, so the edges are tested from the far end inward. Example:
// sizes {25}, total 40, pos 39 gives |39 - 40| = 1 < 3, so index 0.
int CDGHeading::FindHeadingEdge(int pos, const std::vector<int>& sizes, int count, int total)
{
    int edge = total;
    for (int i = 0; i < count; ++i) {
        if (std::abs(pos - edge) < kEdgeReach)
            return i;
        edge -= sizes[static_cast<std::size_t>(i)];
    }
    return -1;
}

// Adds sizes from first (at least 0) to get the edge after each cell. A hit whose next cell has
// size 0 returns that hidden cell: sizes 75, 0, 75 with pos 76 give 1. The search stops once past
// limit.
std::int32_t CDGHeading::FindCellEdge(int pos, std::int32_t first, std::int32_t count,
                                      const std::function<int(std::int32_t)>& size, int limit)
{
    int edge = 0;
    for (std::int32_t i = std::max(first, std::int32_t{0}); i < count; ++i) {
        edge += size(i);
        if (std::abs(pos - edge) < kEdgeReach)
            return i + 1 < count && size(i + 1) == 0 ? i + 1 : i;
        if (edge > limit)
            break;
    }
    return -1;
}

// Returns the cell whose span [lo, hi) contains pos, counting from 0 at first; a size-0 cell never
// matches because its stop equals its start.
bool CDGHeading::FindSpan(int pos, std::int32_t first, std::int32_t end,
                          const std::function<int(std::int32_t)>& size, int limit, std::int32_t* index, int* lo,
                          int* hi)
{
    int start = 0;
    for (std::int32_t i = first; i < end && start <= limit; ++i) {
        const int stop = start + size(i);
        if (stop > pos) {
            *index = i;
            *lo = start;
            *hi = stop;
            return true;
        }
        start = stop;
    }
    return false;
}

// Space left for the last of count parts after the others: total 40 with a first width of 25 and
// count 2 gives 15, never below 0.
int CDGHeading::RemainingSize(const std::vector<int>& sizes, int count, int total)
{
    int others = 0;
    for (int i = 0; i + 1 < count; ++i)
        others += sizes[static_cast<std::size_t>(i)];
    return std::max(0, total - others);
}

void CDGHeading::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Without a drag, edges are tracked only with no button held and user sizing on; during a drag
    // every move goes to DragSizingEdge.
    if (!m_sizing) {
        if (event->buttons() == Qt::NoButton && m_info->m_userSizingMode > 0)
            TrackSizingEdge(point);
        return;
    }
    DragSizingEdge(point);
}

void CDGHeading::mousePressEvent(QMouseEvent* event)
{
    // Focus goes to the cell area, not to the heading, so keys keep reaching the grid.
    CDGGrid* area = m_control->GetCellArea();
    if (!area->hasFocus())
        area->setFocus(Qt::MouseFocusReason);
    QPoint point = event->position().toPoint();
    // A left press on an edge starts sizing and is not reported as a click.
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
            NotifyClicked(col, row, true, &rect, &point, processed);
        }
    } else if (event->button() == Qt::RightButton) {
        if (onCell)
            NotifyRightClicked(col, row, true, &rect, &point);
        // The menu is offered even when the press hits no cell.
        if (m_info->m_menuEnabled)
            m_control->ShowPopupMenu(col, row, mapToGlobal(point), m_section);
    }
}

void CDGHeading::mouseReleaseEvent(QMouseEvent* event)
{
    QPoint point = event->position().toPoint();
    // A left release ends sizing before any click handling; releases that hit no cell are dropped.
    if (event->button() == Qt::LeftButton && m_sizing) {
        FinishSizing();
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
        NotifyClicked(col, row, false, &rect, &point, processed);
    } else if (event->button() == Qt::RightButton) {
        NotifyRightClicked(col, row, false, &rect, &point);
    }
}

// Does nothing by default, so an edge double click is consumed without a cell notification.
void CDGHeading::OnEdgeDoubleClicked(const QPoint&) {}

void CDGHeading::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    if (m_overEdge) {
        OnEdgeDoubleClicked(point);
        return;
    }
    int col = -1;
    std::int32_t row = -1;
    DGRect rect;
    if (GetCellFromPoint(point, &col, &row, &rect) != 0)
        return;
    const int processed = m_control->GetCellTypeAt(col, row)->OnDoubleClicked(col, row, &rect, &point);
    NotifyDoubleClicked(col, row, &rect, &point, processed);
}
