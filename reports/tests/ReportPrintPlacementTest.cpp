// Where a report page goes on a printer's sheet.
#include "reports/CPageParameters.h"
#include "reports/PrintedPagePlacement.h"

#include <gtest/gtest.h>

namespace {

// 600 dpi: pixels per 0.1 mm.
constexpr double kUnit = 600 / 254.0;

QRectF Sheet(double widthMm, double heightMm)
{
    return {0, 0, widthMm * 10 * kUnit, heightMm * 10 * kUnit};
}

QRectF Inset(const QRectF& sheet, double leftMm, double topMm, double rightMm, double bottomMm)
{
    return sheet.adjusted(leftMm * 10 * kUnit, topMm * 10 * kUnit, -rightMm * 10 * kUnit, -bottomMm * 10 * kUnit);
}

TEST(PrintedPagePlacement, TrueSizeWhereItFitsShrunkOnlyAsMuchAsThePrinterNeeds)
{
    const CPageParameters a4(2100, 2970, 100);
    CPageParameters landscape(2970, 2100, 100);
    const CPageParameters a5(1480, 2100, 100);
    struct Case {
        const char* name;
        CPageParameters paper;
        QRectF sheet;
        QRectF printable;
        // Expected scale relative to true size, and the paper's top-left corner on the sheet in 0.1 mm.
        double factor;
        QPointF corner;
    };
    const QRectF a4Sheet = Sheet(210, 297);
    const Case cases[] = {
        {"A4 on A4, printable 203 x 289 mm", a4, a4Sheet, Inset(a4Sheet, 3.5, 4, 3.5, 4), 1.0, {0, 0}},
        {"printable area up to the report's margins", a4, a4Sheet, Inset(a4Sheet, 10, 10, 10, 10), 1.0, {0, 0}},
        // Sideways the content is 950 from the centre and the printer allows 900.
        {"printer margins of 15 mm", a4, a4Sheet, Inset(a4Sheet, 15, 15, 15, 15), 900.0 / 950,
         {1050 - 1050 * 900.0 / 950, 1485 - 1485 * 900.0 / 950}},
        // Only the bottom is short: 1385 from the centre, 1335 allowed.
        {"a deep bottom margin", a4, a4Sheet, Inset(a4Sheet, 3, 3, 3, 15), 1335.0 / 1385,
         {1050 - 1050 * 1335.0 / 1385, 1485 - 1485 * 1335.0 / 1385}},
        {"landscape paper on a portrait sheet", landscape, a4Sheet, a4Sheet, 2100.0 / 2970,
         {0, 1485 - 1050 * 2100.0 / 2970}},
        {"A5 centred on A4", a5, a4Sheet, Inset(a4Sheet, 4, 4, 4, 4), 1.0, {310, 435}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintedPagePlacement placement = PlacePrintedPage(c.paper, c.sheet, c.printable, kUnit);
        EXPECT_NEAR(c.factor, placement.scale / kUnit, 1e-9);
        const QPointF corner = (placement.origin + c.printable.topLeft()) / kUnit;
        EXPECT_NEAR(c.corner.x(), corner.x(), 1e-6);
        EXPECT_NEAR(c.corner.y(), corner.y(), 1e-6);

        // The part within the report's margins always lies in the printable area.
        const QRectF content(c.paper.m_leftMargin, c.paper.m_topMargin,
                             c.paper.m_paperWidth - c.paper.m_leftMargin - c.paper.m_rightMargin,
                             c.paper.m_paperHeight - c.paper.m_topMargin - c.paper.m_bottomMargin);
        const QRectF onSheet(c.printable.topLeft() + placement.origin + content.topLeft() * placement.scale,
                             content.size() * placement.scale);
        EXPECT_TRUE(c.printable.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(onSheet));
    }
}

}
