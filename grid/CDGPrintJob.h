// Printing a block of grid cells across pages, with the screen's sizes scaled to the printer.
#pragma once

#include "grid/DGTypes.h"

#include <cstdint>
#include <vector>

class CDGCtrl;
class CDGGridInfo;
class QPagedPaintDevice;
class QPainter;

// One page of a print job: its number (from 1, row-major) and its block of columns and rows.
struct DGPrintPage {
    int page = 0;
    int firstCol = 0;
    int lastCol = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
    bool operator==(const DGPrintPage&) const = default;
};

// Owned by the control; print and print preview both go through a QPrinter and this one path. User-interface
// thread only.
class CDGPrintJob
{
public:
    // The pages of a block: column pages of at most pageWidth pixels (the side heading repeated on each when
    // sideWidth > 0), row pages of at most pageHeight pixels (the top heading repeated when topHeight > 0). A
    // column (row) that does not fit after the preceding ones opens the next page; one too wide even alone stays
    // where it is.
    static std::vector<DGPrintPage> SplitPages(const std::vector<int>& colWidths, int startCol,
                                               const std::vector<int>& rowHeights, std::int32_t startRow,
                                               int pageWidth, int pageHeight, int sideWidth, int topHeight,
                                               int* pagesAcross, int* pagesDown);

    CDGPrintJob(CDGCtrl* control, CDGGridInfo* info);

    // 1, 2: print the top / side heading on every page; 3-6: left, top, right, bottom margin in mm; 10: frame
    // lines. Other options are ignored. 0.
    int SetOption(int option, std::int32_t value);
    // Splits the block into pages for the device; the number of pages (0 when the margins leave no room).
    int Init(QPagedPaintDevice* printer, int startCol, std::int32_t startRow, int endCol, std::int32_t endRow);
    // Prints one page of the last Init: 1 when there is no such page, else 0.
    int PrintPage(QPainter* painter, int page);
    const std::vector<DGPrintPage>& Pages() const { return m_pages; }
    int GetUnitDivisor() const { return m_unitDivisor; }

private:
    void PrintCell(QPainter* painter, int col, std::int32_t row, DGRect rect, const DGPrintPage& page);

    CDGCtrl* m_control;
    CDGGridInfo* m_info;
    std::vector<DGPrintPage> m_pages;
    int m_pagesAcross = 0;
    int m_pagesDown = 0;
    double m_vScale = 1;
    double m_hScale = 1;
    int m_leftMargin = 0;
    int m_topMargin = 0;
    int m_rightEdge = 0;
    int m_bottomEdge = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_unitDivisor = 7;
    int m_leftMm = 25;
    int m_topMm = 25;
    int m_rightMm = 25;
    int m_bottomMm = 25;
    int m_frameLines = 1;
    int m_printTopHeading = 0;
    int m_printSideHeading = 0;
};
