// What the grid's top and side headings share: cell clicks, the sizing cursor and finding a sizable edge.
#pragma once

#include "grid/CDGCell.h"
#include "grid/CDGRedrawList.h"
#include "grid/DGTypes.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class CDGCtrl;
class CDGGridInfo;
class QPainter;

// Base of CDGTopHdg and CDGSideHdg, child windows owned by the control. A heading is idle, armed (pointer on a
// sizable edge) or sizing; the derived class decides which edges it has and what a drag changes. User-interface
// thread only.
class CDGHeading : public QWidget
{
    Q_OBJECT

public:
    virtual void DrawCells(QPainter* painter) = 0;
    // 0 and the heading cell under a point with its rectangle; 1 (column and row -1) when none.
    virtual int GetCellFromPoint(const QPoint& point, int* col, std::int32_t* row, DGRect* rect) = 0;
    // Arms the sizable edge under the pointer, if any.
    virtual void TrackSizingEdge(const QPoint& point) = 0;
    bool IsOverEdge() const { return m_overEdge != 0; }
    int GetSizedIndex() const { return m_sizedIndex; }

protected:
    CDGHeading(CDGCtrl* control, CDGGridInfo* info, int section);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // Marks every heading cell for the next DrawCells.
    virtual void InvalidateAllCells() = 0;
    // A drag of the armed edge to the point.
    virtual void DragSizingEdge(const QPoint& point) = 0;
    // The left button let go while sizing; ends the sizing (m_sizing back to 0) and reports the new size.
    virtual void FinishSizing() = 0;
    // A left double click on the armed edge; nothing by default.
    virtual void OnEdgeDoubleClicked(const QPoint& point);
    virtual void NotifyClicked(int col, std::int32_t row, bool down, DGRect* rect, QPoint* point, int processed) = 0;
    virtual void NotifyRightClicked(int col, std::int32_t row, bool down, DGRect* rect, QPoint* point) = 0;
    virtual void NotifyDoubleClicked(int col, std::int32_t row, DGRect* rect, QPoint* point, int processed) = 0;

    void UpdateCursor();

    // Index of the heading edge within reach of pos, walking from the outer edge at total inwards; -1 when none.
    static int FindHeadingEdge(int pos, const std::vector<int>& sizes, int count, int total);
    // The cell whose edge is within reach of pos, walking cells first..count-1 until their edges pass limit; a
    // hidden cell just after the edge is the one pulled open. -1 when none.
    static std::int32_t FindCellEdge(int pos, std::int32_t first, std::int32_t count,
                                     const std::function<int(std::int32_t)>& size, int limit);
    // The line (row or column) of first..end-1 whose span holds pos, the spans laid end to end from 0 and the walk
    // stopped once a span would start past limit; its span goes to *lo and *hi. False when none.
    static bool FindSpan(int pos, std::int32_t first, std::int32_t end, const std::function<int(std::int32_t)>& size,
                         int limit, std::int32_t* index, int* lo, int* hi);
    // The size the outermost of count heading lines takes so that all of them fill total (at least 0).
    static int RemainingSize(const std::vector<int>& sizes, int count, int total);

    CDGCtrl* m_control;
    CDGGridInfo* m_info;
    CDGCell m_scratchCell;
    CDGRedrawList m_redrawList;
    int m_sizing = 0;
    int m_overEdge = 0;
    // Sizing a height (rows, heading rows) rather than a width.
    int m_sizingHeight = 0;
    int m_sizedIndex = 0;
    int m_startSize = 0;
    int m_startCoord = 0;
    int m_startHeadingSize = 0;

private:
    int m_section;
};
