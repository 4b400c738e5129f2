// Geometry of reports, bands and items: sizes, clamping, anchoring and band heights.
#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportMemo.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Units are tenths of a millimetre: A4 is 2100 × 2970 with margins of 100, so the printable area
// is 1900 × 2770. Each band has a body of 150 under a caption tab of 90, hence a size of 240, and
// the bands are stacked 250 apart, leaving a gap of 10.
TEST(ReportGeometry, NewReportIsA4WithSevenBandsOfThePrintableWidth)
{
    CReport report(L"Default report");
    const CPageParameters page = report.GetPageParameters();
    EXPECT_EQ(page, CPageParameters(2100, 2970, 100));
    EXPECT_EQ(report.GetPrintableWidth(), 1900);
    EXPECT_EQ(report.GetPrintableHeight(), 2770);
    int expectedY = 100;
    for (const auto index : {CReport::kPageHeader, CReport::kReportHeader, CReport::kData, CReport::kEventsHeader,
                             CReport::kEventsData, CReport::kReportFooter, CReport::kPageFooter}) {
        const CReportBand& band = report.GetBand(index);
        SCOPED_TRACE(band.m_name);
        EXPECT_EQ(band.m_width, 1900);
        EXPECT_EQ(band.m_height, 150);
        EXPECT_EQ(band.GetSize(), QSize(1900, 240));
        EXPECT_EQ(band.GetClientArea(), QRect(0, 90, 1900, 150));
        EXPECT_EQ(band.GetReport(), &report);
        EXPECT_EQ(QPoint(band.m_x, band.m_y), QPoint(100, expectedY));
        expectedY += 250;
    }
    EXPECT_EQ(report.GetBand(CReport::kPageHeader).m_caption, L"Page Header");
    EXPECT_EQ(report.GetBand(CReport::kData).m_name, L"ReportData");
}

TEST(ReportGeometry, PaperSizeChangesOnlyWhenItDiffers)
{
    CReport report(L"r");
    CReportBand& data = report.GetBand(CReport::kData);
    data.m_width = 700;
    // Setting the current paper size again leaves the hand-set width of 700, showing that no
    // rebuild happens.
    report.SetPaperSize(2100, 2970);
    EXPECT_EQ(data.m_width, 700) << "the same size rebuilt the bands";

    // Turning the page swaps the printable sizes and resets every band to the new printable width.
    report.SetPaperSize(2970, 2100);
    EXPECT_EQ(report.GetPrintableWidth(), 2770);
    EXPECT_EQ(report.GetPrintableHeight(), 1900);
    EXPECT_EQ(data.m_width, 2770);

    // The third constructor argument sets every margin; with the left one then set to 150, the
    // printable width is 2100 - 150 - 200 = 1750.
    CPageParameters margins(2100, 2970, 200);
    margins.m_leftMargin = 150;
    report.SetPageParameters(margins);
    EXPECT_EQ(report.GetPrintableWidth(), 1750);
    EXPECT_EQ(report.GetBand(CReport::kReportFooter).m_width, 1750);
}

