/*
 * Unit tests of the graph window's model, driven through GraphTestWindow. They cover channel and
 * axis ids, point storage with gap markers and hold trimming, shown and held intervals in static
 * and real-time modes, colour conversion, saved settings and the object names of child widgets.
 * Each test gets a fresh fixture window that is sized and laid out first, then changes the model
 * only through public setters and fixture helpers such as findChannel and findAxis. The tests then
 * check the clamped, refused or neutral values that come back. One test feeds points from a second
 * thread while the main thread keeps grabbing frames.
 */
#include "GraphTestWindow.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

class GraphModelTest : public testing::Test
{
protected:
    GraphModelTest()
    {
        // The layout runs after the resize, so the plot and its child widgets have a geometry
        // before any test body starts.
        window.resize(800, 500);
        window.Relayout();
    }

    GraphTestWindow window;
};

}

TEST_F(GraphModelTest, NewIdIsTheLastPlusOneSoRemovingTheLastFreesIt)
{
    EXPECT_EQ(window.addChannel(QStringLiteral("a"), true), 0);
    EXPECT_EQ(window.addChannel(QStringLiteral("b"), true), 1);
    EXPECT_EQ(window.getAxesCount(), 2);
    // A channel added with an axis gets an automatic axis, named from the channel name.
    EXPECT_EQ(window.getAxisName(1), QStringLiteral("Axis of the channel b"));
    // Id 1 is the highest id, so removing it makes 1 the next id again. Channel c is added without
    // an axis, so its axis id is -1.
    window.removeChannel(1, true);
    EXPECT_EQ(window.addChannel(QStringLiteral("c"), false), 1);
    EXPECT_EQ(window.getAxisId(1), -1);
}

TEST_F(GraphModelTest, AddNextPointRefusesUnknownChannelAndEqualTime)
{
    const int id = window.addChannel(QStringLiteral("t"), true);
    EXPECT_TRUE(window.addNextPoint(id, 1.0f, 1000));
    // A point at the time already stored is refused, and so is a point for an id that doesn't
    // exist. Start and end both stay at 1000, the only accepted time.
    EXPECT_FALSE(window.addNextPoint(id, 2.0f, 1000));
    EXPECT_FALSE(window.addNextPoint(id + 1, 2.0f, 1001));
    EXPECT_EQ(window.getStartDataTime(), 1000);
    EXPECT_EQ(window.getEndDataTime(), 1000);
}

TEST_F(GraphModelTest, DataRangeCoversChannelsWithAnAxisOnly)
{
    const int shown = window.addChannel(QStringLiteral("a"), true);
    const int loose = window.addChannel(QStringLiteral("b"), false);
    // prepareData opens a loading batch, and the data range is computed when dataReady closes it.
    window.prepareData();
    ASSERT_TRUE(window.addNextPoint(shown, 1, 1000));
    ASSERT_TRUE(window.addNextPoint(shown, 1, 1600));
    // Channel b has no axis, so its time 10 stays outside the range: start 1000, end 1600,
    // interval 1600 - 1000 = 600.
    ASSERT_TRUE(window.addNextPoint(loose, 1, 10));
    // A loading batch computes the range once, at its end.
    EXPECT_NE(window.getEndDataTime(), 1600);
    window.dataReady();
    EXPECT_EQ(window.getStartDataTime(), 1000);
    EXPECT_EQ(window.getEndDataTime(), 1600);
    EXPECT_EQ(window.getStoredTimeInterval(), 600);
    // clear sets both ends of the range to the fixture's current time and the stored interval to
    // 0.
    window.clear();
    EXPECT_EQ(window.getStartDataTime(), window.now);
    EXPECT_EQ(window.getEndDataTime(), window.now);
    EXPECT_EQ(window.getStoredTimeInterval(), 0);
}

