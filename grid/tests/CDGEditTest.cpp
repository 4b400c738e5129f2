/*
 * Tests the grid's in-cell editor by driving a real, focused editor with synthetic key clicks. The
 * tests cover how arrows, tabs, Return and Escape move or end the edit, whether typed text is
 * stored, how a refusal to finish keeps the edit open, and how the editor box grows. Each test
 * starts an edit with StartEdit, checks the edit position and cell text through the grid, and ends
 * any edit it leaves open with Escape.
 */
#include "grid/CDGEdit.h"

#include "grid/CDGCellType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGTopHdg.h"
#include "grid/tests/RecordingGrid.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown, active grid: 4 columns (column 2 is 200 wide), 10 rows.
class EditTest : public ::testing::Test
{
protected:
    // The window has to be shown and active, because the tests assert editor focus and QTest key
    // clicks go to the focused widget.
    void SetUp() override
    {
        m_host.resize(600, 300);
        m_grid.setup = [](RecordingGrid& g) {
            g.SetColumnCount(4);
            g.SetRowCount(10);
            g.SetColumnWidth(2, 200);
        };
        ASSERT_TRUE(m_grid.CreateGrid({0, 0, 600, 300}, &m_host, 3));
        m_host.show();
        m_host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
        // Each cell text encodes its own position, so c1r2 marks column 1, row 2 and the tests can
        // tell which cell was edited or stored.
        for (int c = 0; c < 4; ++c)
            for (std::int32_t r = 0; r < 10; ++r) {
                CDGCell cell;
                cell.SetText(QString("c%1r%2").arg(c).arg(r));
                cell.SetAlignment(CDGCellType::kAlignLeft);
                m_grid.SetCell(c, r, &cell);
            }
        // Discards what the grid recorded during setup, so later Take calls see only the calls a
        // test made.
        m_grid.Take();
    }

    CDGEdit* Editor() { return m_grid.GetEditor(); }

    QWidget m_host;
    RecordingGrid m_grid;
};

TEST_F(EditTest, ArrowsLeaveTheEditorOnlyAtTheTextsEdges)
{
    // StartEdit returns 0 on success, and the editor opens with the whole cell text selected.
    ASSERT_EQ(m_grid.StartEdit(1, 2, 0), 0);
    ASSERT_TRUE(Editor()->hasFocus());
    EXPECT_EQ(Editor()->textCursor().selectedText(), "c1r2");

    // Everything selected: Left moves the caret, the edit stays.
    QTest::keyClick(Editor(), Qt::Key_Left);
    // Left collapses the selection to the start of the text, so Right next moves the caret inside
    // the text rather than leaving the cell.
    EXPECT_TRUE(m_grid.IsEditing());
    EXPECT_EQ(m_grid.GetEditColumn(), 1);

    // Right with the caret inside the text moves the caret; at the end it moves the edit on.
    QTest::keyClick(Editor(), Qt::Key_Right);
    EXPECT_EQ(m_grid.GetEditColumn(), 1);
    QTest::keyClick(Editor(), Qt::Key_End);
    QTest::keyClick(Editor(), Qt::Key_Right);
    EXPECT_TRUE(m_grid.IsEditing());
    EXPECT_EQ(m_grid.GetEditColumn(), 2);
    EXPECT_EQ(m_grid.GetEditRow(), 2);

    // Everything selected again in the new cell: Right moves on at once.
    QTest::keyClick(Editor(), Qt::Key_Right);
    EXPECT_EQ(m_grid.GetEditColumn(), 3);
}

TEST_F(EditTest, ShiftTabAndUpMoveTheEdit)
{
    ASSERT_EQ(m_grid.StartEdit(2, 5, 0), 0);
    // Shift+Tab is delivered as Backtab and moves one column left. Up then keeps the column and
    // moves one row up.
    QTest::keyClick(Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(m_grid.GetEditColumn(), 1);
    EXPECT_EQ(m_grid.GetEditRow(), 5);
    QTest::keyClick(Editor(), Qt::Key_Up);
    EXPECT_EQ(m_grid.GetEditColumn(), 1);
    EXPECT_EQ(m_grid.GetEditRow(), 4);
    // Return commits row 4 and steps the edit and the current cell down to row 5.
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(m_grid.GetEditRow(), 5);
    EXPECT_EQ(m_grid.GetCurrentRow(), 5);
}

TEST_F(EditTest, EscapeCancelsAndTypedTextIsStored)
{
    ASSERT_EQ(m_grid.StartEdit(0, 1, 0), 0);
    QTest::keyClicks(Editor(), "new");
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_FALSE(m_grid.IsEditing());
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_EQ(*m_grid.GetCellText(0, 1), "c0r1");

    ASSERT_EQ(m_grid.StartEdit(0, 1, 0), 0);
    QTest::keyClicks(Editor(), "new");
    // Moving focus away from the editor ends the edit and stores the typed text, unlike the Escape
    // above.
    m_grid.GetCellArea()->setFocus();
    EXPECT_FALSE(m_grid.IsEditing());
    EXPECT_EQ(*m_grid.GetCellText(0, 1), "new");
}

TEST_F(EditTest, RefusedTextKeepsTheEditorOnTheCell)
{
    ASSERT_EQ(m_grid.StartEdit(0, 1, 0), 0);
    QTest::keyClicks(Editor(), "bad");
    // With finishing refused, Down cannot leave the cell, so the editor stays visible and focused
    // and the current row stays at 1.
    m_grid.allowEditFinish = false;
    QTest::keyClick(Editor(), Qt::Key_Down);
    EXPECT_TRUE(m_grid.IsEditing());
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_TRUE(Editor()->hasFocus());
    EXPECT_EQ(m_grid.GetCurrentRow(), 1);
    // Finishing is allowed again so the Escape below can close the edit.
    m_grid.allowEditFinish = true;
    QTest::keyClick(Editor(), Qt::Key_Escape);
}

TEST_F(EditTest, EditorGrowsToTheNextCellEdge)
{
    ASSERT_EQ(m_grid.StartEdit(1, 3, 0), 0);
    const QRect start = Editor()->geometry();
    // Column 1 starts at 75 and row 3 at 60. The editor is one pixel narrower and shorter than the
    // 75 by 20 cell.
    EXPECT_EQ(start, QRect(75, 60, 74, 19));
    QTest::keyClick(Editor(), Qt::Key_End);
    QTest::keyClicks(Editor(), "xxxxxxxx");
    // Past the 75-pixel cell the editor snaps to the right edge of the 200-pixel neighbour.
    EXPECT_EQ(Editor()->geometry().right() + 1, 75 + 75 + 200 - 1);
    EXPECT_EQ(Editor()->geometry().height(), 19);
    QTest::keyClick(Editor(), Qt::Key_Escape);
}

TEST_F(EditTest, HeadingEditorNeverGrows)
{
    CDGCell heading;
    m_grid.GetHeadingDefault(&heading);
    heading.SetCellTypeEx(CDGCellType::kStyleWordWrap);
    m_grid.SetHeadingDefault(&heading);
    // Row -1 names the top heading, so the editor is placed inside the top heading window rather
    // than the cell area.
    ASSERT_EQ(m_grid.StartEdit(1, -1, 0), 0);
    EXPECT_EQ(Editor()->parentWidget(), static_cast<QWidget*>(m_grid.GetTopHeading()));
    const QRect start = Editor()->geometry();
    QTest::keyClicks(Editor(), "a long heading text that does not fit");
    EXPECT_EQ(Editor()->geometry(), start);
    QTest::keyClick(Editor(), Qt::Key_Escape);
}

} // namespace
