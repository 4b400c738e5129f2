/*
 * Tests of the grid control itself: the order of notifications at creation, row and column counts
 * with their limits, and uniform row heights. They also cover heading sizes, font creation, the
 * cell-type registry, how an effective cell is layered, layout of the scroll bars, fitting column
 * widths and attaching to a placeholder widget. The GridTest cases create a grid inside a host
 * window and read RecordingGrid's log. The CDGCtrlTest cases use a bare CDGCtrl that is never
 * created, so they work only on the stored sizes and counts.
 */
#include "grid/CDGCtrl.h"

#include "grid/CDGCellType.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGHScroll.h"
#include "grid/CDGVScroll.h"
#include "grid/tests/RecordingGrid.h"

#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A created grid of a given size inside a host window.
class GridTest : public ::testing::Test
{
protected:
    void Create(int width = 400, int height = 300)
    {
        m_host.resize(width, height);
        // The id becomes the control's object name, as the creation test checks with "77".
        ASSERT_TRUE(m_grid.CreateGrid({0, 0, width, height}, &m_host, 77));
    }

    QWidget m_host;
    RecordingGrid m_grid;
};

TEST_F(GridTest, CreationSendsSetupThenMovesToTheFirstCellThenLaysOut)
{
    m_grid.setup = [](RecordingGrid& g) {
        g.SetColumnCount(3);
        g.SetRowCount(5);
    };
    Create();
    // The first move goes to column 0 and then to row 0, and each step is first checked with
    // OnCanMove and OnCanMoveView.
    const QStringList expected = {
        "OnSetup",
        "OnCanMove(-1,-1,0,-1)",
        "OnCanMoveView(0,0,0,0)",
        "OnColumnChange(-1,0)",
        "OnCellChange(-1,0,-1,-1)",
        "OnCanMove(0,-1,0,0)",
        "OnCanMoveView(0,0,0,0)",
        "OnRowChange(-1,0)",
        "OnCellChange(0,0,-1,0)",
        "OnSetupExtra",
        "OnSheetSetup(0)",
        "OnLayoutChildren",
    };
    // A row count over the view's height may lay out once more while the maximum top row is found, and the
    // scroll bars report their first position.
    QStringList log = m_grid.Take().filter(QRegularExpression("^(?!OnViewMoved)"));
    log.removeAll("OnLayoutChildren");
    QStringList want = expected;
    want.removeAll("OnLayoutChildren");
    EXPECT_EQ(log, want);
    EXPECT_EQ(m_grid.GetCurrentColumn(), 0);
    EXPECT_EQ(m_grid.GetCurrentRow(), 0);
    EXPECT_EQ(m_grid.objectName(), "77");
}

TEST_F(GridTest, RowCountChangesMoveTheCurrentRowAndNotify)
{
    m_grid.setup = [](RecordingGrid& g) { g.SetColumnCount(2); };
    Create();
    m_grid.Take();

    // An empty grid has no current row, so the current row becomes -1; this sends no
    // notifications.
    ASSERT_EQ(m_grid.SetRowCount(0), 0);
    EXPECT_EQ(m_grid.GetCurrentRow(), -1);
    EXPECT_TRUE(m_grid.Take().isEmpty());

    // Rows appearing in an empty grid move the current row to 0, with the same checks and
    // notifications as a normal move.
    ASSERT_EQ(m_grid.SetRowCount(40), 0);
    EXPECT_EQ(m_grid.GetCurrentRow(), 0);
    QStringList log = m_grid.Take().filter(QRegularExpression("^(?!OnViewMoved)"));
    log.removeAll("OnLayoutChildren");
    EXPECT_EQ(log, (QStringList{"OnCanMove(0,-1,0,0)", "OnRowChange(-1,0)", "OnCellChange(0,0,-1,0)"}));

    // Scrolled to the end, shrinking the rows pulls the view and the current row back, with notifications.
    ASSERT_EQ(m_grid.GotoRow(39), 0);
    const std::int32_t top = m_grid.GetTopRow();
    // The cell area is 300 - 20 = 280 high, or 14 rows of 20, so row 39 is reached with a top row
    // of 40 - 14 = 26.
    ASSERT_EQ(top, 40 - 280 / 20);
    m_grid.Take();
    ASSERT_EQ(m_grid.SetRowCount(3), 0);
    EXPECT_EQ(m_grid.GetCurrentRow(), 2);
    EXPECT_EQ(m_grid.GetTopRow(), 0);
    EXPECT_TRUE(m_grid.Take().contains(QString("OnTopRowChange(%1,0)").arg(top)));
    // A negative count returns 1 and leaves the count unchanged.
    EXPECT_EQ(m_grid.SetRowCount(-1), 1);
    EXPECT_EQ(m_grid.GetRowCount(), 3);
}

