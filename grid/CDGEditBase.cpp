// In-place editor base.
#include "grid/CDGEditBase.h"

#include "grid/CDGCtrl.h"

CDGEditBase::CDGEditBase(CDGCtrl* control, QWidget* parent)
    : QPlainTextEdit(parent), m_control(control)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}
