// Drawing of memos, values, statistics and the design form, probed on offscreen images.
#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportGroupValue.h"
#include "reports/tests/ReportTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The expected 23.8125 is 9 × 254 / 96: the memo's 9 points are scaled by 254 over the surface's
// logical vertical dpi, so a 96-dpi screen gets a larger size than a page image at 254 dpi, where
// the factor is 1.
TEST(ReportDrawing, EmSizeFollowsTheSurfacesVerticalResolution)
{
    CReportMemo memo;
    QImage screen(10, 10, QImage::Format_RGB32);
    screen.setDotsPerMeterY(3780); // 96 dpi
    ASSERT_EQ(screen.logicalDpiY(), 96);
    EXPECT_DOUBLE_EQ(memo.GetDrawFont(screen).pointSizeF(), 23.8125);
    // On a page image of 0.1 mm per pixel the same memo is 9 x 254 / 254 points.
    EXPECT_DOUBLE_EQ(memo.GetDrawFont(PageImage(10, 10)).pointSizeF(), 9.0);
}

TEST(ReportDrawing, OnlyWeight700IsBold)
{
    const QImage image = PageImage(10, 10);
    struct Case {
        int weight;
        bool bold;
    };
    // Weights on both sides of 700 are listed, so bold is pinned to exactly 700 rather than to a
    // threshold; italic is set in every case and must come through whatever the weight.
    for (const Case c : {Case{400, false}, Case{600, false}, Case{700, true}, Case{800, false}}) {
        CReportMemo memo;
        LOGFONTW font = memo.GetFont();
        font.lfWeight = c.weight;
        font.lfItalic = 1;
        memo.SetFont(font);
        const QFont drawn = memo.GetDrawFont(image);
        EXPECT_EQ(drawn.bold(), c.bold) << c.weight;
        EXPECT_TRUE(drawn.italic());
        EXPECT_EQ(drawn.family(), QStringLiteral("Arial"));
    }
}