TEST_F(GraphModelTest, RemoveChannelDropsItsAxisOnlyWhenNoOtherChannelUsesIt)
{
    const int a = window.addChannel(QStringLiteral("a"), true);
    const int b = window.addChannel(QStringLiteral("b"), false);
    const int axis = window.getAxisId(a);
    // Channel b now shares a's axis, so removing a keeps the axis (count 1), and removing b then
    // drops it (count 0).
    window.assignAxisToChannel(b, axis);
    window.removeChannel(a, true);
    EXPECT_EQ(window.getAxesCount(), 1);
    window.removeChannel(b, true);
    EXPECT_EQ(window.getAxesCount(), 0);
    // An unknown id changes nothing.
    window.removeChannel(42, true);
    EXPECT_EQ(window.getChannelsCount(), 0);
}

TEST_F(GraphModelTest, AxisCountsFollowAssignmentAndVisibility)
{
    const int axis = window.addAxis(QStringLiteral("x"));
    const int a = window.addChannel(QStringLiteral("a"), false);
    const int b = window.addChannel(QStringLiteral("b"), false);
    window.assignAxisToChannel(a, axis);
    window.assignAxisToChannel(b, axis);
    // totalChannels counts the channels assigned to the axis, and activeChannels counts only the
    // shown ones: 2 and 1 here.
    window.setChannelShow(b, false);
    const TG_Axis* state = window.findAxis(axis);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->totalChannels, 2);
    EXPECT_EQ(state->activeChannels, 1);
    // Assigning -1 detaches b. The total falls to 1, and the active count stays 1 because b was
    // hidden.
    window.assignAxisToChannel(b, -1);
    EXPECT_EQ(state->totalChannels, 1);
    EXPECT_EQ(state->activeChannels, 1);
    // Removing the axis detaches channel a and hides that channel's button.
    window.removeAxis(axis);
    EXPECT_EQ(window.getAxisId(a), -1);
    EXPECT_FALSE(window.findChannel(a)->button->isVisibleTo(&window));
}

TEST_F(GraphModelTest, ShownIntervalAtLeastFiveSecondsGrowingKeepsStartShrinkingKeepsEnd)
{
    window.setStartShowTime(10000);
    // Shrinking keeps the end. Setting the start to 10000 gave an end of 11200, so the interval 3
    // is raised to 5 and the start becomes 11200 - 5 = 11195.
    window.setShowTimeInterval(3);
    EXPECT_EQ(window.getShowTimeInterval(), 5);
    EXPECT_EQ(window.getStartShowTime(), 11195);
    EXPECT_EQ(window.getEndShowTime(), 11200);
    // Growing keeps the start, so the end becomes 11195 + 100 = 11295.
    window.setShowTimeInterval(CTimeSpan{100});
    EXPECT_EQ(window.getStartShowTime(), 11195);
    EXPECT_EQ(window.getEndShowTime(), 11295);
    // Moving the end keeps the 100-second interval, so the start becomes 20000 - 100 = 19900.
    window.setEndShowTime(20000);
    EXPECT_EQ(window.getStartShowTime(), 19900);
}

TEST_F(GraphModelTest, HoldIntervalIsClampedByMode)
{
    window.setStartShowTime(10000);
    window.setRealTimeMode();
    // In real-time mode the hold is clamped to 10..86400 seconds: 5 becomes 10 and 100000 becomes
    // 86400.
    window.setHoldTimeInterval(5);
    EXPECT_EQ(window.getHoldTimeInterval(), 10);
    window.setHoldTimeInterval(100000);
    EXPECT_EQ(window.getHoldTimeInterval(), 86400);

    window.setStaticMode();
    window.setShowTimeInterval(1200);
    window.setEndShowTime(50000);
    // Static mode accepts a 5-second hold and shrinks the 1200-second shown interval down to it,
    // keeping the end at 50000.
    window.setHoldTimeInterval(5);
    EXPECT_EQ(window.getHoldTimeInterval(), 5);
    EXPECT_EQ(window.getShowTimeInterval(), 5);
    EXPECT_EQ(window.getEndShowTime(), 50000);
    // Static mode holds a loaded period of any length.
    window.setHoldTimeInterval(CTimeSpan{3 * 31536000});
    EXPECT_EQ(window.getHoldTimeInterval(), 3 * 31536000);
}

