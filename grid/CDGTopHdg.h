// The grid's top heading: column headings, with column and heading-row sizing by their edges.
#pragma once

#include "grid/CDGCell.h"
#include "grid/CDGRedrawList.h"
#include "grid/DGTypes.h"

#include <QWidget>

#include <cstdint>

class CDGCtrl;
class CDGGridInfo;
class QPainter;

// A child window of the control (object name "2"), created, owned and destroyed by it. Heading rows are -1 next to
// the cells up to -n at the top. Idle, armed (pointer on a sizable edge) or sizing. User-interface thread only.
class CDGTopHdg : public QWidget
{
    Q_OBJECT

public:
    CDGTopHdg(CDGCtrl* control, CDGGridInfo* info);

    void DrawCells(QPainter* painter);
    // Repaints the heading when the left column changed.
    void RefreshAfterMove();
    // 0 and the heading cell under a point with its rectangle; 1 (column and row -1) when none.
    int GetCellFromPoint(const QPoint& point, int* col, std::int32_t* row, DGRect* rect);
    // The topmost heading row takes the heading height the other rows leave (at least 0).
    void FitLastRow();
    // Arms the sizable edge under the pointer (column edge or heading-row bottom), if any.
    void TrackSizingEdge(const QPoint& point);
    bool IsOverEdge() const { return m_overEdge != 0; }
    bool IsSizingHeights() const { return m_sizingHeights != 0; }
    int GetSizedIndex() const { return m_sizedIndex; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void UpdateCursor();

    CDGCtrl* m_control;
    CDGGridInfo* m_info;
    CDGCell m_scratchCell;
    int m_sizing = 0;
    int m_overEdge = 0;
    int m_sizingHeights = 0;
    int m_sizedIndex = 0;
    int m_startSize = 0;
    int m_startCoord = 0;
    int m_startHeadingHeight = 0;
    CDGRedrawList m_redrawList;
};
