// The grid's cell area (data cells) window.
#pragma once

#include "grid/CDGRedrawList.h"

#include <QWidget>

#include <cstdint>

class CDGCtrl;
class CDGGridInfo;

// A child window of the control, created, owned and destroyed by it; reads the control's grid state.
// User-interface thread only.
class CDGGrid : public QWidget
{
    Q_OBJECT

public:
    CDGGrid(CDGCtrl* control, CDGGridInfo* info);

    // Brings the window up to date after the view or the current cell moved.
    void RefreshAfterMove();
    CDGRedrawList* GetRedrawList() { return &m_redrawList; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDGCtrl* m_control;
    CDGGridInfo* m_info;
    CDGRedrawList m_redrawList;
};
