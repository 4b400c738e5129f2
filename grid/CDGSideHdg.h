// The grid's side heading: row headings, with row and heading-column sizing by their edges.
#pragma once

#include "grid/CDGCell.h"
#include "grid/CDGRedrawList.h"
#include "grid/DGTypes.h"

#include <QWidget>

#include <cstdint>

class CDGCtrl;
class CDGGridInfo;
class QPainter;

// A child window of the control (object name "3"), created, owned and destroyed by it. Heading columns are -1 next
// to the cells up to -n at the left. Idle, armed (pointer on a sizable edge) or sizing. User-interface thread only.
class CDGSideHdg : public QWidget
{
    Q_OBJECT

public:
    CDGSideHdg(CDGCtrl* control, CDGGridInfo* info);

    void DrawCells(QPainter* painter);
    // Follows the top row (scrolling its pixels) and the current row.
    void RefreshAfterMove();
    int GetCellFromPoint(const QPoint& point, int* col, std::int32_t* row, DGRect* rect);
    // The leftmost heading column takes the heading width the other columns leave (at least 0).
    void FitLastColumn();
    bool IsOverEdge() const { return m_overEdge != 0; }
    bool IsSizingRows() const { return m_sizingRows != 0; }
    int GetSizedIndex() const { return m_sizedIndex; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void TrackSizingEdge(const QPoint& point);
    void UpdateCursor();
    // Rectangle of the heading cells of one row, across all heading columns.
    QRect RowRect(std::int32_t row);

    CDGCtrl* m_control;
    CDGGridInfo* m_info;
    CDGCell m_scratchCell;
    CDGRedrawList m_redrawList;
    std::int32_t m_lastRowDrawn = 0;
    int m_sizing = 0;
    int m_overEdge = 0;
    int m_sizingRows = 0;
    int m_sizedIndex = 0;
    int m_startSize = 0;
    int m_startCoord = 0;
    int m_startHeadingWidth = 0;
    int m_rowsAbove = 0;
};
