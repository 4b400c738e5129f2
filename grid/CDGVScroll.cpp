// The grid's vertical scroll bar.
#include "grid/CDGVScroll.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGSideHdg.h"
#include "grid/DGScrollCodes_p.h"

#include <QMouseEvent>
#include <QSignalBlocker>

CDGVScroll::CDGVScroll(CDGCtrl* control, CDGGridInfo* info)
    : QScrollBar(Qt::Vertical, control), m_control(control), m_info(info)
{
    connect(this, &QAbstractSlider::actionTriggered, this, &CDGVScroll::OnAction);
    connect(this, &QAbstractSlider::sliderReleased, this,
            [this] { Scroll(DGScroll::kThumbPosition, static_cast<unsigned>(sliderPosition())); });
}

void CDGVScroll::Update()
{
    CDGGridInfo& gi = *m_info;
    if (!gi.m_paintEnabled)
        return;
    bool rangeSet = false;
    if (gi.m_maxTopRow != m_lastMaxTopRow || gi.m_vScrollMode != m_lastScrollMode) {
        m_lastMaxTopRow = gi.m_maxTopRow;
        m_lastScrollMode = gi.m_vScrollMode;
        // Above 1000 top rows the bar works on a 0..1000 scale.
        if (gi.m_maxTopRow > 1000) {
            m_rowToPosition = 1000.0 / gi.m_maxTopRow;
            m_positionToRow = gi.m_maxTopRow / 1000.0;
            m_rangeMax = 1000;
            m_page = 1;
        } else {
            if (gi.m_defaultRowHeight <= 0)
                gi.m_defaultRowHeight = 1;
            m_page = gi.m_gridHeight / gi.m_defaultRowHeight;
            m_rangeMax = m_page + gi.m_maxTopRow - 1;
            m_rowToPosition = 1.0;
            m_positionToRow = 1.0;
        }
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

void CDGVScroll::Scroll(unsigned code, unsigned position)
{
    CDGGrid* area = m_control->GetCellArea();
    if (!area->hasFocus())
        area->setFocus(Qt::OtherFocusReason);
    const auto rowAt = [this](unsigned pos) { return static_cast<std::int32_t>(pos * m_positionToRow); };
    switch (code) {
    case DGScroll::kLineBack: m_control->MoveTopRow(0); break;
    case DGScroll::kLineForward: m_control->MoveTopRow(1); break;
    case DGScroll::kPageBack: m_control->MoveTopRow(2); break;
    case DGScroll::kPageForward: m_control->MoveTopRow(3); break;
    case DGScroll::kThumbPosition: m_control->SetTopRow(rowAt(position)); break;
    case DGScroll::kThumbTrack:
        if (m_info->m_vScrollMode == 1)
            m_control->SetTopRow(rowAt(position));
        break;
    case DGScroll::kTop: m_control->MoveTopRow(4); break;
    case DGScroll::kBottom: m_control->MoveTopRow(5); break;
    default: break;
    }
    m_control->GetSideHeading()->update();
}

void CDGVScroll::OnAction(int action)
{
    const unsigned code = DGScroll::CodeOf(action);
    Scroll(code, static_cast<unsigned>(sliderPosition()));
    // The thumb shows the view, except while it is dragged without the view following.
    if (code != DGScroll::kThumbTrack)
        setSliderPosition(static_cast<int>(m_info->m_topRow * m_rowToPosition));
}

void CDGVScroll::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_info->m_menuEnabled)
        m_control->ShowPopupMenu(0, 0, event->globalPosition().toPoint(), CDGCtrl::kSectionVScroll);
    QScrollBar::mousePressEvent(event);
}
