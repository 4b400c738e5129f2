/*
 * Tests CTkTreeItem on its own, with no widget: linking and unlinking children, walking in display
 * order, and expand and collapse against a CTkTreeRowList. It also covers stable sorting, the
 * search for a sorted insert position, and per-column cells. The fixture owns a hidden root and a
 * row list; ShowRoot rebuilds the rows from what the root shows, and each ChangeExpandState call
 * is handed that list so it inserts or removes the rows of the subtree. SetUp fixes the default
 * locale to US English and TearDown restores the system one, so collated sorts give the same order
 * everywhere.
 */
#include "toolkit/CTkTreeItem.h"

#include "toolkit/CTkTreeRowList.h"

#include <QCollator>
#include <QFont>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The texts of a node's children, in sibling order, joined by spaces.
std::string ChildTexts(const CTkTreeItem& parent, int column = 0)
{
    std::string texts;
    // Walks from the first child along next siblings, so a parent with no children gives an empty
    // string.
    for (const CTkTreeItem* child = parent.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (!texts.empty())
            texts += ' ';
        texts += child->GetText(column).toStdString();
    }
    return texts;
}

std::string RowTexts(const CTkTreeRowList& rows)
{
    std::string texts;
    for (int row = 0; row < rows.GetRowCount(); ++row) {
        if (!texts.empty())
            texts += ' ';
        texts += rows.GetRowNode(row)->GetText(0).toStdString();
    }
    return texts;
}

// A hidden root with rows, and a way to add nodes.
class TreeItemTest : public ::testing::Test
{
protected:
    // The node is linked after the sibling given, or placed by the TVI_FIRST or TVI_LAST handles.
    CTkTreeItem* Add(CTkTreeItem* parent, const char* text, CTkTreeItem* after = TVI_LAST)
    {
        auto* node = new CTkTreeItem(QString::fromUtf8(text));
        parent->LinkChild(node, after);
        return node;
    }

    // Gives the rows of what the root shows now.
    void ShowRoot()
    {
        // Clearing first makes each call give exactly the rows shown now, not those of an earlier
        // call with them added.
        m_rows.RemoveAllRows();
        m_root.InsertRowsOfChildren(m_rows, 0);
    }

    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    CTkTreeRowList m_rows;
    CTkTreeItem m_root;
};

TEST_F(TreeItemTest, LinkingPlacesChildrenWhereAsked)
{
    CTkTreeItem* a = Add(&m_root, "a", TVI_FIRST);
    EXPECT_EQ(m_root.GetFirstChild(), a);
    EXPECT_EQ(m_root.GetLastChild(), a);
    EXPECT_EQ(a->GetNextSibling(), nullptr);
    EXPECT_EQ(a->GetPrevSibling(), nullptr);
    EXPECT_EQ(a->GetParent(), &m_root);

    // a, then c with a null position, first at the front, b after a and d after c together build
    // first a b c d.
    CTkTreeItem* c = Add(&m_root, "c", nullptr);
    Add(&m_root, "first", TVI_FIRST);
    Add(&m_root, "b", a);
    Add(&m_root, "d", c);
    EXPECT_EQ(ChildTexts(m_root), "first a b c d");
    EXPECT_EQ(m_root.GetChildCount(), 5);

    // Unlink returns the sibling that followed a and detaches a from its parent; the test then
    // deletes a itself.
    CTkTreeItem* next = a->Unlink();
    EXPECT_EQ(next->GetText(0), "b");
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(ChildTexts(m_root), "first b c d");
    delete a;
}

TEST_F(TreeItemTest, WalksAndStatesFollowTheHierarchy)
{
    CTkTreeItem* a = Add(&m_root, "a");
    CTkTreeItem* a1 = Add(a, "a1");
    CTkTreeItem* a11 = Add(a1, "a11");
    CTkTreeItem* b = Add(&m_root, "b");

    // Display order is a pre-order walk that also goes into collapsed nodes: a11 is followed by b
    // even though a is collapsed.
    EXPECT_EQ(a->GetNextInDisplayOrder(), a1);
    EXPECT_EQ(a11->GetNextInDisplayOrder(), b);
    EXPECT_EQ(b->GetNextInDisplayOrder(), nullptr);
    EXPECT_EQ(b->GetPrevInDisplayOrder(), a11);
    EXPECT_EQ(a1->GetPrevInDisplayOrder(), a);
    EXPECT_EQ(a11->GetLevel(), 3);
    EXPECT_EQ(a->GetLevel(), 1);

    EXPECT_TRUE(a->IsShownInList());
    // New nodes start collapsed, so a1 under a is not listed.
    EXPECT_FALSE(a1->IsShownInList()) << "a is collapsed";
    EXPECT_TRUE(a1->HasCollapsedAncestor());
    // A button shows only while a node has a shown child: hiding b makes a the last shown sibling,
    // and hiding a1 takes a's button away.
    EXPECT_TRUE(a->HasButton());
    EXPECT_FALSE(b->HasButton());
    EXPECT_FALSE(a->IsLastShownSibling());
    b->SetHidden(true);
    EXPECT_TRUE(a->IsLastShownSibling());
    a1->SetHidden(true);
    EXPECT_FALSE(a->HasButton()) << "its only child is hidden";
}

