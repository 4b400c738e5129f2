/*
 * Mouse, wheel and tooltip tests of the graph window, under a fixed UTC time zone. The fixture
 * shows a 900×500 window with one channel and its own axis. The channel has a 10-second step and
 * 121 points over the 1200 seconds ending at kEnd, with the view ending there too. Send builds one
 * mouse event and delivers it synchronously. Drag sends a press, evenly spaced moves and a
 * release. InPlot turns fractions of the plot rectangle into pixels. Expected times come from
 * PixelsPerSecond and PlotRect, so they follow the layout instead of fixed pixel counts.
 */
#include "GraphTestWindow.h"

#include "testing/timezone/ScopedTimeZone.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr CTime kEnd = 1'700'001'200;

class GraphMouseTest : public testing::Test
{
protected:
    GraphMouseTest() : m_zone("UTC")
    {
        window.resize(900, 500);
        window.show();
        window.Relayout();
        channel = window.addChannel(QStringLiteral("temperature"), true);
        axis = window.getAxisId(channel);
        window.setChannelStepTimeInterval(channel, 10);
        // The values (t / 10) % 20 run through 0..19, so the axis has a non-zero range to zoom and
        // pan.
        for (CTime t = kEnd - 1200; t <= kEnd; t += 10)
            window.addNextPoint(channel, static_cast<float>((t / 10) % 20), t);
        window.setEndShowTime(kEnd);
        // The layout runs again once the channel, its axis and the data exist.
        window.Relayout();
    }

    void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint point)
    {
        // The global position comes from mapToGlobal. buttons is the set of buttons held while the
        // event happens.
        QMouseEvent event(type, QPointF(point), QPointF(window.mapToGlobal(point)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    }

    void Drag(Qt::MouseButton button, QPoint from, QPoint to, int steps = 4)
    {
        Send(QEvent::MouseButtonPress, button, button, from);
        for (int i = 1; i <= steps; ++i)
            Send(QEvent::MouseMove, Qt::NoButton, button, from + (to - from) * i / steps);
        Send(QEvent::MouseButtonRelease, button, Qt::NoButton, to);
    }

    // A point of the plot at a fraction of its width and height.
    QPoint InPlot(double fx, double fy) const
    {
        const QRectF plot = window.PlotRect();
        // The coordinates are truncated toward zero when converted to int.
        return QPoint(static_cast<int>(plot.left() + plot.width() * fx), static_cast<int>(plot.top() + plot.height() * fy));
    }

    QPoint OnTimeAxis() const { return window.AxisXRect().center().toPoint(); }

    bool RestoreShown() { return window.findChild<QPushButton*>(QStringLiteral("6001"))->isVisible(); }

    // Declared before window, so the UTC zone is set before the window is built and stays until
    // after it is destroyed.
    ScopedTimeZone m_zone;
    GraphTestWindow window;
    int channel = 0;
    int axis = 0;
};

}

TEST_F(GraphMouseTest, DragLeftToRightZoomsIntoTheRectangle)
{
    const QPoint from = InPlot(0.25, 0.3);
    const QPoint to = InPlot(0.75, 0.6);
    const double pps = window.PixelsPerSecond();
    const float right = static_cast<float>(window.PlotRect().right());
    // Each x is turned into seconds before the right edge and rounded. For example, at 0.5 pixels
    // per second, 200 pixels left of the edge gives kEnd - 400. The interval is the difference of
    // the two rounded offsets.
    const CTime expectedStart = kEnd - std::lround((right - from.x()) / pps);
    const int expectedInterval =
        static_cast<int>(std::lround((right - from.x()) / pps) - std::lround((right - to.x()) / pps));
    const float spanBefore = window.getAxisMax(axis) - window.getAxisMin(axis);
    Drag(Qt::LeftButton, from, to);
    EXPECT_EQ(window.getShowTimeInterval(), expectedInterval);
    EXPECT_EQ(window.getStartShowTime(), expectedStart);
    // Zooming switches the axis to Limits (2) and narrows its range to the dragged rows.
    EXPECT_EQ(window.getAxisScaleType(axis), 2);
    EXPECT_LT(window.getAxisMax(axis) - window.getAxisMin(axis), spanBefore);
    EXPECT_TRUE(RestoreShown());
}

