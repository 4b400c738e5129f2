#include "graphlib/CGraphPointList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// "p10 g p12": points by time, gap markers as "g".
std::string Describe(const CGraphPointList& list)
{
    std::string text;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        if (!text.empty())
            text += ' ';
        text += list[i].IsGap() ? std::string("g") : "p" + std::to_string(list[i].time);
    }
    return text;
}

}

TEST(CGraphPointListTest, GapMarkerAtTwoStepsButNotAtOneAndAHalf)
{
    CGraphPointList list;
    ASSERT_TRUE(list.Append(100, 1, 2.0f, true, 1200));
    EXPECT_EQ(Describe(list), "p100");
    ASSERT_TRUE(list.Append(103, 1, 2.0f, true, 1200));
    EXPECT_EQ(Describe(list), "p100 p103");
    ASSERT_TRUE(list.Append(107, 1, 2.0f, true, 1200));
    EXPECT_EQ(Describe(list), "p100 p103 g p107");
}

TEST(CGraphPointListTest, ThinningKeepsTheFirstAndNewestOfADenseRun)
{
    struct Case
    {
        float step;
        bool thin;
        const char* expected;
    };
    const Case cases[] = {
        {5.0f, true, "p10 p12"},
        {1.0f, true, "p10 p11 p12"},
        {5.0f, false, "p10 p11 p12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " thin " << c.thin);
        CGraphPointList list;
        for (CTime t : {10, 11, 12})
            ASSERT_TRUE(list.Append(t, 0, c.step, c.thin, 1200));
        EXPECT_EQ(Describe(list), c.expected);
    }
}

TEST(CGraphPointListTest, ThinningNeverRemovesAPointAfterAGap)
{
    CGraphPointList list;
    for (CTime t : {0, 20, 21})
        ASSERT_TRUE(list.Append(t, 0, 5.0f, true, 1200));
    EXPECT_EQ(Describe(list), "p0 g p20 p21");
}

TEST(CGraphPointListTest, PointNotNewerThanTheNewestIsRefused)
{
    CGraphPointList list;
    ASSERT_TRUE(list.Append(50, 1, 1.0f, true, 1200));
    EXPECT_FALSE(list.Append(50, 2, 1.0f, true, 1200));
    EXPECT_FALSE(list.Append(49, 2, 1.0f, true, 1200));
    EXPECT_EQ(Describe(list), "p50");
    EXPECT_EQ(list[0].value, 1.0f);
}

TEST(CGraphPointListTest, HoldKeepsTheNewestOlderPointAsLeftAnchor)
{
    CGraphPointList list;
    for (CTime t : {0, 1, 2, 3, 4})
        ASSERT_TRUE(list.Append(t, 0, 1.0f, true, 2));
    // At 4 the points 2..4 are young enough; 1 stays as the anchor, 0 goes.
    EXPECT_EQ(Describe(list), "p1 p2 p3 p4");
}

TEST(CGraphPointListTest, HoldDropsAGapMarkerAnchor)
{
    CGraphPointList list;
    for (CTime t : {0, 1, 10, 11, 12})
        ASSERT_TRUE(list.Append(t, 0, 1.0f, true, 2));
    // Before 10 stands a gap marker: it goes with everything older.
    EXPECT_EQ(Describe(list), "p10 p11 p12");
}

TEST(CGraphPointListTest, LongHoldKeepsEveryPoint)
{
    CGraphPointList list;
    const std::int64_t twoYears = 2 * 366 * 86400;
    for (CTime t = 0; t <= twoYears; t += 86400)
        ASSERT_TRUE(list.Append(t, 0, 86400.0f, true, twoYears));
    EXPECT_EQ(list.Size(), static_cast<std::size_t>(twoYears / 86400 + 1));
    EXPECT_EQ(list.Front().time, 0);
}

TEST(CGraphPointListTest, NewStepRebuildsTheGapMarkers)
{
    CGraphPointList list;
    for (CTime t : {0, 3, 4, 10})
        ASSERT_TRUE(list.Append(t, 0, 1.0f, false, 1200));
    EXPECT_EQ(Describe(list), "p0 g p3 p4 g p10");
    list.SetStep(3.0f);
    EXPECT_EQ(Describe(list), "p0 p3 p4 g p10");
}

TEST(CGraphPointListTest, RangeEndReachesTheRightEdge)
{
    CGraphPointList list;
    for (CTime t : {0, 10, 20, 40})
        ASSERT_TRUE(list.Append(t, 0, 10.0f, false, 1200));
    ASSERT_EQ(Describe(list), "p0 p10 p20 g p40");
    struct Case
    {
        CTime end;
        const char* expected;
    };
    // The point after the newest shown one ends the range unless a gap marker stands between.
    const Case cases[] = {{15, "p20"}, {10, "p20"}, {25, "p20"}, {5, "p10"}, {45, "p40"}, {-5, "p40"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        const std::size_t last = list.RangeLast(c.end);
        ASSERT_LT(last, list.Size());
        EXPECT_EQ("p" + std::to_string(list[last].time), c.expected);
    }
}

TEST(CGraphPointListTest, SummariesAgreeWithThePointsAfterThinningTrimmingAndSteps)
{
    CGraphPointList list;
    unsigned seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    CTime t = 0;
    const auto check = [&list, &next] {
        for (int k = 0; k < 200 && list.Size() > 0; ++k) {
            const std::size_t from = next() % list.Size();
            const std::size_t to = from + next() % (list.Size() - from);
            float min = 1e30f;
            float max = -1e30f;
            list.WidenBounds(from, to, min, max);
            float expectedMin = 1e30f;
            float expectedMax = -1e30f;
            for (std::size_t i = from; i <= to; ++i) {
                if (!list[i].IsGap()) {
                    expectedMin = std::min(expectedMin, list[i].value);
                    expectedMax = std::max(expectedMax, list[i].value);
                }
            }
            ASSERT_EQ(min, expectedMin) << from << ".." << to;
            ASSERT_EQ(max, expectedMax) << from << ".." << to;
            std::size_t gap = from;
            while (gap < list.Size() && !list[gap].IsGap())
                ++gap;
            ASSERT_EQ(list.NextGap(from), gap) << from;
        }
    };
    // Dense runs thin, long steps put gap markers, the hold trims the front; enough entries for several levels of
    // summaries.
    for (int i = 0; i < 60000; ++i) {
        t += 1 + static_cast<CTime>(next() % 4 == 0 ? next() % 30 : 0);
        list.Append(t, static_cast<float>(next() % 1000) - 500, 3.0f, true, 200000);
    }
    ASSERT_GT(list.Size(), 5000u);
    ASSERT_LT(list.Front().time, t - 100000);
    check();
    list.SetStep(10.0f);
    check();
}