TEST_F(TreeItemTest, ExpandingAndCollapsingMoveTheRowsOfTheSubtree)
{
    CTkTreeItem* a = Add(&m_root, "a");
    CTkTreeItem* a1 = Add(a, "a1");
    Add(a1, "a11");
    Add(a, "a2");
    Add(&m_root, "b");
    ShowRoot();
    ASSERT_EQ(RowTexts(m_rows), "a b");

    // From rows a b, expanding a inserts its children's rows right after a, while a1's own child
    // stays out until a1 is expanded.
    EXPECT_TRUE(a->ChangeExpandState(TVE_EXPAND, m_rows));
    EXPECT_EQ(RowTexts(m_rows), "a a1 a2 b");
    EXPECT_TRUE(a1->ChangeExpandState(TVE_TOGGLE, m_rows));
    EXPECT_EQ(RowTexts(m_rows), "a a1 a11 a2 b");
    // Collapsing a removes every row under it, a11 included, yet a1 stays expanded, so expanding a
    // again brings a11 back.
    EXPECT_TRUE(a->ChangeExpandState(TVE_COLLAPSE, m_rows));
    EXPECT_EQ(RowTexts(m_rows), "a b");
    EXPECT_TRUE(a1->IsExpanded()) << "a collapsed child keeps its own state";
    EXPECT_TRUE(a->ChangeExpandState(TVE_EXPAND, m_rows));
    EXPECT_EQ(RowTexts(m_rows), "a a1 a11 a2 b");
    EXPECT_TRUE(a->IsExpandedOnce());
    // An action code other than those used above is rejected with false.
    EXPECT_FALSE(a->ChangeExpandState(0x77, m_rows));
}

TEST_F(TreeItemTest, CollapsingACollapsedOrExpandingAnExpandedNodeChangesNothing)
{
    CTkTreeItem* a = Add(&m_root, "a");
    Add(a, "a1");
    Add(&m_root, "b");
    ShowRoot();

    // Collapsing a node that is already collapsed succeeds, but marks it neither expanded nor
    // expanded once.
    EXPECT_TRUE(a->ChangeExpandState(TVE_COLLAPSE, m_rows));
    EXPECT_FALSE(a->IsExpanded());
    EXPECT_FALSE(a->IsExpandedOnce());
    EXPECT_EQ(RowTexts(m_rows), "a b");

    ASSERT_TRUE(a->ChangeExpandState(TVE_EXPAND, m_rows));
    EXPECT_TRUE(a->ChangeExpandState(TVE_EXPAND, m_rows));
    EXPECT_EQ(RowTexts(m_rows), "a a1 b") << "no row twice";
}

TEST_F(TreeItemTest, ExpandingUnderCollapsedAncestorsExpandsThemAll)
{
    CTkTreeItem* a = Add(&m_root, "a");
    CTkTreeItem* a1 = Add(a, "a1");
    CTkTreeItem* a11 = Add(a1, "a11");
    Add(a11, "a111");
    Add(&m_root, "b");
    ShowRoot();

    // Expanding a1 under the collapsed a expands a as well.
    ASSERT_TRUE(a1->ChangeExpandState(TVE_EXPAND, m_rows));
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_EQ(RowTexts(m_rows), "a a1 a11 b");

    // a collapsed again with a1 still expanded: expanding a11 must reach past a1 up to a.
    ASSERT_TRUE(a->ChangeExpandState(TVE_COLLAPSE, m_rows));
    ASSERT_EQ(RowTexts(m_rows), "a b");
    EXPECT_TRUE(a11->ChangeExpandState(TVE_EXPAND, m_rows));
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_EQ(RowTexts(m_rows), "a a1 a11 a111 b");
}

