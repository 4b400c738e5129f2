// The grid's vertical scroll bar.
#pragma once

#include <QScrollBar>

#include <cstdint>

class CDGCtrl;
class CDGGridInfo;

// Maps the control's view to scroll positions and back (object name of its window id); created, owned and
// destroyed by the control. The range keeps the Win32 figures: minimum 0, maximum and page as GetRangeMax and
// GetPage tell; the Qt range runs from 0 to the largest position. User-interface thread only.
class CDGVScroll : public QScrollBar
{
    Q_OBJECT

public:
    CDGVScroll(CDGCtrl* control, CDGGridInfo* info);

    // Brings the range and the position up to date with the view; nothing while the grid does not paint.
    void Update();
    // One scroll message: 0/1 line, 2/3 page, 4 thumb released at position, 5 thumb dragged to position,
    // 6 first, 7 last; other codes do nothing.
    void Scroll(unsigned code, unsigned position);
    int GetRangeMax() const { return m_rangeMax; }
    int GetPage() const { return m_page; }
    double GetPositionToRow() const { return m_positionToRow; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnAction(int action);

    CDGCtrl* m_control;
    CDGGridInfo* m_info;
    double m_rowToPosition = 1.0;
    double m_positionToRow = 1.0;
    std::int32_t m_lastMaxTopRow = -2;
    int m_lastScrollMode = -2;
    int m_rangeMax = 0;
    int m_page = 0;
};
