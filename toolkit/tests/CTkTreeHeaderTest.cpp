/*
 * Tests the tree's header with real mouse events. Clicks on a section sort the rows and turn the
 * order, while clicks on a divider, or with sorting or the header style off, sort nothing. A
 * double-click on a divider fits a column to its content, and the sort arrow and the hot section
 * are drawn and tracked. The fixture inserts three rows whose column 0 and column 1 texts sort
 * into different orders. Every click point is worked out from the header's section geometry in its
 * viewport.
 */
#include "toolkit/CTkTreeHeader.h"

#include "testing/screenshot/SaveScreenshot.h"
#include "toolkit/tests/TreeCtrlFixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class TreeHeaderTest : public TreeCtrlFixture
{
protected:
    void SetUp() override
    {
        TreeCtrlFixture::SetUp();
        // Insertion order Beta Alpha Gamma is the unsorted order; by column 0 ascending it becomes
        // Alpha Beta Gamma, and by column 1 (10, 20, 30) Beta Gamma Alpha.
        for (const auto& [label, serial] : {std::pair{"Beta", "10"}, {"Alpha", "30"}, {"Gamma", "20"}}) {
            HTREEITEM node = m_tree.InsertItem(label);
            m_tree.SetSubItem(node, 1, TKSUB_TEXT, serial, 0, nullptr, 0, 0);
        }
        m_tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tree));
        m_tree.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_tree));
    }

    CTkTreeHeader& Header() { return *m_tree.GetHeader(); }

    QPoint SectionCentre(int column)
    {
        // Section position plus half its size: a section at 100 that is 80 wide gives x 140.
        return QPoint(Header().sectionViewportPosition(column) + Header().sectionSize(column) / 2,
                      Header().height() / 2);
    }

    QPoint Divider(int column)
    {
        // The last pixel of the section, where the divider lies; the same section gives x 179.
        return QPoint(Header().sectionViewportPosition(column) + Header().sectionSize(column) - 1,
                      Header().height() / 2);
    }

    void Click(const QPoint& point) { QTest::mouseClick(Header().viewport(), Qt::LeftButton, {}, point); }
};

TEST_F(TreeHeaderTest, ClicksSortTheTreeAndTurnTheOrder)
{
    Click(SectionCentre(0));
    EXPECT_EQ(RowTexts(), "Alpha Beta Gamma");
    EXPECT_EQ(Header().GetSortColumn(), 0);
    // Order 1 is ascending; a second click on the same section turns it to -1.
    EXPECT_EQ(Header().GetSortOrder(), 1);
    EXPECT_TRUE(m_tree.hasFocus()) << "the press gives the tree the focus";

    Click(SectionCentre(0));
    EXPECT_EQ(RowTexts(), "Gamma Beta Alpha");
    EXPECT_EQ(Header().GetSortOrder(), -1);

    Click(SectionCentre(1));
    EXPECT_EQ(RowTexts(), "Beta Gamma Alpha") << "another column starts ascending";
    EXPECT_EQ(Header().GetSortColumn(), 1);
    EXPECT_EQ(Header().GetSortOrder(), 1);

    // Switching back to column 0 starts ascending again rather than bringing back its earlier
    // descending order.
    Click(SectionCentre(0));
    EXPECT_EQ(Header().GetSortOrder(), 1) << "and so does the first again";
}

TEST_F(TreeHeaderTest, ClicksThatSortNothing)
{
    struct Case
    {
        const char* what;
        std::uint32_t remove;
        std::uint32_t add;
        bool onDivider;
    };
    const Case cases[] = {
        {"a click on a divider", 0, 0, true},
        {"TREE_EX_NOSORTHEADER", 0, TREE_EX_NOSORTHEADER, false},
        {"no TREE_EX_HEADER", TREE_EX_HEADER, 0, false},
    };
    for (const Case& c : cases) {
        // Each case clears and then sets its bits, and the swapped call after the check undoes
        // that, so no case leaks into the next.
        m_tree.ModifyExTreeStyle(c.remove, c.add);
        // Without TREE_EX_HEADER the header is hidden; a click that still reaches it must not sort.
        Header().show();
        Click(c.onDivider ? Divider(0) : SectionCentre(0));
        // The rows stay in insertion order and no sort column is set.
        EXPECT_EQ(RowTexts(), "Beta Alpha Gamma") << c.what;
        EXPECT_EQ(Header().GetSortColumn(), -1) << c.what;
        m_tree.ModifyExTreeStyle(c.add, c.remove);
    }
}