TEST(CDGCtrlTest, ManyRowsSwitchToUniformHeights)
{
    CDGCtrl grid;
    // Up to 64000 rows the heights are kept row by row, so setting row 5 leaves row 4 at the
    // default 20.
    ASSERT_EQ(grid.SetRowCount(64000), 0);
    EXPECT_EQ(grid.GetGridInfo()->m_uniformRowHeight, 0);
    ASSERT_EQ(grid.SetRowHeight(5, 33), 0);
    EXPECT_EQ(grid.GetRowHeight(4), 20);

    // One row more switches to a single shared height and drops the per-row list, so setting any
    // row's height sets them all. A row at or past the count reads 0.
    ASSERT_EQ(grid.SetRowCount(64001), 0);
    EXPECT_EQ(grid.GetGridInfo()->m_uniformRowHeight, 1);
    EXPECT_TRUE(grid.GetGridInfo()->m_rowHeights.empty());
    ASSERT_EQ(grid.SetRowHeight(7, 31), 0);
    EXPECT_EQ(grid.GetRowHeight(0), 31);
    EXPECT_EQ(grid.GetRowHeight(64000), 31);
    EXPECT_EQ(grid.GetRowHeight(64001), 0);

    // Back to per-row heights: every row starts from the default height.
    ASSERT_EQ(grid.SetUniformRowHeight(false), 0);
    ASSERT_EQ(grid.SetRowHeight(2, 5), 0);
    EXPECT_EQ(grid.GetRowHeight(1), 31);
    EXPECT_EQ(grid.GetRowHeight(2), 5);
}

