/*
 * Exercises CTkTreeCtrl's node model through TreeCtrlFixture: insertion, deletion, expansion,
 * sorting, hiding, navigation codes, selection, item records with owner-supplied parts, the redraw
 * lock, styles, and image lists. The fixture records each tree notification in m_notifications,
 * which CountNotifications counts by code. onNotify lets a test act inside a notification or set
 * its result. RowTexts joins the texts of the visible rows with single spaces, so a row with empty
 * text shows as a double space. Several tests check that the node count, the visible rows and the
 * underlying model agree after each change.
 */
#include "toolkit/CTkTreeCtrl.h"

#include "toolkit/tests/TreeCtrlFixture.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace {

using TreeCtrlTest = TreeCtrlFixture;

TEST_F(TreeCtrlTest, InsertingUnderACollapsedNodeAddsNoRowButGivesTheParentAButton)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    HTREEITEM other = m_tree.InsertItem("Truck");
    ASSERT_FALSE(label->HasButton());

    // The child is counted and gives the parent a button, but a collapsed parent shows no row for
    // it.
    HTREEITEM logger = m_tree.InsertItem("", label);
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(RowTexts(), "Cold store Truck");
    EXPECT_EQ(label->Item().children, 1);
    EXPECT_TRUE(label->HasButton());
    QRect rect;
    EXPECT_FALSE(m_tree.GetItemRect(logger, rect, false)) << "no row";
    EXPECT_TRUE(m_tree.GetItemRect(other, rect, false));
    EXPECT_EQ(m_tree.GetCount(), 3);

    EXPECT_TRUE(m_tree.Expand(label, TVE_EXPAND));
    EXPECT_EQ(m_tree.GetNextItem(label, TVGN_NEXTVISIBLE), logger);
    // TVI_FIRST puts the new node before the logger. The empty logger text shows as the double
    // space.
    HTREEITEM second = m_tree.InsertItem("second", label, TVI_FIRST);
    EXPECT_EQ(RowTexts(), "Cold store second  Truck") << "a row right where the node goes";
    EXPECT_EQ(m_tree.GetNextItem(second, TVGN_NEXT), logger);
}

