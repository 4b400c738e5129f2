// The grid's cell area (data cells) window.
#include "grid/CDGGrid.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"

#include <QPaintEvent>
#include <QPainter>

CDGGrid::CDGGrid(CDGCtrl* control, CDGGridInfo* info)
    : QWidget(control), m_control(control), m_info(info)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDGGrid::RefreshAfterMove()
{
    if (m_info->m_paintEnabled)
        update();
}

void CDGGrid::paintEvent(QPaintEvent* event)
{
    if (!m_info->m_paintEnabled)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), DGToQColor(m_control->OnGetDefaultBackColor(CDGCtrl::kSectionCellArea)));
}