TEST_F(TreeItemTest, CollapseResetDeletesTheChildren)
{
    CTkTreeItem* a = Add(&m_root, "a");
    Add(a, "a1");
    Add(&m_root, "b");
    // children is set to 1 on the item, yet after the reset the node still has no button.
    a->Item().children = 1;
    ShowRoot();
    ASSERT_TRUE(a->ChangeExpandState(TVE_EXPAND, m_rows));

    // Collapse-reset deletes the children themselves, not just their rows, and clears both expand
    // flags.
    EXPECT_TRUE(a->ChangeExpandState(TVE_COLLAPSERESET, m_rows));
    EXPECT_EQ(a->GetFirstChild(), nullptr);
    EXPECT_FALSE(a->IsExpanded());
    EXPECT_FALSE(a->IsExpandedOnce());
    EXPECT_FALSE(a->HasButton());
    EXPECT_EQ(RowTexts(m_rows), "a b");
}

TEST_F(TreeItemTest, SortIsStableForEqualTextsInBothDirections)
{
    const char* texts[] = {"b", "a", "b", "c", "a"};
    std::vector<CTkTreeItem*> nodes;
    for (int i = 0; i < 5; ++i) {
        nodes.push_back(Add(&m_root, texts[i]));
        // lParam carries each node's insertion index, so order() spells the sibling order as a
        // string of indexes.
        nodes.back()->Item().lParam = i;
    }
    const auto order = [&] {
        std::string ids;
        for (const CTkTreeItem* child = m_root.GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            ids += std::to_string(child->Item().lParam);
        return ids;
    };

    // The arguments are column, one level only, ascending, compare function and its data;
    // ascending by text gives a(1) a(4) b(0) b(2) c(3), so 14023.
    ASSERT_TRUE(m_root.SortChildren(0, true, true, nullptr, 0));
    EXPECT_EQ(order(), "14023");
    EXPECT_EQ(m_root.GetLastChild(), nodes[3]);
    // Descending from 14023 gives c(3), b(0) b(2), a(1) a(4): equal texts keep their previous
    // relative order.
    ASSERT_TRUE(m_root.SortChildren(0, true, false, nullptr, 0));
    EXPECT_EQ(order(), "30214") << "equal texts keep the order they had";

    // By item data, through a compare function that sees every node as equal except by parity.
    const PFNTVCOMPARE parity = [](std::intptr_t a, std::intptr_t b, std::intptr_t) {
        return static_cast<int>(a % 2) - static_cast<int>(b % 2);
    };
    ASSERT_TRUE(m_root.SortChildren(0, true, true, parity, 0));
    EXPECT_EQ(order(), "02431");
}

TEST_F(TreeItemTest, SortOrdersEveryLevelByTheColumnUnlessAskedForOne)
{
    CTkTreeItem* x = Add(&m_root, "x");
    CTkTreeItem* y = Add(&m_root, "y");
    for (const char* serial : {"30", "10", "20"})
        Add(x, "")->SetSubItem(1, TKSUB_TEXT, QString::fromUtf8(serial), 0, nullptr, 0, 0);
    x->SetSubItem(1, TKSUB_TEXT, "2", 0, nullptr, 0, 0);
    y->SetSubItem(1, TKSUB_TEXT, "1", 0, nullptr, 0, 0);

    // With one level asked for, the root's children sort by column 1 (1 before 2) and x's children
    // stay as linked; the call with false sorts them too.
    ASSERT_TRUE(m_root.SortChildren(1, true, true, nullptr, 0));
    EXPECT_EQ(ChildTexts(m_root), "y x");
    EXPECT_EQ(ChildTexts(*x, 1), "30 10 20") << "one level only";
    ASSERT_TRUE(m_root.SortChildren(1, false, true, nullptr, 0));
    EXPECT_EQ(ChildTexts(*x, 1), "10 20 30");
}

TEST_F(TreeItemTest, TextSortCollatesInTheUserLocaleAndLeavesOwnerTextsInPlace)
{
    Add(&m_root, "b");
    // The true argument makes a node whose text the owner supplies; its empty column 0 text gives
    // the double space in the expected string.
    auto* owner = new CTkTreeItem(QString(), true);
    m_root.LinkChild(owner, TVI_LAST);
    Add(&m_root, "Zebra");
    Add(&m_root, "apple");
    Add(&m_root, "Äpfel");

    ASSERT_TRUE(m_root.SortChildren(0, true, true, nullptr, 0));
    EXPECT_EQ(m_root.GetFirstChild()->GetText(0), "b");
    EXPECT_EQ(m_root.GetFirstChild()->GetNextSibling(), owner);
    // b, the only ordinary node before the owner node, stays first, and the three after it come
    // out as Äpfel apple Zebra under US English collation.
    EXPECT_EQ(ChildTexts(m_root), "b  Äpfel apple Zebra") << "case and accents collate as the locale says";
}

TEST_F(TreeItemTest, SortPositionRule)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> children;
        bool ascending;
        const char* text;
        const char* expectedAfter; // nullptr: TVI_FIRST; "<last>": TVI_LAST
    };
    const Case cases[] = {
        {"equal text goes before its equals", {"A", "B", "C"}, true, "B", "A"},
        {"smallest goes first", {"B", "C"}, true, "A", nullptr},
        {"greatest goes last", {"A", "B"}, true, "C", "B"},
        {"no children", {}, true, "A", nullptr},
        {"descending, equal before equals", {"C", "B", "A"}, false, "B", "C"},
        {"descending, greatest first", {"C", "B"}, false, "D", nullptr},
        {"empty text ascending", {"A", "B"}, true, "", "<last>"},
        {"empty text descending", {"A", "B"}, false, "", nullptr},
        {"many equals", {"A", "B", "B", "B", "C"}, true, "B", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTkTreeItem parent;
        for (const char* text : c.children)
            parent.LinkChild(new CTkTreeItem(QString::fromUtf8(text)), TVI_LAST);
        // FindSortPosition gives the node that a new text should be linked after, or TVI_FIRST or
        // TVI_LAST.
        CTkTreeItem* position = parent.FindSortPosition(QString::fromUtf8(c.text), c.ascending);
        if (c.expectedAfter == nullptr)
            EXPECT_EQ(position, TVI_FIRST);
        else if (std::string(c.expectedAfter) == "<last>")
            EXPECT_EQ(position, TVI_LAST);
        else
            ASSERT_TRUE(position != TVI_FIRST && position != TVI_LAST && position != nullptr)
                << "got a special handle";
        if (c.expectedAfter != nullptr && std::string(c.expectedAfter) != "<last>") {
            EXPECT_EQ(position->GetText(0).toStdString(), c.expectedAfter);
            // The new node lands before the first equal text.
            EXPECT_TRUE(position->GetNextSibling() == nullptr
                        || position->GetNextSibling()->GetText(0) >= QString::fromUtf8(c.text)
                        || !c.ascending);
        }
    }
}

