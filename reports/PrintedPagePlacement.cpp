// Placing a report page on a sheet: centred, shrunk to the sheet, then until its margins lie in the printable area.
#include "reports/PrintedPagePlacement.h"

#include "reports/CPageParameters.h"

#include <algorithm>

namespace {

// The factor that brings `inner`, a distance from the centre, within `outer` on the same side; 1 when it is.
double ShrinkWithin(double inner, double outer)
{
    return inner > outer && outer > 0 ? outer / inner : 1.0;
}

}

PrintedPagePlacement PlacePrintedPage(const CPageParameters& paper, const QRectF& sheet, const QRectF& printable,
                                      double pixelsPerUnit)
{
    const double width = paper.m_paperWidth * pixelsPerUnit;
    const double height = paper.m_paperHeight * pixelsPerUnit;
    if (width <= 0 || height <= 0)
        return {printable.topLeft(), pixelsPerUnit};
    double factor = std::min({1.0, sheet.width() / width, sheet.height() / height});

    // Distances of the margins' edges and the printable area's edges from the sheet's centre, at that factor.
    const QPointF centre = sheet.center();
    const double left = (width / 2 - paper.m_leftMargin * pixelsPerUnit) * factor;
    const double right = (width / 2 - paper.m_rightMargin * pixelsPerUnit) * factor;
    const double top = (height / 2 - paper.m_topMargin * pixelsPerUnit) * factor;
    const double bottom = (height / 2 - paper.m_bottomMargin * pixelsPerUnit) * factor;
    factor *= std::min({ShrinkWithin(left, centre.x() - printable.left()),
                        ShrinkWithin(right, printable.right() - centre.x()),
                        ShrinkWithin(top, centre.y() - printable.top()),
                        ShrinkWithin(bottom, printable.bottom() - centre.y())});

    const double scale = pixelsPerUnit * factor;
    const QPointF paperCorner(centre.x() - paper.m_paperWidth * scale / 2, centre.y() - paper.m_paperHeight * scale / 2);
    return {paperCorner - printable.topLeft(), scale};
}
