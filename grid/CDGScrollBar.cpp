// What the grid's two scroll bars share.
#include "grid/CDGScrollBar.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/DGScrollCodes_p.h"

#include <QMouseEvent>

// The bar is a child of the control. Slider actions go through OnAction, and releasing the thumb
// sends code 4 with the thumb's position; no other path in these files produces code 4.
CDGScrollBar::CDGScrollBar(Qt::Orientation orientation, CDGCtrl* control, CDGGridInfo* info, int section)
    : QScrollBar(orientation, control), m_control(control), m_info(info), m_section(section)
{
    connect(this, &QAbstractSlider::actionTriggered, this, &CDGScrollBar::OnAction);
    connect(this, &QAbstractSlider::sliderReleased, this,
            [this] { Scroll(DGScroll::kThumbPosition, static_cast<unsigned>(sliderPosition())); });
}

// Gives the cell area focus first. Scroll codes 0 to 3 become move codes 0 to 3, and codes 6 and 7
// become move codes 4 and 5. Code 5 moves the view only when the subclass follows the thumb.
void CDGScrollBar::Scroll(unsigned code, unsigned position)
{
    CDGGrid* area = m_control->GetCellArea();
    if (!area->hasFocus())
        area->setFocus(Qt::OtherFocusReason);
    switch (code) {
    case DGScroll::kLineBack: MoveView(0); break;
    case DGScroll::kLineForward: MoveView(1); break;
    case DGScroll::kPageBack: MoveView(2); break;
    case DGScroll::kPageForward: MoveView(3); break;
    case DGScroll::kThumbPosition: SetViewPosition(position); break;
    case DGScroll::kThumbTrack:
        if (FollowsThumb())
            SetViewPosition(position);
        break;
    case DGScroll::kTop: MoveView(4); break;
    case DGScroll::kBottom: MoveView(5); break;
    default: break;
    }
    // Runs for every code, including codes that moved nothing.
    OnScrolled();
}

void CDGScrollBar::OnScrolled() {}

void CDGScrollBar::OnAction(int action)
{
    const unsigned code = DGScroll::CodeOf(action);
    Scroll(code, static_cast<unsigned>(sliderPosition()));
    // The thumb shows the view, except while it is dragged without the view following.
    if (code != DGScroll::kThumbTrack)
        setSliderPosition(ViewPosition());
}

// The press still reaches QScrollBar after the menu has been shown.
void CDGScrollBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_info->m_menuEnabled)
        m_control->ShowPopupMenu(0, 0, event->globalPosition().toPoint(), m_section);
    QScrollBar::mousePressEvent(event);
}
