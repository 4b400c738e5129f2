// The grid's cell area: paints the visible cells and turns mouse, wheel and keys into moves and notifications.
#pragma once

#include "grid/CDGCell.h"
#include "grid/CDGRedrawList.h"
#include "grid/DGTypes.h"

#include <QWidget>

#include <cstdint>

class CDGCtrl;
class CDGGridInfo;
class QPainter;

// A child window of the control (object name "1"), created, owned and destroyed by it; every size and flag it
// uses lives in the control's grid state. Painting happens only in paintEvent, from the repaint list plus the
// cells of the region Qt asks for. User-interface thread only.
class CDGGrid : public QWidget
{
    Q_OBJECT

public:
    CDGGrid(CDGCtrl* control, CDGGridInfo* info);

    // One paint pass over the ranges of the repaint list; clears the list.
    void DrawCells(QPainter* painter);
    // After the view or the current cell moved: scrolls the pixels still valid and repaints what changed.
    void RefreshAfterMove();
    void RedrawCell(int col, std::int32_t row);
    void RedrawRow(std::int32_t row);
    void RedrawRange(int startCol, std::int32_t startRow, int endCol, std::int32_t endRow);
    void Repaint();
    CDGRedrawList* GetRedrawList() { return &m_redrawList; }
    // The two-pixel line of a heading drag, drawn over the cells; an empty rectangle removes it.
    void SetSizingOutline(const DGRect& outline);
    // Cells fetched and drawn by the last paint pass.
    int GetLastPaintCellCount() const { return m_lastPaintCells; }

    // Win32 virtual-key code of a Qt key (0 when it has none).
    static unsigned VirtualKey(int qtKey);

signals:
    // F1 on the current cell whose help context is not 0.
    void HelpRequested(int context);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Queues the current cell, or the whole current row with row highlighting.
    void AddCurrent(int col, std::int32_t row);
    // Requests a paint of the ranges of the repaint list.
    void UpdateListBounds();
    static unsigned KeyFlags(const QMouseEvent* event);

    int m_buttonDown = 0;
    CDGCtrl* m_control;
    CDGGridInfo* m_info;
    CDGRedrawList m_redrawList;
    CDGCell m_scratchCell;
    int m_hasFocus = 0;
    int m_typeHoldsMouse = 0;
    int m_lastPaintCells = 0;
    DGRect m_outline;
};
