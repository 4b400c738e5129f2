// The grid's top heading: column headings, with column and heading-row sizing by their edges.
#pragma once

#include "grid/CDGHeading.h"

#include <cstdint>

// A child window of the control (object name "2"), created, owned and destroyed by it. Heading rows are -1 next to
// the cells up to -n at the top. User-interface thread only.
class CDGTopHdg : public CDGHeading
{
    Q_OBJECT

public:
    CDGTopHdg(CDGCtrl* control, CDGGridInfo* info);

    void DrawCells(QPainter* painter) override;
    // Repaints the heading when the left column changed.
    void RefreshAfterMove();
    int GetCellFromPoint(const QPoint& point, int* col, std::int32_t* row, DGRect* rect) override;
    // The topmost heading row takes the heading height the other rows leave (at least 0).
    void FitLastRow();
    // Arms the sizable edge under the pointer (column edge or heading-row bottom), if any.
    void TrackSizingEdge(const QPoint& point) override;
    bool IsSizingHeights() const { return m_sizingHeight != 0; }

protected:
    void InvalidateAllCells() override;
    void DragSizingEdge(const QPoint& point) override;
    void FinishSizing() override;
    // With best fit on edge double click, fits the armed column to its content.
    void OnEdgeDoubleClicked(const QPoint& point) override;
    void NotifyClicked(int col, std::int32_t row, bool down, DGRect* rect, QPoint* point, int processed) override;
    void NotifyRightClicked(int col, std::int32_t row, bool down, DGRect* rect, QPoint* point) override;
    void NotifyDoubleClicked(int col, std::int32_t row, DGRect* rect, QPoint* point, int processed) override;
};