TEST_F(GraphModelTest, TwoYearsLoadedInStaticModeKeepAllPoints)
{
    const int id = window.addChannel(QStringLiteral("year"), true);
    // 2 * 365 * 86400 = 63072000 seconds. At one point every 3600 seconds, both ends included,
    // that is 17521 points.
    const int period = 2 * 365 * 86400;
    window.setHoldTimeInterval(period);
    window.setChannelStepTimeInterval(id, 3600);
    window.prepareData();
    int count = 0;
    for (CTime t = 0; t <= period; t += 3600, ++count)
        ASSERT_TRUE(window.addNextPoint(id, 1.0f, 1'000'000 + t));
    window.dataReady();
    EXPECT_EQ(window.getStartDataTime(), 1'000'000);
    // The spacing equals the step and nothing is trimmed, so no gap markers are added and the size
    // equals the number of points sent.
    EXPECT_EQ(window.findChannel(id)->points.Size(), static_cast<std::size_t>(count));
}

TEST_F(GraphModelTest, HoldTrimsThroughTheWindowWithTheLeftAnchor)
{
    const int id = window.addChannel(QStringLiteral("h"), true);
    window.setChannelStepTimeInterval(id, 100);
    // The jump from 200 to 1300 is longer than the 100-second step, so a gap entry goes between
    // them. That puts the gap at index 2, after 100 and 200.
    for (CTime t : {0, 100, 200, 1300, 1400})
        ASSERT_TRUE(window.addNextPoint(id, 0, t));
    // Hold 1200 at 1400: 200 and newer stay, 100 is the anchor.
    const CGraphPointList& points = window.findChannel(id)->points;
    ASSERT_EQ(points.Size(), 5u);
    EXPECT_EQ(points.Front().time, 100);
    EXPECT_TRUE(points[2].IsGap());
}

TEST_F(GraphModelTest, AxisScaleTypeAcceptsOnlyAutomaticAndLimits)
{
    const int axis = window.addAxis(QStringLiteral("x"));
    // Type 3 is out of range and leaves the default 1 (automatic). Type 0 is refused too, so the
    // earlier 2 stays.
    window.setAxisScaleType(axis, 3);
    EXPECT_EQ(window.getAxisScaleType(axis), 1);
    window.setAxisScaleType(axis, 2);
    EXPECT_EQ(window.getAxisScaleType(axis), 2);
    window.setAxisScaleType(axis, 0);
    EXPECT_EQ(window.getAxisScaleType(axis), 2);
    // Channel scale types stay automatic.
    const int channel = window.addChannel(QStringLiteral("c"), false);
    window.setChannelScaleType(channel, 2);
    EXPECT_EQ(window.getChannelScaleType(channel), 1);
}

TEST_F(GraphModelTest, IdArraysAreFilledExactlyOrRefusedWhenShort)
{
    for (const char* name : {"a", "b", "c"})
        window.addChannel(QString::fromLatin1(name), true);
    // Removing id 1 leaves ids 0 and 2. Passing false keeps its axis, so three axes remain.
    window.removeChannel(1, false);
    std::vector<unsigned int> ids(static_cast<std::size_t>(window.getChannelsCount()), 99);
    window.getAllChannelsId(ids);
    EXPECT_EQ(ids, (std::vector<unsigned int>{0, 2}));

    std::vector<unsigned int> axes(2, 99);
    // A vector shorter than the axis count throws std::invalid_argument, but only after its first
    // two slots have been filled with ids 0 and 1.
    EXPECT_THROW(window.getAllAxesId(axes), std::invalid_argument);
    EXPECT_EQ(axes, (std::vector<unsigned int>{0, 1}));
    std::vector<unsigned int> exact(3, 99);
    window.getAllAxesId(exact);
    EXPECT_EQ(exact, (std::vector<unsigned int>{0, 1, 2}));
}