TEST_F(TreeCtrlTest, InvalidParentsAndPositions)
{
    // Position handles passed as a parent are refused. A null parent means the root.
    EXPECT_EQ(m_tree.InsertItem("x", TVI_FIRST), nullptr);
    EXPECT_EQ(m_tree.InsertItem("x", TVI_LAST), nullptr);
    HTREEITEM top = m_tree.InsertItem("top", nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(m_tree.GetNextItem(top, TVGN_PARENT), nullptr);
    EXPECT_EQ(m_tree.GetNextItem(TVI_ROOT, TVGN_CHILD), top);
}

TEST_F(TreeCtrlTest, DeletingTheLastChildClearsTheParentsExpansionAndButton)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    HTREEITEM a = m_tree.InsertItem("a", label);
    HTREEITEM b = m_tree.InsertItem("b", label);
    ASSERT_TRUE(m_tree.Expand(label, TVE_EXPAND));
    ASSERT_EQ(RowTexts(), "Cold store a b");

    EXPECT_TRUE(m_tree.DeleteItem(a));
    EXPECT_TRUE(label->IsExpanded()) << "one child is left";
    // Removing the last child clears expanded, expanded-once and the button together.
    EXPECT_TRUE(m_tree.DeleteItem(b));
    EXPECT_FALSE(label->IsExpanded());
    EXPECT_FALSE(label->IsExpandedOnce());
    EXPECT_FALSE(label->HasButton());
    EXPECT_EQ(m_tree.GetItemState(label, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
    EXPECT_EQ(RowTexts(), "Cold store");
    EXPECT_EQ(m_tree.GetCount(), 1);
}

TEST_F(TreeCtrlTest, DeletionAnnouncesOnlyTheDeletedNode)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    m_tree.InsertItem("a", label);
    m_tree.InsertItem("b", label);
    m_tree.InsertItem("Truck");

    m_notifications.clear();
    EXPECT_TRUE(m_tree.DeleteItem(label));
    // A single notification covers the label, although its two children go with it.
    ASSERT_EQ(CountNotifications(TVN_DELETEITEMW), 1);
    EXPECT_EQ(m_notifications[0].itemOld.hItem, label);
    EXPECT_EQ(m_tree.GetCount(), 1) << "the subtree went with it";

    // After the label is gone, the first root child is Truck.
    m_tree.InsertItem("c", m_tree.GetNextItem(TVI_ROOT, TVGN_CHILD));
    m_notifications.clear();
    // Deleting TVI_ROOT clears everything and reports TVI_ROOT itself in one notification.
    EXPECT_TRUE(m_tree.DeleteItem(TVI_ROOT));
    ASSERT_EQ(CountNotifications(TVN_DELETEITEMW), 1);
    EXPECT_EQ(m_notifications[0].itemOld.hItem, TVI_ROOT);
    EXPECT_EQ(m_tree.GetCount(), 0);
    EXPECT_EQ(m_tree.model()->rowCount(), 0);
    EXPECT_EQ(m_tree.GetNextItem(TVI_ROOT, TVGN_CHILD), nullptr);
}

TEST_F(TreeCtrlTest, AVetoedExpansionKeepsTheNodeAsItWas)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    m_tree.InsertItem("a", label);
    // Setting the result to 1 on the expanding notification vetoes the expansion.
    onNotify = [](NMTREEVIEW& record, qintptr& result) {
        if (record.code == TVN_ITEMEXPANDINGW)
            result = 1;
    };

    EXPECT_FALSE(m_tree.Expand(label, TVE_EXPAND));
    EXPECT_FALSE(label->IsExpanded());
    EXPECT_EQ(RowTexts(), "Cold store");
    EXPECT_EQ(CountNotifications(TVN_ITEMEXPANDINGW), 1);
    EXPECT_EQ(CountNotifications(TVN_ITEMEXPANDEDW), 0);

    onNotify = nullptr;
    m_notifications.clear();
    // The expanding notification carries the action exactly as passed. The expanded notification
    // then reports the new state with the expanded bit set.
    EXPECT_TRUE(m_tree.Expand(label, TVE_TOGGLE));
    ASSERT_EQ(m_notifications.size(), 2u);
    EXPECT_EQ(m_notifications[0].action, TVE_TOGGLE);
    EXPECT_EQ(m_notifications[1].code, TVN_ITEMEXPANDEDW);
    EXPECT_NE(m_notifications[1].itemNew.state & TVIS_EXPANDED, 0u);
}

TEST_F(TreeCtrlTest, DeletingColumnZeroEmptiesTheTree)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    HTREEITEM logger = m_tree.InsertItem("", label);
    m_tree.SetSubItem(logger, 1, TKSUB_TEXT, "10001", 0, nullptr, 0, 0);
    m_tree.Expand(label, TVE_EXPAND);

    // Dropping column 0 removes every node and, as GetColumnCount shows, every column.
    EXPECT_TRUE(m_tree.DeleteColumn(0));
    EXPECT_EQ(m_tree.GetCount(), 0);
    EXPECT_EQ(m_tree.GetColumnCount(), 0);
    EXPECT_EQ(m_tree.model()->rowCount(), 0);
}

TEST_F(TreeCtrlTest, DeletingAColumnDeletesItsCellsEverywhere)
{
    // The tree now has three columns. Deleting column 1 shifts column 2's cells and header down to
    // index 1.
    m_tree.InsertColumn(2, "Type", LVCFMT_LEFT, 50);
    HTREEITEM label = m_tree.InsertItem("Cold store");
    HTREEITEM logger = m_tree.InsertItem("", label);
    m_tree.SetSubItem(logger, 1, TKSUB_TEXT, "10001", 0, nullptr, 0, 0);
    m_tree.SetSubItem(logger, 2, TKSUB_TEXT, "KX5", 0, nullptr, 0, 0);

    EXPECT_TRUE(m_tree.DeleteColumn(1));
    EXPECT_EQ(m_tree.GetColumnCount(), 2);
    EXPECT_EQ(m_tree.GetItemText(logger, 1), "KX5");
    EXPECT_EQ(m_tree.model()->headerData(1, Qt::Horizontal).toString(), "Type");
}

