/*
 * Checks CGraphPointList against hand-worked sequences. Appends refuse times that are not after
 * the newest, put a gap marker before a point at least two steps after the previous one, thin
 * dense runs, and trim entries older than the hold while keeping one anchor. RangeLast,
 * LowerBound, NextGap, GapsFrom and WidenBounds are compared with plain loops over the same
 * entries, also after SetStep rebuilds the markers and across many appends while the front is
 * trimmed.
 */
#include "graphlib/CGraphPointList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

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
    // Step 2: 100 to 103 is 1.5 steps and gets no marker; 103 to 107 is exactly two steps, so a
    // marker goes before 107.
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
    // At step 5 points one second apart are a dense run and 11 goes, leaving the first and newest;
    // at step 1 the spacing equals the step, which is not dense; with thinning off nothing goes.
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
    // 0 to 20 is four steps, so a marker stands before 20; 20 and 21 are dense, but 20 stays as
    // the first point after the marker.
    for (CTime t : {0, 20, 21})
        ASSERT_TRUE(list.Append(t, 0, 5.0f, true, 1200));
    EXPECT_EQ(Describe(list), "p0 g p20 p21");
}

TEST(CGraphPointListTest, PointNotNewerThanTheNewestIsRefused)
{
    CGraphPointList list;
    ASSERT_TRUE(list.Append(50, 1, 1.0f, true, 1200));
    // An equal time is refused like an older one, and the stored value 1 is not overwritten.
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
    // 732 daily steps, each exactly one step, so there are no markers and no thinning; at the last
    // point the hold reaches back to time 0, so all 733 entries remain.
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
    // At step 3, 0 to 3 is one step and loses its marker, while 4 to 10 is two steps and keeps
    // one.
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
        // End 10 counts point 10 as shown, so 20 ends the range; end 25 stops at 20 because a
        // marker follows; end -5, before every point, gives the last entry.
        const std::size_t last = list.RangeLast(c.end);
        ASSERT_LT(last, list.Size());
        EXPECT_EQ("p" + std::to_string(list[last].time), c.expected);
    }
}

TEST(CGraphPointListTest, SummariesAgreeWithThePointsAfterThinningTrimmingAndSteps)
{
    CGraphPointList list;
    unsigned seed = 12345;
    // Fixed-seed linear congruential generator, so runs repeat; each call gives 0..32767.
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    CTime t = 0;
    const auto check = [&list, &next] {
        for (int k = 0; k < 200 && list.Size() > 0; ++k) {
            const std::size_t from = next() % list.Size();
            // to is drawn from from..Size()-1, so every range is non-empty and in bounds.
            const std::size_t to = from + next() % (list.Size() - from);
            // Bounds start far outside the values; a range holding only gap markers leaves them as
            // they are, and the expected loop does the same.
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
            // The first marker at or after from, or Size() when there is none.
            std::size_t gap = from;
            while (gap < list.Size() && !list[gap].IsGap())
                ++gap;
            ASSERT_EQ(list.NextGap(from), gap) << from;
        }
    };
    // Dense runs thin, long steps put gap markers, the hold trims the front; enough entries for several levels of
    // summaries.
    for (int i = 0; i < 60000; ++i) {
        // A quarter of the appends skip up to 29 more seconds; a jump of 6 or more is two steps of
        // 3 and gets a marker, while single seconds form dense runs.
        t += 1 + static_cast<CTime>(next() % 4 == 0 ? next() % 30 : 0);
        list.Append(t, static_cast<float>(next() % 1000) - 500, 3.0f, true, 200000);
    }
    ASSERT_GT(list.Size(), 5000u);
    ASSERT_LT(list.Front().time, t - 100000);
    check();
    // After SetStep(10) only jumps of 20 or more keep a marker, and the same checks must still
    // hold.
    list.SetStep(10.0f);
    check();
}

// Many blocks of entries, the oldest dropped as the hold passes them: every entry stays where a plain list of the
// same appends has it, and searches and the gap markers agree with that list.
TEST(CGraphPointListTest, EntriesOverManyBlocksMatchAPlainListWhileTheFrontIsTrimmed)
{
    CGraphPointList list;
    std::deque<TG_Point> expected;
    constexpr std::int64_t kHold = 50000;
    // Times go 0, then 10 with a marker before it, 12, 14 … 36, then 46 with another marker: a
    // 10-second jump whenever t/7 is a multiple of 5.
    for (CTime t = 0; t < 200000; t += (t / 7) % 5 == 0 ? 10 : 2) {
        const float value = static_cast<float>(t % 997);
        ASSERT_TRUE(list.Append(t, value, 2.0f, false, kHold));
        // The plain list gets a marker whenever the jump exceeds 3, i.e. two steps of 2; the
        // marker carries the previous point's time, value 0 and 1 in its third field.
        if (!expected.empty() && expected.back().time + 3 < t)
            expected.push_back(TG_Point{expected.back().time, 0.0f, 1});
        expected.push_back(TG_Point{t, value, 0});
        // The newest point older than the hold stays as the anchor, a gap marker before it does not.
        std::size_t first = 0;
        while (first < expected.size() && expected[first].time < t - kHold)
            ++first;
        if (first > 0)
            expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(
                                                                   expected[first - 1].IsGap() ? first : first - 1));
    }
    ASSERT_EQ(list.Size(), expected.size());
    std::vector<std::size_t> gaps;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(list[i].time, expected[i].time) << i;
        ASSERT_EQ(list[i].value, expected[i].value) << i;
        ASSERT_EQ(list[i].IsGap(), expected[i].IsGap()) << i;
        if (expected[i].IsGap())
            gaps.push_back(i);
    }
    ASSERT_FALSE(gaps.empty());
    std::vector<std::size_t> walked;
    // The cursor must visit exactly the marker indices, in order, and stop at Size().
    for (CGraphPointList::GapCursor cursor = list.GapsFrom(0); cursor.Index() < list.Size(); cursor.Next())
        walked.push_back(cursor.Index());
    EXPECT_EQ(walked, gaps);
    // Times before, at and past both ends and one inside; a time past the newest must give Size().
    for (CTime t : {expected.front().time - 1, expected.front().time, expected[expected.size() / 2].time + 1,
                    expected.back().time, expected.back().time + 1}) {
        SCOPED_TRACE(t);
        const auto lower = std::partition_point(expected.begin(), expected.end(),
                                                [t](const TG_Point& entry) { return entry.time < t; });
        // The first entry whose time is not below t, as partition_point finds on the plain list.
        EXPECT_EQ(list.LowerBound(t), static_cast<std::size_t>(lower - expected.begin()));
    }
}
