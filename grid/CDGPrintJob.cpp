// Grid printing.
#include "grid/CDGPrintJob.h"

#include "grid/CDGCell.h"
#include "grid/CDGCellType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

// Screen pixels per millimetre, horizontally and vertically.
constexpr double kScreenPxPerMmX = 3.79;
constexpr double kScreenPxPerMmY = 3.78;
constexpr int kLogicalPageWidth = 450;

} // namespace

std::vector<DGPrintPage> CDGPrintJob::SplitPages(const std::vector<int>& colWidths, int startCol,
                                                 const std::vector<int>& rowHeights, std::int32_t startRow,
                                                 int pageWidth, int pageHeight, int sideWidth, int topHeight,
                                                 int* pagesAcross, int* pagesDown)
{
    struct Span {
        int first;
        int last;
    };
    std::vector<Span> columnPages;
    const int endCol = startCol + static_cast<int>(colWidths.size()) - 1;
    // The running sum is a long long, so long runs of widths cannot overflow it.
    long long s = sideWidth;
    int start = startCol;
    for (int c = startCol; c <= endCol; ++c) {
        const int width = colWidths[static_cast<std::size_t>(c - startCol)];
        s += width;
        // Example: page 100, side 20, widths 30, 30, 30. The third column brings s to 110. It is
        // stepped back, so the first page holds two columns, and the loop meets the third again
        // with s = 20 + 30.
        if (s > pageWidth) {
            s = sideWidth;
            // A column too wide even with only the side heading, or the first column on its page,
            // is not stepped back and closes the page it is on.
            if (width + s < pageWidth && c > start)
                --c;    // column c opens the next page
            // s = 0 records that the last column closed a page, so nothing is left for the final
            // push.
            if (c == endCol)
                s = 0;
            columnPages.push_back({start, c});
            start = c + 1;
        }
    }
    if (s > 0 && start <= endCol)
        columnPages.push_back({start, endCol});
    const int across = static_cast<int>(columnPages.size());

    std::vector<DGPrintPage> pages;
    int down = 0;
    // Each band of rows adds one page per column page, numbered row-major; with two pages across,
    // the second band gives pages 3 and 4.
    const auto addRowPage = [&](std::int32_t first, std::int32_t last) {
        ++down;
        for (int i = 0; i < across; ++i)
            pages.push_back({(down - 1) * across + i + 1, columnPages[static_cast<std::size_t>(i)].first,
                             columnPages[static_cast<std::size_t>(i)].last, first, last});
    };
    const std::int32_t endRow = startRow + static_cast<std::int32_t>(rowHeights.size()) - 1;
    s = topHeight;
    std::int32_t rowStart = startRow;
    for (std::int32_t r = startRow; r <= endRow; ++r) {
        const int height = rowHeights[static_cast<std::size_t>(r - startRow)];
        s += height;
        if (s > pageHeight) {
            s = topHeight;
            // Unlike the column test, this one compares the row alone with the page height,
            // without adding the top heading.
            if (height < pageHeight && r > rowStart)
                --r;    // row r opens the next page
            if (r == endRow)
                s = 0;
            addRowPage(rowStart, r);
            rowStart = r + 1;
        }
    }
    if (s > 0 && rowStart <= endRow)
        addRowPage(rowStart, endRow);
    // Without column pages no page was added, so down is zeroed to keep across times down equal to
    // the number of pages.
    if (across == 0)
        down = 0;
    *pagesAcross = across;
    *pagesDown = down;
    return pages;
}

CDGPrintJob::CDGPrintJob(CDGCtrl* control, CDGGridInfo* info) : m_control(control), m_info(info) {}

int CDGPrintJob::SetOption(int option, std::int32_t value)
{
    switch (option) {
    // Any nonzero value turns a flag on as 1.
    case 1: m_printTopHeading = value != 0 ? 1 : 0; break;
    case 2: m_printSideHeading = value != 0 ? 1 : 0; break;
    case 3: m_leftMm = value; break;
    case 4: m_topMm = value; break;
    case 5: m_rightMm = value; break;
    case 6: m_bottomMm = value; break;
    case 10: m_frameLines = value != 0 ? 1 : 0; break;
    default: break;
    }
    return 0;
}

