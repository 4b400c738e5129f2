/*
 * Tests the three built-in cell types against a live, shown grid: text overflow for the normal
 * type, choices, placement, clicks and keys for the drop list, and toggling, sizing and drawing
 * for the check box. Each test builds a TypeGrid in a 500 x 300 host and fetches the types by
 * index: 0 normal, 1 drop list, 2 check box. Cells are stored with SetCell before a type is asked
 * about them. Drawing goes through Render, which paints one effective cell into a white image.
 * InkRows or pixel counts then turn the picture into numbers.
 */
#include "grid/CDGCellType.h"

#include "grid/CDGCheckBoxType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGDropListType.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGLstBox.h"
#include "grid/tests/RecordingGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown grid of 4 columns of 75 and 10 rows of 20, cell area 460 x 280, records cell-type notifications.
class TypeGrid : public RecordingGrid
{
public:
    // Each notification's code and parameter, in the order they arrive;
    // ListBoxEnterChoosesOrCloses compares the whole code sequence.
    std::vector<std::pair<std::int32_t, std::intptr_t>> notes;
    // When set, the opening notification is answered with false, and the drop list then creates no
    // list box.
    bool refuseOpening = false;

    // The note is stored before the answer is chosen, so a refused opening still shows up in
    // notes; every other code is answered with true.
    bool OnCellTypeNotify(std::int32_t, int, std::int32_t, std::int32_t code, std::intptr_t param) override
    {
        notes.emplace_back(code, param);
        return !(code == CDGDropListType::kCodeOpening && refuseOpening);
    }
};

class CellTypeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host matches the grid rectangle given to CreateGrid, so cell-area sizes such as 460
        // x 280 follow from it.
        m_host.resize(500, 300);
        // CreateGrid runs this callback first, before the first move to a cell, so the column and
        // row counts exist when the grid picks its first cell.
        m_grid.setup = [](RecordingGrid& g) {
            g.SetColumnCount(4);
            g.SetRowCount(10);
        };
        ASSERT_TRUE(m_grid.CreateGrid({0, 0, 500, 300}, &m_host, 9));
        m_host.show();
        // Waiting for exposure gives the widgets real geometry, which the drop-list placement
        // checks depend on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
        // Clears the creation log so each test only sees its own records.
        m_grid.Take();
    }

    // Draws one cell into a white image of the cell's size through its type.
    QImage Render(int col, std::int32_t row, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        CDGCell cell;
        // The effective cell merges defaults with stored data, so the drawn cell matches what the
        // grid itself would paint.
        m_grid.GetEffectiveCell(col, row, &cell);
        // Drawing at the origin makes every pixel coordinate relative to the cell.
        DGRect rect{0, 0, width, height};
        m_grid.GetCellTypeByIndex(cell.GetCellType())->Draw(&painter, &rect, col, row, &cell, 0, 0);
        return image;
    }

    // First and last image rows holding a dark pixel (-1 when none).
    static std::pair<int, int> InkRows(const QImage& image)
    {
        int first = -1;
        int last = -1;
        // A row counts as inked once any pixel is darker than gray 100; the break stops at the
        // first dark pixel because only the row matters.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 100) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
        return {first, last};
    }

    // Left alignment is needed here because centred, right-aligned and wrapped text do not
    // overflow, as the loop below shows.
    void SetLeftText(int col, std::int32_t row, const QString& text)
    {
        CDGCell cell;
        cell.SetText(text);
        cell.SetAlignment(CDGCellType::kAlignLeft);
        m_grid.SetCell(col, row, &cell);
    }

    QWidget m_host;
    TypeGrid m_grid;
};

