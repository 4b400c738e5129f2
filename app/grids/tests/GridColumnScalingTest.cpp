/*
 * Checks the arithmetic that fits grid columns to a resized window. ColumnAreaWidthFor takes the
 * client width, the frame, the current column area and the narrowest column's width, and returns
 * the new column area, or nothing when the area should stay as it is. ScaledColumnWidths scales
 * each width to that area, truncating each one. ShareWidthsByNeed gives every column its need and
 * then shares the extra room by weight. KeepsEveryColumn compares the old and the scaled widths
 * and reports whether any column that had width would drop to zero.
 */
#include "app/grids/GridColumnScaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// Columns 30/30/40 fitted to a column area of 100 pixels in a window with a frame of 40.
constexpr int kFrame = 40;
// The current sum of the column widths; a client width of kFrame + kArea leaves the columns as
// they are.
constexpr int kArea = 100;
// The narrowest of the 30/30/40 columns. One pixel of this column is the step by which the area
// changes.
constexpr int kNarrowest = 30;

// Widening is refused until the narrowest column would reach 31. Client areas of 101 and 103 give
// no change; 104 gives 104.
TEST(GridColumnScalingTest, WideningWaitsForTheNarrowestColumnToGainAPixel)
{
    // 31/30 of 100 is 103.33, so the threshold is 104 pixels of column area.
    struct Case {
        int clientWidth;
        std::optional<int> area;
    };
    // The exact current width gives nullopt, so an unchanged window never rescales.
    const Case cases[] = {
        {kFrame + kArea, std::nullopt},
        {kFrame + kArea + 1, std::nullopt},
        {kFrame + 103, std::nullopt},
        {kFrame + 104, 104},
        {kFrame + 150, 150},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnAreaWidthFor(c.clientWidth, kFrame, kArea, kNarrowest), c.area) << c.clientWidth;
}

// 150/100 turns 30 into 45 and 40 into 60. These divide evenly, so nothing is left over.
TEST(GridColumnScalingTest, WideningBeyondTheThresholdFillsTheNewWidthExactly)
{
    const std::vector<int> widths{30, 30, 40};
    const auto area = ColumnAreaWidthFor(kFrame + 150, kFrame, kArea, kNarrowest);
    ASSERT_TRUE(area.has_value());
    const std::vector<int> scaled = ScaledColumnWidths(widths, *area);
    EXPECT_EQ(scaled, (std::vector<int>{45, 45, 60}));
    EXPECT_EQ(std::accumulate(scaled.begin(), scaled.end(), 0), 150);
}

// With 96: 30 becomes 28.8 and is truncated to 28, and 40 becomes 38. The columns sum to 94, which
// leaves 2 pixels at the right.
TEST(GridColumnScalingTest, NarrowingByOnePixelTakesAtLeastOneNarrowestColumnStep)
{
    const std::vector<int> widths{30, 30, 40};
    const auto area = ColumnAreaWidthFor(kFrame + kArea - 1, kFrame, kArea, kNarrowest);
    ASSERT_TRUE(area.has_value());
    // 29/30 of 100, truncated: the gap at the right is at most that one step.
    EXPECT_EQ(*area, 96);
    const std::vector<int> scaled = ScaledColumnWidths(widths, *area);
    EXPECT_LT(*std::min_element(scaled.begin(), scaled.end()), kNarrowest);
    EXPECT_LE(std::accumulate(scaled.begin(), scaled.end(), 0), *area);
}

// When the stepped width fits, it is used: 97 available gives 96. When it does not fit, the whole
// available width is used: 60 gives 60.
TEST(GridColumnScalingTest, NarrowingNeverLeavesTheAreaWiderThanTheWindow)
{
    EXPECT_EQ(ColumnAreaWidthFor(kFrame + 60, kFrame, kArea, kNarrowest), 60);
    EXPECT_EQ(ColumnAreaWidthFor(kFrame + 97, kFrame, kArea, kNarrowest), 96);
}