TEST_F(TreeCtrlTest, SortedInsertionGoesBeforeEqualTexts)
{
    HTREEITEM a = m_tree.InsertItem("A");
    HTREEITEM b = m_tree.InsertItem("B");
    m_tree.InsertItem("C");
    // The new "B" goes before the existing equal text.
    HTREEITEM newB = m_tree.InsertItem("B", TVI_ROOT, TVI_SORT);
    EXPECT_EQ(m_tree.GetNextItem(a, TVGN_NEXT), newB);
    EXPECT_EQ(m_tree.GetNextItem(newB, TVGN_NEXT), b);
    EXPECT_EQ(RowTexts(), "A B B C");
    // An empty text sorts after every other text.
    HTREEITEM empty = m_tree.InsertItem("", TVI_ROOT, TVI_SORT);
    EXPECT_EQ(m_tree.GetNextItem(empty, TVGN_NEXT), nullptr) << "an empty text goes last";
}

TEST_F(TreeCtrlTest, SortingKeepsSelectionAndShowsTheColumnInTheHeader)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    std::vector<HTREEITEM> loggers;
    for (const char* serial : {"30", "10", "20"}) {
        loggers.push_back(m_tree.InsertItem("", label));
        m_tree.SetSubItem(loggers.back(), 1, TKSUB_TEXT, serial, 0, nullptr, 0, 0);
    }
    m_tree.Expand(label, TVE_EXPAND);
    ASSERT_TRUE(m_tree.SelectItem(loggers[0]));

    // Ascending by column 1, serials 10, 20, 30 give the order loggers[1], loggers[2], loggers[0].
    EXPECT_TRUE(m_tree.SortChildren(label, 1, true));
    EXPECT_EQ(m_tree.GetNextItem(label, TVGN_CHILD), loggers[1]);
    EXPECT_EQ(m_tree.GetNextItem(label, TVGN_NEXTVISIBLE), loggers[1]);
    // The selection and caret stay on the same node, not on the same position.
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), loggers[0]);
    EXPECT_EQ(m_tree.GetNextItem(nullptr, TVGN_CARET), loggers[0]);
    EXPECT_EQ(m_tree.GetHeader()->GetSortColumn(), 1);
    EXPECT_EQ(m_tree.GetHeader()->GetSortOrder(), 1);

    // A null parent still reorders the label's children, now descending. 30 comes first and the
    // header shows order -1.
    EXPECT_TRUE(m_tree.SortChildren(nullptr, 1, false));
    EXPECT_EQ(m_tree.GetNextItem(label, TVGN_NEXTVISIBLE), loggers[0]);
    EXPECT_EQ(m_tree.GetHeader()->GetSortOrder(), -1);
}