TEST_F(CellTypeTest, LongLeftTextRunsIntoEmptyNeighboursUntilTextCutsIt)
{
    SetLeftText(0, 1, QString(30, u'W'));    // far wider than two columns of 75
    CDGCellType* normal = m_grid.GetCellTypeByIndex(0);
    CDGCell source;
    int sourceCol = -1;
    // The result is this cell's offset from the source cell's left edge: one column of 75 back
    // gives -75, two give -150, and sourceCol names column 0 as the source.
    EXPECT_EQ(normal->GetOverflowSource(nullptr, 1, 1, &sourceCol, &source), -75);
    EXPECT_EQ(sourceCol, 0);
    EXPECT_EQ(normal->GetOverflowSource(nullptr, 2, 1, &sourceCol, &source), -150);
    EXPECT_EQ(Render(1, 1, 75, 20).isNull(), false);
    EXPECT_GE(InkRows(Render(2, 1, 75, 20)).first, 0);    // the text shows in the third column

    // A non-empty cell in column 1 blocks the spill, so column 2 gets no source and no ink.
    SetLeftText(1, 1, "x");
    EXPECT_EQ(normal->GetOverflowSource(nullptr, 2, 1, &sourceCol, &source), 0);
    EXPECT_EQ(InkRows(Render(2, 1, 75, 20)).first, -1);

    // Centred, right-aligned and word-wrapped text never overflows.
    for (const auto& [align, flags] : {std::pair<short, std::int32_t>{CDGCellType::kAlignCentre, 0},
                                       {CDGCellType::kAlignRight, 0}, {CDGCellType::kAlignLeft, 2}}) {
        CDGCell cell;
        cell.SetText(QString(30, u'W'));
        cell.SetAlignment(align);
        if (flags != 0)
            cell.SetCellTypeEx(flags);
        m_grid.SetCell(0, 3, &cell);
        // The alignment and flags are printed on failure to tell the three cases apart.
        EXPECT_EQ(normal->GetOverflowSource(nullptr, 1, 3, &sourceCol, &source), 0) << align << " " << flags;
    }
}

TEST(CDGDropListTypeTest, ChoicesAreTheLinesANewlineEnds)
{
    // Only text that a newline ends is a choice: the trailing "C" is dropped until a newline
    // follows it, and an empty string gives no choices.
    EXPECT_EQ(CDGDropListType::SplitChoices("A\nB\nC"), (QStringList{"A", "B"}));
    EXPECT_EQ(CDGDropListType::SplitChoices("A\nB\nC\n"), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(CDGDropListType::SplitChoices("").isEmpty());
}

TEST_F(CellTypeTest, DropListOpensFifteenLinesAndMovesUpAtTheBottom)
{
    QString label;
    // Twenty choices, each ending in a newline, so all twenty count.
    for (int i = 0; i < 20; ++i)
        label += QString("choice %1\n").arg(i);
    CDGCell cell;
    cell.SetCellType(1);
    cell.SetLabelText(label);
    m_grid.SetCell(1, 9, &cell);
    // The list opens for the current cell, so the cell in the last row is made current first.
    ASSERT_EQ(m_grid.GotoCell(1, 9), 0);
    auto* type = static_cast<CDGDropListType*>(m_grid.GetCellTypeByIndex(1));
    type->OpenList();
    CDGLstBox* list = type->GetListBox();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 20);
    const int lineHeight = QFontMetrics(QApplication::font()).height();
    // Twenty choices are capped at 15 visible lines plus 6 pixels.
    EXPECT_EQ(list->height(), 15 * lineHeight + 6);
    // The cell sits in the last row, so the list is moved up until its bottom meets the cell
    // area's bottom; QRect's bottom is inclusive, hence the + 1.
    EXPECT_EQ(list->geometry().bottom() + 1, m_grid.GetCellArea()->height());
    EXPECT_EQ(list->x(), 75 + 10);
    // The list is a child of the cell area, so its coordinates are cell-area coordinates.
    EXPECT_EQ(list->parentWidget(), m_grid.GetCellArea());
    type->CloseList();

    // With the opening refused, OpenList leaves no list box behind.
    m_grid.refuseOpening = true;
    type->OpenList();
    EXPECT_EQ(type->GetListBox(), nullptr);
}

