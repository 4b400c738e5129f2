// The physical-index and channel-calibration grids on real widgets, edited with keys and the mouse.
#include "app/grids/MyDgChannelCalibration.h"
#include "app/grids/MyDgPhisicalChannelIndex.h"

#include "grid/CDGEdit.h"
#include "grid/CDGGrid.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The exact warning the hooks must record when Return is pressed on a number that is out of range.
// Text and icon are both compared.
const QString kRangeText = QStringLiteral("The physical channel index must be a whole number from 0 to 255.");

// Every test gets a host of 300×240 that is shown and active. Real key and mouse events then reach
// the grid's editor and cell area, and hasFocus can hold, since Qt reports focus only in the
// active window.
class ChannelGridsTest : public CApplicationFixture
{
protected:
    ChannelGridsTest()
    {
        m_host.resize(300, 240);
        m_host.show();
        m_host.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_host));
    }

    // Column or row -1 addresses a heading: (-1, -1) is the corner, (col, -1) a top heading, (-1,
    // row) a side heading. A row past the end reads as an empty string.
    static QString Text(CDGCtrl& grid, int col, std::int32_t row)
    {
        QString text;
        grid.CopyCellText(col, row, &text);
        return text;
    }

    // A grid of four channels holding 3, 12, 0, 7, editing row 1 with its text selected.
    void StartEditingRowOne()
    {
        m_indexes.CreateGrid({0, 0, 300, 240}, &m_host, 1036);
        m_indexes.SetChannelCount(4);
        m_indexes.m_physicalIndexes = {3, 12, 0, 7};
        // Starts the edit at column 0, row 1. The test goes on only if the result is 0, the editor
        // has focus and the old "12" is wholly selected, so the first typed digit replaces it.
        ASSERT_EQ(0, m_indexes.StartEdit(0, 1, 0));
        ASSERT_TRUE(Editor()->hasFocus());
        ASSERT_EQ("12", Editor()->textCursor().selectedText());
    }

    CDGEdit* Editor() { return m_indexes.GetEditor(); }

    // Declared before the grid, so the host is built before CreateGrid places the grid on it, and
    // it is destroyed after the grid.
    QWidget m_host;
    MyDgPhisicalChannelIndex m_indexes;
};

}

TEST_F(ChannelGridsTest, AChannelCountGivesRowsFromZeroHoldingIndexZero)
{
    m_indexes.CreateGrid({0, 0, 300, 240}, &m_host, 1036);
    EXPECT_EQ("Logic Channel", Text(m_indexes, -1, -1));
    EXPECT_EQ("Phisical Channel", Text(m_indexes, 0, -1));
    EXPECT_EQ(0, m_indexes.GetRowCount());

    m_indexes.SetChannelCount(4);
    // A second SetChannelCount with the same count must still clear this 9.
    m_indexes.m_physicalIndexes[2] = 9;
    // A new count starts again from zeros.
    m_indexes.SetChannelCount(4);
    ASSERT_EQ(4, m_indexes.GetRowCount());
    for (std::int32_t row = 0; row < 4; ++row) {
        EXPECT_EQ(QString::number(row), Text(m_indexes, -1, row));
        EXPECT_EQ("0", Text(m_indexes, 0, row));
    }
    // Row 4 is past the last of the four rows.
    EXPECT_EQ("", Text(m_indexes, 0, 4));
    // The one column fills the width beside the side heading.
    EXPECT_EQ(120, m_indexes.GetSideHeadingWidth());
    // Of 300 pixels, 120 go to the side heading. More than 100 for the single column shows it took
    // most of what remains.
    EXPECT_GT(m_indexes.GetColumnWidth(0), 100);
}

TEST_F(ChannelGridsTest, OnlyDigitsChangeTheEntryAndTheyReplaceTheSelection)
{
    StartEditingRowOne();
    struct Key {
        const char* name;
        Qt::Key key;
        const char* text;
    };
    // Backspace and Delete are refused too, so the only way to change the entry is to type digits
    // over the selection.
    for (const Key& key : {Key{"letter", Qt::Key_A, "a"}, Key{"minus", Qt::Key_Minus, "-"},
                           Key{"space", Qt::Key_Space, " "}, Key{"backspace", Qt::Key_Backspace, "\b"},
                           Key{"delete", Qt::Key_Delete, "\x7f"}}) {
        QTest::keyClick(Editor(), key.key, Qt::NoModifier);
        EXPECT_EQ("12", Editor()->toPlainText()) << key.name;
        EXPECT_EQ("12", Editor()->textCursor().selectedText()) << key.name;
    }
    // The '4' replaces the selected "12" and the '0' is appended.
    QTest::keyClicks(Editor(), "40");
    EXPECT_EQ("40", Editor()->toPlainText());
    QTest::keyClick(Editor(), Qt::Key_Return);
    // Only row 1's index changes. The other rows keep 3, 0 and 7.
    EXPECT_EQ((std::vector<std::uint32_t>{3, 40, 0, 7}), m_indexes.m_physicalIndexes);
    EXPECT_EQ("40", Text(m_indexes, 0, 1));
}