TEST(CDGCtrlTest, LimitsOfCountsAndSizes)
{
    CDGCtrl grid;
    const struct {
        const char* what;
        std::function<int(CDGCtrl&)> call;
        int result;
    } cases[] = {
        {"columns -1", [](CDGCtrl& g) { return g.SetColumnCount(-1); }, 1},
        {"columns 32001", [](CDGCtrl& g) { return g.SetColumnCount(32001); }, 1},
        {"columns 32000", [](CDGCtrl& g) { return g.SetColumnCount(32000); }, 0},
        {"heading rows 0", [](CDGCtrl& g) { return g.SetTopHeadingRowCount(0); }, 1},
        {"heading rows 65", [](CDGCtrl& g) { return g.SetTopHeadingRowCount(65); }, 1},
        {"heading rows 64", [](CDGCtrl& g) { return g.SetTopHeadingRowCount(64); }, 0},
        {"heading row 2000", [](CDGCtrl& g) { return g.SetTopHeadingRowHeight(-1, 2000); }, 2},
        {"heading row 0", [](CDGCtrl& g) { return g.SetTopHeadingRowHeight(0, 10); }, 1},
        {"heading row -65", [](CDGCtrl& g) { return g.SetTopHeadingRowHeight(-65, 10); }, 1},
        {"side column -5", [](CDGCtrl& g) { return g.SetColumnWidth(-5, 10); }, 1},
        {"top heading 1025", [](CDGCtrl& g) { return g.SetTopHeadingHeight(1025); }, 1},
        {"side heading -1", [](CDGCtrl& g) { return g.SetSideHeadingWidth(-1); }, 1},
        {"default row 0", [](CDGCtrl& g) { return g.SetDefaultRowHeight(0); }, 1},
        {"default row 1025", [](CDGCtrl& g) { return g.SetDefaultRowHeight(1025); }, 1},
        {"cell mode 4", [](CDGCtrl& g) { return g.SetCurrentCellMode(4); }, 1},
        {"column width past end", [](CDGCtrl& g) { return g.SetColumnWidth(32000, 10); }, 1},
        {"row height past end", [](CDGCtrl& g) { return g.SetRowHeight(0, 10); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(grid), c.result);
    }
    EXPECT_EQ(grid.GetColumnCount(), 32000);
}

TEST(CDGCtrlTest, HeadingSizes)
{
    CDGCtrl grid;
    // A new control: side heading 40 wide over a single 25-pixel heading column.
    EXPECT_EQ(grid.GetSideHeadingWidth(), 40);
    int width = 0;
    ASSERT_EQ(grid.GetColumnWidth(-1, &width), 0);
    EXPECT_EQ(width, 25);
    ASSERT_EQ(grid.SetSideHeadingWidth(50), 0);
    ASSERT_EQ(grid.GetColumnWidth(-1, &width), 0);
    EXPECT_EQ(width, 50);

    // New heading rows get the default row height; the total stays.
    ASSERT_EQ(grid.SetDefaultRowHeight(18), 0);
    // The two new heading rows take the default 18, while the heading's total height stays 20.
    ASSERT_EQ(grid.SetTopHeadingRowCount(3), 0);
    int height = 0;
    ASSERT_EQ(grid.GetRowHeight(-3, &height), 0);
    EXPECT_EQ(height, 18);
    EXPECT_EQ(grid.GetTopHeadingHeight(), 20);

    // Rescaling keeps the proportions; 0 hides every heading row; from a zero sum the sizes stay.
    ASSERT_EQ(grid.SetTopHeadingHeight(112), 0);
    std::vector<int> rows = grid.GetGridInfo()->m_topHeadingRowHeights;
    // The doubling to 40, 36 and 36 shows rows of 20, 18 and 18 (sum 56) scaled by 112 / 56.
    EXPECT_EQ(rows, (std::vector<int>{40, 36, 36}));
    ASSERT_EQ(grid.SetTopHeadingHeight(0), 0);
    EXPECT_EQ(grid.GetGridInfo()->m_topHeadingRowHeights, (std::vector<int>{0, 0, 0}));
    // With every row at 0 there is nothing to scale by, so the total becomes 60 while each row
    // stays 0.
    ASSERT_EQ(grid.SetTopHeadingHeight(60), 0);
    EXPECT_EQ(grid.GetTopHeadingHeight(), 60);
    EXPECT_EQ(grid.GetGridInfo()->m_topHeadingRowHeights, (std::vector<int>{0, 0, 0}));

    // With one heading row, its height is the heading's height.
    CDGCtrl single;
    ASSERT_EQ(single.SetTopHeadingRowHeight(-1, 33), 0);
    EXPECT_EQ(single.GetTopHeadingHeight(), 33);
}

TEST(CDGCtrlTest, AddFontReusesEqualFontsAndDropsLongFaceNames)
{
    CDGCtrl grid;
    // A font with the same parameters as an earlier one gets the same index; a different weight
    // makes a new font. Weight 700 maps to bold, and -12 to a pixel size of 12.
    const int first = grid.AddFont(-12, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    const int again = grid.AddFont(-12, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    const int other = grid.AddFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    EXPECT_GE(first, 0);
    EXPECT_EQ(again, first);
    EXPECT_NE(other, first);
    ASSERT_NE(grid.GetFont(first), nullptr);
    EXPECT_EQ(grid.GetFont(first)->weight(), QFont::Bold);
    EXPECT_EQ(grid.GetFont(first)->pixelSize(), 12);

    const QString face40(40, u'F');
    const int longFace = grid.AddFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, face40);
    ASSERT_NE(grid.GetLogFont(longFace), nullptr);
    // A 40-character face name is not kept, so this font matches the one added with an empty face
    // name.
    EXPECT_TRUE(grid.GetLogFont(longFace)->faceName.isEmpty());
    EXPECT_EQ(grid.AddFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, ""), longFace);

    EXPECT_EQ(grid.GetFont(99), nullptr);
    // An unknown index fails with 1 and leaves the default font unchanged.
    EXPECT_EQ(grid.SetDefaultFont(99), 1);
    EXPECT_EQ(grid.SetDefaultFont(other), 0);
    EXPECT_EQ(grid.GetGridInfo()->m_defaultFont, grid.GetFont(other));
}

// Regression: a positive height was taken as the em, so the program's 14-pixel grid fonts came out about 15 %
// too large. A positive height is the character cell (ascent plus descent), a negative one the em.
TEST(CDGCtrlTest, FontHeightSignsTellCellFromCharacterHeight)
{
    struct Case {
        int height;
        int weight;
    };
    const Case cases[] = {{14, 400}, {14, 700}, {9, 400}, {20, 700}, {33, 400}};
    CDGCtrl grid;
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "height " << test.height << ", weight " << test.weight);
        QFont* cell = grid.GetFont(grid.AddFont(test.height, 0, 0, 0, test.weight, 0, 0, 0, 204, 0, 0, 0, 0, "Arial"));
        ASSERT_NE(cell, nullptr);
        const QFontMetrics metrics(*cell);
        // A positive height picks the largest pixel size whose ascent plus descent still fits, so
        // one pixel more must overflow.
        EXPECT_LE(metrics.ascent() + metrics.descent(), test.height);
        // The largest size that is not taller.
        QFont larger = *cell;
        larger.setPixelSize(cell->pixelSize() + 1);
        const QFontMetrics largerMetrics(larger);
        EXPECT_GT(largerMetrics.ascent() + largerMetrics.descent(), test.height);

        QFont* character =
            grid.GetFont(grid.AddFont(-test.height, 0, 0, 0, test.weight, 0, 0, 0, 204, 0, 0, 0, 0, "Arial"));
        ASSERT_NE(character, nullptr);
        // A negative height is used directly as the pixel size, which is larger than the size
        // chosen for the same positive height.
        EXPECT_EQ(character->pixelSize(), test.height);
        EXPECT_LT(cell->pixelSize(), character->pixelSize());
    }
    // The program's grid font: a 14-pixel cell at 96 dpi.
    const QFontMetrics program(*grid.GetFont(grid.AddFont(14, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0, "Arial")));
    EXPECT_EQ(program.ascent() + program.descent(), 14);
}