TEST_F(CellTypeTest, ButtonClosesTheListAndTheFocusLossClickDoesNotReopen)
{
    CDGCell cell;
    cell.SetCellType(1);
    cell.SetLabelText("A\nB\n");
    m_grid.SetCell(2, 2, &cell);
    ASSERT_EQ(m_grid.GotoCell(2, 2), 0);
    auto* type = static_cast<CDGDropListType*>(m_grid.GetCellTypeByIndex(1));
    DGRect rect;
    m_grid.GetCellRect(2, 2, &rect);
    // The button sits at the cell's right edge and the text at its left, so these points hit each
    // part of the cell.
    QPoint onButton(rect.right - 3, rect.top + 5);
    QPoint onText(rect.left + 5, rect.top + 5);

    // A click on the text returns 0 and opens nothing; a click on the button returns 1 and opens
    // the list, and the next one closes it.
    EXPECT_EQ(type->OnClicked(2, 2, true, &rect, &onText), 0);
    EXPECT_EQ(type->GetListBox(), nullptr);
    EXPECT_EQ(type->OnClicked(2, 2, true, &rect, &onButton), 1);
    ASSERT_NE(type->GetListBox(), nullptr);
    EXPECT_EQ(type->OnClicked(2, 2, true, &rect, &onButton), 0);    // closes
    EXPECT_EQ(type->GetListBox(), nullptr);

    // The list loses the focus to a click on the button: that click does not reopen it.
    EXPECT_EQ(type->OnClicked(2, 2, true, &rect, &onButton), 1);
    CDGLstBox* list = type->GetListBox();
    ASSERT_NE(list, nullptr);
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    // A mouse-reason focus loss happens when the list is left by clicking, here on the button
    // itself.
    QApplication::sendEvent(list, &out);
    // -2 records that the list just closed this way; the next button click only clears that mark
    // and returns 0.
    EXPECT_EQ(type->GetOpenColumn(), -2);
    EXPECT_EQ(type->OnClicked(2, 2, true, &rect, &onButton), 0);
    EXPECT_EQ(type->GetListBox(), nullptr);
    EXPECT_EQ(type->OnClicked(2, 2, true, &rect, &onButton), 1);    // the next click opens it again
    EXPECT_NE(type->GetListBox(), nullptr);
    type->CloseList();
}

TEST_F(CellTypeTest, ListBoxEnterChoosesOrCloses)
{
    CDGCell cell;
    cell.SetCellType(1);
    cell.SetLabelText("Alpha\nBeta\n");
    m_grid.SetCell(0, 0, &cell);
    auto* type = static_cast<CDGDropListType*>(m_grid.GetCellTypeByIndex(1));

    type->OpenList();
    ASSERT_NE(type->GetListBox(), nullptr);
    // With no current row and no selection, Enter has nothing to choose, so it closes the list and
    // the cell text stays null.
    type->GetListBox()->setCurrentRow(-1);
    type->GetListBox()->clearSelection();
    QTest::keyClick(type->GetListBox(), Qt::Key_Return);
    EXPECT_EQ(type->GetListBox(), nullptr);
    EXPECT_EQ(m_grid.GetCellText(0, 0), nullptr);

    type->OpenList();
    // Row 1 is "Beta"; Enter writes it into the cell and closes the list.
    type->GetListBox()->setCurrentRow(1);
    QTest::keyClick(type->GetListBox(), Qt::Key_Return);
    EXPECT_EQ(type->GetListBox(), nullptr);
    ASSERT_NE(m_grid.GetCellText(0, 0), nullptr);
    EXPECT_EQ(*m_grid.GetCellText(0, 0), "Beta");
    std::vector<std::int32_t> codes;
    for (const auto& note : m_grid.notes)
        codes.push_back(note.first);
    // The codes cover both openings and the choice, in the order the type sent them.
    EXPECT_EQ(codes, (std::vector<std::int32_t>{100, 100, 102, 101, 103}));
}

