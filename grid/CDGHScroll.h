// The grid's horizontal scroll bar.
#pragma once

#include "grid/CDGScrollBar.h"

// Maps the control's left column to scroll positions and back. User-interface thread only.
class CDGHScroll : public CDGScrollBar
{
    Q_OBJECT

public:
    CDGHScroll(CDGCtrl* control, CDGGridInfo* info);

    // Brings the range and the position up to date with the view; nothing while the grid does not paint.
    void Update();

protected:
    void MoveView(int how) override;
    void SetViewPosition(unsigned position) override;
    bool FollowsThumb() const override;
    int ViewPosition() const override;

private:
    int m_lastMaxLeftCol = -1;
};
