// The whole state of one grid, shared by the control and all its child windows.
#pragma once

#include "grid/DGTypes.h"

#include <QPen>

#include <cstdint>
#include <memory>
#include <vector>

class CDGCell;
class CDGDataSource;
class CDGMem;
class QFont;
class QWidget;

// One column: its width, where its cells are stored and its default cell (owned).
struct CDGColumnInfo {
    int width = 75;
    CDGDataSource* dataSource = nullptr;
    std::unique_ptr<CDGCell> defaultCell;
    int dataSourceColumn = 0;
};

// A plain record owned by the control; the control and its child windows read and write its fields directly.
// It owns the default cells, the column records and the memory data source. User-interface thread only.
class CDGGridInfo
{
public:
    CDGGridInfo();
    ~CDGGridInfo();
    CDGGridInfo(const CDGGridInfo&) = delete;
    CDGGridInfo& operator=(const CDGGridInfo&) = delete;

    // Height of a data row: the default height in uniform mode; 0 outside the rows.
    int RowHeight(std::int32_t row) const;
    // Width of a data column; 0 outside the columns.
    int ColumnWidth(int col) const;
    // Replaces the memory data source by a new empty one (all stored cells discarded).
    void ResetMemoryDataSource();

    int m_columnCount = 0;
    std::vector<CDGColumnInfo> m_columns;
    std::int32_t m_rowCount = 0;
    std::vector<int> m_rowHeights;    // one per row; empty in uniform mode
    int m_defaultRowHeight = 20;
    int m_uniformRowHeight = 0;
    int m_defaultColumnWidth = 75;

    int m_currentCol = -1;
    std::int32_t m_currentRow = -1;
    int m_previousCurrentCol = -1;
    std::int32_t m_previousCurrentRow = -1;
    int m_targetCol = -1;
    std::int32_t m_targetRow = -1;
    int m_leftCol = 0;
    std::int32_t m_topRow = 0;
    int m_previousLeftCol = 0;
    std::int32_t m_previousTopRow = 0;
    int m_maxLeftCol = 0;
    std::int32_t m_maxTopRow = 0;
    int m_rightCol = 0;
    std::int32_t m_bottomRow = 0;

    int m_topHeadingRowCount = 1;
    std::vector<int> m_topHeadingRowHeights{20};    // index 0 is row -1
    int m_topHeadingHeight = 20;
    int m_sideHeadingColumnCount = 1;
    std::vector<int> m_sideHeadingColumnWidths{25};    // index 0 is column -1
    int m_sideHeadingWidth = 40;

    int m_vScrollWidth = 16;
    int m_hScrollHeight = 16;

    // Cell area, top heading, side heading, corner button, vertical and horizontal scroll bar.
    DGRect m_cellAreaRect;
    DGRect m_topHeadingRect;
    DGRect m_sideHeadingRect;
    DGRect m_cornerButtonRect;
    DGRect m_vScrollRect;
    DGRect m_hScrollRect;
    int m_gridWidth = 0;
    int m_gridHeight = 0;

    std::unique_ptr<CDGCell> m_gridDefault;
    std::unique_ptr<CDGCell> m_headingDefault;
    std::unique_ptr<CDGMem> m_memDataSource;
    CDGDataSource* m_defaultDataSource = nullptr;

    int m_paintEnabled = 0;
    int m_menuEnabled = 0;
    int m_rowHighlight = 0;
    int m_rowHighlightFullWidth = 1;
    int m_multiSelect = 0;
    int m_currentCellMode = 1;
    int m_vScrollMode = 0;
    int m_hScrollMode = 0;
    QFont* m_defaultFont = nullptr;
    QWidget* m_defaultEditor = nullptr;
    QPen m_gridLinePen;
    int m_userSizingMode = 1;
    int m_bestFitOnEdgeDoubleClick = 1;
    int m_textOverflow = 1;
    int m_gridLines = 1;
    int m_keyRepeat = 0;
    int m_mouseRepeat = 0;
    int m_dragScrollDelayMs = 200;
    int m_textMargin = 4;
    int m_border3dWidth = 1;
};
