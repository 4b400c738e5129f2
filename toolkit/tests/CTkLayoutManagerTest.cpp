// Tests of the layout solver over a fake container: the side computation, the pass and the declaration calls.
#include "toolkit/CTkLayoutManager.h"

#include "toolkit/tests/FakeLayoutGeometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>

// Lets gtest print TkRect values in failure messages as (left, top, right, bottom).
void PrintTo(const TkRect& rect, std::ostream* out)
{
    *out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}

namespace {

constexpr int kAllSides = LM_SIDE_TOP | LM_SIDE_BOTTOM | LM_SIDE_LEFT | LM_SIDE_RIGHT;

// A manager over a fake container of 200 x 100 client pixels.
class LayoutFixture {
public:
    // The manager takes ownership of the fake through Attach. The raw pointer lets the tests seed
    // the controls and read back what was moved, for as long as the manager keeps the fake.
    LayoutFixture()
    {
        auto geometry = std::make_unique<FakeLayoutGeometry>();
        fake = geometry.get();
        manager.Attach(std::move(geometry));
    }

    CTkLayoutManager manager;
    FakeLayoutGeometry* fake = nullptr;
};

TEST(CTkLayoutManagerTest, LaysOutTheDeclaredCases)
{
    struct Case {
        const char* name;
        std::map<unsigned, TkRect> controls;  // in a client of 200 x 100 when declared
        std::function<void(CTkLayoutManager&)> declare;
        int cx;
        int cy;
        bool result;
        std::map<unsigned, TkRect> expected;  // empty: nothing may move
    };
    // Each case declares its ties against the 200 x 100 client, lays out for cx x cy and compares
    // every control. A control at (150, 70, 190, 90) tied bottom and right keeps 10 pixels to each
    // edge, so at 400 x 300 it lands at (350, 270, 390, 290). A 40000 client is laid out as 32767,
    // so 10-pixel margins end at 32757. Distances of 0 and 1 give 32767 and 32766, with left 32767
    // - 50 = 32717 and top 32766 - 29 = 32737.
    const Case cases[] = {
        {"a minimised container moves nothing",
         {{1, {150, 70, 190, 90}}},
         [](CTkLayoutManager& m) { m.TieChild(1, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME); },
         0, 0, true, {}},
        {"tied bottom and right keeps its size and its distances to the corner",
         {{1, {150, 70, 190, 90}}},
         [](CTkLayoutManager& m) { m.TieChild(1, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME); },
         400, 300, true, {{1, {350, 270, 390, 290}}}},
        {"tied on all four sides grows with the container",
         {{1, {10, 10, 190, 90}}},
         [](CTkLayoutManager& m) { m.TieChild(1, kAllSides, LM_TIE_SAME); },
         400, 300, true, {{1, {10, 10, 390, 290}}}},
        {"a shrinking container shrinks a control tied on all four sides",
         {{1, {10, 10, 190, 90}}},
         [](CTkLayoutManager& m) { m.TieChild(1, kAllSides, LM_TIE_SAME); },
         150, 60, true, {{1, {10, 10, 140, 50}}}},
        {"two controls split at 50 % meet at 150 for a width of 301",
         {{1, {0, 0, 100, 20}}, {2, {100, 0, 200, 20}}},
         [](CTkLayoutManager& m) {
             // 301 * 50 / 100 is 150.5, which becomes 150, and each control keeps its width of
             // 100. In the next case, -50 % of 301 is -150.5, which becomes -150, and the width of
             // 10 puts the right edge at -140.
             m.SetConstraint(1, LM_SIDE_RIGHT, LM_TIE_PROPORTIONAL, 50);
             m.SetConstraint(2, LM_SIDE_LEFT, LM_TIE_PROPORTIONAL, 50);
         },
         301, 100, true, {{1, {50, 0, 150, 20}}, {2, {150, 0, 250, 20}}}},
        {"a proportional side truncates toward zero below the base's near edge",
         {{1, {0, 0, 10, 10}}},
         [](CTkLayoutManager& m) { m.SetConstraint(1, LM_SIDE_LEFT, LM_TIE_PROPORTIONAL, -50); },
         301, 100, true, {{1, {-150, 0, -140, 10}}}},
        {"a control placed next to a sibling follows it",
         {{1, {150, 70, 190, 90}}, {2, {60, 70, 140, 90}}},
         [](CTkLayoutManager& m) {
             // Control 1 keeps 10 pixels to the corner, so at 300 x 200 it is at (250, 170, 290,
             // 190).
             m.TieChild(1, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME);
             // Control 2's right edge follows 1's left edge minus 10, so 250 - 10 = 240. Its
             // bottom matches 1's bottom at 190, and with its size of 80 x 20 kept it lands at
             // (160, 170, 240, 190).
             m.SetConstraint(2, LM_SIDE_RIGHT, LM_TIE_OPPOSITE, -10, 1);
             m.SetConstraint(2, LM_SIDE_BOTTOM, LM_TIE_SAME, 0, 1);
         },
         300, 200, true, {{1, {250, 170, 290, 190}}, {2, {160, 170, 240, 190}}}},
        {"sides tied to each other are a cycle",
         {{1, {0, 0, 50, 20}}, {2, {60, 0, 110, 20}}},
         [](CTkLayoutManager& m) {
             m.SetConstraint(1, LM_SIDE_RIGHT, LM_TIE_OPPOSITE, -10, 2);
             // Control 1's right edge needs 2's left edge and 2's left edge needs 1's right edge,
             // so neither side can be computed first.
             m.SetConstraint(2, LM_SIDE_LEFT, LM_TIE_OPPOSITE, 10, 1);
         },
         400, 300, false, {}},
        {"a cycle through free sides fails too",
         {{1, {0, 0, 50, 20}}, {2, {60, 0, 110, 20}}},
         [](CTkLayoutManager& m) {
             m.SetConstraint(1, LM_SIDE_RIGHT, LM_TIE_SAME, -60, 2);
             // Neither constraint names the other's constrained side; the loop closes only through
             // the free sides, 1's left and 2's right, and the pass is still expected to fail.
             m.SetConstraint(2, LM_SIDE_LEFT, LM_TIE_SAME, 60, 1);
         },
         400, 300, false, {}},
        {"a base that does not exist fails the pass",
         {{1, {10, 10, 50, 30}}},
         [](CTkLayoutManager& m) { m.SetConstraint(1, LM_SIDE_LEFT, LM_TIE_OPPOSITE, 5, 9); },
         400, 300, false, {}},
        {"a free-sided control that does not exist fails the pass",
         {{1, {10, 10, 50, 30}}},
         [](CTkLayoutManager& m) {
             m.TieChild(1, kAllSides, LM_TIE_SAME);
             // Control 7 is missing from the fake. Control 1's own ties could be met, yet the
             // empty expected map requires that it is not moved either.
             m.SetConstraint(7, LM_SIDE_LEFT, LM_TIE_SAME, 10);
         },
         400, 300, false, {}},
        {"a client of 40000 x 40000 is laid out as 32767 x 32767",
         {{1, {10, 10, 190, 90}}},
         [](CTkLayoutManager& m) { m.TieChild(1, kAllSides, LM_TIE_SAME); },
         40000, 40000, true, {{1, {10, 10, 32757, 32757}}}},
        {"edges at 32767 and 32766 are ordinary coordinates",
         {{1, {150, 70, 200, 99}}},
         [](CTkLayoutManager& m) { m.TieChild(1, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME); },
         40000, 40000, true, {{1, {32717, 32737, 32767, 32766}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f;
        f.fake->controls = c.controls;
        // Declarations read the controls' current rects, so the fake is filled before them.
        c.declare(f.manager);
        // Snapshot taken after declaring, to prove that a failed pass or a minimised one changed
        // nothing.
        const std::map<unsigned, TkRect> before = f.fake->controls;

        EXPECT_EQ(f.manager.LayoutForSize(c.cx, c.cy), c.result);

        if (c.expected.empty()) {
            // An empty expected map means no batch was sent at all, not merely that the positions
            // came out equal.
            EXPECT_TRUE(f.fake->batches.empty());
            EXPECT_EQ(f.fake->controls, before);
        } else {
            EXPECT_EQ(f.fake->controls, c.expected);
        }
    }
}

TEST(CTkLayoutManagerTest, AControlConstrainedOnlyLeftAndRightKeepsItsFirstLayoutTopAndHeight)
{
    LayoutFixture f;
    f.fake->controls = {{1, {10, 30, 190, 50}}};
    f.manager.TieChild(1, LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);
    ASSERT_TRUE(f.manager.LayoutForSize(300, 200));
    // Left and right keep 10 pixels to the container's edges. Top 30 and bottom 50 are free and
    // stay as they were.
    EXPECT_EQ(f.fake->controls[1], (TkRect{10, 30, 290, 50}));

    f.fake->controls[1] = {10, 80, 290, 95}; // moved by someone else between the passes
    ASSERT_TRUE(f.manager.LayoutForSize(400, 300));

    // The free top and height come from the first layout, not from the outside move to 80..95.
    EXPECT_EQ(f.fake->controls[1], (TkRect{10, 30, 390, 50}));
}

TEST(CTkLayoutManagerTest, AFailedPassLeavesTheNextOneFreeToSucceed)
{
    LayoutFixture f;
    f.fake->controls = {{1, {0, 0, 50, 20}}, {2, {60, 0, 110, 20}}};
    f.manager.SetConstraint(1, LM_SIDE_RIGHT, LM_TIE_OPPOSITE, -10, 2);
    f.manager.SetConstraint(2, LM_SIDE_LEFT, LM_TIE_OPPOSITE, 10, 1);
    ASSERT_FALSE(f.manager.LayoutForSize(300, 200));

    // Removing 2's left edge breaks the cycle; ClearSides succeeds because that side had been set.
    ASSERT_TRUE(f.manager.ClearSides(2, LM_SIDE_LEFT));
    // With no base, the container is the base: 300 - 10 = 290 for 2's right edge, so 240 with its
    // width of 50. Control 1's right edge follows 2's left edge minus 10, so 230, which gives 180
    // with width 50.
    f.manager.SetConstraint(2, LM_SIDE_RIGHT, LM_TIE_SAME, -10);

    // The failed pass must leave nothing behind that blocks this one.
    EXPECT_TRUE(f.manager.LayoutForSize(300, 200));
    EXPECT_EQ(f.fake->controls[2], (TkRect{240, 0, 290, 20}));
    EXPECT_EQ(f.fake->controls[1], (TkRect{180, 0, 230, 20}));
}

TEST(CTkLayoutManagerTest, AChainOfSiblingsComputesEachSideOnce)
{
    constexpr unsigned kCount = 2000;
    LayoutFixture f;
    for (unsigned id = 1; id <= kCount; ++id)
        f.fake->controls[id] = {0, 0, 10, 20};
    // Declared from the end, so the first entry of the list depends on the whole chain.
    for (unsigned id = kCount; id >= 2; --id)
        ASSERT_TRUE(f.manager.SetConstraint(id, LM_SIDE_LEFT, LM_TIE_OPPOSITE, 1, id - 1));
    ASSERT_TRUE(f.manager.SetConstraint(1, LM_SIDE_LEFT, LM_TIE_SAME, 0));

    // The first pass also reads the free vertical sides; later passes keep them.
    for (std::size_t expectedPerControl : {4u, 2u}) {
        SCOPED_TRACE(expectedPerControl);
        f.fake->computedSides.clear();
        ASSERT_TRUE(f.manager.LayoutForSize(300, 200));

        const std::set<std::pair<unsigned, int>> distinct(f.fake->computedSides.begin(),
                                                          f.fake->computedSides.end());
        // Equal sizes mean that no (control, side) pair was computed twice in the pass.
        EXPECT_EQ(distinct.size(), f.fake->computedSides.size());
        // 2000 controls give 8000 computed sides on the first pass and 4000 on later passes.
        EXPECT_EQ(f.fake->computedSides.size(), kCount * expectedPerControl);
        // The last control starts at 11 * 1999 = 21989 and ends at 21999.
        EXPECT_EQ(f.fake->controls[kCount], (TkRect{11 * (kCount - 1), 0, 11 * (kCount - 1) + 10, 20}));
    }
}

TEST(CTkLayoutManagerTest, EveryEntryIsMovedEveryPassInListOrder)
{
    LayoutFixture f;
    f.fake->controls = {{1, {10, 10, 50, 30}}, {2, {60, 10, 100, 30}}};
    // Control 1's left edge follows 2's right edge plus 10: 100 + 10 = 110, and with its width of
    // 40 the right edge is 150.
    f.manager.SetConstraint(1, LM_SIDE_LEFT, LM_TIE_OPPOSITE, 10, 2);

    ASSERT_TRUE(f.manager.LayoutForSize(200, 100));
    ASSERT_TRUE(f.manager.LayoutForSize(200, 100));

    // One batch per pass, even though the second pass changes nothing.
    ASSERT_EQ(f.fake->batches.size(), 2u);
    for (const auto& batch : f.fake->batches) {
        ASSERT_EQ(batch.size(), 2u);
        EXPECT_EQ(batch[0].controlId, 2u); // the base, added before the child
        EXPECT_EQ(batch[1].controlId, 1u);
    }
    EXPECT_EQ(f.fake->controls[1], (TkRect{110, 10, 150, 30}));
}

TEST(CTkLayoutManagerTest, DeclarationCallsRefuseBadArgumentsWithoutRecording)
{
    LayoutFixture f;
    f.fake->controls = {{1, {10, 10, 50, 30}}, {2, {60, 10, 100, 30}}};

    EXPECT_FALSE(f.manager.TieChild(1, kAllSides, LM_TIE_PROPORTIONAL, 2));
    EXPECT_FALSE(f.manager.TieChild(1, kAllSides, LM_TIE_SAME, 9)); // no such base
    EXPECT_FALSE(f.manager.TieChild(9, kAllSides, LM_TIE_SAME));    // no such child
    EXPECT_FALSE(f.manager.SetConstraint(0, LM_SIDE_LEFT, LM_TIE_SAME, 5, 2));
    EXPECT_FALSE(f.manager.SetConstraint(1, LM_SIDE_LEFT, 4, 5, 2));
    // Refused because none of the failed calls recorded anything for control 1.
    EXPECT_FALSE(f.manager.ClearSides(1, LM_SIDE_LEFT));
    EXPECT_EQ(f.manager.FindEntry(1), -1);
    // Neither control got an entry from the refused calls.
    EXPECT_EQ(f.manager.FindEntry(2), -1);
    EXPECT_EQ(f.manager.EnsureEntry(0, false), -1);
}

TEST(CTkLayoutManagerTest, TieChildRecordsTheCurrentDistances)
{
    struct Case {
        const char* name;
        int sides;
        int type;
        unsigned base;
        TkRect expected; // child (60, 40, 100, 60) and base 2 (10, 10, 50, 30) when tied
    };
    // At tie time the child (60, 40, 100, 60) is 50, 30, 50 and 30 pixels from the same sides of
    // base 2, so after the base moves it lands at (160, 90, 220, 130). Tied to the opposite sides
    // it is 10 pixels past the base's right and bottom edges, giving 180 and 110 with its size of
    // 40 x 20 kept. Tied to the container's top and left it keeps 100 and 60 and does not move.
    const Case cases[] = {
        {"same sides of a sibling", kAllSides, LM_TIE_SAME, 2, {160, 90, 220, 130}},
        {"opposite sides of a sibling", LM_SIDE_TOP | LM_SIDE_LEFT, LM_TIE_OPPOSITE, 2, {180, 110, 220, 130}},
        {"opposite sides of the container", LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_OPPOSITE, 0, {60, 40, 100, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f;
        f.fake->controls = {{1, {60, 40, 100, 60}}, {2, {10, 10, 50, 30}}};
        ASSERT_TRUE(f.manager.TieChild(1, c.sides, c.type, c.base));
        f.fake->controls[2] = {110, 60, 170, 100}; // the base has no constraints and stays where it is now

        ASSERT_TRUE(f.manager.LayoutForSize(400, 300));

        EXPECT_EQ(f.fake->controls[2], (TkRect{110, 60, 170, 100}));
        EXPECT_EQ(f.fake->controls[1], c.expected);
    }
}

TEST(CTkLayoutManagerTest, TieDefaultKeepsTheTopLeftDistanceAndTheSize)
{
    LayoutFixture f;
    f.fake->controls = {{1, {20, 30, 60, 50}}};
    f.manager.TieChild(1, kAllSides, LM_TIE_SAME);

    // The existing entry is index 0. The result below keeps (20, 30) and 40 x 20 instead of
    // growing with all four sides, which shows that this call put back the default tie.
    EXPECT_EQ(f.manager.EnsureEntry(1, true), 0);
    ASSERT_TRUE(f.manager.LayoutForSize(400, 300));

    EXPECT_EQ(f.fake->controls[1], (TkRect{20, 30, 60, 50}));
}

TEST(CTkLayoutManagerTest, AGoneContainerIsNeitherAskedNorMoved)
{
    LayoutFixture f;
    f.fake->controls = {{1, {10, 10, 190, 90}}};
    f.manager.TieChild(1, kAllSides, LM_TIE_SAME);
    // The fake now reports its container gone.
    f.fake->alive = false;

    EXPECT_FALSE(f.manager.ApplyLayout());
    // Even with the container gone the pass reports success, but no side is computed and no batch
    // is sent.
    EXPECT_TRUE(f.manager.LayoutForSize(400, 300));
    EXPECT_TRUE(f.fake->batches.empty());
    EXPECT_TRUE(f.fake->computedSides.empty());
}

TEST(CTkLayoutManagerTest, ApplyLayoutUsesTheCurrentClientSize)
{
    LayoutFixture f;
    f.fake->controls = {{1, {10, 10, 190, 90}}};
    f.manager.TieChild(1, kAllSides, LM_TIE_SAME);
    f.fake->clientWidth = 250;
    f.fake->clientHeight = 120;

    // The size 250 x 120 comes from the fake, so the 10-pixel margins give (10, 10, 240, 110).
    EXPECT_TRUE(f.manager.ApplyLayout());

    EXPECT_EQ(f.fake->controls[1], (TkRect{10, 10, 240, 110}));
}

} // namespace
