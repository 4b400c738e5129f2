// The grid's vertical scroll bar.
#include "grid/CDGVScroll.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGSideHdg.h"

#include <QSignalBlocker>

CDGVScroll::CDGVScroll(CDGCtrl* control, CDGGridInfo* info)
    : CDGScrollBar(Qt::Vertical, control, info, CDGCtrl::kSectionVScroll)
{
}

void CDGVScroll::Update()
{
    CDGGridInfo& gi = *m_info;
    if (!gi.m_paintEnabled)
        return;
    bool rangeSet = false;
    // The initial value -2 in both fields forces the first call to compute the range.
    if (gi.m_maxTopRow != m_lastMaxTopRow || gi.m_vScrollMode != m_lastScrollMode) {
        m_lastMaxTopRow = gi.m_maxTopRow;
        m_lastScrollMode = gi.m_vScrollMode;
        // Above 1000 top rows the bar works on a 0..1000 scale.
        if (gi.m_maxTopRow > 1000) {
            // Example: max top row 5000 gives 0.2 positions per row. Top row 2500 then shows at
            // position 500, and position 500 maps back to row 2500.
            m_rowToPosition = 1000.0 / gi.m_maxTopRow;
            m_positionToRow = gi.m_maxTopRow / 1000.0;
            m_rangeMax = 1000;
            m_page = 1;
        } else {
            // A default row height of 0 or less is written as 1 into the shared info, so the
            // division cannot be by zero.
            if (gi.m_defaultRowHeight <= 0)
                gi.m_defaultRowHeight = 1;
            m_page = gi.m_gridHeight / gi.m_defaultRowHeight;
            // Example: grid height 200 and row height 20 give a page of 10. Max top row 40 then
            // gives a range max of 49 and a Qt maximum of 49 - 10 + 1 = 40.
            m_rangeMax = m_page + gi.m_maxTopRow - 1;
            m_rowToPosition = 1.0;
            m_positionToRow = 1.0;
        }
        // Signals are blocked so that setting the range and value emits nothing from the bar.
        const QSignalBlocker block(this);
        setRange(0, std::max(0, m_rangeMax - std::max(m_page, 1) + 1));
        setPageStep(std::max(m_page, 1));
        update();
        rangeSet = true;
    }
    if (gi.m_topRow != gi.m_previousTopRow || rangeSet) {
        const QSignalBlocker block(this);
        setValue(static_cast<int>(gi.m_topRow * m_rowToPosition));
        m_control->OnViewMoved(CDGCtrl::kSectionVScroll, gi.m_previousTopRow, gi.m_topRow);
    }
}

void CDGVScroll::MoveView(int how)
{
    m_control->MoveTopRow(how);
}

void CDGVScroll::SetViewPosition(unsigned position)
{
    // Truncates the scaled position to a whole row.
    m_control->SetTopRow(static_cast<std::int32_t>(position * m_positionToRow));
}

bool CDGVScroll::FollowsThumb() const
{
    // In mode 1 the rows follow the drag; in any other mode they move only when the thumb is
    // released.
    return m_info->m_vScrollMode == 1;
}

int CDGVScroll::ViewPosition() const
{
    return static_cast<int>(m_info->m_topRow * m_rowToPosition);
}

void CDGVScroll::OnScrolled()
{
    m_control->GetSideHeading()->update();
}