TEST(CDGCtrlTest, BuiltInCellTypesAndRegistry)
{
    CDGCtrl grid;
    EXPECT_EQ(grid.GetCellTypeByIndex(0)->GetTypeName(), "Normal Cell Type (default)");
    EXPECT_EQ(grid.GetCellTypeByIndex(1)->GetTypeName(), "DropList");
    EXPECT_EQ(grid.GetCellTypeByIndex(2)->GetTypeName(), "CheckBox");
    // Indexes outside the registry fall back to the normal type; adding a null type fails with -1.
    EXPECT_EQ(grid.GetCellTypeByIndex(-4), grid.GetCellTypeByIndex(0));
    EXPECT_EQ(grid.GetCellTypeByIndex(50), grid.GetCellTypeByIndex(0));
    EXPECT_EQ(grid.AddCellType(nullptr), -1);

    CDGCellType own;
    // A new type gets the next index after the three built-in ones and is bound to this control.
    EXPECT_EQ(grid.AddCellType(&own), 3);
    EXPECT_EQ(own.GetControl(), &grid);
    EXPECT_EQ(grid.GetCellTypeByIndex(3), &own);

    grid.SetColumnCount(2);
    grid.SetRowCount(2);
    CDGCell cell;
    cell.SetCellType(2);
    grid.SetCell(1, 1, &cell);
    EXPECT_EQ(grid.GetCellTypeAt(1, 1), grid.GetCellTypeByIndex(2));
    // A cell with no type set uses the normal type.
    EXPECT_EQ(grid.GetCellTypeAt(0, 1), grid.GetCellTypeByIndex(0));
}

TEST(CDGCtrlTest, EffectiveCellLayers)
{
    RecordingGrid grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(2);
    grid.SetTopHeadingRowCount(2);
    std::vector<std::pair<int, std::int32_t>> asked;
    // The callback is called each time an effective cell is built and adds its own layer: a text
    // colour for column 2.
    grid.getCell = [&](int col, std::int32_t row, CDGCell* cell) {
        asked.emplace_back(col, row);
        if (col == 2)
            cell->SetTextColor(DGRgb(1, 2, 3));
    };
    CDGCell def;
    def.SetAlignment(2);
    ASSERT_EQ(grid.SetColumnDefault(2, &def), 0);
    ASSERT_EQ(grid.SetCellText(2, 1, "stored"), 0);
    ASSERT_EQ(grid.SetCellText(-1, -1, "corner"), 0);

    CDGCell cell;
    // The column default gives the alignment, the stored cell gives the text and the callback
    // gives the colour; all three show in the result.
    ASSERT_EQ(grid.GetEffectiveCell(2, 1, &cell), 0);
    EXPECT_EQ(*cell.GetText(), "stored");
    EXPECT_EQ(cell.GetAlignment(), 2);
    EXPECT_EQ(cell.GetTextColor(), DGRgb(1, 2, 3));

    // The corner: heading default (raised border, kind of the leftmost side heading column) plus what is stored.
    asked.clear();
    ASSERT_EQ(grid.GetEffectiveCell(-1, -1, &cell), 0);
    EXPECT_EQ(*cell.GetText(), "corner");
    // Corner and heading cells start from the heading default, and the stored text is added on
    // top.
    EXPECT_EQ(cell.GetBorderStyle(), 8192);
    EXPECT_EQ(cell.GetAlignment(), 36);
    EXPECT_EQ(cell.GetHeadingKind(), 64);
    // The callback is asked once for the corner.
    EXPECT_EQ(asked.size(), 1u);
    ASSERT_EQ(grid.GetEffectiveCell(0, -2, &cell), 0);
    // A top heading cell has a different heading kind from the corner.
    EXPECT_EQ(cell.GetHeadingKind(), 32);

    // Rows at or past the count give the defaults only, without asking the grid.
    asked.clear();
    // Row 2 equals the row count, so only the column default applies and the callback is never
    // asked.
    ASSERT_EQ(grid.GetEffectiveCell(2, 2, &cell), 0);
    EXPECT_EQ(cell.GetText(), nullptr);
    EXPECT_EQ(cell.GetAlignment(), 2);
    EXPECT_TRUE(asked.empty());

    EXPECT_EQ(*grid.GetCellText(2, 1), "stored");
    QString text = "x";
    // Copying from an empty cell clears the target string.
    grid.CopyCellText(0, 0, &text);
    EXPECT_TRUE(text.isEmpty());
}

