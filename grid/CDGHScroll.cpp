// The grid's horizontal scroll bar.
#include "grid/CDGHScroll.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/DGScrollCodes_p.h"

#include <QMouseEvent>
#include <QSignalBlocker>

CDGHScroll::CDGHScroll(CDGCtrl* control, CDGGridInfo* info)
    : QScrollBar(Qt::Horizontal, control), m_control(control), m_info(info)
{
    connect(this, &QAbstractSlider::actionTriggered, this, &CDGHScroll::OnAction);
    connect(this, &QAbstractSlider::sliderReleased, this,
            [this] { Scroll(DGScroll::kThumbPosition, static_cast<unsigned>(sliderPosition())); });
}

void CDGHScroll::Update()
{
    CDGGridInfo& gi = *m_info;
    if (!gi.m_paintEnabled)
        return;
    if (gi.m_maxLeftCol != m_lastMaxLeftCol) {
        m_lastMaxLeftCol = gi.m_maxLeftCol;
        m_page = gi.m_defaultColumnWidth > 0 ? gi.m_gridWidth / gi.m_defaultColumnWidth : 0;
        m_rangeMax = gi.m_maxLeftCol + m_page - 1;
        {
            const QSignalBlocker block(this);
            setRange(0, std::max(0, gi.m_maxLeftCol));
            setPageStep(std::max(m_page, 1));
        }
        if (gi.m_hScrollRect.Height() == 0)
            m_control->LayoutChildren();
    }
    if (gi.m_leftCol != gi.m_previousLeftCol) {
        const QSignalBlocker block(this);
        setValue(gi.m_leftCol);
        m_control->OnViewMoved(CDGCtrl::kSectionHScroll, gi.m_previousLeftCol, gi.m_leftCol);
    }
}

void CDGHScroll::Scroll(unsigned code, unsigned position)
{
    CDGGrid* area = m_control->GetCellArea();
    if (!area->hasFocus())
        area->setFocus(Qt::OtherFocusReason);
    switch (code) {
    case DGScroll::kLineBack: m_control->MoveLeftCol(0); break;
    case DGScroll::kLineForward: m_control->MoveLeftCol(1); break;
    case DGScroll::kPageBack: m_control->MoveLeftCol(2); break;
    case DGScroll::kPageForward: m_control->MoveLeftCol(3); break;
    case DGScroll::kThumbPosition: m_control->SetLeftCol(static_cast<int>(position)); break;
    case DGScroll::kThumbTrack:
        if (m_info->m_hScrollMode == 1)
            m_control->SetLeftCol(static_cast<int>(position));
        break;
    case DGScroll::kTop: m_control->MoveLeftCol(4); break;
    case DGScroll::kBottom: m_control->MoveLeftCol(5); break;
    default: break;
    }
}

void CDGHScroll::OnAction(int action)
{
    const unsigned code = DGScroll::CodeOf(action);
    Scroll(code, static_cast<unsigned>(sliderPosition()));
    if (code != DGScroll::kThumbTrack)
        setSliderPosition(m_info->m_leftCol);
}

void CDGHScroll::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_info->m_menuEnabled)
        m_control->ShowPopupMenu(0, 0, event->globalPosition().toPoint(), CDGCtrl::kSectionHScroll);
    QScrollBar::mousePressEvent(event);
}
