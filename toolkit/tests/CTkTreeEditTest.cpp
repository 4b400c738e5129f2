/*
 * Exercises in-place cell editing of CTkTreeCtrl through real mouse and key events. The fixture
 * builds two rows with label editing on, shows and activates the window, and records every
 * LabelEdit notification, answering 1 when m_refuse is set and 0 otherwise. Each test clicks a
 * cell and then calls EditLabel, which edits the cell under that click. It then ends the edit by
 * Enter, Escape or focus loss and checks the stored text, the editor's class and the begin and end
 * records.
 */
#include "toolkit/CTkTreeEditors.h"

#include "toolkit/CTkTreeCtrl.h"
#include "toolkit/tests/TreeCtrlFixture.h"

#include <QAbstractItemView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TreeEditTest : public TreeCtrlFixture
{
protected:
    // The window must be exposed and active before any click, because a test later ends an edit by
    // moving the focus away; the ASSERTs stop the test here if that never happens.
    void SetUp() override
    {
        TreeCtrlFixture::SetUp();
        // The first argument clears style bits and the second sets them, so this turns label
        // editing on; a test later swaps them to turn it off.
        m_tree.ModifyTreeStyle(0, TVS_EDITLABELS);
        m_store = m_tree.InsertItem("Cold store");
        m_tree.SetSubItem(m_store, 1, TKSUB_TEXT, "Room 1", 0, nullptr, 0, 0);
        m_truck = m_tree.InsertItem("Truck");
        m_tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tree));
        m_tree.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_tree));
        // Records arrive in order, so index 0 is the begin and index 1 the end of one edit; a
        // result of 1 refuses either the begin or the end.
        QObject::connect(&m_tree, &CTkTreeCtrl::LabelEdit, [this](NMTVEDIT& record, qintptr& result) {
            m_edits.push_back(record);
            result = m_refuse ? 1 : 0;
        });
    }

    QPoint CellPoint(HTREEITEM node, int column)
    {
        QRect row;
        EXPECT_TRUE(m_tree.GetItemRect(node, row, false));
        // Column 0 is hit 60 pixels in, any other column 20 pixels past column 0's right edge, at
        // the row's vertical centre; with column 0 at 100 pixels, column 1 is clicked at x 120.
        return QPoint(column == 0 ? 60 : m_tree.GetColumnWidth(0) + 20, row.center().y());
    }

    // A click on the cell, then the edit start.
    bool ClickAndEdit(HTREEITEM node, int column)
    {
        // EditLabel takes no node, so the cell edited is the one under this mouse-down.
        QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, {}, CellPoint(node, column));
        return m_tree.EditLabel();
    }

    // Enter ends an edit through the event queue.
    static void Press(QWidget* widget, Qt::Key key)
    {
        QTest::keyClick(widget, key);
        // Running the queue here lets a check made right after see the editor closed and the text
        // stored.
        QCoreApplication::processEvents();
    }

    std::vector<NMTVEDIT> m_edits;
    bool m_refuse = false;
    HTREEITEM m_store = nullptr;
    HTREEITEM m_truck = nullptr;
};