TEST_F(TreeItemTest, SortPositionSkipsNodesWithoutOrdinaryText)
{
    Add(&m_root, "A");
    m_root.LinkChild(new CTkTreeItem(QString(), true), TVI_LAST);
    CTkTreeItem* c = Add(&m_root, "C");
    // The owner node between A and C takes no part in the search, so D goes after C.
    EXPECT_EQ(m_root.FindSortPosition("D", true), c);
}

// The position found by halving over the ordinary-text children as they are linked now.
CTkTreeItem* FreshSortPosition(const CTkTreeItem& parent, const QString& text)
{
    // Recomputed from the current links on every call: over ordinary texts 1 5 9 and text 5,
    // partition_point stops at 5 and the result is 1, the node before the first one that is not
    // smaller.
    std::vector<CTkTreeItem*> ordinary;
    for (CTkTreeItem* child = parent.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (child->HasOrdinaryText())
            ordinary.push_back(child);
    }
    const auto it = std::partition_point(ordinary.begin(), ordinary.end(), [&](const CTkTreeItem* child) {
        return QCollator().compare(child->GetText(0), text) < 0;
    });
    return it == ordinary.begin() ? TVI_FIRST : *(it - 1);
}

TEST_F(TreeItemTest, SortPositionStaysRightAcrossOtherChangesOfTheSiblings)
{
    // A fixed seed makes the 400 steps the same on every run.
    std::mt19937 random(3);
    std::vector<CTkTreeItem*> nodes;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const QString text = QString::number(random() % 1000);
        // Steps ending in 3, 5, 7 and 9 disturb the siblings; every other step searches, checks
        // the result against FreshSortPosition and links a new node there.
        switch (step % 10) {
        case 3: // a node linked elsewhere than a search said
            nodes.push_back(Add(&m_root, text.toUtf8().constData(), TVI_FIRST));
            break;
        case 5: // a node whose text the owner supplies
            m_root.LinkChild(new CTkTreeItem(QString(), true), TVI_LAST);
            break;
        case 7: // a text changed, or handed to the owner
            // The second argument is random, so some changes set a new text and some take the path
            // the case comment calls handing the text to the owner.
            nodes[random() % nodes.size()]->SetText(text, random() % 2 == 0);
            break;
        case 9: { // a node deleted
            const auto victim = nodes.begin() + static_cast<long>(random() % nodes.size());
            // The node is deleted while still linked, and later searches walk the siblings it had.
            delete *victim;
            nodes.erase(victim);
            break;
        }
        default: {
            CTkTreeItem* position = m_root.FindSortPosition(text, true);
            ASSERT_EQ(position, FreshSortPosition(m_root, text)) << "the search's list of siblings is up to date";
            auto* node = new CTkTreeItem(text);
            m_root.LinkChild(node, position);
            nodes.push_back(node);
        }
        }
    }
}

