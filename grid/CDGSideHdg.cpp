// The grid's side heading (row headings) window.
#include "grid/CDGSideHdg.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"

#include <QPaintEvent>
#include <QPainter>

CDGSideHdg::CDGSideHdg(CDGCtrl* control, CDGGridInfo* info)
    : QWidget(control), m_control(control), m_info(info)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDGSideHdg::RefreshAfterMove()
{
    if (m_info->m_paintEnabled)
        update();
}

void CDGSideHdg::paintEvent(QPaintEvent* event)
{
    if (!m_info->m_paintEnabled)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), DGToQColor(m_control->OnGetDefaultBackColor(CDGCtrl::kSectionSideHeading)));
}
