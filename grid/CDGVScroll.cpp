// The grid's vertical scroll bar.
#include "grid/CDGVScroll.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"

CDGVScroll::CDGVScroll(CDGCtrl* control, CDGGridInfo* info)
    : QScrollBar(Qt::Vertical, control), m_control(control), m_info(info)
{
}

void CDGVScroll::Update() {}