TEST_F(TreeItemTest, CellOperations)
{
    CTkTreeItem node("n");
    QFont bold("DejaVu Sans", 11);
    bold.setBold(true);
    // Column 0 and negative columns are refused; cells start at column 1.
    EXPECT_FALSE(node.SetSubItem(0, TKSUB_TEXT, "x", 0, nullptr, 0, 0));
    EXPECT_FALSE(node.SetSubItem(-1, TKSUB_TEXT, "x", 0, nullptr, 0, 0));
    // The mask picks which of the following values are applied; here all five are.
    ASSERT_TRUE(node.SetSubItem(1, TKSUB_TEXT | TKSUB_IMAGE | TKSUB_FONT | TKSUB_TEXTCOLOR | TKSUB_BACKCOLOR, "one",
                                3, &bold, 0x0000FF, 0x00FF00));
    EXPECT_EQ(node.GetText(1), "one");
    EXPECT_EQ(node.GetImage(1), 3);
    ASSERT_NE(node.GetFont(1), nullptr);
    EXPECT_TRUE(node.GetFont(1)->bold());
    EXPECT_TRUE(node.HasTextColor(1));
    EXPECT_EQ(node.GetBackColor(1), 0x00FF00u);

    // A null font clears the font and nothing else.
    ASSERT_TRUE(node.SetSubItem(1, TKSUB_FONT, QString(), 0, nullptr, 0, 0));
    EXPECT_EQ(node.GetFont(1), nullptr);
    EXPECT_EQ(node.GetText(1), "one");
    EXPECT_EQ(node.GetImage(1), 3);
    EXPECT_EQ(node.GetTextColor(1), 0x0000FFu);
    EXPECT_TRUE(node.HasBackColor(1));

    // A missing cell reads as empty.
    EXPECT_EQ(node.GetText(4), "");
    EXPECT_EQ(node.GetImage(4), I_IMAGENONE);
    EXPECT_FALSE(node.HasTextColor(4));
}

TEST_F(TreeItemTest, RemovingAColumnDropsItsCellAndShiftsTheOnesRightOfIt)
{
    CTkTreeItem node("n");
    for (int column = 1; column <= 3; ++column)
        node.SetSubItem(column, TKSUB_TEXT, QString("c%1").arg(column), 0, nullptr, 0, 0);

    EXPECT_TRUE(node.RemoveSubItemColumn(3)) << "the last column";
    EXPECT_EQ(node.GetSubItemCount(), 2);
    EXPECT_EQ(node.GetText(2), "c2");
    EXPECT_EQ(node.GetText(3), "");

    // Removing column 1 shifts c2 left into column 1, while column 0 and a column past the cells
    // are refused.
    EXPECT_TRUE(node.RemoveSubItemColumn(1));
    EXPECT_EQ(node.GetText(1), "c2");
    EXPECT_FALSE(node.RemoveSubItemColumn(0));
    EXPECT_FALSE(node.RemoveSubItemColumn(5));

    // Cells set out of column order: the cell of the deleted column goes, not the first one set.
    CTkTreeItem mixed("m");
    mixed.SetSubItem(2, TKSUB_TEXT, "second", 0, nullptr, 0, 0);
    mixed.SetSubItem(1, TKSUB_TEXT, "first", 0, nullptr, 0, 0);
    EXPECT_TRUE(mixed.RemoveSubItemColumn(1));
    EXPECT_EQ(mixed.GetText(1), "second");
    EXPECT_EQ(mixed.GetSubItemCount(), 1);
}

TEST_F(TreeItemTest, ATextOfAnyLengthIsKept)
{
    // 5000 copies of a non-ASCII character, which must read back unchanged.
    const QString longText(5000, QChar(u'ж'));
    CTkTreeItem node(longText);
    EXPECT_EQ(node.GetText(0), longText);
}

} // namespace
