// The column header of the tree list control.
#pragma once

#include "toolkit/CTkUxTheme.h"

#include <QHeaderView>

class CTkTreeCtrl;

// Shows the sort column with the style's arrow, sorts the whole tree when a section is clicked (while the tree
// shows its header and allows header sorting), sizes a column to its content when the divider right of it is
// double-clicked, and keeps the section under the mouse hot.
class CTkTreeHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit CTkTreeHeader(CTkTreeCtrl* tree);

    // order: 1 ascending, -1 descending, 0 none; column -1 forces order 0. Always true.
    bool SetSortColumn(int column, int order);
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortOrder() const { return m_sortOrder; }
    int GetHotSection() const { return m_hotSection; }
    // The logical column whose right divider lies at x (header coordinates), -1 when none.
    int DividerAt(int x) const;
    // The width the column needs to show its whole heading beside the sort arrow, in the header's font.
    int HeadingWidth(int column) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void SetHotSection(int section);

    CTkTreeCtrl* m_tree;
    CTkUxTheme m_theme;
    int m_sortColumn = -1;
    int m_sortOrder = 0;
    bool m_pressed = false;
    int m_pressedSection = -1;
    int m_hotSection = -1;
};
