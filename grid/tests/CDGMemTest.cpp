#include "grid/CDGMem.h"

#include "grid/CDGCell.h"

#include <gtest/gtest.h>

namespace {

QString Stored(CDGMem& mem, int col, std::int32_t row)
{
    CDGCell cell;
    cell.SetPropertyMask(0);
    if (mem.GetCell(col, row, &cell) != 0)
        return "<none>";
    const QString* text = cell.GetText();
    return text != nullptr ? *text : QString("<no text>");
}

void Store(CDGMem& mem, int col, std::int32_t row, const QString& text)
{
    CDGCell cell;
    cell.SetText(text);
    ASSERT_EQ(mem.SetCell(col, row, &cell), 0);
}

TEST(CDGMemTest, StoresAnywhereIncludingHeadingIndexesAndJumps)
{
    CDGMem mem;
    EXPECT_EQ(Stored(mem, 0, 0), "<none>");
    Store(mem, -1, -1, "corner");
    Store(mem, 3, 5, "c3r5");
    Store(mem, -2, 7, "side");
    Store(mem, 0, 0, "origin");
    EXPECT_EQ(Stored(mem, -1, -1), "corner");
    EXPECT_EQ(Stored(mem, 3, 5), "c3r5");
    EXPECT_EQ(Stored(mem, -2, 7), "side");
    EXPECT_EQ(Stored(mem, 0, 0), "origin");
    EXPECT_EQ(Stored(mem, 2, 5), "<none>");    // node on the way, no cell
    EXPECT_EQ(Stored(mem, 9, 5), "<none>");    // past the row's end
    EXPECT_EQ(Stored(mem, 0, 100), "<none>");  // past the last row
    EXPECT_EQ(Stored(mem, 3, 5), "c3r5");      // the cursor recovers after a miss

    // A store replaces the cell with a copy: its mask too.
    CDGCell bordered;
    bordered.SetBorderStyle(4096);
    ASSERT_EQ(mem.SetCell(3, 5, &bordered), 0);
    EXPECT_EQ(Stored(mem, 3, 5), "<no text>");

    EXPECT_EQ(mem.Empty(), 0);
    EXPECT_EQ(Stored(mem, -1, -1), "<none>");
}

TEST(CDGMemTest, PrevNonBlankColumn)
{
    CDGMem mem;
    Store(mem, 1, 0, "long text");
    Store(mem, 4, 0, "");    // a node whose cell has no text
    Store(mem, 2, 1, "only");
    const struct {
        int col;
        std::int32_t row;
        int answer;
        int found;
    } cases[] = {
        {3, 0, 0, 1},    // walks left over empty cells
        {9, 0, 0, 1},    // past the row's end: from its last column
        {1, 0, 1, 1},    // the asked column itself never counts
        {2, 1, 1, 2},    // the row's only text is in the asked column
        {2, 7, 1, 2},    // no such row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        int col = c.col;
        EXPECT_EQ(mem.GetPrevNonBlankColumn(&col, c.row), c.answer);
        if (c.answer == 0)
            EXPECT_EQ(col, c.found);
    }
}

TEST(CDGMemTest, LongChainsAreFreedWithoutRecursion)
{
    CDGMem mem;
    Store(mem, 0, 0, "first");
    Store(mem, 0, 300000, "last");
    Store(mem, 200000, 300000, "far right");
    EXPECT_EQ(Stored(mem, 0, 0), "first");
}

} // namespace