TEST_F(ChannelGridsTest, AnAcceptedEntryMovesToTheNextRowAndTheLastEndsTheEdit)
{
    StartEditingRowOne();
    // Tab points to the next column, which does not exist: the edit still goes down.
    for (const auto& [typed, key] : {std::pair{"1", Qt::Key_Return}, std::pair{"2", Qt::Key_Tab}}) {
        const std::int32_t row = m_indexes.GetEditRow();
        QTest::keyClicks(Editor(), typed);
        QTest::keyClick(Editor(), key);
        ASSERT_TRUE(m_indexes.IsEditing());
        EXPECT_EQ(0, m_indexes.GetEditColumn());
        EXPECT_EQ(row + 1, m_indexes.GetEditRow());
    }
    // 255 is the upper bound and is accepted.
    QTest::keyClicks(Editor(), "255");
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_FALSE(m_indexes.IsEditing());
    // After the last row the editor is hidden as well as the edit ended.
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_EQ((std::vector<std::uint32_t>{3, 1, 2, 255}), m_indexes.m_physicalIndexes);
}

TEST_F(ChannelGridsTest, EntriesThatAreNoIndexKeepTheEditorOpenAndTheOldIndex)
{
    StartEditingRowOne();
    struct Case {
        const char* entry;
        bool box;
    };
    // Typed entries, and texts that only pasting can give.
    for (const Case& c : {Case{"", false}, Case{"   ", false}, Case{"256", true}, Case{"99999999999", true},
                          Case{"4294967308", true}, Case{"-3", true}}) {
        SCOPED_TRACE(c.entry);
        // Counting before each entry makes the check below count only the box raised by this
        // entry.
        const std::size_t boxes = Hooks().Boxes().size();
        // setPlainText goes around the key filter, the way pasted text would.
        Editor()->setPlainText(QString::fromLatin1(c.entry));
        // Registered before the Return that raises the box during the key press.
        if (c.box)
            Hooks().ExpectBox(kRangeText, QMessageBox::Warning);
        QTest::keyClick(Editor(), Qt::Key_Return);
        EXPECT_TRUE(m_indexes.IsEditing());
        EXPECT_TRUE(Editor()->hasFocus());
        EXPECT_EQ(1, m_indexes.GetEditRow());
        EXPECT_EQ(12u, m_indexes.m_physicalIndexes[1]);
        EXPECT_EQ(c.box ? 1u : 0u, Hooks().Boxes().size() - boxes);
    }
    // Escape leaves the edit, and the cell keeps the old 12.
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_FALSE(m_indexes.IsEditing());
    EXPECT_EQ("12", Text(m_indexes, 0, 1));
}

TEST_F(ChannelGridsTest, ADoubleClickStartsEditingThatRow)
{
    m_indexes.CreateGrid({0, 0, 300, 240}, &m_host, 1036);
    m_indexes.SetChannelCount(4);
    DGRect cell;
    // GetCellRect succeeds with 0. The centre is then clicked on GetCellArea, so the point is used
    // as a point of that widget.
    ASSERT_EQ(0, m_indexes.GetCellRect(0, 2, &cell));
    const QPoint centre = cell.ToQRect().center();
    QTest::mouseClick(m_indexes.GetCellArea(), Qt::LeftButton, Qt::NoModifier, centre);
    // A single click only selects; it must not start an edit.
    EXPECT_FALSE(m_indexes.IsEditing());
    QTest::mouseDClick(m_indexes.GetCellArea(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(m_indexes.IsEditing());
    EXPECT_EQ(2, m_indexes.GetEditRow());
    // The double-clicked row's "0" is selected, ready to be overwritten.
    EXPECT_EQ("0", Editor()->textCursor().selectedText());
    QTest::keyClick(Editor(), Qt::Key_Escape);

    // Below the last row nothing starts.
    QTest::mouseDClick(m_indexes.GetCellArea(), Qt::LeftButton, Qt::NoModifier, QPoint(centre.x(), 230));
    EXPECT_FALSE(m_indexes.IsEditing());
}

TEST_F(ChannelGridsTest, CalibrationPointsAreNumberedFromOneUnderTwoLineHeadings)
{
    MyDgChannelCalibration points;
    points.CreateGrid({0, 0, 300, 240}, &m_host, 1);
    // The side headings count points from 1 while rows count from 0.
    points.SetRowCount(3);
    points.SetCellText(0, 0, QStringLiteral("100"));
    points.SetCellText(1, 0, QStringLiteral("8123.5"));
    EXPECT_EQ((QStringList{"Calibration Value", "Calibration ADC Code", "Measured ADC Code"}),
              (QStringList{Text(points, 0, -1), Text(points, 1, -1), Text(points, 2, -1)}));
    EXPECT_EQ((QStringList{"Point #1", "Point #2", "Point #3"}),
              (QStringList{Text(points, -1, 0), Text(points, -1, 1), Text(points, -1, 2)}));
    EXPECT_EQ("100", Text(points, 0, 0));
    EXPECT_EQ("8123.5", Text(points, 1, 0));

    // Room for two lines of the heading font, in three equal columns.
    EXPECT_EQ(40, points.GetTopHeadingHeight());
    CDGCell heading;
    // The heading cell's effective font is the one the heading height has to fit.
    points.GetEffectiveCell(1, -1, &heading);
    ASSERT_NE(nullptr, heading.GetFont());
    EXPECT_LE(2 * QFontMetrics(*heading.GetFont()).height(), points.GetTopHeadingHeight());
    // Integer division may leave a one-pixel remainder on one column, hence the tolerance.
    EXPECT_LE(std::abs(points.GetColumnWidth(0) - points.GetColumnWidth(2)), 1);
    ExpectNoMissingTexts(points);
    Screenshot(m_host, QStringLiteral("app/channel-calibration-grid"));
}
