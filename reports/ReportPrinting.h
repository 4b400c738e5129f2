// Printing the pages of a report on a printer.
#pragma once

class CReport;
class QPrinter;

// Prints pages `from` to `to` (from 1, cut to the report's pages) of the paginated report on `printer`, which the
// caller has set up: the paper laid on the sheet as PlacePrintedPage places it, one page of the report a sheet.
// The value texts keep those of the last row printed. False when there is no page to print or the painter cannot
// start or finish.
bool PrintReportPages(CReport& report, QPrinter& printer, int from, int to);
