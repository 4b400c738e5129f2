// The grid's corner button.
#include "grid/CDGCnrBtn.h"

#include "grid/CDGCell.h"
#include "grid/CDGCellType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

// The widget paints all of its area itself. Mouse tracking delivers moves with no button held, so
// the cursor can change over the sizing edges.
CDGCnrBtn::CDGCnrBtn(CDGCtrl* control, CDGGridInfo* info)
    : QWidget(control), m_control(control), m_info(info)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void CDGCnrBtn::RefreshAfterMove() {}

// Nothing is painted until FinishCreation enables painting. The effective cell of (-1, -1) starts
// from the heading default. A cell without its own type property is drawn by type index 0, at
// position (-1, -1), never as selected or current.
void CDGCnrBtn::paintEvent(QPaintEvent*)
{
    if (!m_info->m_paintEnabled)
        return;
    QPainter painter(this);
    m_control->OnBeforePaint(&painter, nullptr, CDGCtrl::kSectionCornerButton);
    CDGCell cell;
    m_control->GetEffectiveCell(-1, -1, &cell);
    if (m_info->m_defaultFont != nullptr)
        painter.setFont(*m_info->m_defaultFont);
    DGRect rect = DGRect::FromQRect(this->rect());
    CDGCellType* type = cell.IsPropertySet(CDGCell::kCellType) ? m_control->GetCellTypeByIndex(cell.GetCellType())
                                                               : m_control->GetCellTypeByIndex(0);
    type->Draw(&painter, &rect, -1, -1, &cell, 0, 0);
}

// While sizing, the heading follows the pointer, clamped at 0. The sizing hook may change the
// value first, and SetHeadingSize refuses values above its limit. Each move lays the children out
// again.
void CDGCnrBtn::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_sizing) {
        if (m_sizingTop) {
            int height = std::max(point.y(), 0);
            m_control->OnTopHeadingSizing(&height);
            m_control->SetTopHeadingHeight(height);
        } else {
            int width = std::max(point.x(), 0);
            m_control->OnSideHeadingSizing(&width);
            m_control->SetSideHeadingWidth(width);
        }
        m_control->LayoutChildren();
        return;
    }
    // With a button held outside a sizing drag, the edge state and cursor from the last free move
    // are kept.
    if (event->buttons() != Qt::NoButton)
        return;
    m_overEdge = 0;
    m_sizingTop = 0;
    m_sizingSide = 0;
    // The sizing zone is the last 4 pixels. The right edge is tested first, so the bottom-right
    // corner sizes the side heading.
    if (point.x() > width() - 4 && m_control->OnCanSizeSideHeading()) {
        m_overEdge = 1;
        m_sizingSide = 1;
        setCursor(Qt::SplitHCursor);
    } else if (point.y() > height() - 4 && m_control->OnCanSizeTopHeading()) {
        m_overEdge = 1;
        m_sizingTop = 1;
        setCursor(Qt::SplitVCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

// Any press first moves the keyboard focus to the cell area. A left press starts sizing only if
// the last free move found the pointer over an edge.
void CDGCnrBtn::mousePressEvent(QMouseEvent* event)
{
    CDGGrid* area = m_control->GetCellArea();
    if (!area->hasFocus())
        area->setFocus(Qt::MouseFocusReason);
    QPoint point = event->position().toPoint();
    DGRect rect = DGRect::FromQRect(this->rect());
    if (event->button() == Qt::LeftButton) {
        if (m_overEdge)
            m_sizing = 1;
        m_control->OnCornerButtonClicked(true, &rect, &point, m_sizing);
    } else if (event->button() == Qt::RightButton) {
        m_control->OnCornerButtonRightClicked(true, &rect, &point, 0);
        // The menu opens at the press point in screen coordinates, and only when the menu switch
        // is on.
        if (m_info->m_menuEnabled)
            m_control->ShowPopupMenu(-1, -1, mapToGlobal(point), CDGCtrl::kSectionCornerButton);
    }
}

// Sizing ends before the hooks run. The size reported to the hook is the one already stored by the
// last move, not the release point.
void CDGCnrBtn::mouseReleaseEvent(QMouseEvent* event)
{
    QPoint point = event->position().toPoint();
    DGRect rect = DGRect::FromQRect(this->rect());
    if (event->button() == Qt::LeftButton) {
        const int wasSizing = m_sizing;
        m_sizing = 0;
        if (wasSizing) {
            if (m_sizingTop) {
                int height = m_info->m_topHeadingHeight;
                m_control->OnTopHeadingSized(&height);
            } else {
                int width = m_info->m_sideHeadingWidth;
                m_control->OnSideHeadingSized(&width);
            }
        }
        // The click hook learns, through its last argument, whether this release ended a sizing
        // drag.
        m_control->OnCornerButtonClicked(false, &rect, &point, wasSizing);
    } else if (event->button() == Qt::RightButton) {
        m_control->OnCornerButtonRightClicked(false, &rect, &point, 0);
    }
}

void CDGCnrBtn::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPoint point = event->position().toPoint();
    DGRect rect = DGRect::FromQRect(this->rect());
    m_control->OnCornerButtonDoubleClicked(&rect, &point, 0);
}