TEST_F(GraphMouseTest, DragRightToLeftZoomsOutTwiceAsFar)
{
    const float minBefore = window.getAxisMin(axis);
    const float maxBefore = window.getAxisMax(axis);
    // A right-to-left drag doubles the view around its centre: 1200 becomes 2400, and the start
    // moves back 600 seconds to kEnd - 1800.
    Drag(Qt::LeftButton, InPlot(0.7, 0.5), InPlot(0.3, 0.6));
    EXPECT_EQ(window.getShowTimeInterval(), 2400);
    EXPECT_EQ(window.getStartShowTime(), kEnd - 1200 - 600);
    EXPECT_FLOAT_EQ(window.getAxisMax(axis) - window.getAxisMin(axis), 2 * (maxBefore - minBefore));
}

TEST_F(GraphMouseTest, ClickWithoutMoveKeepsTheViewButShowsRestore)
{
    const QPoint at = InPlot(0.5, 0.5);
    // Press and release at the same pixel leave the view unchanged but still show the restore
    // button.
    Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
    EXPECT_EQ(window.getShowTimeInterval(), 1200);
    EXPECT_EQ(window.getEndShowTime(), kEnd);
    EXPECT_TRUE(RestoreShown());
}

TEST_F(GraphMouseTest, RestoreStandsCentredInThePlotClearOfItsBottomEdgeAndTheTimeLabels)
{
    struct Case {
        const char* what;
        std::function<void()> apply;
    };
    // The cases are applied in order and never undone, so the small window also still shows the
    // title.
    const std::vector<Case> cases = {
        {"as laid out", [] {}},
        {"with the title shown", [this] { window.setTitleShow(true); }},
        {"in a small window", [this] { window.resize(420, 300); }},
    };
    const auto* restore = window.findChild<QPushButton*>(QStringLiteral("6001"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply();
        Drag(Qt::LeftButton, InPlot(0.3, 0.3), InPlot(0.6, 0.6));
        ASSERT_TRUE(RestoreShown());
        const QRect button = restore->geometry();
        const QRectF plot = window.PlotRect();
        EXPECT_GT(button.top(), plot.top());
        EXPECT_LT(button.bottom(), plot.bottom() - 1) << "over the plot's bottom edge";
        EXPECT_NEAR(button.center().x(), plot.center().x(), 1.0);
        EXPECT_FALSE(button.intersects(window.AxisXRect().toAlignedRect()));
        QDir().mkpath(QStringLiteral("screenshots"));
        // The file index is the position of the case in the vector.
        window.grab().save(QStringLiteral("screenshots/graph_restore_%1.png").arg(&c - cases.data()));
        // Restore is clicked so the next case starts from the unzoomed view.
        window.findChild<QPushButton*>(QStringLiteral("6001"))->click();
    }
}

TEST_F(GraphMouseTest, ZoomNarrowerThanFiveSecondsGivesFiveSeconds)
{
    const QPoint from = InPlot(0.5, 0.2);
    // A drag one pixel wide is raised to the five-second minimum.
    Drag(Qt::LeftButton, from, from + QPoint(1, 40));
    EXPECT_EQ(window.getShowTimeInterval(), 5);
}

TEST_F(GraphMouseTest, FirstZoomStopsRealTimeModeAndRestoreBringsItBack)
{
    window.setRealTimeMode();
    // The first zoom in real-time mode switches to static mode and saves the view that restore
    // returns to.
    Drag(Qt::LeftButton, InPlot(0.2, 0.2), InPlot(0.6, 0.7));
    EXPECT_TRUE(window.isStaticMode());
    EXPECT_TRUE(window.HasSavedView());
    // A second zoom keeps the first saved view.
    Drag(Qt::LeftButton, InPlot(0.2, 0.2), InPlot(0.6, 0.7));
    // Restore brings back real-time mode, the 1200-second interval and automatic scaling, and
    // hides itself.
    window.findChild<QPushButton*>(QStringLiteral("6001"))->click();
    EXPECT_TRUE(window.isRealTimeMode());
    EXPECT_FALSE(window.HasSavedView());
    EXPECT_EQ(window.getShowTimeInterval(), 1200);
    EXPECT_EQ(window.getAxisScaleType(axis), 1);
    EXPECT_FALSE(RestoreShown());
}

TEST_F(GraphMouseTest, RightClickOnTheTimeAxisOpensItsMenuOnlyWithoutAPan)
{
    // menuAnswer is the command the fixture reports as chosen, and menusShown records the ids of
    // the menus opened.
    window.menuAnswer = CQuorGraphWnd::kViewDateTimeCommand;
    const QPoint at = OnTimeAxis();
    Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
    Send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at);
    ASSERT_EQ(window.menusShown, (std::vector<int>{CQuorGraphWnd::kAxisXMenuId}));
    EXPECT_EQ(window.getTimeFormat(), 3);

    const CTime endBefore = window.getEndShowTime();
    // A right drag that moves opens no menu. It pans the time axis instead, and dragging left
    // moves the end later.
    Drag(Qt::RightButton, at, at - QPoint(60, 0));
    EXPECT_EQ(window.menusShown.size(), 1u);
    EXPECT_GT(window.getEndShowTime(), endBefore);
}

