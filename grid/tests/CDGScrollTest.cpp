#include "grid/CDGHScroll.h"
#include "grid/CDGVScroll.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"
#include "grid/tests/RecordingGrid.h"

#include <gtest/gtest.h>

namespace {

// A created grid whose cell area is width x height: columns and rows as given.
class ScrollTest : public ::testing::Test
{
protected:
    void Create(int controlWidth, int controlHeight, int cols, std::int32_t rows)
    {
        m_host.resize(controlWidth, controlHeight);
        m_grid.setup = [cols, rows](RecordingGrid& g) {
            g.SetColumnCount(cols);
            g.SetRowCount(rows);
        };
        ASSERT_TRUE(m_grid.CreateGrid({0, 0, controlWidth, controlHeight}, &m_host, 2));
    }

    CDGVScroll* V() { return m_grid.GetVScrollBar(); }
    CDGHScroll* H() { return m_grid.GetHScrollBar(); }

    QWidget m_host;
    RecordingGrid m_grid;
};

TEST_F(ScrollTest, VerticalRangeFollowsTheRows)
{
    // A cell area 200 pixels high (top heading 20, no horizontal bar) over 40 rows of 20.
    Create(300, 220, 2, 40);
    ASSERT_EQ(m_grid.GetGridInfo()->m_gridHeight, 200);
    EXPECT_EQ(m_grid.GetGridInfo()->m_maxTopRow, 30);
    EXPECT_EQ(V()->GetPage(), 10);
    EXPECT_EQ(V()->GetRangeMax(), 39);
    EXPECT_EQ(V()->maximum(), 30);
    V()->Scroll(4, 17);
    EXPECT_EQ(m_grid.GetTopRow(), 17);
    EXPECT_EQ(V()->value(), 17);
    EXPECT_TRUE(m_grid.Take().contains("OnTopRowChange(0,17)"));
}

TEST_F(ScrollTest, ManyRowsUseAThousandStepScale)
{
    Create(300, 220, 2, 249990 + 10);
    ASSERT_EQ(m_grid.GetGridInfo()->m_maxTopRow, 249990);
    EXPECT_EQ(V()->GetRangeMax(), 1000);
    EXPECT_EQ(V()->GetPage(), 1);
    V()->Scroll(4, 500);
    EXPECT_EQ(m_grid.GetTopRow(), 124995);
    ASSERT_EQ(m_grid.SetTopRow(100000), 0);
    EXPECT_EQ(V()->value(), 400);
}

TEST_F(ScrollTest, ThumbDragFollowsOnlyInModeOne)
{
    Create(300, 220, 2, 40);
    V()->Scroll(5, 7);
    EXPECT_EQ(m_grid.GetTopRow(), 0);
    V()->Scroll(4, 7);
    EXPECT_EQ(m_grid.GetTopRow(), 7);
    m_grid.SetVScrollMode(1);
    V()->Scroll(5, 3);
    EXPECT_EQ(m_grid.GetTopRow(), 3);
    V()->Scroll(1, 0);
    EXPECT_EQ(m_grid.GetTopRow(), 4);
    V()->Scroll(7, 0);
    EXPECT_EQ(m_grid.GetTopRow(), 30);
    V()->Scroll(8, 0);
    EXPECT_EQ(m_grid.GetTopRow(), 30);
}

TEST_F(ScrollTest, RowHeightZeroCountsAsOne)
{
    Create(300, 220, 2, 40);
    m_grid.GetGridInfo()->m_defaultRowHeight = 0;
    m_grid.SetVScrollMode(1);    // a new mode sets the range again
    EXPECT_EQ(m_grid.GetGridInfo()->m_defaultRowHeight, 1);
    EXPECT_EQ(V()->GetPage(), 200);
}

TEST_F(ScrollTest, HorizontalPageAndViewMoves)
{
    // 10 columns of 75 in a cell area 300 wide (side heading 40, rows fit: no vertical bar).
    Create(340, 200, 10, 3);
    ASSERT_EQ(m_grid.GetGridInfo()->m_gridWidth, 300);
    EXPECT_EQ(H()->GetPage(), 4);
    EXPECT_EQ(m_grid.GetGridInfo()->m_maxLeftCol, 6);
    EXPECT_EQ(H()->GetRangeMax(), 6 + 4 - 1);
    m_grid.Take();
    H()->Scroll(3, 0);
    EXPECT_EQ(m_grid.GetLeftColumn(), 4);
    EXPECT_EQ(H()->value(), 4);
    H()->Scroll(4, 2);
    EXPECT_EQ(m_grid.GetLeftColumn(), 2);
    H()->Scroll(5, 5);    // mode 0: the view waits for the release
    EXPECT_EQ(m_grid.GetLeftColumn(), 2);
}

} // namespace
