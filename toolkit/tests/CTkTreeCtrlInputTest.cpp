/*
 * Drives a shown CTkTreeCtrl with synthetic mouse and keyboard input: hit testing, row height,
 * clicks on expand buttons and on rows, double clicks, type-ahead search, arrow keys, and column
 * sizing. The fixture extends TreeCtrlFixture by showing the tree and waiting until it is exposed
 * before each test. Item rectangles and delivered events need that laid-out window. Helpers turn a
 * node into a screen point, either the centre of its button part or a point in column 1 of its
 * row, and Type sends one key click per character.
 */
#include "toolkit/CTkTreeCtrl.h"

#include "toolkit/tests/TreeCtrlFixture.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TreeCtrlInputTest : public TreeCtrlFixture
{
protected:
    void SetUp() override
    {
        TreeCtrlFixture::SetUp();
        m_tree.show();
        // An ASSERT inside SetUp ends the test at once if the window never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tree));
    }

    // Part index 0 of GetItemPartRect is the area this test file treats as the button. The
    // rectangle is empty unless the node has children, which the EXPECT reports.
    QPoint ButtonCentre(HTREEITEM node)
    {
        QRect button;
        EXPECT_TRUE(m_tree.GetItemPartRect(0, node, button));
        EXPECT_FALSE(button.isEmpty());
        return button.center();
    }

    // x lies 20 px past the end of column 0, so the point is inside column 1 as long as that
    // column is wider than 20 px. y is the centre of the full row, since the false flag asks for
    // the whole row rather than the text box.
    QPoint Column1Point(HTREEITEM node)
    {
        QRect row;
        EXPECT_TRUE(m_tree.GetItemRect(node, row, false));
        return QPoint(m_tree.GetColumnWidth(0) + 20, row.center().y());
    }

    // Walks the C string up to its terminator, one key click per character.
    void Type(const char* keys)
    {
        for (const char* key = keys; *key != '\0'; ++key)
            QTest::keyClick(&m_tree, *key);
    }
};

TEST_F(TreeCtrlInputTest, HitTestNamesThePartUnderThePoint)
{
    // An image list gives nodes an image part, which GetItemPartRect reports as part 1.
    const QList<QPixmap> images{QPixmap(16, 16)};
    m_tree.SetImageList(&images, 0);
    HTREEITEM label = m_tree.InsertItem("Cold store", 0, 0);
    m_tree.InsertItem("logger", label);
    QRect text;
    QRect image;
    ASSERT_TRUE(m_tree.GetItemRect(label, text, true));
    ASSERT_TRUE(m_tree.GetItemPartRect(1, label, image));
    const int y = text.center().y();
    const QSize client = m_tree.viewport()->size();
    // Makes sure a point 3 px from the right edge falls beyond both columns, so the "right of the
    // columns" case lands on no cell.
    ASSERT_GT(client.width(), m_tree.GetColumnWidth(0) + m_tree.GetColumnWidth(1) + 5);

    struct Case
    {
        const char* name;
        QPoint point;
        std::uint32_t flags;
        HTREEITEM item;
    };
    // Points outside the viewport report which side they lie on and no item. Points inside the
    // viewport but off every row or column report nowhere.
    const Case cases[] = {
        {"button", ButtonCentre(label), TVHT_ONITEM | TVHT_ONITEMBUTTON, label},
        {"label", text.center(), TVHT_ONITEM, label},
        {"image", image.center(), TVHT_ONITEM, label},
        {"column 1", Column1Point(label), 0x446, label},
        {"right of the columns", QPoint(client.width() - 3, y), TVHT_NOWHERE, nullptr},
        {"below the rows", QPoint(20, client.height() - 3), TVHT_NOWHERE, nullptr},
        {"above", QPoint(20, -5), TVHT_ABOVE, nullptr},
        {"below", QPoint(20, client.height() + 5), TVHT_BELOW, nullptr},
        {"left", QPoint(-5, y), TVHT_TOLEFT, nullptr},
        {"right", QPoint(client.width() + 5, y), TVHT_TORIGHT, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only pt is set; HitTest fills flags and hItem and returns the same item.
        TVHITTESTINFO info;
        info.pt = c.point;
        EXPECT_EQ(m_tree.HitTest(info), c.item);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.hItem, c.item);
    }
}

TEST_F(TreeCtrlInputTest, RowsKeepTheFirstMeasuredHeight)
{
    HTREEITEM first = m_tree.InsertItem("first");
    // The height is measured with the first row. The 40 px font set afterwards must not change it
    // for later rows.
    const int height = m_tree.GetRowHeight();
    QFont big = m_tree.font();
    big.setPixelSize(40);
    m_tree.setFont(big);
    HTREEITEM second = m_tree.InsertItem("second");
    QRect firstRow;
    QRect secondRow;
    ASSERT_TRUE(m_tree.GetItemRect(first, firstRow, false));
    ASSERT_TRUE(m_tree.GetItemRect(second, secondRow, false));
    EXPECT_EQ(m_tree.GetRowHeight(), height);
    EXPECT_EQ(secondRow.height(), height);
    // QRect::bottom is inclusive, so rows touching without a gap differ by exactly 1.
    EXPECT_EQ(secondRow.top(), firstRow.bottom() + 1);
}