int CDGPrintJob::Init(QPagedPaintDevice* printer, int startCol, std::int32_t startRow, int endCol,
                      std::int32_t endRow)
{
    m_pages.clear();
    m_pagesAcross = 0;
    m_pagesDown = 0;
    const int horzRes = printer->width();
    const int vertRes = printer->height();
    const int horzSize = printer->widthMM();
    const int vertSize = printer->heightMM();
    const double wMm = horzSize - m_leftMm - m_rightMm;
    const double hMm = vertSize - m_topMm - m_bottomMm;
    // The printable area is turned into screen pixels, the units of column widths and row heights.
    // For example, 160 mm across gives 160 × 3.79 = 606 pixels.
    const int wp = static_cast<int>(wMm * kScreenPxPerMmX);
    const int hp = static_cast<int>(hMm * kScreenPxPerMmY);
    // A rejected block leaves the pages empty and returns 0, and it does so before the sizes in mm
    // are used as divisors.
    if (horzSize <= 0 || vertSize <= 0 || wp <= 0 || hp <= 0 || startCol < 0 || startRow < 0 || endCol < startCol
        || endRow < startRow || endCol >= m_info->m_columnCount || endRow >= m_info->m_rowCount)
        return 0;
    const double px = static_cast<double>(horzRes) / horzSize;
    const double py = static_cast<double>(vertRes) / vertSize;
    // The scales turn screen pixels into device pixels. They are then divided by the unit divisor,
    // because the painter multiplies by it again.
    m_hScale = px * wMm / wp;
    m_vScale = py * hMm / hp;
    // A page is about 450 logical units wide; the painter is scaled by the divisor (at least 1).
    m_unitDivisor = std::max(1, horzRes / kLogicalPageWidth);
    const double k = m_unitDivisor;
    m_hScale /= k;
    m_vScale /= k;
    m_leftMargin = static_cast<int>(px * m_leftMm / k);
    m_topMargin = static_cast<int>(py * m_topMm / k);
    m_rightEdge = static_cast<int>((horzRes - px * m_rightMm) / k);
    m_bottomEdge = static_cast<int>((vertRes - py * m_bottomMm) / k);
    m_pageWidth = static_cast<int>(horzRes / k);
    m_pageHeight = static_cast<int>(vertRes / k);

    std::vector<int> widths;
    for (int c = startCol; c <= endCol; ++c)
        widths.push_back(m_info->ColumnWidth(c));
    std::vector<int> heights;
    for (std::int32_t r = startRow; r <= endRow; ++r)
        heights.push_back(m_info->RowHeight(r));
    // The heading sizes are passed only when the heading is printed, so that each page keeps room
    // for them.
    m_pages = SplitPages(widths, startCol, heights, startRow, wp, hp,
                         m_printSideHeading ? m_info->m_sideHeadingWidth : 0,
                         m_printTopHeading ? m_info->m_topHeadingHeight : 0, &m_pagesAcross, &m_pagesDown);
    // This product equals the number of pages that SplitPages returned.
    return m_pagesAcross * m_pagesDown;
}

