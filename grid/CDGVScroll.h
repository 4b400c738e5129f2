// The grid's vertical scroll bar.
#pragma once

#include "grid/CDGScrollBar.h"

#include <cstdint>

// Maps the control's top row to scroll positions and back; above 1000 top rows on a 0..1000 scale. User-interface
// thread only.
class CDGVScroll : public CDGScrollBar
{
    Q_OBJECT

public:
    CDGVScroll(CDGCtrl* control, CDGGridInfo* info);

    // Brings the range and the position up to date with the view; nothing while the grid does not paint.
    void Update();
    double GetPositionToRow() const { return m_positionToRow; }

protected:
    void MoveView(int how) override;
    void SetViewPosition(unsigned position) override;
    bool FollowsThumb() const override;
    int ViewPosition() const override;
    // The side heading follows the rows.
    void OnScrolled() override;

private:
    double m_rowToPosition = 1.0;
    double m_positionToRow = 1.0;
    std::int32_t m_lastMaxTopRow = -2;
    int m_lastScrollMode = -2;
};
