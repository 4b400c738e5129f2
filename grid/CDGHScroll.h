// The grid's horizontal scroll bar.
#pragma once

#include <QScrollBar>

class CDGCtrl;
class CDGGridInfo;

// Maps the control's view to scroll positions and back; created, owned and destroyed by the control.
// User-interface thread only.
class CDGHScroll : public QScrollBar
{
    Q_OBJECT

public:
    CDGHScroll(CDGCtrl* control, CDGGridInfo* info);

    // Brings the range and the position up to date with the view.
    void Update();

private:
    CDGCtrl* m_control;
    CDGGridInfo* m_info;
};