int CDGPrintJob::PrintPage(QPainter* painter, int page)
{
    const auto found = std::find_if(m_pages.begin(), m_pages.end(), [&](const DGPrintPage& p) { return p.page == page; });
    if (found == m_pages.end())
        return 1;
    const DGPrintPage current = *found;
    const CDGGridInfo& gi = *m_info;
    painter->save();
    // After scaling, each coordinate is in logical units, and one unit is m_unitDivisor device
    // pixels.
    painter->scale(m_unitDivisor, m_unitDivisor);

    std::vector<std::int32_t> rows;
    // The heading rows and columns (-count..-1) come first on every page, ahead of the page's own
    // block.
    if (m_printTopHeading)
        for (std::int32_t r = -gi.m_topHeadingRowCount; r <= -1; ++r)
            rows.push_back(r);
    for (std::int32_t r = current.firstRow; r <= current.lastRow; ++r)
        rows.push_back(r);
    std::vector<int> cols;
    if (m_printSideHeading)
        for (int c = -gi.m_sideHeadingColumnCount; c <= -1; ++c)
            cols.push_back(c);
    for (int c = current.firstCol; c <= current.lastCol; ++c)
        cols.push_back(c);

    int y = m_topMargin;
    int lastRight = m_leftMargin;
    bool printed = false;
    for (std::int32_t row : rows) {
        int height = 0;
        m_control->GetRowHeight(row, &height);
        const int bottom = y + static_cast<int>(height * m_vScale);
        // A row whose scaled height is 0 is skipped, and y does not move.
        if (bottom == y)
            continue;
        int x = m_leftMargin;
        for (int col : cols) {
            int width = 0;
            m_control->GetColumnWidth(col, &width);
            const int right = x + static_cast<int>(width * m_hScale);
            // A column whose scaled width is 0 draws nothing.
            if (right != x) {
                PrintCell(painter, col, row, {x, y, right, bottom}, current);
                printed = true;
            }
            x = right;
        }
        // The right edge of the last row drawn is where the top frame line ends.
        lastRight = x;
        y = bottom;
    }
    if (m_frameLines && printed) {
        // A pen of width 0 is Qt's cosmetic pen, one device pixel wide whatever the scaling.
        painter->setPen(QPen(Qt::black, 0));
        // Only the left and top edges of the block get a frame line.
        painter->drawLine(m_leftMargin, m_topMargin, m_leftMargin, y - 1);
        painter->drawLine(m_leftMargin, m_topMargin, lastRight - 1, m_topMargin);
    }
    painter->restore();
    return 0;
}

void CDGPrintJob::PrintCell(QPainter* painter, int col, std::int32_t row, DGRect rect, const DGPrintPage& page)
{
    const CDGGridInfo& gi = *m_info;
    // Each pair of heading row and heading column draws cell (-1, -1) across the whole heading
    // corner.
    if (col < 0 && row < 0) {
        col = -1;
        row = -1;
        rect = {m_leftMargin, m_topMargin, m_leftMargin + static_cast<int>(gi.m_sideHeadingWidth * m_hScale),
                m_topMargin + static_cast<int>(gi.m_topHeadingHeight * m_vScale) - 1};
    }
    CDGCell cell;
    m_control->GetEffectiveCell(col, row, &cell);
    // A cell with no cell type set draws with type 0.
    CDGCellType* type = m_control->GetCellTypeByIndex(cell.IsPropertySet(CDGCell::kCellType) ? cell.GetCellType() : 0);
    painter->save();
    painter->setClipRect(rect.ToQRect());
    type->SetPrinting(true);
    // Text wider than its column runs over empty printed columns to its right.
    type->SetPrintExtend([&](int c, std::int32_t r, const DGRect& cellRect, int needed) {
        int right = cellRect.right;
        int next = c + 1;
        // The text grows over the following columns of this page while they have no text. For
        // example, needing 150 from a cell 60 wide, with two empty columns 50 wide, right goes 60
        // → 110 → 160. Heading columns never grow.
        while (right - cellRect.left < needed && next <= page.lastCol && c >= 0) {
            const QString* text = m_control->GetCellText(next, r);
            if (text != nullptr && !text->isEmpty())
                break;
            right += static_cast<int>(gi.ColumnWidth(next) * m_hScale);
            ++next;
        }
        // Clipping is turned off even when no column was added.
        painter->setClipping(false);
        return right;
    });
    type->DrawScaled(painter, &rect, col, row, &cell);
    // The callback holds painter, page and gi by reference, so it is cleared before they go out of
    // scope.
    type->SetPrintExtend(nullptr);
    type->SetPrinting(false);
    painter->restore();
}