TEST_F(TreeCtrlTest, HandlersMayDeleteNodesDuringNotifications)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    HTREEITEM a = m_tree.InsertItem("a", label);
    m_tree.InsertItem("b", label);
    m_tree.InsertItem("Truck");

    // The deletion handler deletes the node being deleted again, and then its parent.
    onNotify = [&](NMTREEVIEW& record, qintptr&) {
        // Deleting a again from inside its own deletion returns true but raises no second
        // notification for it.
        if (record.code == TVN_DELETEITEMW && record.itemOld.hItem == a) {
            EXPECT_TRUE(m_tree.DeleteItem(a));
            EXPECT_TRUE(m_tree.DeleteItem(label));
        }
    };
    m_tree.Expand(label, TVE_EXPAND);
    EXPECT_TRUE(m_tree.DeleteItem(a));
    EXPECT_EQ(CountNotifications(TVN_DELETEITEMW), 2) << "a once, the label once";
    EXPECT_EQ(RowTexts(), "Truck");
    EXPECT_EQ(m_tree.GetCount(), 1);

    // The expanding handler empties the whole tree.
    HTREEITEM truck = m_tree.GetNextItem(TVI_ROOT, TVGN_CHILD);
    m_tree.InsertItem("x", truck);
    onNotify = [&](NMTREEVIEW& record, qintptr&) {
        if (record.code == TVN_ITEMEXPANDINGW)
            m_tree.DeleteItem(TVI_ROOT);
    };
    // The handler empties the tree mid-expansion. Expand reports failure, and the model is left
    // empty too.
    EXPECT_FALSE(m_tree.Expand(truck, TVE_EXPAND));
    EXPECT_EQ(m_tree.GetCount(), 0);
    EXPECT_EQ(m_tree.model()->rowCount(), 0);

    // The expanded handler deletes the node it was told about.
    HTREEITEM node = m_tree.InsertItem("n");
    m_tree.InsertItem("child", node);
    onNotify = [&](NMTREEVIEW& record, qintptr&) {
        if (record.code == TVN_ITEMEXPANDEDW)
            m_tree.DeleteItem(record.itemNew.hItem);
    };
    // The expansion still reports success although the handler then deleted the node.
    EXPECT_TRUE(m_tree.Expand(node, TVE_EXPAND));
    EXPECT_EQ(m_tree.GetCount(), 0);
    EXPECT_EQ(m_tree.model()->rowCount(), 0);
}

TEST_F(TreeCtrlTest, EnsureVisibleExpandsTheCollapsedAncestors)
{
    HTREEITEM label = m_tree.InsertItem("Cold store");
    HTREEITEM child = m_tree.InsertItem("child", label);
    HTREEITEM grandChild = m_tree.InsertItem("grandchild", child);
    // The 40 filler rows make the list taller than the view, so the last row must be scrolled to.
    for (int i = 0; i < 40; ++i)
        m_tree.InsertItem(QString("filler %1").arg(i));

    // Both collapsed ancestors are expanded, each raising its own expanded notification.
    EXPECT_TRUE(m_tree.EnsureVisible(grandChild));
    EXPECT_TRUE(label->IsExpanded());
    EXPECT_TRUE(child->IsExpanded());
    EXPECT_EQ(CountNotifications(TVN_ITEMEXPANDEDW), 2);
    QRect rect;
    ASSERT_TRUE(m_tree.GetItemRect(grandChild, rect, false));

    HTREEITEM last = m_tree.InsertItem("last");
    EXPECT_TRUE(m_tree.EnsureVisible(last));
    ASSERT_TRUE(m_tree.GetItemRect(last, rect, false));
    EXPECT_TRUE(m_tree.viewport()->rect().contains(rect.center())) << "scrolled into view";
    // TVI_ROOT has no row to bring into view.
    EXPECT_FALSE(m_tree.EnsureVisible(TVI_ROOT));
}

TEST_F(TreeCtrlTest, HiddenNodesHaveNoRows)
{
    HTREEITEM a = m_tree.InsertItem("a");
    m_tree.InsertItem("a1", a);
    m_tree.InsertItem("b");
    m_tree.Expand(a, TVE_EXPAND);

    // Hiding a node removes its subtree's rows too. Hiding it again still returns true.
    EXPECT_TRUE(m_tree.HideItem(a, true));
    EXPECT_EQ(RowTexts(), "b");
    EXPECT_TRUE(m_tree.HideItem(a, true));
    // A child added under a hidden node starts hidden from the list.
    HTREEITEM late = m_tree.InsertItem("late", a);
    EXPECT_FALSE(late->IsShownInList());
    // Showing the node again restores it in first place with all its children, including the late
    // one.
    EXPECT_TRUE(m_tree.HideItem(a, false));
    EXPECT_EQ(m_tree.GetNextItem(TVI_ROOT, TVGN_CHILD), a);
    EXPECT_EQ(RowTexts(), "a a1 late b");
    EXPECT_FALSE(m_tree.HideItem(TVI_ROOT, true));
}