TEST_F(TreeEditTest, TheEditStartOpensTheEditorOfTheCellsMode)
{
    struct Case
    {
        int mode;
        const char* editor;
    };
    const Case cases[] = {{TREE_EDIT_TEXT, "CTkTreeEdit"}, {TREE_EDIT_LIST, "CTkTreeCombo"},
                          {TREE_EDIT_DATE, "CTkTreeCal"}, {TREE_EDIT_NONE, nullptr}};
    for (const Case& c : cases) {
        m_edits.clear();
        ASSERT_TRUE(m_tree.SetItemEditMode(m_store, 1, c.mode));
        const bool started = ClickAndEdit(m_store, 1);
        EXPECT_EQ(started, c.editor != nullptr) << c.mode;
        // TREE_EDIT_NONE must not start: no editor opens and the parent gets no begin record.
        if (c.editor == nullptr) {
            EXPECT_EQ(m_tree.GetEditControl(), nullptr);
            EXPECT_TRUE(m_edits.empty()) << "a refused edit tells nobody";
            continue;
        }
        ASSERT_NE(m_tree.GetEditControl(), nullptr);
        EXPECT_STREQ(m_tree.GetEditControl()->metaObject()->className(), c.editor);
        ASSERT_EQ(m_edits.size(), 1U);
        EXPECT_EQ(m_edits[0].code, TVN_BEGINLABELEDITW);
        EXPECT_EQ(m_edits[0].item, m_store);
        EXPECT_EQ(m_edits[0].column, 1);
        EXPECT_EQ(m_edits[0].text, "Room 1");
        // Escape goes to the focused widget, which may be a child of the editor, as with the date
        // editor's Edit(); closing the edit lets the next case start afresh.
        Press(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(m_tree.GetEditControl(), nullptr);
    }
}

TEST_F(TreeEditTest, EditsThatDoNotStart)
{
    m_refuse = true;
    // With m_refuse set, the begin notification answers 1, so EditLabel returns false and no
    // editor opens.
    EXPECT_FALSE(ClickAndEdit(m_store, 0)) << "the parent refuses";
    EXPECT_EQ(m_tree.GetEditControl(), nullptr);
    m_refuse = false;

    // Five pixels above the viewport's bottom edge lies below both rows, so the mouse-down finds
    // no cell.
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, {}, QPoint(60, m_tree.viewport()->height() - 5));
    EXPECT_FALSE(m_tree.EditLabel()) << "no cell under the mouse-down point";

    m_tree.ModifyTreeStyle(TVS_EDITLABELS, 0);
    EXPECT_FALSE(ClickAndEdit(m_store, 0)) << "without label editing";
}

TEST_F(TreeEditTest, EnterOrFocusLossStoresTheTextAndTellsTheParent)
{
    ASSERT_TRUE(ClickAndEdit(m_store, 1));
    QWidget* editor = m_tree.GetEditControl();
    // The stored text must be exactly what was typed, not the old text with it appended.
    QTest::keyClicks(editor, "Room 9");
    Press(editor, Qt::Key_Return);
    EXPECT_EQ(m_tree.GetItemText(m_store, 1), "Room 9");
    ASSERT_EQ(m_edits.size(), 2U);
    EXPECT_EQ(m_edits[1].code, TVN_ENDLABELEDITW);
    EXPECT_FALSE(m_edits[1].cancelled);
    EXPECT_EQ(m_edits[1].text, "Room 9");
    EXPECT_EQ(m_tree.GetEditControl(), nullptr);

    ASSERT_TRUE(ClickAndEdit(m_truck, 0));
    QTest::keyClicks(m_tree.GetEditControl(), "Van");
    // A second widget in the tree's window takes the focus; processing events delivers that
    // change, which ends the edit and stores the typed text without any end key.
    QLineEdit elsewhere(m_tree.window());
    elsewhere.show();
    elsewhere.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_tree.GetItemText(m_truck, 0), "Van") << "focus loss keeps the text";

    // A parent that answers the end with non-zero keeps the old text.
    ASSERT_TRUE(ClickAndEdit(m_truck, 0));
    // Set after the edit has begun, so the begin is accepted and only the end is refused.
    m_refuse = true;
    QTest::keyClicks(m_tree.GetEditControl(), "Lorry");
    Press(m_tree.GetEditControl(), Qt::Key_Return);
    EXPECT_EQ(m_tree.GetItemText(m_truck, 0), "Van");
}

TEST_F(TreeEditTest, EscapeKeepsTheOldTextAndTellsTheParentItWasCancelled)
{
    ASSERT_TRUE(ClickAndEdit(m_store, 1));
    QTest::keyClicks(m_tree.GetEditControl(), "Room 9");
    Press(m_tree.GetEditControl(), Qt::Key_Escape);
    EXPECT_EQ(m_tree.GetItemText(m_store, 1), "Room 1");
    ASSERT_EQ(m_edits.size(), 2U);
    EXPECT_EQ(m_edits[1].code, TVN_ENDLABELEDITW);
    EXPECT_TRUE(m_edits[1].cancelled);
}