// With no columns the narrowest width equals the area, so one step is a single pixel and the area
// follows the window exactly.
TEST(GridColumnScalingTest, NoColumnsUseTheAreaAsNarrowestWidth)
{
    EXPECT_EQ(ColumnAreaWidthFor(kFrame + 99, kFrame, kArea, kArea), 99);
    EXPECT_EQ(ColumnAreaWidthFor(kFrame + 101, kFrame, kArea, kArea), 101);
}

// A zero narrowest width or a zero area would give a zero step or ratio, so both return nullopt at
// every width. Zero widths scale to zero.
TEST(GridColumnScalingTest, AZeroWidthColumnOrAreaIsNeverScaled)
{
    for (int clientWidth : {kFrame + 10, kFrame + kArea - 1, kFrame + 500}) {
        EXPECT_EQ(ColumnAreaWidthFor(clientWidth, kFrame, kArea, 0), std::nullopt);
        EXPECT_EQ(ColumnAreaWidthFor(clientWidth, kFrame, 0, kNarrowest), std::nullopt);
    }
    EXPECT_EQ(ScaledColumnWidths({0, 0}, 150), (std::vector<int>{0, 0}));
}

// At 151, 45.3/45.3/60.4 truncate to 45/45/60 and the spare pixel is left unassigned. Widths that
// already sum to the area come back unchanged.
TEST(GridColumnScalingTest, ScalingTruncatesEachWidthAndLeavesTheRemainder)
{
    EXPECT_EQ(ScaledColumnWidths({30, 30, 40}, 150), (std::vector<int>{45, 45, 60}));
    EXPECT_EQ(ScaledColumnWidths({30, 30, 40}, 151), (std::vector<int>{45, 45, 60}));
    EXPECT_EQ(ScaledColumnWidths({20, 26, 26, 26}, 98), (std::vector<int>{20, 26, 26, 26}));
}

// With 303 the extra is 103. By weight 25/25/50 it gives 25.75/25.75/51.5, truncated to 25/25/51
// (101). The 2 pixels left go to the last weighted column, giving 75/145/83.
TEST(GridColumnScalingTest, EveryColumnGetsItsNeedAndTheRoomBeyondGoesByWeight)
{
    struct Case {
        const char* what;
        std::vector<int> weights;
        int area;
        std::vector<int> widths;
    };
    const std::vector<int> needs{50, 120, 30};
    const Case cases[] = {
        {"exactly the needs", {25, 25, 50}, 200, {50, 120, 30}},
        {"the extra by weight, the remainder to the last weighted column", {25, 25, 50}, 303, {75, 145, 83}},
        {"the extra to the one weighted column", {0, 1, 0}, 260, {50, 180, 30}},
        {"too narrow: the needs, nothing cut", {25, 25, 50}, 120, {50, 120, 30}},
        {"no weight: the needs", {0, 0, 0}, 400, {50, 120, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShareWidthsByNeed(needs, c.weights, c.area), c.widths);
    }
}

// A column that had width but scales to 0 fails the check: {2, 1000} at 400 gives 2·400/1002 =
// 0.8, which truncates to 0. A column that was already 0 may stay 0, as {0, 30} shows.
TEST(GridColumnScalingTest, AStepThatWouldCollapseAColumnIsDetected)
{
    // A one-pixel column makes the narrowing ratio 0: every column would vanish.
    const std::vector<int> widths{1, 99};
    const auto area = ColumnAreaWidthFor(kFrame + kArea - 1, kFrame, kArea, 1);
    ASSERT_TRUE(area.has_value());
    EXPECT_FALSE(KeepsEveryColumn(widths, ScaledColumnWidths(widths, *area)));
    EXPECT_FALSE(KeepsEveryColumn({2, 1000}, ScaledColumnWidths({2, 1000}, 400)));
    EXPECT_TRUE(KeepsEveryColumn({30, 30, 40}, ScaledColumnWidths({30, 30, 40}, 96)));
    EXPECT_TRUE(KeepsEveryColumn({0, 30}, {0, 20}));
}

}