TEST_F(CellTypeTest, SpaceCyclesACheckBox)
{
    CDGCell cell;
    cell.SetCellType(2);
    cell.SetNumber(0);
    m_grid.SetCell(3, 4, &cell);
    // Keys only act on the current cell, as the call on column 2 further down shows.
    ASSERT_EQ(m_grid.GotoCell(3, 4), 0);
    CDGCellType* box = m_grid.GetCellTypeByIndex(2);
    std::vector<double> values;
    for (int i = 0; i < 2; ++i) {
        // 32 is the space key; each press returns 1 and flips the stored number, so 0 becomes 1
        // and then 0 again.
        unsigned key = 32;
        EXPECT_EQ(box->OnCharacter(3, 4, &key), 1);
        CDGCell stored;
        m_grid.GetCell(3, 4, &stored);
        values.push_back(stored.GetNumber());
    }
    EXPECT_EQ(values, (std::vector<double>{1, 0}));
    // The last note after a toggle carries code 53 with parameter 0.
    EXPECT_EQ(m_grid.notes.back(), (std::pair<std::int32_t, std::intptr_t>{53, 0}));

    // Any number other than 0 counts as checked, so a space turns 5 into 0.
    cell.SetNumber(5);
    m_grid.SetCell(3, 4, &cell);
    unsigned key = 32;
    box->OnCharacter(3, 4, &key);
    CDGCell stored;
    m_grid.GetCell(3, 4, &stored);
    EXPECT_EQ(stored.GetNumber(), 0);

    unsigned other = 'a';
    EXPECT_EQ(box->OnCharacter(3, 4, &other), 0);
    EXPECT_EQ(box->OnCharacter(2, 4, &key), 0);    // not the current cell

    // A click toggles only inside the box and only on the way down.
    DGRect rect{0, 0, 75, 20};
    // For a 20-high cell the box is 12 wide at left 3 and top 4, so (7, 10) is inside and (40, 10)
    // is not.
    QPoint inside(7, 10);
    QPoint outside(40, 10);
    EXPECT_EQ(box->OnClicked(3, 4, true, &rect, &outside), 0);
    // A release returns 0 even inside the box; only the press toggles, here from 0 to 1.
    EXPECT_EQ(box->OnClicked(3, 4, false, &rect, &inside), 0);
    EXPECT_EQ(box->OnClicked(3, 4, true, &rect, &inside), 1);
    m_grid.GetCell(3, 4, &stored);
    EXPECT_EQ(stored.GetNumber(), 1);
}

TEST_F(CellTypeTest, CheckBoxSizes)
{
    auto* box = static_cast<CDGCheckBoxType*>(m_grid.GetCellTypeByIndex(2));
    const struct {
        int height;
        int size;
    } cases[] = {{11, 5}, {12, 6}, {18, 12}, {40, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const DGRect rect = box->GetBoxRect({0, 0, 75, c.height});
        EXPECT_EQ(rect.Width(), c.size);
        EXPECT_EQ(rect.Height(), c.size);
        EXPECT_EQ(rect.left, 3);
        // The box is centred vertically, so with height 11 and size 5 its top is (11 - 5) / 2 = 3.
        EXPECT_EQ(rect.top, (c.height - c.size) / 2);
    }
    // No outline is drawn for a box of 5 pixels, one is from 6 on.
    CDGCell cell;
    cell.SetCellType(2);
    m_grid.SetCell(0, 5, &cell);
    // Grid lines are switched off so that any ink comes from the box alone.
    m_grid.GetGridInfo()->m_gridLines = 0;
    EXPECT_EQ(InkRows(Render(0, 5, 75, 11)).first, -1);
    EXPECT_GE(InkRows(Render(0, 5, 75, 12)).first, 0);
}

// A checked box on the screen and on paper (drawn scaled 4 times, as the print job does): a cross or, with 0x1000,
// a tick, with the caption unless 0x800 says none; the mark stays inside the box.
TEST_F(CellTypeTest, CheckBoxMarkAndCaptionFollowTheStyleFlags)
{
    // Grid lines off: any ink left in the image comes from the box or its caption.
    m_grid.GetGridInfo()->m_gridLines = 0;
    auto* type = static_cast<CDGCheckBoxType*>(m_grid.GetCellTypeByIndex(2));
    const struct {
        std::int32_t flags;
        bool tick;
        bool caption;
    } cases[] = {{0, false, true}, {0x1000, true, true}, {0x800, false, false}, {0x1800, true, false}};
    for (const bool printed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("flags %1 %2").arg(c.flags, 0, 16).arg(printed ? "printed" : "screen").toStdString());
            CDGCell cell;
            cell.SetCellType(2);
            cell.SetNumber(1);
            cell.SetLabelText(QStringLiteral("Calibrated"));
            cell.SetCellTypeEx(c.flags);
            m_grid.SetCell(0, 5, &cell);
            // The printed case draws into an image 4 times as large with DrawScaled, so the box is
            // 48 pixels wide and every margin below is scaled too.
            const int scale = printed ? 4 : 1;
            QImage image(150 * scale, 20 * scale, QImage::Format_RGB32);
            image.fill(Qt::white);
            DGRect box;
            {
                // The painter lives in its own block, so it is finished before the pixels are
                // read.
                QPainter painter(&image);
                CDGCell effective;
                m_grid.GetEffectiveCell(0, 5, &effective);
                DGRect rect{0, 0, image.width(), image.height()};
                type->SetPrinting(printed);
                if (printed)
                    type->DrawScaled(&painter, &rect, 0, 5, &effective);
                else
                    type->Draw(&painter, &rect, 0, 5, &effective, 0, 0);
                box = type->GetBoxRect(rect);
                // Printing is switched back off so that later on-screen draws are not drawn as if
                // printed.
                type->SetPrinting(false);
            }
            ASSERT_EQ(box.Width(), 12 * scale);
            const auto inked = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
            // Ink between the box and where a caption would start, or above or below the box: a stray mark.
            int strays = 0;
            int captionInk = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (!inked(x, y))
                        continue;
                    const bool inBox = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                    // Ink from 3 scaled pixels right of the box counts as caption; ink elsewhere
                    // outside the box counts as a stray mark.
                    if (x >= box.right + 3 * scale)
                        ++captionInk;
                    else if (!inBox)
                        ++strays;
                }
            EXPECT_EQ(strays, 0);
            EXPECT_EQ(captionInk > 0, c.caption);
            // Inside the outline: a cross crosses the upper left quarter, a tick leaves it empty.
            const int inner = box.Width() - 4 * scale;
            const auto inkIn = [&](double fromX, double toX, double fromY, double toY) {
                int count = 0;
                for (int y = box.top + 2 * scale + static_cast<int>(fromY * inner);
                     y < box.top + 2 * scale + static_cast<int>(toY * inner); ++y)
                    for (int x = box.left + 2 * scale + static_cast<int>(fromX * inner);
                         x < box.left + 2 * scale + static_cast<int>(toX * inner); ++x)
                        count += inked(x, y) ? 1 : 0;
                return count;
            };
            // A cross reaches the upper-left area (the first 40 % across, 35 % down); a tick does
            // not. Both marks reach the upper-right half.
            EXPECT_EQ(inkIn(0, 0.4, 0, 0.35) > 0, !c.tick);
            EXPECT_GT(inkIn(0.5, 1, 0, 0.5), 0);
        }
    }

    // Unchecked: the outline only.
    CDGCell cell;
    cell.SetCellType(2);
    cell.SetNumber(0);
    cell.SetCellTypeEx(0x1800);
    m_grid.SetCell(0, 5, &cell);
    const QImage empty = Render(0, 5, 75, 20);
    const DGRect box = type->GetBoxRect({0, 0, 75, 20});
    // Stepping one pixel in from each side skips the outline, so every interior pixel of an
    // unchecked box must stay lighter than gray 128.
    for (int y = box.top + 1; y < box.bottom - 1; ++y)
        for (int x = box.left + 1; x < box.right - 1; ++x)
            ASSERT_GT(qGray(empty.pixel(x, y)), 128) << x << "," << y;
}