TEST_F(TreeCtrlInputTest, AClickOnTheButtonTogglesAndKeepsTheSelection)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    m_tree.InsertItem("logger", label);
    HTREEITEM truck = m_tree.InsertItem("Truck");
    m_tree.SelectItem(truck);

    // The click expands the label, and the child row appears, but the selection stays on Truck.
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, {}, ButtonCentre(label));
    EXPECT_TRUE(label->IsExpanded());
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), truck);
    EXPECT_EQ(RowTexts(), "Cold store logger Truck");

    // Pressed on the button, dragged over the rows, released: still only the toggle.
    QTest::mousePress(m_tree.viewport(), Qt::LeftButton, {}, ButtonCentre(label));
    // Move events are built by hand so that they carry Qt::LeftButton as a held button. The view
    // then sees a drag that began on the button.
    for (const QPoint& point : {Column1Point(label), Column1Point(truck) - QPoint(0, 8)}) {
        QMouseEvent drag(QEvent::MouseMove, point, m_tree.viewport()->mapToGlobal(point), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_tree.viewport(), &drag);
    }
    QTest::mouseRelease(m_tree.viewport(), Qt::LeftButton, {}, Column1Point(truck) - QPoint(0, 8));
    // Releasing away from the button still counts as the second toggle, collapsing the label. The
    // selection is not moved.
    EXPECT_FALSE(label->IsExpanded());
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), truck);
}

TEST_F(TreeCtrlInputTest, AClickElsewhereInTheRowSelectsIt)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    m_tree.InsertItem("logger", label);
    HTREEITEM truck = m_tree.InsertItem("Truck");
    m_tree.SelectItem(truck);

    // A click in column 1 selects only that row, does not expand it, and gives the tree focus.
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, {}, Column1Point(label));
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), label);
    EXPECT_EQ(m_tree.GetNextItem(label, TVGN_NEXTSELECTED), nullptr) << "alone";
    EXPECT_FALSE(label->IsExpanded());
    EXPECT_TRUE(m_tree.hasFocus());

    // Right and middle clicks below the rows change nothing.
    const QPoint below(20, m_tree.viewport()->height() - 3);
    QTest::mouseClick(m_tree.viewport(), Qt::RightButton, {}, below);
    QTest::mouseClick(m_tree.viewport(), Qt::MiddleButton, {}, below);
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), label);
}

TEST_F(TreeCtrlInputTest, ADoubleClickTogglesAndTellsTheOwner)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    m_tree.InsertItem("logger", label);
    int doubleClicks = 0;
    // Counts emissions of the view's doubleClicked signal through a capturing lambda.
    QObject::connect(&m_tree, &QAbstractItemView::doubleClicked, [&] { ++doubleClicks; });

    // A single double click toggles the node once, emits once, and selects the row.
    QTest::mouseDClick(m_tree.viewport(), Qt::LeftButton, {}, Column1Point(label));
    EXPECT_TRUE(label->IsExpanded());
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), label);
}

TEST_F(TreeCtrlInputTest, TypeAheadSearchesFromTheFocusedRow)
{
    // A 100 ms reset makes the later 300 ms wait surely end the typed sequence.
    m_tree.SetTypeAheadResetMs(100);
    HTREEITEM apple = m_tree.InsertItem("Apple");
    HTREEITEM beta = m_tree.InsertItem("Beta");
    HTREEITEM avocado = m_tree.InsertItem("avocado");
    HTREEITEM abacus = m_tree.InsertItem("Abacus");
    m_tree.InsertItem("Gamma");
    m_tree.SelectItem(beta);

    // With Beta focused, the search for "a" starts after Beta and ignores case. It reaches
    // "avocado" before "Abacus", and "Apple" lies behind the start.
    Type("a");
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), avocado) << "the first row after the focused one, in any case";
    // "ab" is searched from the focused row itself. "avocado" does not match, so the next row,
    // "Abacus", does.
    Type("b");
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), abacus) << "\"AB\" searched from the focused row";

    // After the pause the next key starts a new search: "A" again, from the row after Abacus, wrapping round.
    QTest::qWait(300);
    // A fresh "a" starts after Abacus, skips Gamma, and wraps round to Apple.
    Type("a");
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), apple);
    EXPECT_EQ(m_tree.GetNextItem(apple, TVGN_NEXTSELECTED), nullptr);
}

TEST_F(TreeCtrlInputTest, TypeAheadWithoutFocusedRowOrWithOneRow)
{
    m_tree.SetTypeAheadResetMs(100);
    HTREEITEM only = m_tree.InsertItem("Alpha");
    // With a single row, nothing is selected.
    Type("a");
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), nullptr) << "a single row is never searched";

    QTest::qWait(300);
    HTREEITEM second = m_tree.InsertItem("Alps");
    // With no focused row, "al" is matched from the top row, so Alpha is chosen.
    Type("al");
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), only) << "no focused row: the search starts at the top";
    Type("p");
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), only) << "\"ALP\" still matches the focused row";
    // "ALPS" no longer matches Alpha, so the search moves on to Alps.
    Type("s");
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), second);
}

