// Where a report page lies on a printer's sheet.
#pragma once

#include <QPointF>
#include <QRectF>

class CPageParameters;

struct PrintedPagePlacement {
    // The paper's top-left corner, relative to the top-left corner of the printable area.
    QPointF origin;
    // Device pixels per 0.1 mm of the report.
    double scale = 0;
};

// The paper centred on the sheet at its true size (smaller only when it is larger than the sheet), then shrunk about
// the sheet's centre just enough that the part within the report's margins lies in the printable area. `sheet` and
// `printable` in device pixels, `printable` within `sheet`; `pixelsPerUnit` the device pixels of 0.1 mm. The pages
// stay the report's own: the paper is never laid out again for the printer.
PrintedPagePlacement PlacePrintedPage(const CPageParameters& paper, const QRectF& sheet, const QRectF& printable,
                                      double pixelsPerUnit);
