/*
 * Tests the grid's cell area as a shown window: painting, scrolling, wheel, mouse and keyboard
 * navigation, help requests and the row highlight frame, plus the CDGRedrawList bookkeeping the
 * repaint relies on. Each fixture test first calls Create with a column and row count. It then
 * sends real or synthetic events to the cell area and checks the grid's current cell, top row,
 * recorded callbacks or painted pixels.
 */
#include "grid/CDGGrid.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGRedrawList.h"
#include "grid/tests/RecordingGrid.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A shown, active grid of 400 x 300 (cell area 360 x 280 without bars): columns of 75, rows of 20.
class CellAreaTest : public ::testing::Test
{
protected:
    // The setup lambda sets the counts during CreateGrid. Focus and processEvents make key clicks
    // reach the cell area, and Take drops the calls made during creation.
    void Create(int cols, std::int32_t rows)
    {
        m_host.resize(400, 300);
        m_grid.setup = [cols, rows](RecordingGrid& g) {
            g.SetColumnCount(cols);
            g.SetRowCount(rows);
        };
        ASSERT_TRUE(m_grid.CreateGrid({0, 0, 400, 300}, &m_host, 1));
        m_host.show();
        m_host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
        Area()->setFocus();
        QApplication::processEvents();
        m_grid.Take();
    }

    CDGGrid* Area() { return m_grid.GetCellArea(); }

    void Wheel(int delta)
    {
        const QPointF pos(10, 10);
        // The vertical angle delta is the only scroll input. A delta of 120 is one standard wheel
        // notch.
        QWheelEvent wheel(pos, Area()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Area(), &wheel);
    }

    void Move(QPoint pos, Qt::MouseButtons buttons)
    {
        QMouseEvent move(QEvent::MouseMove, pos, Area()->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(Area(), &move);
    }

    QWidget m_host;
    RecordingGrid m_grid;
};

TEST(CDGRedrawListTest, BoundsAndRanges)
{
    CDGRedrawList list;
    EXPECT_FALSE(list.IsInvalid(0, 0));
    // AddRange takes two corners, column 5 to 6 and row 10 to 12. The bounds then span columns 2
    // to 6 and rows 3 to 12.
    list.AddCell(2, 3);
    list.AddRange(5, 10, 6, 12);
    EXPECT_TRUE(list.IsInvalid(2, 3));
    EXPECT_TRUE(list.IsInvalid(6, 11));
    EXPECT_FALSE(list.IsInvalid(4, 5));    // inside the bounds, in no range
    EXPECT_FALSE(list.IsInvalid(7, 3));    // outside the bounds
    // The first range becomes columns -1 to 2 and rows -1 to 3. So (-1,0) is now invalid, the left
    // bound drops to -1, and the bottom stays at 12.
    list.AddToFirstRange(-1, -1, 2, 3);
    EXPECT_TRUE(list.IsInvalid(-1, 0));
    EXPECT_EQ(list.Bounds().left, -1);
    EXPECT_EQ(list.Bounds().bottom, 12);
    list.Clear();
    EXPECT_FALSE(list.IsInvalid(2, 3));
}

TEST_F(CellAreaTest, EmptyGridFillsTheBackground)
{
    Create(3, 0);
    const QImage image = Area()->grab().toImage();
    const QColor back = DGToQColor(m_grid.OnGetDefaultBackColor(1));
    // Every seventh pixel in each direction is sampled. With no rows, all of them must be the
    // default background colour.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(QColor(image.pixel(x, y)), back) << x << "," << y;
}

TEST_F(CellAreaTest, SmallScrollDrawsTheUncoveredRowBigScrollDrawsAll)
{
    Create(4, 200);
    Area()->repaint();
    const int all = Area()->GetLastPaintCellCount();
    // 280 pixels of 20-high rows make 14 visible rows, each with 4 cells.
    EXPECT_GE(all, 4 * 14);

    ASSERT_EQ(m_grid.SetTopRow(1), 0);
    QApplication::processEvents();
    const int small = Area()->GetLastPaintCellCount();
    // Scrolling by one row repaints far fewer cells than a full paint. A jump to row 100 shares no
    // visible rows with the old view, so it repaints exactly as many cells as the full paint.
    EXPECT_LT(small, all / 2);

    ASSERT_EQ(m_grid.SetTopRow(100), 0);
    QApplication::processEvents();
    EXPECT_EQ(Area()->GetLastPaintCellCount(), all);
}

TEST_F(CellAreaTest, WheelScrollsThreeRowsPerNotch)
{
    Create(2, 100);
    ASSERT_EQ(m_grid.SetTopRow(20), 0);
    // 60 is half a notch and leaves the top row at 20. 240 is two notches up, 20 - 2 * 3 = 14.
    // Then -120 is one notch down, 14 + 3 = 17.
    Wheel(60);
    EXPECT_EQ(m_grid.GetTopRow(), 20);
    Wheel(240);
    EXPECT_EQ(m_grid.GetTopRow(), 14);
    Wheel(-120);
    EXPECT_EQ(m_grid.GetTopRow(), 17);
}

TEST_F(CellAreaTest, ClicksOffTheCellsReportMinusOne)
{
    Create(2, 3);
    // Three rows end at y 60, so y 250 hits no cell. The click records OnCellClicked twice, with
    // third argument 1 and then 0.
    QTest::mouseClick(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 250));
    EXPECT_EQ(m_grid.Take().filter("OnCellClicked"),
              (QStringList{"OnCellClicked(-1,-1,1,0)", "OnCellClicked(-1,-1,0,0)"}));
    // x 80 falls in column 1 (75 to 150) and y 45 in row 2 (40 to 60).
    QTest::mouseClick(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 45));
    EXPECT_EQ(m_grid.GetCurrentColumn(), 1);
    EXPECT_EQ(m_grid.GetCurrentRow(), 2);
    EXPECT_EQ(m_grid.Take().filter("OnCellClicked"),
              (QStringList{"OnCellClicked(1,2,1,0)", "OnCellClicked(1,2,0,0)"}));
}

