// The grid's horizontal scroll bar.
#include "grid/CDGHScroll.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"

#include <QSignalBlocker>

CDGHScroll::CDGHScroll(CDGCtrl* control, CDGGridInfo* info)
    : CDGScrollBar(Qt::Horizontal, control, info, CDGCtrl::kSectionHScroll)
{
}

void CDGHScroll::Update()
{
    CDGGridInfo& gi = *m_info;
    if (!gi.m_paintEnabled)
        return;
    // Range and page step are recomputed only when the maximum left column changes; the page
    // counts default-width columns that fit, e.g. 400 / 75 = 5.
    if (gi.m_maxLeftCol != m_lastMaxLeftCol) {
        m_lastMaxLeftCol = gi.m_maxLeftCol;
        m_page = gi.m_defaultColumnWidth > 0 ? gi.m_gridWidth / gi.m_defaultColumnWidth : 0;
        m_rangeMax = gi.m_maxLeftCol + m_page - 1;
        {
            // Blocking signals keeps these range and value changes from emitting anything, so
            // updating the bar does not move the view again.
            const QSignalBlocker block(this);
            setRange(0, std::max(0, gi.m_maxLeftCol));
            setPageStep(std::max(m_page, 1));
        }
        // A zero-height bar rectangle makes the control lay out its children again.
        if (gi.m_hScrollRect.Height() == 0)
            m_control->LayoutChildren();
    }
    if (gi.m_leftCol != gi.m_previousLeftCol) {
        const QSignalBlocker block(this);
        setValue(gi.m_leftCol);
        // The control hears of the move with the old and new left column.
        m_control->OnViewMoved(CDGCtrl::kSectionHScroll, gi.m_previousLeftCol, gi.m_leftCol);
    }
}

void CDGHScroll::MoveView(int how)
{
    m_control->MoveLeftCol(how);
}

void CDGHScroll::SetViewPosition(unsigned position)
{
    m_control->SetLeftCol(static_cast<int>(position));
}

bool CDGHScroll::FollowsThumb() const
{
    return m_info->m_hScrollMode == 1;
}

int CDGHScroll::ViewPosition() const
{
    return m_info->m_leftCol;
}
