// The grid's top heading (column headings) window.
#pragma once

#include <QWidget>

#include <cstdint>

class CDGCtrl;
class CDGGridInfo;

// A child window of the control, created, owned and destroyed by it; reads the control's grid state.
// User-interface thread only.
class CDGTopHdg : public QWidget
{
    Q_OBJECT

public:
    CDGTopHdg(CDGCtrl* control, CDGGridInfo* info);

    // Brings the window up to date after the view or the current cell moved.
    void RefreshAfterMove();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDGCtrl* m_control;
    CDGGridInfo* m_info;
};