TEST_F(TreeCtrlInputTest, LeftAndRightCollapseExpandAndMove)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    HTREEITEM logger = m_tree.InsertItem("logger", label);
    m_tree.InsertItem("Truck");
    // Focus is needed for the key clicks to reach the tree.
    m_tree.setFocus();
    m_tree.SelectItem(label);

    struct Step
    {
        Qt::Key key;
        HTREEITEM selected;
        bool labelExpanded;
    };
    const Step steps[] = {
        {Qt::Key_Right, label, true},   // a collapsed node expands
        {Qt::Key_Right, logger, true},  // an expanded node moves to its first child
        {Qt::Key_Left, label, true},    // a collapsed child moves to its parent
        {Qt::Key_Left, label, false},   // an expanded node collapses
        {Qt::Key_Left, label, false},   // a collapsed top-level node stays
        {Qt::Key_Down, nullptr, false}, // the view's own navigation
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key);
        QTest::keyClick(&m_tree, step.key);
        // A null expected selection skips the selection check for the Down step.
        if (step.selected != nullptr) {
            EXPECT_EQ(m_tree.GetFirstSelectedItem(), step.selected);
        }
        EXPECT_EQ(label->IsExpanded(), step.labelExpanded);
    }
    // After the label collapses, Down moves from the label straight to Truck.
    EXPECT_EQ(m_tree.GetItemText(m_tree.GetFirstSelectedItem()), "Truck");
}

TEST_F(TreeCtrlInputTest, AutoSizedColumnsFitTheirContent)
{
    // On an empty tree the column gets 6 px. Column 2 does not exist in the fixture's two-column
    // layout, so sizing it fails.
    EXPECT_TRUE(m_tree.AutoSizeColumn(0));
    EXPECT_EQ(m_tree.GetColumnWidth(0), 6) << "an empty tree";
    EXPECT_FALSE(m_tree.AutoSizeColumn(2));

    HTREEITEM label = m_tree.InsertItem("Cold store number seven");
    // The child's column 0 text is empty, so the label's text sets the width of column 0.
    HTREEITEM logger = m_tree.InsertItem("", label);
    m_tree.SetSubItem(logger, 1, TKSUB_TEXT, "1000001", 0, nullptr, 0, 0);
    m_tree.Expand(label, TVE_EXPAND);
    ASSERT_TRUE(m_tree.AutoSizeColumn(0));
    const QFontMetrics metrics(m_tree.font());
    // Column 0 takes 15 px plus the text width plus 6. For example, a 160 px text gives 181.
    EXPECT_EQ(m_tree.GetColumnWidth(0), 15 + metrics.horizontalAdvance("Cold store number seven") + 6);
    ASSERT_TRUE(m_tree.AutoSizeColumn(1));
    // Column 1 gets only the text width plus 6, with no 15 px part.
    EXPECT_EQ(m_tree.GetColumnWidth(1), metrics.horizontalAdvance("1000001") + 6);

    ItemTipRecord record;
    QRect row;
    m_tree.GetItemRect(label, row, false);
    record.point = QPoint(40, row.center().y());
    // The tip query is made at x = 40 on the label row, inside column 0. The same result code is
    // expected as for a fitting text in the paint tests.
    m_tree.OnNeedItemTip(record);
    EXPECT_EQ(record.result, 5) << "an auto-sized column cuts nothing off";
}

TEST_F(TreeCtrlInputTest, FittedColumnsFillTheView)
{
    int fitted = 0;
    // Counts ColumnsFitted emissions.
    QObject::connect(&m_tree, &CTkTreeCtrl::ColumnsFitted, [&] { ++fitted; });
    m_tree.SetColumnWidth(0, 50);
    m_tree.SetColumnWidth(1, 40);
    // The first argument is the bits to clear and the second the bits to set, so this turns on
    // column fitting.
    m_tree.ModifyExTreeStyle(0, TREE_EX_FITCOLUMNS);
    m_tree.FitColumns();
    const int client = m_tree.viewport()->width();
    EXPECT_EQ(m_tree.GetColumnWidth(0), 50);
    // The last column takes what is left of the view. For example, a 300 px view gives 250.
    EXPECT_EQ(m_tree.GetColumnWidth(1), client - 50) << "the last column fills the view";
    EXPECT_GE(fitted, 1);
    EXPECT_EQ(m_tree.header()->sectionResizeMode(1), QHeaderView::Fixed) << "the last column is not dragged";
    EXPECT_EQ(m_tree.header()->sectionResizeMode(0), QHeaderView::Interactive);

    // When column 0 alone exceeds the view, it is cut to the view's width and the last column
    // drops to 0.
    m_tree.SetColumnWidth(0, client + 100);
    m_tree.FitColumns();
    EXPECT_EQ(m_tree.GetColumnWidth(0), client) << "narrowed to the view";
    EXPECT_EQ(m_tree.GetColumnWidth(1), 0);
}

} // namespace
