// The grid's side heading: row headings, with row and heading-column sizing by their edges.
#pragma once

#include "grid/CDGHeading.h"

#include <cstdint>

// A child window of the control (object name "3"), created, owned and destroyed by it. Heading columns are -1 next
// to the cells up to -n at the left. User-interface thread only.
class CDGSideHdg : public CDGHeading
{
    Q_OBJECT

public:
    CDGSideHdg(CDGCtrl* control, CDGGridInfo* info);

    void DrawCells(QPainter* painter) override;
    // Follows the top row (scrolling its pixels) and the current row.
    void RefreshAfterMove();
    int GetCellFromPoint(const QPoint& point, int* col, std::int32_t* row, DGRect* rect) override;
    // The leftmost heading column takes the heading width the other columns leave (at least 0).
    void FitLastColumn();
    // Arms the sizable edge under the pointer (heading-column edge or row bottom), if any.
    void TrackSizingEdge(const QPoint& point) override;
    bool IsSizingRows() const { return m_sizingHeight != 0; }

protected:
    void InvalidateAllCells() override;
    void DragSizingEdge(const QPoint& point) override;
    void FinishSizing() override;
    void NotifyClicked(int col, std::int32_t row, bool down, DGRect* rect, QPoint* point, int processed) override;
    void NotifyRightClicked(int col, std::int32_t row, bool down, DGRect* rect, QPoint* point) override;
    void NotifyDoubleClicked(int col, std::int32_t row, DGRect* rect, QPoint* point, int processed) override;

private:
    // Rectangle of the heading cells of one row, across all heading columns.
    QRect RowRect(std::int32_t row);

    std::int32_t m_lastRowDrawn = 0;
    int m_rowsAbove = 0;
};
