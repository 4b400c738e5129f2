/*
 * Tests of moving the current cell and the view, rows fetched on demand, geometry lookups, text
 * editing and the popup menu on a created grid. RecordingGrid logs each notification as text, and
 * Take returns the log and clears it. Its allowMove, allowMoveView, allowEditStart and
 * allowEditFinish fields decide how those requests are answered. MenuGrid replaces the modal menu
 * with a direct answer, so menu tests run without user input.
 */
#include "grid/CDGCtrl.h"

#include "grid/CDGDataSource.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGMem.h"
#include "grid/tests/RecordingGrid.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// A grid that answers its popup menu with the item of a chosen id (or none).
class MenuGrid : public RecordingGrid
{
public:
    int answerId = -1;
    int shown = 0;

protected:
    // No menu is shown: the action whose data equals answerId is returned, or null when none
    // matches, and shown counts the calls.
    QAction* ExecPopupMenu(QMenu* menu, const QPoint&) override
    {
        ++shown;
        for (QAction* action : menu->actions())
            if (action->data().toInt() == answerId)
                return action;
        return nullptr;
    }
};

// 6 columns of 75 and 50 rows of 20 in a 400 x 300 control: 14 rows and 4 columns wholly shown.
class MoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host.resize(400, 300);
        m_grid.setup = [](RecordingGrid& g) {
            g.SetColumnCount(6);
            g.SetRowCount(50);
        };
        ASSERT_TRUE(m_grid.CreateGrid({0, 0, 400, 300}, &m_host, 5));
        m_host.show();
        // Discards the creation log so that the tests' Take calls only see their own moves.
        m_grid.Take();
    }

    QWidget m_host;
    MenuGrid m_grid;
};

TEST_F(MoveTest, GotoRowPastTheEndRequestsRowsAndGoesToTheLast)
{
    // Row 60 lies past the 50 rows, so 11 more rows are requested (60 - 50 + 1). The memory source
    // finds none, so the move ends on the last row, 49.
    ASSERT_EQ(m_grid.GotoRow(60), 0);
    EXPECT_EQ(m_grid.GetCurrentRow(), 49);
    EXPECT_TRUE(m_grid.Take().contains("OnRowsRequested(50,11,0)"));
    // Already on the last row, the request is for 55 - 50 + 1 = 6 rows, and the unchanged position
    // gives 1.
    EXPECT_EQ(m_grid.GotoRow(55), 1);    // already on the last row
    EXPECT_EQ(m_grid.Take().filter("OnRowsRequested"), (QStringList{"OnRowsRequested(50,6,0)"}));
    // A negative row is clamped to row 0 and scrolls the view back to the top.
    EXPECT_EQ(m_grid.GotoRow(-5), 0);
    EXPECT_EQ(m_grid.GetCurrentRow(), 0);
    EXPECT_EQ(m_grid.GetTopRow(), 0);
}

TEST_F(MoveTest, RowsAddedOnRequestAreReached)
{
    m_grid.getCell = nullptr;
    // A source that grows the grid by exactly the rows asked for and reports them as found.
    struct Growing : CDGDataSource {
        CDGCtrl* grid = nullptr;
        int OnRowsRequested(std::int32_t count, std::int32_t needed, std::int32_t* found) override
        {
            *found = needed;
            grid->SetRowCount(count + needed, false);
            return 0;
        }
    } source;
    source.grid = &m_grid;
    // The grid asks its default data source for rows, so the local source is put in its place
    // here.
    m_grid.GetGridInfo()->m_defaultDataSource = &source;
    // Row 52 needs 3 more rows: the count becomes 53 and the move reaches row 52.
    ASSERT_EQ(m_grid.GotoRow(52), 0);
    EXPECT_EQ(m_grid.GetRowCount(), 53);
    EXPECT_EQ(m_grid.GetCurrentRow(), 52);
    EXPECT_TRUE(m_grid.Take().contains("OnRowsRequested(50,3,3)"));
    // Restores the grid's own memory source, because the local source goes away when the test ends
    // while the grid lives on in the fixture.
    m_grid.GetGridInfo()->m_defaultDataSource = m_grid.GetGridInfo()->m_memDataSource.get();
}