TEST_F(CellAreaTest, DragBelowTheGridMovesOneRowPerMove)
{
    Create(2, 100);
    QTest::mousePress(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_EQ(m_grid.GetCurrentRow(), 0);
    const int below = m_grid.GetGridInfo()->m_gridHeight + 30;
    for (int i = 1; i <= 3; ++i) {
        // Each move below the grid moves the current row down by one, whatever the distance, so
        // three moves reach row 3.
        Move(QPoint(10, below), Qt::LeftButton);
        EXPECT_EQ(m_grid.GetCurrentRow(), i);
    }
    QTest::mouseRelease(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(10, below));
    // After release, a move with no button held must no longer drag the current row.
    Move(QPoint(10, below), Qt::NoButton);
    EXPECT_EQ(m_grid.GetCurrentRow(), 3);
}

TEST_F(CellAreaTest, KeysMoveTheCurrentCell)
{
    Create(6, 100);
    QTest::keyClick(Area(), Qt::Key_Down);
    QTest::keyClick(Area(), Qt::Key_Right);
    EXPECT_EQ(m_grid.GetCurrentRow(), 1);
    EXPECT_EQ(m_grid.GetCurrentColumn(), 1);
    QTest::keyClick(Area(), Qt::Key_End);
    EXPECT_EQ(m_grid.GetCurrentColumn(), 5);
    QTest::keyClick(Area(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(m_grid.GetCurrentRow(), 99);
    QTest::keyClick(Area(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(m_grid.GetCurrentRow(), 0);
    QTest::keyClick(Area(), Qt::Key_PageDown);
    // PageDown moves by the number of whole 20-pixel rows that fit in the grid height.
    const std::int32_t page = m_grid.GetGridInfo()->m_gridHeight / 20;
    EXPECT_EQ(m_grid.GetCurrentRow(), page);

    QSignalSpy help(Area(), &CDGGrid::HelpRequested);
    QTest::keyClick(Area(), Qt::Key_F1);
    QTest::keyClick(Area(), Qt::Key_Home);
    QTest::keyClick(Area(), Qt::Key_Right);
    QTest::keyClick(Area(), Qt::Key_F1);
    ASSERT_EQ(help.count(), 1);    // column 5 answers 0: no help
    // Only the second F1 fires, at row 0, column 1 after Home and Right, while the first fired at
    // row page, column 5. The help id is 500 + row * 10 + column, but the row used is page, so
    // with a page of 14 the expected id is 641.
    EXPECT_EQ(help.at(0).at(0).toInt(), 500 + page * 10 + 1);
}

TEST_F(CellAreaTest, RowHighlightFocusFrameEndsWithTheColumnsOrTheGridWidth)
{
    Create(2, 10);
    m_grid.SetRowHighlight(true, true);
    Area()->repaint();
    // Two 75-wide columns make a 150-wide frame on row 0.
    EXPECT_EQ(m_grid.focusRect, (DGRect{0, 0, 150, 20}));

    // Eight columns need 600 pixels, more than the visible area, so the frame is cut at the grid
    // width instead.
    m_grid.SetColumnCount(8);
    Area()->repaint();
    EXPECT_EQ(m_grid.focusRect.left, 0);
    EXPECT_EQ(m_grid.focusRect.right, m_grid.GetGridInfo()->m_gridWidth);
}

} // namespace
