// Printing a whole grid, headings on every page, through the shell's print and preview hooks.
#pragma once

class CDGCtrl;
class QPrinter;
class QWidget;

// The print options of the archive views: no frame lines, the top and side headings repeated on every page, 10 mm
// margins all round.
void SetArchivePrintOptions(CDGCtrl& grid);

// Splits every row and column of the grid into the printer's pages and prints them all; the number of pages
// (0, and nothing printed, for a grid without rows or columns or a painter that cannot start).
int PrintWholeGrid(CDGCtrl& grid, QPrinter& printer);

// The print dialog, then the pages on the printer chosen.
void PrintGridWithDialog(QWidget* parent, CDGCtrl& grid);
// The pages on the default printer, without a dialog.
void PrintGridDirect(CDGCtrl& grid);
// Print preview of the same pages.
void PreviewGrid(QWidget* parent, CDGCtrl& grid);