TEST_F(MoveTest, RefusedMovesChangeNothing)
{
    m_grid.allowMove = false;
    // A refused move returns 2 and leaves the current cell at (0, 0).
    EXPECT_EQ(m_grid.GotoRow(3), 2);
    EXPECT_EQ(m_grid.GotoCol(2), 2);
    EXPECT_EQ(m_grid.GotoCell(2, 3), 2);
    EXPECT_EQ(m_grid.GetCurrentColumn(), 0);
    EXPECT_EQ(m_grid.GetCurrentRow(), 0);

    // Moves inside the view do not ask about the view; moves that scroll do.
    m_grid.allowMove = true;
    m_grid.allowMoveView = false;
    // Row 3 is already in view, so the view is not asked; row 30 and column 5 need scrolling, and
    // the refused view turns those moves into 2.
    EXPECT_EQ(m_grid.GotoRow(3), 0);
    EXPECT_EQ(m_grid.GotoRow(30), 2);
    EXPECT_EQ(m_grid.GotoCell(5, 3), 2);
    EXPECT_EQ(m_grid.SetTopRow(10), 2);
    EXPECT_EQ(m_grid.GetCurrentRow(), 3);
    EXPECT_EQ(m_grid.GetTopRow(), 0);
    EXPECT_EQ(m_grid.GetLeftColumn(), 0);

    // Outside the grid.
    m_grid.allowMoveView = true;
    m_grid.Take();
    // Column 6 equals the column count and row -1 is a heading, so both return 1 without any
    // notification.
    EXPECT_EQ(m_grid.GotoCell(6, 0), 1);
    EXPECT_EQ(m_grid.GotoCell(0, -1), 1);
    EXPECT_TRUE(m_grid.Take().isEmpty());
}

TEST_F(MoveTest, MovesScrollTheTargetIntoView)
{
    ASSERT_EQ(m_grid.GotoCell(5, 20), 0);
    const std::int32_t top = m_grid.GetTopRow();
    const int rowsShown = m_grid.GetGridInfo()->m_gridHeight / 20;
    // The view scrolls just far enough that row 20 is the last row shown.
    EXPECT_EQ(top, 20 - rowsShown + 1);
    EXPECT_GT(m_grid.GetLeftColumn(), 0);
    EXPECT_TRUE(m_grid.Take().contains(QString("OnTopRowChange(0,%1)").arg(top)));

    // SetTopRow is clamped to the maximum top row.
    ASSERT_EQ(m_grid.SetTopRow(1000), 0);
    EXPECT_EQ(m_grid.GetTopRow(), m_grid.GetGridInfo()->m_maxTopRow);
    // The maximum top row puts the last row at the bottom: 50 rows minus the rows shown.
    EXPECT_EQ(m_grid.GetTopRow(), 50 - rowsShown);
}

TEST_F(MoveTest, MoveTopRowStopsAtBothEdges)
{
    // Mode 0 goes to the first row and mode 5 to the maximum top row; at that end, mode 1 leaves
    // the top row unchanged.
    ASSERT_EQ(m_grid.MoveTopRow(0), 0);
    EXPECT_EQ(m_grid.GetTopRow(), 0);
    ASSERT_EQ(m_grid.MoveTopRow(5), 0);
    const std::int32_t last = m_grid.GetTopRow();
    EXPECT_EQ(last, m_grid.GetGridInfo()->m_maxTopRow);
    ASSERT_EQ(m_grid.MoveTopRow(1), 0);
    EXPECT_EQ(m_grid.GetTopRow(), last);

    // Hidden rows above are skipped; with only hidden rows above, the view stays.
    ASSERT_EQ(m_grid.SetTopRow(3), 0);
    // Height 0 hides rows 0 to 2, so the first row that can be shown is 3.
    for (std::int32_t r = 0; r < 3; ++r)
        m_grid.SetRowHeight(r, 0);
    ASSERT_EQ(m_grid.MoveTopRow(0), 0);
    EXPECT_EQ(m_grid.GetTopRow(), 3);

    ASSERT_EQ(m_grid.MoveTopRow(4), 0);
    ASSERT_EQ(m_grid.MoveTopRow(3), 0);
    EXPECT_GT(m_grid.GetTopRow(), 3);
    ASSERT_EQ(m_grid.MoveTopRow(2), 0);
    EXPECT_EQ(m_grid.GetTopRow(), 3);    // the first row shown: rows 0 to 2 are hidden

    CDGCtrl empty;
    // A control with no rows or columns returns 1 for either move.
    EXPECT_EQ(empty.MoveTopRow(1), 1);
    EXPECT_EQ(empty.MoveLeftCol(1), 1);
}

