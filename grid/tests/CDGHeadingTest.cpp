/*
 * Tests the three heading windows and the corner button by sending mouse moves, presses and double
 * clicks to each one. A move near an edge arms sizing, which the tests read back through
 * IsOverEdge, the sizing direction and GetSizedIndex. A drag changes widths, heights or the
 * heading height, which the tests read back through the grid. The last test renders each window
 * over a sentinel colour to prove every pixel is painted, then saves a screenshot of the whole
 * host.
 */
#include "grid/CDGCnrBtn.h"
#include "grid/CDGSideHdg.h"
#include "grid/CDGTopHdg.h"

#include "grid/CDGCheckBoxType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/tests/RecordingGrid.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class HeadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host.resize(500, 300);
        m_grid.setup = [](RecordingGrid& g) {
            g.SetColumnCount(4);
            g.SetRowCount(10);
        };
        // Only exposure is awaited, since these tests send mouse events straight to the heading
        // widgets and need no keyboard focus.
        ASSERT_TRUE(m_grid.CreateGrid({0, 0, 500, 300}, &m_host, 8));
        m_host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    }

    // Sends a synthetic move to the given widget. The buttons argument marks a drag when the left
    // button is held.
    static void Move(QWidget* widget, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    QWidget m_host;
    RecordingGrid m_grid;
};

TEST_F(HeadingTest, HeadingRowEdgesArmWithinThreePixels)
{
    ASSERT_EQ(m_grid.SetTopHeadingRowCount(2), 0);
    ASSERT_EQ(m_grid.SetTopHeadingRowHeight(-2, 20), 0);
    ASSERT_EQ(m_grid.SetTopHeadingRowHeight(-1, 30), 0);
    // Heading rows -2 and -1 are 20 and 30 high, so their bottom edges are at 20 and 50, filling
    // the 50-pixel heading.
    ASSERT_EQ(m_grid.SetTopHeadingHeight(50), 0);
    CDGTopHdg* top = m_grid.GetTopHeading();
    const struct {
        int y;
        bool armed;
        int index;
    } cases[] = {{47, false, 0}, {48, true, 0}, {52, true, 0}, {18, true, 1}, {22, true, 1}, {30, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        Move(top, QPoint(30, c.y));
        EXPECT_EQ(top->IsOverEdge(), c.armed);
        if (c.armed) {
            EXPECT_TRUE(top->IsSizingHeights());
            EXPECT_EQ(top->GetSizedIndex(), c.index);
        }
    }
}

TEST_F(HeadingTest, ColumnDragNeverGoesNegativeAndHiddenColumnsArm)
{
    CDGTopHdg* top = m_grid.GetTopHeading();
    Move(top, QPoint(76, 5));
    ASSERT_TRUE(top->IsOverEdge());
    EXPECT_FALSE(top->IsSizingHeights());
    EXPECT_EQ(top->GetSizedIndex(), 0);
    // Column 0 ends at 75, so x 76 is on its edge. The press starts a drag with the pointer one
    // pixel past the edge.
    QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, QPoint(76, 5));
    Move(top, QPoint(-60, 5), Qt::LeftButton);
    EXPECT_EQ(m_grid.GetColumnWidth(0), 0);
    // The width follows the pointer less the one-pixel offset from the press: 100 - 1 = 99. The
    // drag to -60 is clamped at width 0.
    Move(top, QPoint(100, 5), Qt::LeftButton);
    EXPECT_EQ(m_grid.GetColumnWidth(0), 99);
    QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
    EXPECT_TRUE(m_grid.Take().contains("OnColumnSized(0,99)"));

    // The edge before a hidden column pulls the hidden column open.
    m_grid.SetColumnWidth(0, 75);
    m_grid.SetColumnWidth(1, 0);
    // Column 1 is zero wide and ends at 75 too, so the edge at 75 sizes column 1 instead of column
    // 0.
    Move(top, QPoint(75, 5));
    ASSERT_TRUE(top->IsOverEdge());
    EXPECT_EQ(top->GetSizedIndex(), 1);

}

TEST_F(HeadingTest, SideHeadingRowAndColumnEdgesArmAndSize)
{
    CDGSideHdg* side = m_grid.GetSideHeading();
    const int headingWidth = m_grid.GetSideHeadingWidth();
    // Two pixels inside the heading's right edge arms sizing of heading column 0, not of a row.
    Move(side, QPoint(headingWidth - 2, 5));
    ASSERT_TRUE(side->IsOverEdge());
    EXPECT_FALSE(side->IsSizingRows());
    EXPECT_EQ(side->GetSizedIndex(), 0);

    // Rows are 20 high: the bottom of row 1 is at 40.
    Move(side, QPoint(8, 41));
    ASSERT_TRUE(side->IsOverEdge());
    EXPECT_TRUE(side->IsSizingRows());
    EXPECT_EQ(side->GetSizedIndex(), 1);
    QTest::mousePress(side, Qt::LeftButton, Qt::NoModifier, QPoint(8, 41));
    // A 10-pixel drag turns the 20-high row 1 into 30.
    Move(side, QPoint(8, 51), Qt::LeftButton);
    QTest::mouseRelease(side, Qt::LeftButton, Qt::NoModifier, QPoint(8, 51));
    EXPECT_EQ(m_grid.GetRowHeight(1), 30);

    Move(side, QPoint(8, 30));
    EXPECT_FALSE(side->IsOverEdge());

    // The edge before a hidden row pulls the hidden row open.
    m_grid.SetRowHeight(1, 20);
    m_grid.SetRowHeight(2, 0);
    // Row 2 is zero high and ends at 40, so the edge at 40 sizes row 2.
    Move(side, QPoint(8, 40));
    ASSERT_TRUE(side->IsOverEdge());
    EXPECT_EQ(side->GetSizedIndex(), 2);
}