TEST_F(TreeCtrlTest, NextItemCodes)
{
    HTREEITEM a = m_tree.InsertItem("a");
    HTREEITEM a1 = m_tree.InsertItem("a1", a);
    HTREEITEM a2 = m_tree.InsertItem("a2", a);
    HTREEITEM b = m_tree.InsertItem("b");
    m_tree.Expand(a, TVE_EXPAND);
    m_tree.SelectItem(a2);
    // Marks b as the drop target, which the drop-highlight cases read back.
    m_tree.Select(b, TVGN_DROPHILITE);

    struct Case
    {
        HTREEITEM item;
        std::uint32_t code;
        HTREEITEM expected;
    };
    const Case cases[] = {
        {a2, TVGN_ROOT, a1},        {a1, TVGN_NEXT, a2},       {a2, TVGN_PREVIOUS, a1},
        {a1, TVGN_PARENT, a},       {a, TVGN_PARENT, nullptr}, {a, TVGN_CHILD, a1},
        {TVI_ROOT, TVGN_CHILD, a},  {nullptr, TVGN_FIRSTVISIBLE, a},
        {a2, TVGN_NEXTVISIBLE, b},  {b, TVGN_PREVIOUSVISIBLE, a2},
        {nullptr, TVGN_DROPHILITE, b}, {b, TVGN_DROPHILITE, nullptr},
        {nullptr, TVGN_CARET, a2},  {TVI_ROOT, TVGN_FIRSTSELECTED, a2},
        {a, TVGN_NEXTSELECTED, a2}, {a2, TVGN_NEXTSELECTED, nullptr},
        {a, 77, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        EXPECT_EQ(m_tree.GetNextItem(c.item, c.code), c.expected);
    }
    EXPECT_NE(m_tree.GetItemState(b, TVIS_DROPHILITED), 0u);
    m_tree.Select(a, TVGN_DROPHILITE);
    // Selecting a as the drop target clears the mark from b.
    EXPECT_EQ(m_tree.GetItemState(b, TVIS_DROPHILITED), 0u) << "one drop target";
    EXPECT_FALSE(m_tree.Select(a, 5));
}

TEST_F(TreeCtrlTest, SingleSelectionKeepsOneRowAndMultiSelectionAdds)
{
    HTREEITEM a = m_tree.InsertItem("a");
    HTREEITEM b = m_tree.InsertItem("b");
    m_tree.SelectItem(a);
    // In single selection, selecting b drops a and gives b both the selected and focused bits.
    m_tree.SelectItem(b);
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), b);
    EXPECT_EQ(m_tree.GetNextItem(b, TVGN_NEXTSELECTED), nullptr);
    EXPECT_NE(m_tree.GetItemState(b, TVIS_SELECTED | TVIS_FOCUSED), 0u);

    m_tree.ModifyExTreeStyle(0, TREE_EX_MULTISELECT);
    m_tree.SelectItem(a);
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), a);
    // In multi-selection the list follows row order, so a comes first although it was selected
    // last.
    EXPECT_EQ(m_tree.GetNextItem(a, TVGN_NEXTSELECTED), b);
    // A null node clears the whole selection.
    m_tree.SelectItem(nullptr);
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), nullptr);

    EXPECT_TRUE(m_tree.SetItemState(a, TVIS_SELECTED, TVIS_SELECTED));
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), a);
}

