// The grid's corner button window.
#include "grid/CDGCnrBtn.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"

#include <QPaintEvent>
#include <QPainter>

CDGCnrBtn::CDGCnrBtn(CDGCtrl* control, CDGGridInfo* info)
    : QWidget(control), m_control(control), m_info(info)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDGCnrBtn::RefreshAfterMove()
{
    if (m_info->m_paintEnabled)
        update();
}

void CDGCnrBtn::paintEvent(QPaintEvent* event)
{
    if (!m_info->m_paintEnabled)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), DGToQColor(m_control->OnGetDefaultBackColor(CDGCtrl::kSectionCornerButton)));
}
