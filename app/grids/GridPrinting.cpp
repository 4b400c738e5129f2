// Printing a whole grid page by page: the archive print options, the print dialog, direct print and preview.
#include "app/grids/GridPrinting.h"

#include "app/shell/CPrintSetup.h"
#include "app/shell/CShellHooks.h"
#include "grid/CDGCtrl.h"

#include <QPainter>
#include <QPrinter>

namespace {

constexpr int kOptionTopHeading = 1;
constexpr int kOptionSideHeading = 2;
constexpr int kOptionFirstMargin = 3;
constexpr int kOptionLastMargin = 6;
constexpr int kOptionFrameLines = 10;
constexpr int kMarginMm = 10;

}

void SetArchivePrintOptions(CDGCtrl& grid)
{
    grid.PrintSetOption(kOptionFrameLines, 0);
    grid.PrintSetOption(kOptionTopHeading, 1);
    grid.PrintSetOption(kOptionSideHeading, 1);
    // Options 3 through 6 each get the same value of 10.
    for (int option = kOptionFirstMargin; option <= kOptionLastMargin; ++option)
        grid.PrintSetOption(option, kMarginMm);
}

int PrintWholeGrid(CDGCtrl& grid, QPrinter& printer)
{
    // Returning here keeps PrintInit from being handed a last column or row index of -1.
    if (grid.GetColumnCount() <= 0 || grid.GetRowCount() <= 0)
        return 0;
    // The whole range, from cell (0, 0) to the last column and row, is split into pages, and the
    // count comes back; 0 or less prints nothing.
    const int pages = grid.PrintInit(&printer, 0, 0, grid.GetColumnCount() - 1, grid.GetRowCount() - 1);
    if (pages <= 0)
        return 0;
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    // Pages count from 1, and newPage comes before every page but the first, so the job does not
    // begin with a blank page.
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            printer.newPage();
        grid.PrintPage(&painter, page);
    }
    // The painter ends when it leaves scope, which finishes the job.
    return pages;
}

void PrintGridWithDialog(QWidget* parent, CDGCtrl& grid)
{
    QPrinter printer(QPrinter::HighResolution);
    // The stored print set-up is applied before the dialog, so the dialog opens with it.
    CPrintSetup::Instance().ApplyTo(printer);
    if (CShellHooks::Current().ExecPrintDialog(parent, printer))
        PrintWholeGrid(grid, printer);
}

void PrintGridDirect(CDGCtrl& grid)
{
    QPrinter printer(QPrinter::HighResolution);
    CPrintSetup::Instance().ApplyTo(printer);
    PrintWholeGrid(grid, printer);
}

void PreviewGrid(QWidget* parent, CDGCtrl& grid)
{
    QPrinter printer(QPrinter::HighResolution);
    CPrintSetup::Instance().ApplyTo(printer);
    // The preview draws by running PrintWholeGrid on the printer it is given; the lambda holds the
    // grid by reference.
    CShellHooks::Current().ExecPrintPreview(parent, printer,
                                            [&grid](QPrinter& target) { PrintWholeGrid(grid, target); });
}