TEST_F(MoveTest, CurrentCellSteps)
{
    // Mode 5 goes to the last row and mode 4 back to row 0; mode 2 from the end lands somewhere
    // between rows 30 and 49.
    ASSERT_EQ(m_grid.MoveCurrentRow(5), 0);
    EXPECT_EQ(m_grid.GetCurrentRow(), 49);
    ASSERT_EQ(m_grid.MoveCurrentRow(2), 0);
    EXPECT_LT(m_grid.GetCurrentRow(), 49);
    EXPECT_GT(m_grid.GetCurrentRow(), 30);
    ASSERT_EQ(m_grid.MoveCurrentRow(4), 0);
    EXPECT_EQ(m_grid.GetCurrentRow(), 0);
    ASSERT_EQ(m_grid.MoveCurrentCol(5), 0);
    EXPECT_EQ(m_grid.GetCurrentColumn(), 5);
    // Already on the last column, mode 1 fails with 1.
    EXPECT_EQ(m_grid.MoveCurrentCol(1), 1);
    ASSERT_EQ(m_grid.MoveCurrentCol(0), 0);
    EXPECT_EQ(m_grid.GetCurrentColumn(), 4);
}

TEST_F(MoveTest, GeometryLookups)
{
    int col = 0;
    std::int32_t row = 0;
    DGRect rect;
    // Columns of 75 and rows of 20 put (80, 45) in column 1, row 2; the rectangle is in cell-area
    // coordinates.
    ASSERT_EQ(m_grid.GetCellFromPoint(80, 45, &col, &row, &rect), 0);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(rect, (DGRect{75, 40, 150, 60}));
    EXPECT_EQ(m_grid.GetCellFromPoint(-1, 45, &col, &row), 1);

    ASSERT_EQ(m_grid.GetCellRect(2, 3, &rect), 0);
    EXPECT_EQ(rect, (DGRect{150, 60, 225, 80}));
    // A negative row is a top heading row and a negative column a side heading column; their
    // rectangles are measured in the heading's own area.
    ASSERT_EQ(m_grid.GetCellRect(1, -1, &rect), 0);    // top heading
    EXPECT_EQ(rect, (DGRect{75, 0, 150, 20}));
    ASSERT_EQ(m_grid.GetCellRect(-1, 2, &rect), 0);    // side heading
    EXPECT_EQ(rect, (DGRect{0, 40, 25, 60}));    // the heading column keeps 25 until the heading is sized

    ASSERT_EQ(m_grid.SetTopRow(10), 0);
    // With the top row at 10, a range over the whole grid is cut to 10 pixels past each edge of
    // the cell area, not the full height of 50 rows.
    ASSERT_EQ(m_grid.GetRangeRect(0, 0, 5, 49, &rect), 0);
    const CDGGridInfo& gi = *m_grid.GetGridInfo();
    EXPECT_EQ(rect, (DGRect{0, -10, gi.m_gridWidth + 10, gi.m_gridHeight + 10}));
}

TEST_F(MoveTest, EditStartsOnceAndTypesTheFirstCharacter)
{
    m_grid.SetCellText(1, 2, "abc");
    // Starting an edit makes its cell current and types the given character into the editor.
    ASSERT_EQ(m_grid.StartEdit(1, 2, 'x'), 0);
    EXPECT_EQ(m_grid.GetCurrentColumn(), 1);
    EXPECT_EQ(m_grid.GetCurrentRow(), 2);
    auto* editor = qobject_cast<QPlainTextEdit*>(m_grid.GetActiveEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->toPlainText().contains('x'));
    // While an edit is open, another StartEdit returns 1.
    EXPECT_EQ(m_grid.StartEdit(2, 2, 0), 1);

    // A refused text keeps the editor open; an accepted one is stored.
    m_grid.allowEditFinish = false;
    // A refused finish returns 0 and keeps the editor open; an accepted one returns 1, hides the
    // editor and stores the text.
    EXPECT_EQ(m_grid.EditFinished("bad", false, false, 0, 0), 0);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(m_grid.IsEditing());
    m_grid.allowEditFinish = true;
    EXPECT_EQ(m_grid.EditFinished("good", false, false, 0, 0), 1);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(*m_grid.GetCellText(1, 2), "good");

    // Cancelled: nothing stored.
    ASSERT_EQ(m_grid.StartEdit(1, 2, 0), 0);
    // The second argument cancels the edit: it still returns 1, but the earlier text stays.
    EXPECT_EQ(m_grid.EditFinished("other", true, false, 0, 0), 1);
    EXPECT_EQ(*m_grid.GetCellText(1, 2), "good");
}