TEST_F(CellTypeTest, WrappedTextAlignsToTheBottom)
{
    // Grid lines are off so the first and last inked rows come from the text alone.
    m_grid.GetGridInfo()->m_gridLines = 0;
    CDGCell cell;
    cell.SetText("word word word word word word");
    cell.SetCellTypeEx(CDGCellType::kStyleWordWrap);
    cell.SetAlignment(CDGCellType::kAlignLeft | CDGCellType::kAlignBottom);
    m_grid.SetCell(0, 6, &cell);
    // The same wrapped text is drawn bottom-aligned and then top-aligned in a 100-high cell, and
    // the inked rows are compared.
    const auto bottom = InkRows(Render(0, 6, 75, 100));
    cell.SetAlignment(CDGCellType::kAlignLeft);
    m_grid.SetCell(0, 6, &cell);
    const auto top = InkRows(Render(0, 6, 75, 100));
    ASSERT_GE(top.first, 0);
    ASSERT_GE(bottom.first, 0);
    // Top-aligned text starts within 10 pixels of the top; bottom-aligned text ends within 10
    // pixels of the bottom.
    EXPECT_LT(top.first, 10);
    EXPECT_GT(bottom.second, 100 - 10);
    // Several lines: the block keeps its height, only its place changes.
    EXPECT_GT(bottom.second - bottom.first, QFontMetrics(QApplication::font()).height());
    EXPECT_EQ(bottom.second - bottom.first, top.second - top.first);
}

} // namespace