TEST(ReportDrawing, MemoFillsFramesAndKeepsItsTextInTheInnerBox)
{
    CReportMemo memo(QPoint(20, 20), QSize(600, 40), std::wstring(200, L'W'), L"m");
    // The memo's rectangle (20, 20, 600, 40) moved by the origin (100, 50) is (120, 70, 600, 40);
    // the text box is that rectangle inset by 5 on every side, giving (125, 75, 590, 30).
    EXPECT_EQ(memo.GetTextBox(QPoint(100, 50)), QRect(125, 75, 590, 30));

    // The colour is read with red in the low byte, which is why the fill pixels below compare to
    // qRgb(255, 0, 0).
    memo.m_fillColor = 0x0000FF; // red
    memo.m_horizontalAlignment = CReportMemo::kAlignCenter;
    QImage image = PageImage(700, 120);
    {
        QPainter painter(&image);
        memo.Draw(painter, QPoint(10, 10));
    }
    SaveArtifact(image, QStringLiteral("memo_fitted"));
    // Rectangle (30, 30, 600, 40): a frame of 2 units centred on its edges, red inside, text only in the box.
    EXPECT_EQ(image.pixel(30, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(629, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(33, 33), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(626, 66), qRgb(255, 0, 0));
    int textPixels = 0;
    // Every pixel inside the frame that is not the red fill counts as text ink and must lie in the
    // text box, which for origin (10, 10) is (35, 35, 590, 30).
    for (int y = 31; y < 69; ++y) {
        for (int x = 31; x < 629; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == qRgb(255, 0, 0))
                continue;
            ++textPixels;
            EXPECT_TRUE(QRect(35, 35, 590, 30).contains(x, y)) << "text at " << x << ", " << y;
            // Stops at the first stray pixel, so a misplaced line of text yields one failure
            // instead of one per pixel.
            if (!QRect(35, 35, 590, 30).contains(x, y))
                return;
        }
    }
    // Two hundred 'W's must leave well over 1000 dark pixels, so an empty box cannot pass; the
    // strip above y 28 lies outside the frame and must stay blank.
    EXPECT_GT(textPixels, 1000);
    EXPECT_EQ(InkIn(image, QRect(0, 0, 700, 28)), 0);

    // A hidden memo draws neither frame, fill nor text.
    memo.m_visible = false;
    QImage hidden = PageImage(700, 120);
    {
        QPainter painter(&hidden);
        memo.Draw(painter, QPoint(10, 10));
    }
    EXPECT_EQ(InkIn(hidden, hidden.rect()), 0);
}

TEST(ReportDrawing, AlignmentsPlaceTheText)
{
    struct Case {
        std::uint8_t horizontal;
        std::uint8_t vertical;
        QRect inked;   // where the text must be
        QRect blank;   // where it must not be
    };
    const Case cases[] = {
        {CReportMemo::kAlignNear, CReportMemo::kAlignNear, {5, 5, 200, 100}, {400, 5, 195, 290}},
        {CReportMemo::kAlignFar, CReportMemo::kAlignFar, {400, 195, 195, 100}, {5, 5, 395, 290}},
        {CReportMemo::kAlignCenter, CReportMemo::kAlignCenter, {200, 100, 200, 100}, {5, 5, 590, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.horizontal) << "/" << int(c.vertical));
        CReportMemo memo(QPoint(0, 0), QSize(600, 300), L"Mm", L"m");
        // With the border off, only the text can leave ink on the image.
        memo.m_border = false;
        memo.m_horizontalAlignment = c.horizontal;
        memo.m_verticalAlignment = c.vertical;
        QImage image = PageImage(600, 300);
        {
            QPainter painter(&image);
            memo.Draw(painter, QPoint());
        }
        EXPECT_GT(InkIn(image, c.inked), 0);
        EXPECT_EQ(InkIn(image, c.blank), 0);
    }
}

TEST(ReportDrawing, ValueAndStatisticTexts)
{
    CReport report(L"r");
    CReportBand& header = report.GetBand(CReport::kReportHeader);
    auto& value = static_cast<CReportValue&>(header.AddItem(std::make_unique<CReportValue>(QPoint(0, 90), QSize(300, 40), L"v", 5)));
    // Until the report holds a value text for id 5 the value shows "[Bad ID]"; SetValueText
    // supplies it.
    EXPECT_EQ(value.GetText(), L"[Bad ID]");
    report.SetValueText(5, L"21.50");
    EXPECT_EQ(value.GetText(), L"21.50");

    // A group value given kind 0 reports a wrong type even though it is attached to the header
    // through AddItem.
    auto& wrongKind = static_cast<CReportGroupValue&>(
        header.AddItem(std::make_unique<CReportGroupValue>(QPoint(0, 130), QSize(300, 40), L"s", 5, 0)));
    EXPECT_EQ(wrongKind.GetText(), L"[Error: wrong type]");

    CReportGroupValue maximum(QPoint(), QSize(300, 40), L"max", 5, CReportGroupValue::kMaximum);
    // Items never added to a band have no parent; an item whose band was built with a null report
    // gets "[Error: no report]" instead.
    EXPECT_EQ(maximum.GetText(), L"[Error: no parent]");
    CReportValue orphan(QPoint(), QSize(300, 40), L"v", 5);
    EXPECT_EQ(orphan.GetText(), L"[Error: no parent]");
    CReportBand loose(nullptr, QPoint(), QSize(1900, 150), L"b", L"b");
    orphan.m_band = &loose;
    EXPECT_EQ(orphan.GetText(), L"[Error: no report]");

    // These statistic items are linked to the header by pointer only, without AddItem, which is
    // enough for them to reach the report; with no archive records they show bracketed
    // placeholders.
    maximum.m_band = &header;
    CReportGroupValue minimum(QPoint(), QSize(300, 40), L"min", 5, CReportGroupValue::kMinimum);
    minimum.m_band = &header;
    CReportGroupValue average(QPoint(), QSize(300, 40), L"avg", 5, CReportGroupValue::kAverage);
    average.m_band = &header;
    EXPECT_EQ(maximum.GetText(), L"[MAX]");
    EXPECT_EQ(minimum.GetText(), L"[MIN]");
    EXPECT_EQ(average.GetText(), L"[AVG]");

    const auto add = [&](CTime time, int id, std::int16_t state, double data) {
        CDBArchRecord record;
        record.m_paramId = id;
        record.m_dateTime = time;
        record.m_state = state;
        record.m_data = data;
        report.AddArchRecord(record);
    };
    // Parameter 5 has values 20 and 23 in state 0; the state-12 record (99) and the record of
    // parameter 6 (-4) are left out, so the maximum is 23.00, the minimum 20.00 and the average
    // (20 + 23) / 2 = 21.50.
    add(100, 5, 0, 20.0);
    add(110, 5, 0, 23.0);
    add(120, 5, 12, 99.0);
    add(120, 6, 0, -4.0);
    EXPECT_EQ(maximum.GetText(), L"23.00");
    EXPECT_EQ(minimum.GetText(), L"20.00");
    EXPECT_EQ(average.GetText(), L"21.50");
    // A parameter with no records shows "---".
    maximum.m_valueId = 7;
    EXPECT_EQ(maximum.GetText(), L"---");
}

TEST(ReportDrawing, DesignFormShowsTabsBodiesItemsAndHandles)
{
    CReport report(L"r");
    CReportBand& header = report.GetBand(CReport::kReportHeader); // at (100, 350)
    CReportBandItemBase& memo =
        header.AddItem(std::make_unique<CReportMemo>(QPoint(100, 100), QSize(400, 40), L"Title", L"Memo_ReportTitle"));
    memo.m_selected = true;
    header.m_selected = true;
    QImage image = PageImage(2100, 2970);
    {
        QPainter painter(&image);
        report.DrawDesign(painter);
    }
    SaveArtifact(image, QStringLiteral("report_design"));
    // The header's caption tab is its top 90 units and its body runs to y 590; the memo sits at
    // (200, 450) with a handle on that corner, and the band's bottom-right handle is at (2000,
    // 590).
    EXPECT_EQ(image.pixel(100 + 450, 350 + 80), qRgb(226, 226, 199)) << "caption tab";
    EXPECT_EQ(image.pixel(100 + 1000, 350 + 200), qRgb(220, 220, 220)) << "band body";
    EXPECT_EQ(image.pixel(100 + 300, 350 + 120), qRgb(255, 255, 255)) << "memo fill";
    EXPECT_EQ(image.pixel(100 + 100, 350 + 100), qRgb(0, 0, 0)) << "memo handle";
    EXPECT_EQ(image.pixel(100 + 1900, 350 + 90 + 150), qRgb(0, 0, 0)) << "band handle";
    // Seven bands spaced 250 apart end near y 1850, so the page below them stays white.
    EXPECT_EQ(image.pixel(2050, 2900), qRgb(255, 255, 255)) << "below the bands";
}

}