TEST_F(GraphModelTest, UnknownIdsGiveNeutralValues)
{
    // Id 7 was never created. Getters return false, an empty name, colour 0, scale type 1 and axis
    // id -1, and the setters below change nothing.
    EXPECT_FALSE(window.isChannelShow(7));
    EXPECT_EQ(window.getChannelName(7), QString());
    EXPECT_EQ(window.getChannelColor(7), 0u);
    EXPECT_EQ(window.getChannelScaleType(7), 1);
    EXPECT_EQ(window.getAxisId(7), -1);
    EXPECT_EQ(window.getAxisScaleType(7), 1);
    EXPECT_EQ(window.getAxisIdByName(QStringLiteral("none")), -1);
    EXPECT_FALSE(window.isAxisNameShow(7));
    window.setChannelColor(7, 0x123456);
    window.setAxisMin(7, 1);
}

TEST_F(GraphModelTest, ColoursCrossAsColorRefAndAreStoredOpaque)
{
    const int id = window.addChannel(QStringLiteral("c"), true);
    // Colours go in and out as 0x00BBGGRR values, so red reads 0x000000FF.
    EXPECT_EQ(window.getChannelColor(id), 0x000000FFu); // palette entry 0 is red
    window.setChannelColor(id, 0x00332211);
    EXPECT_EQ(window.getChannelColor(id), 0x00332211u);
    // Inside the window the same colour is kept as opaque ARGB with the bytes swapped: 0x00332211
    // becomes 0xFF112233, and the pen uses it too.
    EXPECT_EQ(window.findChannel(id)->color, 0xFF112233u);
    EXPECT_EQ(window.findChannel(id)->pen.color().rgba(), 0xFF112233u);
    window.setGridColor(0x000000FF);
    EXPECT_EQ(window.getGridColor(), 0x000000FFu);
    EXPECT_EQ(window.getBgColor(), 0x00FFFFFFu);
}

TEST_F(GraphModelTest, StepChangeRebuildsGapMarkersOfTheChannel)
{
    const int id = window.addChannel(QStringLiteral("s"), true);
    // Times 1000, 1003, 1004 and 1010 give 6 entries: 4 points and 2 gap markers for the 3- and
    // 6-second jumps.
    for (CTime t : {0, 3, 4, 10})
        ASSERT_TRUE(window.addNextPoint(id, 0, 1000 + t));
    EXPECT_EQ(window.findChannel(id)->points.Size(), 6u);
    // With a 3-second step only the 6-second jump counts as a gap, so the entries are rebuilt to
    // 5.
    window.setChannelStepTimeInterval(id, 3);
    EXPECT_EQ(window.findChannel(id)->points.Size(), 5u);
    // A negative step is ignored and 3 stays.
    window.setChannelStepTimeInterval(id, -1);
    EXPECT_EQ(window.getChannelStepTimeInterval(id), 3.0f);
}

TEST_F(GraphModelTest, SettingsSaveScaleAndRestoreTheTwentyMetrics)
{
    window.setIndents(4);
    CGraphSettings saved;
    window.saveSettings(saved);
    // The saved rectangle is as wide as the 800-pixel fixture window.
    EXPECT_EQ(saved.right - saved.left, 800);
    EXPECT_EQ(saved.indentUp, 4.0f);
    EXPECT_EQ(saved.graphIndent, 7.0f);
    // Scaling by 2 doubles the metrics (grid step 25 to 50, left indent 4 to 8), and restoring the
    // saved settings brings back the unscaled values.
    window.scaleSettings(2.0f);
    EXPECT_EQ(window.Metric(&CGraphSettings::gridStepXPixel), 50.0f);
    EXPECT_EQ(window.Metric(&CGraphSettings::indentLeft), 8.0f);
    window.restoreSettings(saved);
    EXPECT_EQ(window.Metric(&CGraphSettings::gridStepXPixel), 25.0f);
    EXPECT_EQ(window.getIndentLeft(), 4);
}