TEST_F(GraphMouseTest, PanningMovesTheCurvesAndLimitsEveryAxis)
{
    const CTime endBefore = window.getEndShowTime();
    const float minBefore = window.getAxisMin(axis);
    const double pps = window.PixelsPerSecond();
    // The drag covers 0.2 of the plot width to the right and 0.1 of its height upward, in 8 moves.
    Drag(Qt::RightButton, InPlot(0.5, 0.5), InPlot(0.7, 0.4), 8);
    // The curves follow the mouse: dragging right shows earlier times, dragging up lower values.
    EXPECT_LT(window.getEndShowTime(), endBefore);
    EXPECT_NEAR(static_cast<double>(endBefore - window.getEndShowTime()), (InPlot(0.2, 0).x() - InPlot(0, 0).x()) / pps,
                2 / pps + 1);
    EXPECT_LT(window.getAxisMin(axis), minBefore);
    EXPECT_EQ(window.getAxisScaleType(axis), 2);
    EXPECT_TRUE(RestoreShown());

    // Hovering over the axis shows its autoscale button, which gives the axis back its data range.
    const TG_Axis* state = window.findAxis(axis);
    // Hovering inside the axis rectangle shows that axis's autoscale button, named 8000 + axis id.
    Send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, state->rect.center());
    QPushButton* autoscale = window.findChild<QPushButton*>(QString::number(8000 + axis));
    ASSERT_TRUE(autoscale->isVisible());
    autoscale->click();
    EXPECT_EQ(window.getAxisScaleType(axis), 1);
    EXPECT_FALSE(autoscale->isVisible());
}

TEST_F(GraphMouseTest, DraggingAValueAxisPansOrStretchesItsRange)
{
    const QPoint at = window.findAxis(axis)->rect.center();
    const float min0 = window.getAxisMin(axis);
    const float max0 = window.getAxisMax(axis);
    // A right drag down pans: the same range moves to higher values.
    Drag(Qt::RightButton, at, at + QPoint(0, 20));
    EXPECT_GT(window.getAxisMin(axis), min0);
    // The span may differ only by a relative 1e-4.
    EXPECT_NEAR(window.getAxisMax(axis) - window.getAxisMin(axis), max0 - min0, (max0 - min0) * 1e-4);
    EXPECT_EQ(window.getAxisScaleType(axis), 2);

    // A left drag up narrows the range from both ends.
    const float min1 = window.getAxisMin(axis);
    const float max1 = window.getAxisMax(axis);
    Drag(Qt::LeftButton, at, at - QPoint(0, 20));
    EXPECT_GT(window.getAxisMin(axis), min1);
    EXPECT_LT(window.getAxisMax(axis), max1);
}

TEST_F(GraphMouseTest, StretchingTheTimeAxisWidensOrNarrowsBothSides)
{
    const QPoint at = OnTimeAxis();
    const double pps = window.PixelsPerSecond();
    // Dragging left by the pixels of 100 seconds widens both sides, so the interval grows from
    // 1200 to at least 1400.
    Drag(Qt::LeftButton, at, at - QPoint(static_cast<int>(std::ceil(100 * pps)), 0));
    EXPECT_GE(window.getShowTimeInterval(), 1400);
    EXPECT_LT(window.getStartShowTime(), kEnd - 1200);
    EXPECT_GT(window.getEndShowTime(), kEnd);
    // Narrowing stops at five seconds.
    Drag(Qt::LeftButton, at, at + QPoint(400, 0), 40);
    EXPECT_GE(window.getShowTimeInterval(), 5);
}

