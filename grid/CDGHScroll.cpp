// The grid's horizontal scroll bar.
#include "grid/CDGHScroll.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"

CDGHScroll::CDGHScroll(CDGCtrl* control, CDGGridInfo* info)
    : QScrollBar(Qt::Horizontal, control), m_control(control), m_info(info)
{
}

void CDGHScroll::Update() {}