TEST_F(TreeCtrlTest, ItemRecordsAndOwnerSuppliedParts)
{
    int asked = 0;
    // The handler answers only the parts named in the mask, building the text from lParam.
    QObject::connect(&m_tree, &CTkTreeCtrl::DispInfo, [&](NMTVDISPINFO& record) {
        if (record.code != TVN_GETDISPINFOW)
            return;
        ++asked;
        if ((record.item.mask & TVIF_TEXT) != 0)
            record.item.text = QString("owner text %1").arg(record.item.lParam);
        if ((record.item.mask & TVIF_IMAGE) != 0)
            record.item.image = 7;
    });
    TVINSERTSTRUCT insert;
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The text is left to the owner, while selectedImage is stored directly.
    insert.item.textCallback = true;
    insert.item.lParam = 42;
    insert.item.image = I_IMAGENONE;
    insert.item.selectedImage = 3;
    HTREEITEM node = m_tree.InsertItem(insert);
    ASSERT_NE(node, nullptr);

    TVITEM record;
    record.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    record.hItem = node;
    ASSERT_TRUE(m_tree.GetItem(record));
    // A single DispInfo request covers both the text and the image.
    EXPECT_EQ(asked, 1) << "one question for text and image together";
    EXPECT_EQ(record.text, "owner text 42");
    EXPECT_EQ(record.image, 7);
    // The stored selected image is returned without asking the owner.
    EXPECT_EQ(record.selectedImage, 3);
    EXPECT_EQ(m_tree.GetItemData(node), 42);

    // Texts of any length go in and come back whole.
    const QString longText = QString("Warehouse 7, ").repeated(60);
    ASSERT_TRUE(m_tree.SetItemText(node, longText));
    EXPECT_EQ(m_tree.GetItemText(node), longText);
    ASSERT_TRUE(m_tree.SetItemText(node, "cell", 1));
    EXPECT_EQ(m_tree.GetItemText(node, 1), "cell");
    // The last argument selects column 1, so the image is read back with GetImage(1).
    ASSERT_TRUE(m_tree.SetItemImage(node, 2, 2, 1));
    EXPECT_EQ(node->GetImage(1), 2);
    // Column 0 and a null node are both refused by SetSubItem.
    EXPECT_FALSE(m_tree.SetSubItem(node, 0, TKSUB_TEXT, "x", 0, nullptr, 0, 0));
    EXPECT_FALSE(m_tree.SetSubItem(nullptr, 1, TKSUB_TEXT, "x", 0, nullptr, 0, 0));
}

TEST_F(TreeCtrlTest, RedrawLockNests)
{
    m_tree.LockRedraw();
    m_tree.LockRedraw();
    // The locks nest: updates come back only after as many unlocks as locks.
    EXPECT_FALSE(m_tree.viewport()->updatesEnabled());
    m_tree.UnlockRedraw();
    EXPECT_FALSE(m_tree.viewport()->updatesEnabled());
    m_tree.UnlockRedraw();
    EXPECT_TRUE(m_tree.viewport()->updatesEnabled());
}

TEST_F(TreeCtrlTest, StylesReachTheView)
{
    EXPECT_EQ(m_tree.selectionMode(), QAbstractItemView::SingleSelection);
    // Clears the header bit and sets multi-selection and no-scroll. Each bit maps to a view
    // property checked below.
    m_tree.ModifyExTreeStyle(TREE_EX_HEADER, TREE_EX_MULTISELECT | TREE_EX_NOSCROLL);
    EXPECT_EQ(m_tree.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(m_tree.isHeaderHidden());
    EXPECT_EQ(m_tree.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(m_tree.GetExTreeStyle() & TREE_EX_HEADER, 0u);
    EXPECT_NE(m_tree.GetExTreeStyle() & TREE_EX_NOSCROLL, 0u);
}

TEST_F(TreeCtrlTest, ImageListsAreSwappedByType)
{
    const QList<QPixmap> images{QPixmap(16, 16)};
    const QList<QPixmap> states{QPixmap(16, 16)};
    // SetImageList returns the list previously set for that type; types 0, 1 and 2 each hold their
    // own list.
    EXPECT_EQ(m_tree.SetImageList(&images, 0), nullptr);
    EXPECT_EQ(m_tree.SetImageList(&states, 2), nullptr);
    EXPECT_EQ(m_tree.GetImageList(0), &images);
    // Setting null clears type 0 and hands back the list it held.
    EXPECT_EQ(m_tree.SetImageList(nullptr, 0), &images);
    EXPECT_EQ(m_tree.SetImageList(&images, 1), nullptr);
}

} // namespace
