// The grid's top heading (column headings) window.
#include "grid/CDGTopHdg.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"

#include <QPaintEvent>
#include <QPainter>

CDGTopHdg::CDGTopHdg(CDGCtrl* control, CDGGridInfo* info)
    : QWidget(control), m_control(control), m_info(info)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDGTopHdg::RefreshAfterMove()
{
    if (m_info->m_paintEnabled)
        update();
}

void CDGTopHdg::paintEvent(QPaintEvent* event)
{
    if (!m_info->m_paintEnabled)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), DGToQColor(m_control->OnGetDefaultBackColor(CDGCtrl::kSectionTopHeading)));
}