TEST(CDGCtrlTest, SetCellRange)
{
    RecordingGrid grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(3);
    CDGCell cell;
    cell.SetText("new row");
    // A cell may be stored in the row just past the count, though not in the column past it; it
    // shows once the count grows to 4.
    EXPECT_EQ(grid.SetCell(0, 3, &cell), 0);    // the row equal to the count
    EXPECT_EQ(grid.SetCell(2, 0, &cell), 1);    // the column equal to the count
    EXPECT_EQ(grid.SetCell(0, 4, &cell), 1);
    EXPECT_EQ(grid.SetCell(-2, 0, &cell), 1);
    EXPECT_EQ(grid.SetCell(0, -2, &cell), 1);
    EXPECT_EQ(grid.Take().filter("OnSetCell"), (QStringList{"OnSetCell(0,3)"}));
    grid.SetRowCount(4);
    EXPECT_EQ(*grid.GetCellText(0, 3), "new row");
    CDGCell got;
    EXPECT_EQ(grid.GetCell(2, 0, &got), 1);
}

TEST_F(GridTest, ScrollBarsTakeNoRoomWhenEverythingFits)
{
    m_grid.setup = [](RecordingGrid& g) {
        g.SetColumnCount(3);
        g.SetRowCount(5);
    };
    Create(400, 300);
    const CDGGridInfo& gi = *m_grid.GetGridInfo();
    // Side heading 40 and top heading 20 leave the rest to the cell area, and with 5 rows there is
    // no scroll bar.
    EXPECT_EQ(gi.m_cellAreaRect, (DGRect{40, 20, 400, 300}));
    EXPECT_EQ(gi.m_vScrollRect.Width(), 0);
    EXPECT_EQ(gi.m_hScrollRect.Height(), 0);
    EXPECT_EQ(gi.m_cornerButtonRect, (DGRect{0, 0, 40, 20}));

    // More rows than fit: the vertical bar takes its width from the cell area and the top heading.
    m_grid.SetRowCount(100);
    m_grid.LayoutChildren();
    const int vw = m_grid.GetVScrollWidth();
    // The vertical bar runs the full height of the control, and the cell area and the top heading
    // both lose its width.
    EXPECT_EQ(gi.m_vScrollRect, (DGRect{400 - vw, 0, 400, 300}));
    EXPECT_EQ(gi.m_cellAreaRect, (DGRect{40, 20, 400 - vw, 300}));
    EXPECT_EQ(gi.m_topHeadingRect.right, 400 - vw);
    // 280 / 20 = 14 rows are shown, so the top row can go as far as 100 - 14 = 86.
    EXPECT_EQ(gi.m_maxTopRow, 100 - 280 / 20);
}

