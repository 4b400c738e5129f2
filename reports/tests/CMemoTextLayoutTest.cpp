// A report text laid out in its box: at its size when it fits, smaller with whole words when it does not, and the
// same lines fitting on every surface.
#include "reports/CMemoTextLayout.h"
#include "reports/CReportMemo.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The bold 9-point font of the report's column titles.
// A centred memo whose text box is `size`.
std::unique_ptr<CReportMemo> BoldMemo(const std::wstring& text, QSize size)
{
    auto memo = std::make_unique<CReportMemo>(QPoint(0, 0), QSize(size.width() + 10, size.height() + 10), text, L"m");
    LOGFONTW font = memo->GetFont();
    font.lfWeight = 700;
    memo->SetFont(font);
    memo->m_horizontalAlignment = CReportMemo::kAlignCenter;
    return memo;
}

QStringList Texts(const CMemoTextLayout& layout)
{
    QStringList texts;
    for (const CMemoTextLayout::Line& line : layout.Lines())
        texts.append(line.text);
    return texts;
}

TEST(MemoTextLayout, TextsKeepTheirSizeWhenTheyFitAndShrinkWithWholeWordsWhenNot)
{
    struct Case {
        const char* name;
        std::wstring text;
        QSize box;
        bool fullSize;
        QStringList lines;
    };
    const Case cases[] = {
        {"a value in its column", L"20.37", {150, 30}, true, {"20.37"}},
        {"a heading wider than its column", L"Temperature1", {150, 30}, false, {"Temperature1"}},
        {"two words in a box of two lines", L"Relative humidity", {150, 70}, true, {"Relative", "humidity"}},
        {"two words in a box of one line", L"Relative humidity", {150, 30}, false, {"Relative humidity"}},
        {"an explicit line break", L"Temperature\n°C", {300, 70}, true, {"Temperature", "°C"}},
        {"nothing", L"", {150, 30}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto memo = BoldMemo(c.text, c.box);
        const CMemoTextLayout layout = memo->LayOutText(QPoint(0, 0));
        EXPECT_TRUE(layout.Fits());
        EXPECT_EQ(c.lines, Texts(layout));
        if (c.fullSize) {
            EXPECT_EQ(1.0, layout.Scale());
        } else {
            EXPECT_LT(layout.Scale(), 1.0);
            EXPECT_GT(layout.Scale(), 0.4) << "still readable";
        }
        const QRectF box = memo->GetTextBox(QPoint(0, 0));
        if (!c.lines.isEmpty()) {
            EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(layout.TextRect()))
                << layout.TextRect().x() << " " << layout.TextRect().width();
        }
    }
}

TEST(MemoTextLayout, AWordWiderThanItsBoxEvenAtTheSmallestSizeIsBrokenNotCut)
{
    const CMemoTextLayout layout = BoldMemo(L"Temperature1", QSize(30, 30))->LayOutText(QPoint(0, 0));
    EXPECT_TRUE(layout.Fits());
    EXPECT_GT(layout.Lines().size(), 1u);
    EXPECT_EQ(QStringLiteral("Temperature1"), Texts(layout).join(QString()));

    // A box of no room at all: the smallest size, and whatever is drawn is cut at the box.
    const CMemoTextLayout none = BoldMemo(L"Temperature1", QSize(1, 1))->LayOutText(QPoint(0, 0));
    EXPECT_FALSE(none.Fits());
    EXPECT_EQ(CMemoTextLayout::kMinScale, none.Scale());
}

TEST(MemoTextLayout, AlignmentsPlaceTheLinesAtTheBoxsEdgesOrCentre)
{
    struct Case {
        std::uint8_t alignment;
        double (*expectedLeft)(const QRectF& box, double width);
    };
    const Case cases[] = {
        {CReportMemo::kAlignNear, [](const QRectF& box, double) { return box.left(); }},
        {CReportMemo::kAlignCenter, [](const QRectF& box, double width) { return box.center().x() - width / 2; }},
        {CReportMemo::kAlignFar, [](const QRectF& box, double width) { return box.right() - width; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        CReportMemo memo(QPoint(40, 20), QSize(600, 40), L"Begin of the reporting period:", L"m");
        memo.m_horizontalAlignment = c.alignment;
        const CMemoTextLayout layout = memo.LayOutText(QPoint(100, 200));
        const QRectF box = memo.GetTextBox(QPoint(100, 200));
        ASSERT_EQ(1u, layout.Lines().size());
        const CMemoTextLayout::Line& line = layout.Lines().front();
        EXPECT_NEAR(c.expectedLeft(box, line.width), line.baseline.x(), 0.01);
        // Centred vertically: the capitals and descenders in the middle of the box.
        EXPECT_NEAR(box.center().y(), layout.TextRect().center().y(), 0.01);
    }
}

// What the layout promises is kept by the fonts each surface draws with: on a screen of 96 dpi, on a page image of
// 0.1 mm a pixel and on a printer of 1200 dpi, every line is no wider than the box in the painter's units.
TEST(MemoTextLayout, TheLinesFitTheBoxOnTheScreenOnAPageImageAndOnAPrinter)
{
    QImage screen(10, 10, QImage::Format_RGB32);
    screen.setDotsPerMeterX(3780);
    screen.setDotsPerMeterY(3780);
    QImage page(10, 10, QImage::Format_RGB32);
    page.setDotsPerMeterX(10000);
    page.setDotsPerMeterY(10000);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::vector<const QPaintDevice*> surfaces = {&screen, &page, &printer};

    for (const std::wstring& text : {std::wstring(L"Temperature1"), std::wstring(L"Relative humidity, %"),
                                     std::wstring(L"20.37"), std::wstring(L"Температура повітря")}) {
        for (const QSize box : {QSize(150, 30), QSize(390, 30), QSize(150, 70)}) {
            const auto memo = BoldMemo(text, box);
            const CMemoTextLayout layout = memo->LayOutText(QPoint(0, 0));
            ASSERT_TRUE(layout.Fits());
            for (const QPaintDevice* surface : surfaces) {
                SCOPED_TRACE(testing::Message() << QString::fromStdWString(text).toStdString() << " in "
                                                << box.width() << "x" << box.height() << " at "
                                                << surface->logicalDpiY() << " dpi");
                QFont font = memo->GetDrawFont(*surface);
                font.setPointSizeF(font.pointSizeF() * layout.Scale());
                const QFontMetricsF metrics(font, surface);
                for (const CMemoTextLayout::Line& line : layout.Lines())
                    EXPECT_LE(metrics.horizontalAdvance(line.text), box.width() + 0.01) << line.text.toStdString();
            }
        }
    }
}

}