TEST_F(GraphModelTest, SettersIgnoreNegativesAndClampGridSteps)
{
    // A negative indent is ignored, so the default 10 stays.
    window.setIndentUp(-1);
    EXPECT_EQ(window.getIndentUp(), 10);
    // A grid step of 3 leaves 25, and 40000 is cut to 32000.
    window.setGridStepXPixel(3);
    EXPECT_EQ(window.getGridStepXPixel(), 25);
    window.setGridStepYPixel(40000);
    EXPECT_EQ(window.getGridStepYPixel(), 32000);
    const int axis = window.addAxis(QStringLiteral("x"));
    // A negative number of digits is ignored and keeps 2. A valid count rebuilds the printf-style
    // numberFormat.
    window.setAxisNumberAfterPoint(axis, -2);
    EXPECT_EQ(window.getAxisNumberAfterPoint(axis), 2);
    window.setAxisNumberAfterPoint(axis, 4);
    EXPECT_EQ(window.findAxis(axis)->numberFormat, QStringLiteral("%0.4f"));
}

TEST_F(GraphModelTest, TextsOfMarkerAndScaleTypes)
{
    // Marker and scale-type names are looked up by index. Out-of-range indexes return a fixed
    // "Unknown" text.
    EXPECT_EQ(CQuorGraphWnd::getMarkerTypeAsString(3), QStringLiteral("Diamond"));
    EXPECT_EQ(CQuorGraphWnd::getMarkerTypeAsString(5), QStringLiteral("Unknown marker type"));
    EXPECT_EQ(CQuorGraphWnd::getScaleTypeAsString(2), QStringLiteral("Limits"));
    EXPECT_EQ(CQuorGraphWnd::getScaleTypeAsString(0), QStringLiteral("Unknown scale type"));
    EXPECT_EQ(window.getTitle(), QStringLiteral("Graph"));
}

TEST_F(GraphModelTest, ChildWindowsCarryTheirControlIds)
{
    const int id = window.addChannel(QStringLiteral("c"), true);
    // Child widgets are named by decimal control ids: 6000 and 6001 always, 7000 + channel id,
    // 8000 + axis id and 9000 + channel id.
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("6000")), nullptr);
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("6001")), nullptr);
    EXPECT_NE(window.findChild<QWidget*>(QString::number(7000 + id)), nullptr);
    EXPECT_NE(window.findChild<QWidget*>(QString::number(8000 + window.getAxisId(id))), nullptr);
    EXPECT_NE(window.findChild<QWidget*>(QString::number(9000 + id)), nullptr);
    // Removing the channel with its axis also deletes its 7000 widget and the 8000 widget of axis
    // 0.
    window.removeChannel(id, true);
    EXPECT_EQ(window.findChild<QWidget*>(QString::number(7000 + id)), nullptr);
    EXPECT_EQ(window.findChild<QWidget*>(QString::number(8000)), nullptr);
}

TEST_F(GraphModelTest, PointsArriveFromAnotherThreadWhileTheWindowPaints)
{
    const int id = window.addChannel(QStringLiteral("feed"), true);
    window.setRealTimeMode();
    window.setHoldTimeInterval(600);
    window.setEndShowTime(window.now + 2000);
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 0; i < 20000; ++i)
            window.addNextPoint(id, static_cast<float>(i % 17), window.now + i / 10 + 1);
        done = true;
    });
    int frames = 0;
    // Frames are grabbed until the feeder finishes, and at least 3 times, so painting overlaps the
    // insertions.
    while (!done || frames < 3) {
        const QImage image = window.grab().toImage();
        ASSERT_FALSE(image.isNull());
        ++frames;
    }
    feeder.join();
    EXPECT_EQ(window.findChannel(id)->points.Back().time, window.now + 2000);
}