TEST_F(MoveTest, EditRefusals)
{
    CDGCell box;
    box.SetCellType(2);
    m_grid.SetCell(3, 1, &box);
    EXPECT_EQ(m_grid.StartEdit(3, 1, 0), 1);    // a check box edits no text
    EXPECT_FALSE(m_grid.IsEditing());
    m_grid.allowEditStart = false;
    EXPECT_EQ(m_grid.StartEdit(0, 1, 0), 1);
    EXPECT_FALSE(m_grid.IsEditing());
    m_grid.allowEditStart = true;
    m_grid.allowMove = false;
    // Moving to row 4 needs a move, so a refused move gives 2, not the 1 of a refused edit.
    EXPECT_EQ(m_grid.StartEdit(0, 4, 0), 2);
    EXPECT_FALSE(m_grid.IsEditing());
}

TEST_F(MoveTest, NumberCellsStayNumbersAfterAnEdit)
{
    CDGCell number;
    number.SetNumber(5);
    m_grid.SetCell(0, 0, &number);
    ASSERT_EQ(m_grid.StartEdit(0, 0, 0), 0);
    // Text typed into a cell that holds a number is parsed back into a number.
    ASSERT_EQ(m_grid.EditFinished("12", false, false, 0, 0), 1);
    CDGCell stored;
    m_grid.GetCell(0, 0, &stored);
    EXPECT_EQ(stored.GetDataType(), CDGCell::kTypeNumber);
    EXPECT_EQ(stored.GetNumber(), 12);
}

TEST_F(MoveTest, ContinuingPastTheLastColumnWrapsToTheFirst)
{
    ASSERT_EQ(m_grid.StartEdit(5, 4, 0), 0);
    // Continuing to column 6, one past the last, wraps to column 0 of the same row and opens the
    // editor there; OnEditContinue reports both cells.
    ASSERT_EQ(m_grid.EditFinished("x", false, true, 6, 4), 1);
    EXPECT_TRUE(m_grid.Take().contains("OnEditContinue(5,4,0,4)"));
    EXPECT_TRUE(m_grid.IsEditing());
    EXPECT_EQ(m_grid.GetEditColumn(), 0);
    EXPECT_EQ(m_grid.GetEditRow(), 4);
    EXPECT_EQ(m_grid.GetCurrentColumn(), 0);
}

TEST_F(MoveTest, PopupMenu)
{
    m_grid.AddMenuItem(1000, "Copy");
    // The entry with id -1 and no text still counts as one of the four actions.
    m_grid.AddMenuItem(-1, "");
    m_grid.AddMenuItem(1001, "Paste");
    m_grid.AddMenuItem(999, "Low");
    EXPECT_EQ(m_grid.GetMenu()->actions().size(), 4);

    // Until the menu is enabled, ShowPopupMenu returns 1 without sending notifications or showing
    // the menu.
    EXPECT_EQ(m_grid.ShowPopupMenu(1, 2, QPoint(), 1), 1);    // not enabled: no notification
    EXPECT_TRUE(m_grid.Take().isEmpty());
    EXPECT_EQ(m_grid.shown, 0);

    m_grid.EnableMenu(true);
    m_grid.answerId = 1001;
    EXPECT_EQ(m_grid.ShowPopupMenu(1, 2, QPoint(), 3), 0);
    EXPECT_EQ(m_grid.Take(), (QStringList{"OnMenuStart(1,2,3)", "OnMenuCommand(1,2,3,1001)"}));
    m_grid.answerId = 999;    // ids below 1000 are not routed
    EXPECT_EQ(m_grid.ShowPopupMenu(1, 2, QPoint(), 3), 0);
    EXPECT_EQ(m_grid.Take(), (QStringList{"OnMenuStart(1,2,3)"}));

    m_grid.EmptyMenu();
    EXPECT_TRUE(m_grid.GetMenu()->actions().isEmpty());
}

} // namespace