TEST_F(HeadingTest, SideHeadingDoubleClickTogglesACheckBox)
{
    CDGCell box;
    box.SetCellType(2);
    box.SetNumber(0);
    m_grid.SetCell(-1, 2, &box);
    CDGSideHdg* side = m_grid.GetSideHeading();
    // y 50 lies in row 2 (40 to 60). The double click turns the check box value from 0 to 1.
    QTest::mouseDClick(side, Qt::LeftButton, Qt::NoModifier, QPoint(8, 2 * 20 + 10));
    CDGCell stored;
    m_grid.GetCell(-1, 2, &stored);
    EXPECT_EQ(stored.GetNumber(), 1);
}

TEST_F(HeadingTest, CornerDragBeyondTheLimitIsRefused)
{
    CDGCnrBtn* corner = m_grid.GetCornerButton();
    Move(corner, QPoint(10, 18));
    ASSERT_TRUE(corner->IsSizingTopHeading());
    QTest::mousePress(corner, Qt::LeftButton, Qt::NoModifier, QPoint(10, 18));
    // A drag to 2000 would make the heading taller than the window, so the height stays at its
    // previous 20.
    Move(corner, QPoint(10, 2000), Qt::LeftButton);
    EXPECT_EQ(m_grid.GetTopHeadingHeight(), 20);
    Move(corner, QPoint(10, 35), Qt::LeftButton);
    EXPECT_EQ(m_grid.GetTopHeadingHeight(), 35);
    QTest::mouseRelease(corner, Qt::LeftButton, Qt::NoModifier, QPoint(10, 35));
    // After release, the cell area starts right below the new 35-pixel heading.
    EXPECT_EQ(m_grid.GetGridInfo()->m_cellAreaRect.top, 35);

    // The corner's right part arms sizing of the side heading width instead of the top heading
    // height.
    Move(corner, QPoint(38, 5));
    EXPECT_TRUE(corner->IsSizingSideHeading());
}

// The windows are opaque: a pixel their paint leaves alone shows whatever was there before. Each is rendered over a
// colour no paint uses; none of it may show through.
TEST_F(HeadingTest, EveryPixelOfTheHeadingsCornerAndCellsIsPainted)
{
    CDGCell number;
    number.SetNumber(18.4);
    m_grid.SetCell(0, 0, &number);
    // Rows 0 to 3 of column 1 cover each combination of the tick and no-caption styles, so each
    // check box variant is painted.
    const std::int32_t flags[] = {0, CDGCheckBoxType::kStyleTick, CDGCheckBoxType::kStyleNoCaption,
                                  CDGCheckBoxType::kStyleTick | CDGCheckBoxType::kStyleNoCaption};
    for (std::int32_t row = 0; row < 4; ++row) {
        CDGCell box;
        box.SetCellType(2);
        box.SetNumber(1);
        box.SetLabelText(QStringLiteral("Shown"));
        box.SetCellTypeEx(flags[row]);
        m_grid.SetCell(1, row, &box);
    }
    // An open editor over cell (2,1) is part of the painted state being checked.
    ASSERT_EQ(m_grid.StartEdit(2, 1, 0), 0);
    QApplication::processEvents();

    const QRgb unpainted = qRgb(0xFF, 0x00, 0xFF);
    // The render goes into an image pre-filled with the sentinel colour, with no region and
    // default flags, so the widget's own painting is all that covers it.
    const auto render = [unpainted](QWidget* widget) {
        QImage image(widget->size(), QImage::Format_RGB32);
        image.fill(unpainted);
        widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    const struct {
        const char* name;
        QWidget* widget;
    } windows[] = {{"side heading", m_grid.GetSideHeading()},
                   {"top heading", m_grid.GetTopHeading()},
                   {"corner button", m_grid.GetCornerButton()},
                   {"cell area", m_grid.GetCellArea()}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        const QImage image = render(w.widget);
        int shown = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                shown += image.pixel(x, y) == unpainted ? 1 : 0;
        EXPECT_EQ(shown, 0);
    }

    // The side heading of a grid with default headings and no texts holds only the heading's colours.
    const QSet<QRgb> headingColours = {DGToQColor(DGGetSysColor(COLOR_BTNFACE)).rgb(),
                                       DGToQColor(DGGetSysColor(COLOR_BTNSHADOW)).rgb(),
                                       DGToQColor(DGGetSysColor(COLOR_BTNHIGHLIGHT)).rgb()};
    const QImage side = render(m_grid.GetSideHeading());
    // The heading must be wider than its first column, so the colour check also covers the area
    // past that column.
    ASSERT_GT(side.width(), m_grid.GetGridInfo()->m_sideHeadingColumnWidths[0]);
    for (int y = 0; y < side.height(); ++y)
        for (int x = 0; x < side.width(); ++x)
            ASSERT_TRUE(headingColours.contains(side.pixel(x, y))) << x << "," << y;

    // The screenshots directory is created first, because saving does not create missing
    // directories.
    QDir().mkpath(QStringLiteral("screenshots"));
    m_host.grab().save(QStringLiteral("screenshots/grid_editor_open.png"));
}

} // namespace