TEST_F(GraphMouseTest, CursorShowsPopupsAndItsMenuRemovesIt)
{
    const QPoint at = InPlot(0.4, 0.5);
    // A left double click in the plot places the cursor line and shows a value popup for each
    // channel, inside the plot.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &click);
    ASSERT_TRUE(window.CursorShown());
    const CCursorWnd* popup = window.findChannel(channel)->cursorWnd.get();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(window.PlotRect().contains(popup->geometry()));
    // The grab paints the window, and the popup's value text is checked only after that paint.
    window.grab();
    EXPECT_NE(popup->ValueText(), QStringLiteral("---"));

    // Dragging the cursor line moves its popups with it.
    const QPoint popupBefore = popup->pos();
    // A drag that starts on the cursor line moves the line and its popup by the same 30 pixels.
    Drag(Qt::LeftButton, QPoint(window.CursorX(), at.y()), QPoint(window.CursorX() + 30, at.y()));
    EXPECT_EQ(window.CursorX(), at.x() + 30);
    EXPECT_EQ(popup->pos().x(), popupBefore.x() + 30);

    window.menuAnswer = CQuorGraphWnd::kRemoveCursorCommand;
    const QPoint line(window.CursorX(), at.y());
    // A right click on the cursor line opens the cursor menu, and the preset answer removes the
    // cursor and hides its popups.
    Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, line);
    Send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, line);
    EXPECT_EQ(window.menusShown, (std::vector<int>{CQuorGraphWnd::kCursorMenuId}));
    EXPECT_FALSE(window.CursorShown());
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(GraphMouseTest, CursorThatCannotBePlacedShowsTheMessage)
{
    // A plot lower than a popup and its distance.
    window.setLegendShow(false);
    window.setAxisNameShow(axis, false);
    // Starting from an indent that leaves no plot, the indent drops one pixel at a time until the
    // layout fits.
    window.setIndentDown(480);
    for (int indent = 479; indent > 0 && !window.Fits(); --indent)
        window.setIndentDown(indent);
    ASSERT_TRUE(window.Fits());
    ASSERT_LT(window.PlotRect().height(), 60);
    const QPoint at = InPlot(0.5, 0.5);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // With a plot under 60 pixels high, the double click places no cursor and records one message
    // instead.
    QApplication::sendEvent(&window, &click);
    EXPECT_FALSE(window.CursorShown());
    EXPECT_EQ(window.messages, (std::vector<QString>{QStringLiteral("Not enough space to display the cursor")}));
}

TEST_F(GraphMouseTest, WheelTowardTheUserZoomsInAroundTheMouse)
{
    const QPoint at = InPlot(0.9, 0.5);
    // A -120 delta zooms in by half around the mouse, from 1200 to about 600 seconds. At 0.9 of
    // the width the new range would pass the right edge, so it is moved back to end at kEnd.
    QWheelEvent toward(QPointF(at), QPointF(window.mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &toward);
    EXPECT_NEAR(window.getShowTimeInterval(), 600, 3);
    // The rectangle was pushed back inside the plot: it ends at the plot's right edge.
    EXPECT_NEAR(static_cast<double>(window.getEndShowTime()), static_cast<double>(kEnd), 3);
    // The opposite delta zooms back out to about 1200 seconds.
    QWheelEvent away(QPointF(at), QPointF(window.mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &away);
    EXPECT_NEAR(window.getShowTimeInterval(), 1200, 6);
}

TEST_F(GraphMouseTest, LegendButtonExpandsTheLegendWithItsCheckBoxes)
{
    QPushButton* legendButton = window.findChild<QPushButton*>(QStringLiteral("6000"));
    // Hovering over the legend shows button 6000, and clicking it widens the legend and shows the
    // channel check boxes.
    Send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, window.LegendRect().center().toPoint());
    ASSERT_TRUE(legendButton->isVisible());
    const double narrow = window.LegendRect().width();
    legendButton->click();
    EXPECT_EQ(legendButton->text(), QStringLiteral("<<"));
    EXPECT_GT(window.LegendRect().width(), narrow);
    QCheckBox* box = window.findChild<QCheckBox*>(QString::number(7000 + channel));
    EXPECT_GT(box->width(), 0);
    // The tooltip for a check box follows the channel's show state, switching from Hide to Show
    // once the box is clicked.
    EXPECT_EQ(window.OnToolTipNotify(7000 + channel), QStringLiteral("Hide graph of the channel 'temperature'"));
    box->click();
    EXPECT_FALSE(window.isChannelShow(channel));
    EXPECT_EQ(window.OnToolTipNotify(7000 + channel), QStringLiteral("Show graph of the channel 'temperature'"));
    EXPECT_EQ(window.OnToolTipNotify(6000), QStringLiteral("Hide control buttons of channel displaying"));
    EXPECT_EQ(window.OnToolTipNotify(6001), QStringLiteral("Restore the initial scale"));
}

TEST_F(GraphMouseTest, ToolTipOfALongNameIsCutToTheBuffer)
{
    window.setAxisName(axis, QString(200, QLatin1Char('x')));
    // A 200-character axis name gives a tooltip cut to 79 characters, and an id with no control
    // (8500) gives an empty one.
    EXPECT_EQ(window.OnToolTipNotify(8000 + axis).size(), 79);
    EXPECT_EQ(window.OnToolTipNotify(8500), QString());
}
