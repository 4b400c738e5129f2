// Printing a range of report pages, each placed on the sheet, with freed memory kept in the process meanwhile.
#include "reports/ReportPrinting.h"

#include "reports/CReport.h"
#include "reports/PrintedPagePlacement.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <malloc.h>

#include <algorithm>

namespace {

// Keeps freed memory in the process while pages are printed. Qt's PDF writer takes two buffers of 10 MB for every
// page it compresses and frees them at once; the C library would give that memory back to the system after every
// page and take fresh pages, each faulted in anew, for the next: that churn cost more than drawing and compressing
// the page. Afterwards the library's own limits come back and what is kept goes back to the system.
class CHeapKeptWhilePrinting
{
public:
    CHeapKeptWhilePrinting()
    {
        mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
        mallopt(M_TRIM_THRESHOLD, kKeptBytes);
    }
    ~CHeapKeptWhilePrinting()
    {
        mallopt(M_TRIM_THRESHOLD, kDefaultBytes);
        mallopt(M_MMAP_THRESHOLD, kDefaultBytes);
        malloc_trim(0);
    }
    CHeapKeptWhilePrinting(const CHeapKeptWhilePrinting&) = delete;
    CHeapKeptWhilePrinting& operator=(const CHeapKeptWhilePrinting&) = delete;

private:
    // Blocks up to this size come from the heap, not from a mapping of their own; the C library's largest.
    static constexpr int kLargeBlockBytes = 32 << 20;
    static constexpr int kKeptBytes = 128 << 20;
    // The C library's defaults for both.
    static constexpr int kDefaultBytes = 128 << 10;
};

}

bool PrintReportPages(CReport& report, QPrinter& printer, int from, int to)
{
    from = std::max(from, 1);
    to = std::min(to, report.GetPageCount());
    if (from > to)
        return false;
    const CPageParameters paper = report.GetPageParameters();
    const QPageLayout layout = printer.pageLayout();
    const int resolution = printer.resolution();
    const PrintedPagePlacement placement = PlacePrintedPage(paper, layout.fullRectPixels(resolution),
                                                            layout.paintRectPixels(resolution), resolution / 254.0);
    const CHeapKeptWhilePrinting heap;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = from; page <= to; ++page) {
        if (page > from)
            printer.newPage();
        painter.save();
        painter.translate(placement.origin);
        painter.scale(placement.scale, placement.scale);
        painter.setClipRect(QRect(0, 0, paper.m_paperWidth, paper.m_paperHeight));
        report.PrintPage(painter, page, QPoint(0, 0));
        painter.restore();
    }
    return painter.end();
}