TEST_F(GridTest, StretchFillsTheCellAreaExactly)
{
    m_grid.setup = [](RecordingGrid& g) {
        g.SetColumnCount(4);
        g.SetColumnWidth(0, 10);
        g.SetColumnWidth(1, 33);
        g.SetColumnWidth(2, 57);
        g.SetColumnWidth(3, 1);
    };
    Create(401, 200);
    // Widths of 10, 33, 57 and 1 are scaled to the cell area; the test checks that the new widths
    // add up to exactly the cell area's width and that column 0 stays narrower than column 1.
    ASSERT_EQ(m_grid.StretchColumnsToWidth(0, 3), 0);
    const int cellWidth = m_grid.GetGridInfo()->m_gridWidth;
    int sum = 0;
    for (int c = 0; c < 4; ++c)
        sum += m_grid.GetColumnWidth(c);
    EXPECT_EQ(sum, cellWidth);
    EXPECT_LT(m_grid.GetColumnWidth(0), m_grid.GetColumnWidth(1));

    // Widths summing to 0 get equal shares.
    for (int c = 0; c < 4; ++c)
        m_grid.SetColumnWidth(c, 0);
    ASSERT_EQ(m_grid.StretchColumnsToWidth(0, 3), 0);
    // Widths that sum to 0 are shared out equally, and the last column takes whatever rounding
    // leaves over.
    EXPECT_EQ(m_grid.GetColumnWidth(0), cellWidth / 4);
    EXPECT_EQ(m_grid.GetColumnWidth(0) * 3 + m_grid.GetColumnWidth(3), cellWidth);

    // A first column after the last, a last column past the end or a negative first column all
    // return 1.
    EXPECT_EQ(m_grid.StretchColumnsToWidth(2, 1), 1);
    EXPECT_EQ(m_grid.StretchColumnsToWidth(0, 4), 1);
    EXPECT_EQ(m_grid.StretchColumnsToWidth(-1, 2), 1);
}

TEST(CDGCtrlTest, FitColumnsToContent)
{
    RecordingGrid grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(30);
    grid.SetCellText(0, 0, "x");
    grid.SetCellText(1, 29, QString(300, u'W'));    // far past the visible rows: rowsToScan 0 reaches it
    grid.SetCellText(2, 5, "abc");
    // A negative first column, a last column past the end and a first after the last each return
    // their own code.
    EXPECT_EQ(grid.FitColumnsToContent(-2, 1, 0, 0), 1);
    EXPECT_EQ(grid.FitColumnsToContent(0, 3, 0, 0), 2);
    EXPECT_EQ(grid.FitColumnsToContent(2, 1, 0, 0), 3);

    // The cell area has no width yet: the limit is 300.
    ASSERT_EQ(grid.FitColumnsToContent(0, 2, 0, 0), 0);
    // With no cell area width yet, a column is at most 300 wide; rowsToScan 0 reads every row, so
    // the 300 Ws on row 29 reach that limit.
    EXPECT_EQ(grid.GetColumnWidth(1), 300);
    EXPECT_LT(grid.GetColumnWidth(0), 30);
    EXPECT_GT(grid.GetColumnWidth(2), grid.GetColumnWidth(0));

    // Only the first rows scanned: column 1's long text is not seen, an empty column is 3 + 2.
    ASSERT_EQ(grid.FitColumnsToContent(1, 1, 10, 0), 0);
    // Scanning only 10 rows misses the text on row 29, so column 1 is measured as empty: 6 + 2.
    EXPECT_EQ(grid.GetColumnWidth(1), 6 + 2);
}

TEST(CDGCtrlTest, AttachTakesThePlaceholdersPlaceAndFont)
{
    QWidget dialog;
    QFont dialogFont("DejaVu Sans");
    dialogFont.setPixelSize(13);
    dialog.setFont(dialogFont);
    auto* layout = new QVBoxLayout(&dialog);
    auto* placeholder = new QWidget;
    placeholder->setObjectName("1001");
    layout->addWidget(placeholder);

    RecordingGrid grid;
    // No child carries id 999, so nothing is attached and the call returns 0.
    EXPECT_EQ(grid.AttachGrid(&dialog, 999), 0);
    ASSERT_EQ(grid.AttachGrid(&dialog, 1001), 1);
    EXPECT_EQ(grid.Take().filter(QRegularExpression("Setup")), (QStringList{"OnSetup", "OnSheetSetup(0)"}));
    EXPECT_EQ(grid.parentWidget(), &dialog);
    // The grid takes the placeholder's slot in the dialog's layout.
    EXPECT_EQ(layout->indexOf(&grid), 0);
    ASSERT_NE(grid.GetGridInfo()->m_defaultFont, nullptr);
    // The default font follows the dialog's 13-pixel font, and the heading font is the same font
    // 200 heavier.
    EXPECT_EQ(grid.GetGridInfo()->m_defaultFont->pixelSize(), 13);
    CDGCell heading;
    grid.GetHeadingDefault(&heading);
    ASSERT_NE(heading.GetFont(), nullptr);
    EXPECT_EQ(heading.GetFont()->weight(), QFont::Weight(dialogFont.weight() + 200));
    grid.setParent(nullptr);
}

} // namespace