// Reproduces margins wider than the paper that gave the bands a negative width, which the store wrote and the
// load refused.
TEST(ReportGeometry, PageParametersWithoutRoomOnThePaperAreRefusedAndChangeNothing)
{
    // Builds parameters with each of the four margins given separately, starting from margins of
    // 0.
    const auto with = [](int paperWidth, int paperHeight, int top, int bottom, int left, int right) {
        CPageParameters p(paperWidth, paperHeight, 0);
        p.m_topMargin = top;
        p.m_bottomMargin = bottom;
        p.m_leftMargin = left;
        p.m_rightMargin = right;
        return p;
    };
    // Margins whose sum equals the paper side are refused as well as larger ones: 1000 + 1100 =
    // 2100 and 2000 + 970 = 2970 leave no room.
    const struct {
        const char* name;
        CPageParameters parameters;
    } cases[] = {
        {"margins wider than the paper", with(2100, 2970, 100, 100, 1500, 1500)},
        {"margins as wide as the paper", with(2100, 2970, 100, 100, 1000, 1100)},
        {"margins as high as the paper", with(2100, 2970, 2000, 970, 100, 100)},
        {"a negative margin", with(2100, 2970, 100, 100, -100, 100)},
        {"paper beyond the range", with(2100, 10'000'001, 100, 100, 100, 100)},
        {"no paper", with(0, 0, 0, 0, 0, 0)},
    };
    CReport report(L"r");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            report.SetPageParameters(c.parameters);
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("expected values from 0 to 10000000 and margins that leave room on "
                                                 "the paper"),
                      std::string::npos)
                << e.what();
        }
        // After each refusal the report keeps its A4 defaults and the bands keep their width of
        // 1900.
        EXPECT_EQ(report.GetPageParameters(), CPageParameters(2100, 2970, 100));
        EXPECT_EQ(report.GetPrintableWidth(), 1900);
        EXPECT_EQ(report.GetBand(CReport::kData).m_width, 1900);
    }
    // A paper width of 150 cannot hold the current margins of 100 each, so SetPaperSize refuses it
    // too.
    EXPECT_THROW(report.SetPaperSize(150, 2970), std::invalid_argument);
    EXPECT_EQ(report.GetPrintableWidth(), 1900);

    // The narrowest page still leaves the bands a width.
    report.SetPageParameters(with(2100, 2970, 100, 100, 1000, 1099));
    // Margins of 1000 and 1099 on a paper of 2100 leave exactly 1, the smallest width accepted.
    EXPECT_EQ(report.GetBand(CReport::kData).m_width, 1);
}

// A size that would go below 1 is held at 1. SizeTop(50) moves the top edge down past the bottom
// and SizeLeft(-50) moves the left edge right past the right one; in both cases the position stays
// where it was instead of following the clamped edge.
TEST(ReportGeometry, ItemSizesNeverDropBelowOne)
{
    CReport report(L"r");
    CReportBand& band = report.GetBand(CReport::kReportHeader);
    CReportBandItemBase& item = band.AddItem(std::make_unique<CReportMemo>(QPoint(100, 100), QSize(300, 40), L"", L"m"));
    item.SetHeight(0);
    EXPECT_EQ(item.m_height, 1);
    item.SetWidth(-5);
    EXPECT_EQ(item.m_width, 1);
    item.SizeTop(50);
    EXPECT_EQ(item.m_height, 1);
    EXPECT_EQ(item.m_y, 100);
    item.SizeLeft(-50);
    EXPECT_EQ(item.m_width, 1);
    EXPECT_EQ(item.m_x, 100);
}