TEST_F(TreeHeaderTest, DoubleClickOnADividerSizesTheColumnLeftOfIt)
{
    m_tree.SetColumnWidth(0, 30);
    const int width1 = m_tree.GetColumnWidth(1);
    QTest::mouseDClick(Header().viewport(), Qt::LeftButton, {}, Divider(0));
    const QFontMetrics metrics(m_tree.font());
    // The expected width is 15 plus the advance of Gamma, the widest column 0 text, plus 6, while
    // column 1 keeps its width.
    EXPECT_EQ(m_tree.GetColumnWidth(0), 15 + metrics.horizontalAdvance("Gamma") + 6) << "the widest content";
    EXPECT_EQ(m_tree.GetColumnWidth(1), width1);
    EXPECT_EQ(Header().GetSortColumn(), -1) << "nor does it sort";

    m_tree.SetColumnWidth(0, 30);
    QTest::mouseDClick(Header().viewport(), Qt::LeftButton, {}, SectionCentre(0));
    EXPECT_EQ(m_tree.GetColumnWidth(0), 30) << "a double-click on the section sizes nothing";
}

TEST_F(TreeHeaderTest, TheArrowFollowsTheSortColumn)
{
    const QImage unsorted = Header().viewport()->grab().toImage();
    Header().SetSortColumn(1, 1);
    const QImage ascending = Header().viewport()->grab().toImage();
    Header().SetSortColumn(1, -1);
    const QImage descending = Header().viewport()->grab().toImage();
    // Pixels are compared in the rightmost 20 pixels of section 1, where the arrow is drawn, and
    // across the whole of section 0.
    const QRect arrow(Header().sectionViewportPosition(1) + Header().sectionSize(1) - 20, 0, 20, Header().height());
    EXPECT_NE(ascending.copy(arrow), unsorted.copy(arrow));
    EXPECT_NE(descending.copy(arrow), ascending.copy(arrow)) << "the arrow turns";
    const QRect section0(0, 0, Header().sectionSize(0), Header().height());
    EXPECT_EQ(ascending.copy(section0), unsorted.copy(section0)) << "other columns have no arrow";

    // Column -1 is accepted, sets the order to 0 whatever order was asked for, and removes the
    // arrow.
    EXPECT_TRUE(Header().SetSortColumn(-1, 1));
    EXPECT_EQ(Header().GetSortOrder(), 0) << "column -1 forces no order";
    EXPECT_EQ(Header().viewport()->grab().toImage().copy(arrow), unsorted.copy(arrow));

    m_tree.SortChildren(nullptr, 0, true);
    EXPECT_FALSE(SaveScreenshot(m_tree, "toolkit/tree-list-sorted-header").isEmpty());
}

TEST_F(TreeHeaderTest, TheSortedHeadingShowsWholeFromItsHeadingWidth)
{
    Header().SetSortColumn(1, 1);
    const int needed = Header().HeadingWidth(1);
    // The margins and the text of section 1, left of where the arrow lies at any of the widths below.
    const auto textPicture = [&] {
        const QRect text(Header().sectionViewportPosition(1), 0, needed - 21, Header().height());
        return Header().viewport()->grab().toImage().copy(text);
    };
    // At 40 pixels more than HeadingWidth the heading is whole; that picture is the reference for
    // exactly HeadingWidth and for one pixel less.
    m_tree.SetColumnWidth(1, needed + 40);
    const QImage whole = textPicture();

    m_tree.SetColumnWidth(1, needed);
    EXPECT_EQ(textPicture(), whole) << "the heading is whole";
    m_tree.SetColumnWidth(1, needed - 1);
    EXPECT_NE(textPicture(), whole) << "a pixel less and it is elided";
}

TEST_F(TreeHeaderTest, TheSectionUnderTheMouseIsHot)
{
    QTest::mouseMove(Header().viewport(), SectionCentre(1));
    EXPECT_EQ(Header().GetHotSection(), 1);
    QTest::mouseMove(Header().viewport(), SectionCentre(0));
    EXPECT_EQ(Header().GetHotSection(), 0);
    // A Leave event sent straight to the viewport stands in for the mouse leaving it, and clears
    // the hot section to -1.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(Header().viewport(), &leave);
    EXPECT_EQ(Header().GetHotSection(), -1);
}

} // namespace