TEST_F(TreeEditTest, TheListEditorOffersTheValueListWithTheCellsTextChosen)
{
    m_tree.SetItemEditMode(m_store, 1, TREE_EDIT_LIST);
    m_tree.SetItemValueList(m_store, 1, {"Room 0", "Room 1", "Room 2"});
    ASSERT_TRUE(ClickAndEdit(m_store, 1));
    auto* combo = qobject_cast<CTkTreeCombo*>(m_tree.GetEditControl());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "Room 1");
    EXPECT_EQ(combo->maxVisibleItems(), 5);
    QRect row;
    m_tree.GetItemRect(m_store, row, false);
    EXPECT_EQ(combo->geometry().left(), m_tree.GetColumnWidth(0)) << "over the cell";
    EXPECT_EQ(combo->geometry().top(), row.top());
    // Down moves the combo from index 1 to index 2, and Enter stores that entry.
    QTest::keyClick(combo, Qt::Key_Down);
    Press(combo, Qt::Key_Return);
    EXPECT_EQ(m_tree.GetItemText(m_store, 1), "Room 2");
}

TEST_F(TreeEditTest, TheDateEditorKeepsTheDateWithinTheLimitsOfTheValueList)
{
    m_tree.SetItemEditMode(m_store, 1, TREE_EDIT_DATE);
    // The value list gives the date editor its limits; the second entry is the upper one that
    // GetUpper reports.
    m_tree.SetItemValueList(m_store, 1, {"1/1/2026", "6/30/2026"});
    m_tree.SetItemText(m_store, "3/12/2026", 1);
    ASSERT_TRUE(ClickAndEdit(m_store, 1));
    auto* calendar = qobject_cast<CTkTreeCal*>(m_tree.GetEditControl());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->GetValue(), CTkDateTime::Of(QDate(2026, 3, 12)));
    EXPECT_EQ(calendar->GetUpper(), CTkDateTime::Of(QDate(2026, 6, 30)));
    calendar->Edit()->setText("9/1/2026");
    Press(calendar->Edit(), Qt::Key_Return);
    // A date past the upper limit is stored as the limit itself, written with a short weekday name
    // in front.
    EXPECT_EQ(m_tree.GetItemText(m_store, 1), "Tue 6/30/2026") << "a date after the limit is refused";
    EXPECT_EQ(m_tree.GetEditControl(), nullptr);
}

TEST_F(TreeEditTest, TheTextEditorGrowsWithItsTextUnlessLimitedToTheCell)
{
    m_tree.SetColumnWidth(1, 60);
    for (const bool limited : {false, true}) {
        // The first pass clears TREE_EX_EDITORCELLSIZE so the editor may grow; the second sets it
        // to hold the editor to the cell's 60 pixels.
        m_tree.ModifyExTreeStyle(limited ? 0 : TREE_EX_EDITORCELLSIZE, limited ? TREE_EX_EDITORCELLSIZE : 0);
        ASSERT_TRUE(ClickAndEdit(m_store, 1));
        QWidget* editor = m_tree.GetEditControl();
        QTest::keyClicks(editor, "Room number one hundred");
        if (limited)
            EXPECT_EQ(editor->width(), 60);
        else
            EXPECT_GT(editor->width(), 60);
        EXPECT_LE(editor->geometry().right(), m_tree.viewport()->width() - 1);
        Press(editor, Qt::Key_Escape);
    }
}

TEST_F(TreeEditTest, ASecondClickOnTheSelectedRowBeginsAnEditButADoubleClickDoesNot)
{
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, {}, CellPoint(m_truck, 0));
    // Waiting past the double-click interval keeps the next click from pairing with this one into
    // a double-click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(m_tree.GetEditControl(), nullptr) << "the first click only selects";
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, {}, CellPoint(m_truck, 0));
    // The edit may start after the click has returned, so the test polls for the editor for up to
    // 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_tree.GetEditControl() != nullptr; }, 30000));
    Press(m_tree.GetEditControl(), Qt::Key_Escape);

    QTest::mouseDClick(m_tree.viewport(), Qt::LeftButton, {}, CellPoint(m_truck, 0));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(m_tree.GetEditControl(), nullptr);
}

} // namespace