TEST(ReportGeometry, OperationsClampItemsToTheBandsClientArea)
{
    CReport report(L"r");
    CReportBand& band = report.GetBand(CReport::kReportHeader); // client area x 0..1900, y 90..240
    struct Case {
        const char* name;
        void (*apply)(CReportItemBase&);
        QRect expected;
    };
    // Horizontal deltas act against their sign: MoveBy(500, 0) takes x from 100 to -400, clamped
    // to 0, and SizeLeft(400) moves the left edge to -300, clamped to 0 with width 400. Vertical
    // deltas act with their sign: SizeTop(-30) would raise the top to 70, held at 90 with height
    // 50, and SizeBottom(500) stops the bottom at 240, height 140.
    const Case cases[] = {
        {"move left past the edge", [](CReportItemBase& i) { i.MoveBy(500, 0); }, {0, 100, 300, 40}},
        {"move right past the edge", [](CReportItemBase& i) { i.MoveBy(-2000, 0); }, {1600, 100, 300, 40}},
        {"move down past the bottom", [](CReportItemBase& i) { i.MoveBy(0, 500); }, {100, 200, 300, 40}},
        {"top edge above the client area", [](CReportItemBase& i) { i.SizeTop(-30); }, {100, 90, 300, 50}},
        {"bottom edge below it", [](CReportItemBase& i) { i.SizeBottom(500); }, {100, 100, 300, 140}},
        {"left edge past it", [](CReportItemBase& i) { i.SizeLeft(400); }, {0, 100, 400, 40}},
        {"right edge past it", [](CReportItemBase& i) { i.SizeRight(-3000); }, {100, 100, 1800, 40}},
        {"width set", [](CReportItemBase& i) { i.SetWidth(1500); }, {100, 100, 1500, 40}},
        {"bottom-right corner", [](CReportItemBase& i) { i.SizeBottomRight(-100, 20); }, {100, 100, 400, 60}},
        {"top-left corner", [](CReportItemBase& i) { i.SizeTopLeft(50, -5); }, {50, 95, 350, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReportBandItemBase& item =
            band.AddItem(std::make_unique<CReportMemo>(QPoint(100, 100), QSize(300, 40), L"", L"m"));
        c.apply(item);
        EXPECT_EQ(QRect(item.m_x, item.m_y, item.m_width, item.m_height), c.expected);
        // Removing the item means each case starts from a fresh item at (100, 100, 300, 40).
        band.DeleteAllItems();
    }
}

TEST(ReportGeometry, AddingFitsAnOversizedItemIntoItsBand)
{
    CReport report(L"r");
    CReportBand& band = report.GetBand(CReport::kData);
    CReportBandItemBase& item = band.AddItem(std::make_unique<CReportMemo>(QPoint(300, 0), QSize(3800, 400), L"", L"m"));
    // The 3800 × 400 item is cut to the band's client area (0, 90, 1900, 150), and its position is
    // moved into that area.
    EXPECT_EQ(QRect(item.m_x, item.m_y, item.m_width, item.m_height), QRect(0, 90, 1900, 150));
    EXPECT_EQ(item.m_band, &band);
}

TEST(ReportGeometry, BandWidthAnchorsItems)
{
    CReport report(L"r");
    CReportBand& band = report.GetBand(CReport::kPageFooter);
    CReportBandItemBase& right = band.AddItem(std::make_unique<CReportMemo>(QPoint(1500, 90), QSize(400, 40), L"", L"r"));
    right.m_anchoring = CReportBandItemBase::kAnchorRight;
    CReportBandItemBase& stretched = band.AddItem(std::make_unique<CReportMemo>(QPoint(0, 130), QSize(1900, 40), L"", L"s"));
    stretched.m_anchoring = CReportBandItemBase::kAnchorStretch;
    CReportBandItemBase& free = band.AddItem(std::make_unique<CReportMemo>(QPoint(200, 170), QSize(300, 40), L"", L"f"));

    // The band narrows by 400. The right-anchored item keeps its distance from the right edge
    // (1500 + 400 = 1900 becomes 1100 + 400 = 1500), the stretched one narrows with the band, and
    // the item with no anchoring stays as it was.
    band.SetWidth(1500);
    EXPECT_EQ(right.m_x, 1100);
    EXPECT_EQ(right.m_width, 400);
    EXPECT_EQ(stretched.m_x, 0);
    EXPECT_EQ(stretched.m_width, 1500);
    EXPECT_EQ(QRect(free.m_x, free.m_y, free.m_width, free.m_height), QRect(200, 170, 300, 40));
}

TEST(ReportGeometry, BandHeightStaysBetweenItsLowestItemAndThePrintableHeight)
{
    CReport report(L"r");
    CReportBand& header = report.GetBand(CReport::kReportHeader);
    header.AddItem(std::make_unique<CReportMemo>(QPoint(0, 150), QSize(300, 40), L"", L"m")); // bottom 190 - 90 = 100
    // SizeBottom(-120) would leave 30, but the lowest item needs 100, so the height stops there;
    // SetHeight(0) and SizeTop(90) are held the same way, and SizeBottom(10000) stops at the
    // printable height of 2770.
    header.SizeBottom(-120);
    EXPECT_EQ(header.m_height, 100);
    header.SetHeight(0);
    EXPECT_EQ(header.m_height, 100);
    header.SizeTop(90);
    EXPECT_EQ(header.m_height, 100);
    header.SizeBottom(10000);
    EXPECT_EQ(header.m_height, 2770);

    CReportBand& empty = report.GetBand(CReport::kData);
    empty.SetHeight(0);
    // A band with no items may shrink to 1.
    EXPECT_EQ(empty.m_height, 1);
    // The layout follows every height change: the data band lies below the header with its new height.
    EXPECT_EQ(empty.m_y, header.m_y + header.GetSize().height() + 10);
}

TEST(ReportGeometry, HitTestFindsHandlesOfSelectedElementsOnly)
{
    CReport report(L"r");
    CReportBand& band = report.GetBand(CReport::kPageHeader); // at (100, 100), body from y 190
    CReportBandItemBase& item = band.AddItem(std::make_unique<CReportMemo>(QPoint(100, 100), QSize(300, 40), L"", L"m"));
    const QPoint itemTopLeft(200, 200);
    // Handles exist only on selected elements, so even the item's corner hits nothing before
    // selection.
    EXPECT_EQ(item.HitTest(itemTopLeft), CReportItemBase::kHitNothing);
    item.m_selected = true;
    // Selection widens the hit rectangle by 8 on every side to take in the handles.
    EXPECT_EQ(item.GetRect(), QRect(200 - 8, 200 - 8, 316, 56));
    struct Case {
        QPoint point;
        int code;
    };
    // The points are the item's four corners, the midpoints of its four edges, a point inside and
    // a point far away, each paired with the code HitTest must return.
    const Case itemCases[] = {{{200, 200}, 10}, {{500, 200}, 11}, {{200, 240}, 6}, {{500, 240}, 7},
                              {{350, 200}, 2},  {{350, 240}, 3},  {{200, 220}, 4}, {{500, 220}, 5},
                              {{300, 225}, 1},  {{700, 700}, 0}};
    for (const Case& c : itemCases)
        EXPECT_EQ(item.HitTest(c.point), c.code) << c.point.x() << ", " << c.point.y();

    band.m_selected = true;
    // The band's body starts at (100, 190) below its tab. The midpoint of its left edge (100, 265)
    // counts as inside, the midpoint of its bottom (1050, 340) is a handle, and a point over an
    // item hits nothing on the band.
    EXPECT_EQ(band.HitTest({100, 190}), CReportItemBase::kHitTopLeft);
    EXPECT_EQ(band.HitTest({100, 265}), CReportItemBase::kHitInside) << "bands have no side handles";
    EXPECT_EQ(band.HitTest({1050, 340}), CReportItemBase::kHitBottom);
    EXPECT_EQ(band.HitTest({300, 220}), CReportItemBase::kHitNothing) << "the point lies in an item";
}

TEST(ReportGeometry, FontRecordTakesThePointSizeAndAShortFaceName)
{
    CReportMemo memo;
    EXPECT_EQ(memo.m_pointSize, 9);
    LOGFONTW font = memo.GetFont();
    EXPECT_STREQ(font.lfFaceName, L"Arial");
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfCharSet, 204);

    font.lfHeight = -12; // 9 points on a 96-dpi screen
    memo.SetFont(font);
    EXPECT_EQ(memo.m_pointSize, 9);
    font.lfHeight = -21; // 15.75 points
    memo.SetFont(font);
    // 15.75 points rounds up to 16, so the size is rounded rather than cut.
    EXPECT_EQ(memo.m_pointSize, 16);

    for (wchar_t& c : font.lfFaceName)
        c = L'x'; // no terminating zero at all
    memo.SetFont(font);
    // The face-name array is filled to its end with no terminator; the stored name keeps 31
    // characters, so the record read back ends in a zero.
    EXPECT_EQ(std::wstring(memo.GetFont().lfFaceName), std::wstring(31, L'x'));
}

}
