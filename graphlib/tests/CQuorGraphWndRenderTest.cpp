/*
 * Render tests for a Qt graph window, driven through GraphTestWindow under gtest. Each test adds
 * channels and points, lays the window out and draws it into a grabbed image, a QImage, a PDF
 * printer or a recording paint device, then checks pixels, layout rectangles or the texts of the
 * cursor popups. The GraphRenderTest fixture pins the time zone to UTC and shows 1200 seconds
 * ending at kEnd in an 800 x 500 window, and ThirtyDaysTest adds a month of eight noisy channels
 * on top of it. Tests call Relayout after changing size, axes or data and before they read
 * rectangles or grab. The pixel checks expect the first channel to be drawn in a reddish colour.
 */
#include "GraphTestWindow.h"

#include "testing/timezone/ScopedTimeZone.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr QRgb kRed = 0xFFFF0000;
// Opaque white as QImage::pixel returns it from an ARGB32 image; only untouched white background
// matches it exactly.
constexpr QRgb kWhite = 0xFFFFFFFF;
// Every test places its points at offsets back from this time, so only differences from it matter.
constexpr CTime kEnd = 1'700'001'200;

// The thresholds accept anti-aliased red but not its pale fringe. Pure red (255, 0, 0) passes,
// while red blended half with white, about (255, 128, 128), fails because its green is 120 or
// more.
bool IsReddish(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
}

// Flooring rather than truncating sends a coordinate of -0.3 to pixel -1 instead of 0, and 10.7 to
// 10, so the pixel read is the one that contains the point.
QRgb PixelAt(const QImage& image, QPointF point)
{
    return image.pixel(static_cast<int>(std::floor(point.x())), static_cast<int>(std::floor(point.y())));
}

// A printer of `dotsPerInch` that keeps the polylines drawn in one colour, each point in device pixels.
class PolylineRecorder : public QPaintDevice
{
public:
    PolylineRecorder(int dotsPerInch, QColor color) : m_engine(color), m_dotsPerInch(dotsPerInch) {}

    // paintEngine is const but must hand out a writable engine, which is why m_engine is mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    // Points of the polylines of more than two points (a line of two is an axis or a tick).
    const std::vector<QPointF>& Points() const { return m_engine.points; }

protected:
    // The 20000-pixel square leaves room for any rectangle the tests print. All four resolution
    // queries answer dotsPerInch, so code that reads the device's resolution sees the chosen
    // printer density. Metrics not listed answer 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 20000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dotsPerInch;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // With a ratio of 1 this is the fixed-point scale that devicePixelRatioFScale defines.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // Declaring every feature makes QPainter pass pens, transforms and polylines straight to
        // this engine instead of emulating them with other primitives.
        explicit Engine(QColor color) : QPaintEngine(AllFeatures), m_color(color) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Only the pen and the transform are tracked, because drawPolygon needs the pen to filter
        // by colour and the painter's full transform to map points into device pixels. That
        // transform includes any painter.scale, so recorded points are device pixels.
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyPen)
                m_pen = state.pen();
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawPolygon(const QPointF* polygon, int count, PolygonDrawMode mode) override
        {
            // Filled polygons, two-point lines and other colours are skipped. The colour
            // comparison is exact, so an anti-aliased or translucent pen of a near colour records
            // nothing.
            if (mode == PolylineMode && count > 2 && m_pen.color() == m_color) {
                for (int i = 0; i < count; ++i)
                    points.push_back(m_transform.map(polygon[i]));
            }
        }
        // Pixmaps, text and paths are swallowed, so anything drawn through them never reaches
        // points.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF&, const QTextItem&) override {}
        void drawPath(const QPainterPath&) override {}
        Type type() const override { return User; }

        // Points accumulate over the whole paint and are never cleared, so one recorder serves one
        // print.
        std::vector<QPointF> points;

    private:
        QColor m_color;
        QPen m_pen;
        QTransform m_transform;
    };

    mutable Engine m_engine;
    int m_dotsPerInch;
};

class GraphRenderTest : public testing::Test
{
protected:
    // m_zone is declared before window, so the UTC zone is in force before the window is
    // constructed. Tests that change size or data lay the window out again.
    GraphRenderTest() : m_zone("UTC")
    {
        window.resize(800, 500);
        window.Relayout();
        window.setShowTimeInterval(1200);
        window.setEndShowTime(kEnd);
    }

    // grab renders the widget into a pixmap. Converting it to ARGB32 makes pixel() return values
    // comparable with kWhite and the colour helpers.
    QImage Grab() { return window.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    ScopedTimeZone m_zone;
    GraphTestWindow window;
};

}

TEST_F(GraphRenderTest, TooSmallWindowShowsTheNotEnoughSpaceText)
{
    window.addChannel(QStringLiteral("c"), true);
    // At 120 x 70 the layout cannot hold the graph, and Fits reports that.
    window.resize(120, 70);
    window.Relayout();
    EXPECT_FALSE(window.Fits());
    const QImage image = Grab();
    int red = 0;
    int other = 0;
    // Every pixel is either reddish text or has a red of 255 with equal green and blue, that is
    // white or red blended with white. For example (255, 180, 180) counts as neither, while a grey
    // such as (200, 200, 200) counts as other, so no axis, grid or curve may show.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (IsReddish(pixel))
                ++red;
            else if (qRed(pixel) != 255 || qGreen(pixel) != qBlue(pixel))
                ++other;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
}

TEST_F(GraphRenderTest, PlotWithoutRoomForTheValueScaleDoesNotFit)
{
    window.addChannel(QStringLiteral("c"), true);
    // Printing multiplies the indents by 2.54: two of them then take more than a 25-pixel plot.
    window.scaleSettings(2.54f);
    bool tried = false;
    // Heights are stepped up from 120 until the first layout whose plot is at least 25 pixels high
    // yet no higher than two graph indents. With the screen indent of 7 shown later, printing
    // makes it 17.78, so plot heights from 25 to 35.56 qualify. Only that first qualifying height
    // is checked, and tried proves one was reached.
    for (int height = 120; height < 400 && !tried; ++height) {
        window.resize(800, height);
        window.Relayout();
        const double plot = window.PlotRect().height();
        if (plot >= 25 && plot <= 2 * window.GraphIndent()) {
            tried = true;
            EXPECT_FALSE(window.Fits()) << "plot height " << plot;
        }
    }
    EXPECT_TRUE(tried);
}

TEST_F(GraphRenderTest, AxisRangesFollowTheData)
{
    struct Case
    {
        const char* name;
        std::vector<float> values;
        float min;
        float max;
    };
    // An empty channel gets 0 to 50. A flat series is widened around its value (5 by 0.0005 each
    // way, 0 by 0.0001), and a spread series spans exactly its smallest and largest value.
    const Case cases[] = {
        {"no points", {}, 0.0f, 50.0f},
        {"constant", {5.0f, 5.0f, 5.0f}, 4.9995f, 5.0005f},
        {"zeros", {0.0f, 0.0f}, -0.0001f, 0.0001f},
        {"spread", {-2.0f, 7.5f, 3.0f}, -2.0f, 7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case keeps one case's axis range from carrying into the next.
        GraphTestWindow graph;
        graph.resize(800, 500);
        graph.setShowTimeInterval(1200);
        graph.setEndShowTime(kEnd);
        const int id = graph.addChannel(QStringLiteral("c"), true);
        // Points go one second apart from 100 seconds before the end, well inside the 1200 shown
        // seconds.
        CTime t = kEnd - 100;
        for (float value : c.values)
            ASSERT_TRUE(graph.addNextPoint(id, value, t++));
        // The ranges are read only after Relayout, so the expectations hold for the laid-out axis.
        graph.Relayout();
        const int axis = graph.getAxisId(id);
        EXPECT_FLOAT_EQ(graph.getAxisMin(axis), c.min);
        EXPECT_FLOAT_EQ(graph.getAxisMax(axis), c.max);
    }
}

TEST_F(GraphRenderTest, HiddenChannelsDropTheirAxisFromTheLayout)
{
    // Each channel added this way gets an axis of its own, so two axes share the axes area.
    const int a = window.addChannel(QStringLiteral("a"), true);
    const int b = window.addChannel(QStringLiteral("b"), true);
    const double bothWidth = window.AxesRect().width();
    // No Relayout follows, so setChannelShow has to update the layout itself for these checks to
    // hold.
    window.setChannelShow(b, false);
    const TG_Axis* axisB = window.findAxis(window.getAxisId(b));
    EXPECT_TRUE(axisB->rect.isEmpty());
    EXPECT_LT(window.AxesRect().width(), bothWidth);
    // The hidden channel's axis still exists and is still counted; it only takes no room.
    EXPECT_EQ(window.getAxesCount(), 2);
    // The plot gained the room.
    const double plotLeft = window.PlotRect().left();
    // With both channels hidden the axes area shrinks further and the plot's left edge moves left
    // again.
    window.setChannelShow(a, false);
    EXPECT_LT(window.PlotRect().left(), plotLeft);
}

TEST_F(GraphRenderTest, TimeLabelsOfTwentyMinutesOnSixHundredPixels)
{
    // With the plot 600 pixels wide and 1200 seconds shown, one second takes 600 / 1200 = 0.5
    // pixels.
    window.SetPlotWidth(600, 500);
    ASSERT_FLOAT_EQ(window.PlotRect().width(), 600.0f);
    EXPECT_FLOAT_EQ(window.PixelsPerSecond(), 0.5f);
    // The label phase is updated before the ticks are read, since timeTicks is checked against it.
    window.updateTimeLabelPhase();
    const auto ticks = window.timeTicks();
    ASSERT_GT(ticks.size(), 10u);
    EXPECT_FALSE(ticks[0].labelled);
    // Ticks run from right to left: the first is the unlabelled tick one pixel inside the right
    // edge.
    EXPECT_FLOAT_EQ(ticks[0].position, window.PlotRect().right() - 1);
    std::vector<GraphTestWindow::Tick> labelled;
    for (const auto& tick : ticks) {
        if (tick.labelled)
            labelled.push_back(tick);
    }
    ASSERT_GT(labelled.size(), 5u);
    // Consecutive labels are 25 pixels and 50 seconds apart, which agrees with 25 / 0.5 = 50
    // seconds.
    for (std::size_t i = 1; i < labelled.size(); ++i) {
        EXPECT_FLOAT_EQ(labelled[i - 1].position - labelled[i].position, 25.0f);
        EXPECT_EQ(labelled[i - 1].time - labelled[i].time, 50);
    }
}

TEST_F(GraphRenderTest, SinglePointIsADotOfTheLineWidth)
{
    const int id = window.addChannel(QStringLiteral("c"), true);
    // The legend is hidden so that it cannot cover the point being examined.
    window.setLegendShow(false);
    ASSERT_TRUE(window.addNextPoint(id, 3.0f, kEnd - 600));
    window.Relayout();
    const QImage image = Grab();
    const QPointF at = window.PointAt(window.getAxisId(id), kEnd - 600, 3.0f);
    int red = 0;
    // A 9 x 9 window around the point must hold at least one red pixel but no more than six: a dot
    // the width of the line, not a marker or a line.
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
            if (IsReddish(image.pixel(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy)))
                ++red;
        }
    }
    EXPECT_GE(red, 1);
    EXPECT_LE(red, 6);
}

TEST_F(GraphRenderTest, PointBetweenTwoGapMarkersIsADotWithoutLines)
{
    const int id = window.addChannel(QStringLiteral("c"), true);
    window.setLegendShow(false);
    // Both grids are off so that any red pixel near the points can only come from the curve.
    window.setGridXShow(false);
    window.setGridYShow(false);
    // No step interval is set, and the checks expect points 300 seconds apart to stay unconnected.
    // t % 7 only gives each point a different, repeatable value.
    for (CTime t : {kEnd - 900, kEnd - 600, kEnd - 300})
        ASSERT_TRUE(window.addNextPoint(id, static_cast<float>(t % 7), t));
    window.Relayout();
    const int axis = window.getAxisId(id);
    const QImage image = Grab();
    const QPointF middle = window.PointAt(axis, kEnd - 600, static_cast<float>((kEnd - 600) % 7));
    EXPECT_TRUE(IsReddish(PixelAt(image, middle)));
    // The midpoint between the middle and the last point, and three rows above and below it, must
    // stay free of red: no segment joins them.
    const QPointF between = (middle + window.PointAt(axis, kEnd - 300, static_cast<float>((kEnd - 300) % 7))) / 2;
    for (int dy = -3; dy <= 3; ++dy)
        EXPECT_FALSE(IsReddish(PixelAt(image, between + QPointF(0, dy))));
}

// A value far beyond a fixed axis range is drawn as a line that leaves the plot, not as undefined pixel numbers.
TEST_F(GraphRenderTest, ValuesFarOffTheAxisLeaveThePlot)
{
    const int id = window.addChannel(QStringLiteral("c"), true);
    const int axis = window.getAxisId(id);
    // The step of 100 seconds equals the spacing of the points, so all of them are joined by
    // lines.
    window.setChannelStepTimeInterval(id, 100);
    for (int i = 0; i <= 1200; i += 100)
        ASSERT_TRUE(window.addNextPoint(id, i == 600 ? 1e30f : (i == 700 ? -1e30f : 5.0f), kEnd - 1200 + i));
    // Scale type 2 with the bounds that follow keeps the axis at 0 to 10, so both extremes lie far
    // outside it.
    window.setAxisScaleType(axis, 2);
    window.setAxisMin(axis, 0);
    window.setAxisMax(axis, 10);
    window.Relayout();
    const QImage image = Grab();
    const QPointF level = window.PointAt(axis, kEnd - 1100, 5.0f);
    EXPECT_TRUE(IsReddish(PixelAt(image, level)));
    // The line from the far value above to the far value below crosses the whole plot half way between them.
    const QRectF plot = window.PlotRect();
    // At 650 seconds, half way in time between the two extremes, the line between them passes the
    // plot's vertical middle.
    const int x = static_cast<int>(std::lround(window.PointAt(axis, kEnd - 1200 + 650, 5.0f).x()));
    EXPECT_TRUE(IsReddish(image.pixel(x, static_cast<int>(plot.top() + plot.height() / 2))));
}

TEST_F(GraphRenderTest, LineToAnOlderPointLeavesThePlotAtItsLeftEdge)
{
    const int id = window.addChannel(QStringLiteral("c"), true);
    window.setLegendShow(false);
    // A step of 10000 seconds keeps the 1200-second spacing between the first two points a
    // connected line.
    window.setChannelStepTimeInterval(id, 10000);
    window.useMinStepTimeInterval(false);
    window.setAxisColor(window.getAxisId(id), 0);
    window.setGridXShow(false);
    window.setGridYShow(false);
    // This point lies 600 seconds before the shown span begins, so the flat segment at 0 enters
    // the plot from the left.
    ASSERT_TRUE(window.addNextPoint(id, 0.0f, kEnd - 1800));
    ASSERT_TRUE(window.addNextPoint(id, 0.0f, kEnd - 600));
    ASSERT_TRUE(window.addNextPoint(id, 10.0f, kEnd - 300));
    window.Relayout();
    const QImage image = Grab();
    const QRectF plot = window.PlotRect();
    // The flat line at 0 reaches the plot's left edge and stops there.
    const double y = window.PointAt(window.getAxisId(id), kEnd, 0.0f).y();
    EXPECT_TRUE(IsReddish(image.pixel(static_cast<int>(plot.left()) + 2, static_cast<int>(y))));
    // Along that row, no pixel left of the plot may be red, so the segment is cut at the plot's
    // edge and not drawn over the axes.
    for (int x = 0; x < static_cast<int>(plot.left()) - 1; ++x)
        EXPECT_FALSE(IsReddish(image.pixel(x, static_cast<int>(y)))) << x;
}

TEST_F(GraphRenderTest, DiamondMarkerReachesFivePixels)
{
    const int id = window.addChannel(QStringLiteral("c"), true);
    // The fill and line colours use the same byte order as the channel colours that other tests
    // see drawn as red.
    window.setMarkerType(id, 3);
    window.setMarkerFillColor(id, 0x000000FF);
    window.setMarkerLineColor(id, 0x000000FF);
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        window.DrawMarkerAt(painter, 20, 20, id);
    }
    EXPECT_TRUE(IsReddish(image.pixel(20, 20)));
    for (const QPoint reach : {QPoint(20, 16), QPoint(20, 24), QPoint(16, 20), QPoint(24, 20)})
        EXPECT_TRUE(IsReddish(image.pixel(reach))) << reach.x() << "," << reach.y();
    // Points 7 pixels out stay white, and so does the corner (24, 24), which a square marker
    // reaching 4 pixels would cover but a diamond does not.
    for (const QPoint beyond : {QPoint(20, 13), QPoint(20, 27), QPoint(13, 20), QPoint(27, 20), QPoint(24, 24)})
        EXPECT_EQ(image.pixel(beyond), kWhite) << beyond.x() << "," << beyond.y();
}

TEST_F(GraphRenderTest, DecimatedCurveDrawsTheSamePixelsAsEverySegment)
{
    const int id = window.addChannel(QStringLiteral("c"), true);
    window.setGridXShow(false);
    window.setGridYShow(false);
    window.setHoldTimeInterval(40000);
    window.setShowTimeInterval(20000);
    window.setEndShowTime(kEnd);
    // prepareData and dataReady bracket the bulk load of 20001 points, one per second.
    window.prepareData();
    for (int i = 0; i <= 20000; ++i)
        ASSERT_TRUE(window.addNextPoint(id, static_cast<float>(std::sin(i / 300.0) * 40 + (i % 13)), kEnd - 20000 + i));
    window.dataReady();
    window.Relayout();
    // Each call sets the drawing mode and paints only the plot onto a fresh white image of the
    // window's size.
    const auto render = [this](GraphTestWindow::CurveDrawing drawing) {
        window.SetCurveDrawing(drawing);
        QImage image(window.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        window.DrawPlotOnly(painter);
        return image;
    };
    const QImage segments = render(GraphTestWindow::CurveDrawing::Segments);
    const QImage columns = render(GraphTestWindow::CurveDrawing::Columns);
    // Setting GRAPH_DUMP saves both pictures for inspection; otherwise nothing is written.
    if (qEnvironmentVariableIsSet("GRAPH_DUMP")) {
        segments.save(QStringLiteral("/tmp/graph_segments.png"));
        columns.save(QStringLiteral("/tmp/graph_columns.png"));
    }
    // Anti-aliasing rounds the fringe of a wide line differently when fewer segments make it: the two pictures
    // agree to within the line's width everywhere.
    // Inside the plot; at its edges the bitmap cuts both pictures.
    const QRect inside = window.PlotRect().toAlignedRect().adjusted(3, 3, -3, -3);
    // Counts the reddish pixels of from that have no reddish pixel within two pixels in to, and
    // adds every reddish pixel of from to inked. The three-pixel inset keeps the 5 x 5
    // neighbourhood inside both images.
    const auto strays = [&inside](const QImage& from, const QImage& to, int& inked) {
        int far = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                if (!IsReddish(from.pixel(x, y)))
                    continue;
                ++inked;
                bool near = false;
                for (int dy = -2; dy <= 2 && !near; ++dy) {
                    for (int dx = -2; dx <= 2 && !near; ++dx)
                        near = IsReddish(to.pixel(x + dx, y + dy));
                }
                far += near ? 0 : 1;
            }
        }
        return far;
    };
    int segmentInk = 0;
    int columnInk = 0;
    // Strays are checked both ways, so neither picture may draw where the other has nothing
    // nearby.
    EXPECT_EQ(strays(segments, columns, segmentInk), 0);
    EXPECT_EQ(strays(columns, segments, columnInk), 0);
    EXPECT_GT(segmentInk, 5000);
    // The ink counts must agree within 15 percent in integer arithmetic: 8000 segment pixels allow
    // 6800 to 9200 column pixels.
    EXPECT_NEAR(columnInk, segmentInk, segmentInk * 15 / 100);
}

// Thirty days of temperatures and humidities of eight rooms, one sample every five minutes, with noise. T2 holds a
// one-sample spike, RH3 a 42-hour stretch without data.
class ThirtyDaysTest : public GraphRenderTest
{
protected:
    // A sample every 300 seconds over 30 days (2,592,000 seconds) gives 8641 samples per channel,
    // both ends included.
    static constexpr int kChannels = 8;
    static constexpr CTime kStep = 300;
    static constexpr CTime kSpan = 30 * 86400;
    static constexpr CTime kFirst = kEnd - kSpan;
    // The spike is the seventh step, 2100 seconds, into day 12.
    static constexpr CTime kSpikeTime = kFirst + 12 * 86400 + 7 * kStep;
    static constexpr CTime kGapStart = kFirst + 20 * 86400;
    // The gap lasts 42 hours, 151,200 seconds, which is 504 steps.
    static constexpr CTime kGapEnd = kGapStart + 42 * 3600;

    void SetUp() override
    {
        // The month is shown in full and held in full, so no sample drops out of storage.
        window.resize(1000, 600);
        window.setHoldTimeInterval(static_cast<int>(kSpan));
        window.setShowTimeInterval(static_cast<int>(kSpan));
        window.setTimeFormat(4);
        window.setEndShowTime(kEnd);
        window.prepareData();
        const int temperature = window.addAxis(QStringLiteral("Temperature, C"));
        const int humidity = window.addAxis(QStringLiteral("Humidity, %"));
        // Unsigned arithmetic wraps modulo 2 to the 32, so this sequence is the same on every
        // platform. The seed is shared by all channels, so adding or reordering channels changes
        // every later value.
        unsigned seed = 4711;
        for (int c = 0; c < kChannels; ++c) {
            // Even channels are temperatures and odd ones humidities. c / 2 + 1 numbers each pair,
            // so c = 2 is T2 and c = 5 is RH3.
            const bool rh = c % 2 != 0;
            const int id = window.addChannel(QStringLiteral("%1%2 Archive room").arg(rh ? "RH" : "T").arg(c / 2 + 1), false);
            ids.push_back(id);
            window.assignAxisToChannel(id, rh ? humidity : temperature);
            window.setChannelStepTimeInterval(id, static_cast<float>(kStep));
            for (CTime t = kFirst; t <= kEnd; t += kStep) {
                // Only samples strictly inside the gap are skipped, so the samples at both of its
                // edges remain.
                if (c == 5 && t > kGapStart && t < kGapEnd)
                    continue;
                seed = seed * 1103515245u + 12345u;
                // Fifteen bits of the seed map to a noise value from -0.5 to just under 0.5.
                const double noise = static_cast<double>((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
                const double day = static_cast<double>(t - kFirst) / 86400.0;
                // day * 6.283 gives one sine cycle per day. For c = 2 the temperature is 19 plus
                // or minus 2.15 and the spike of 35 stays under the axis top of 36. For c = 7 the
                // humidity reaches at most 77, under the top of 80.
                double value = rh ? 40 + 4 * c + 8 * std::sin(day * 6.283 + c) + 2 * noise
                                  : 17 + c + 2 * std::sin(day * 6.283 + c) + 0.3 * noise;
                if (c == 2 && t == kSpikeTime)
                    value = 35;
                ASSERT_TRUE(window.addNextPoint(id, static_cast<float>(value), t));
            }
        }
        window.dataReady();
        // Fixed ranges, so that each channel drawn alone stands where it stands among the others.
        window.setAxisScaleType(temperature, 2);
        window.setAxisMin(temperature, 15);
        window.setAxisMax(temperature, 36);
        window.setAxisScaleType(humidity, 2);
        window.setAxisMin(humidity, 25);
        window.setAxisMax(humidity, 80);
        window.Relayout();
    }

    // The plot with only channel `index` shown, drawn by column or segment by segment.
    QImage DrawAlone(std::size_t index, GraphTestWindow::CurveDrawing drawing)
    {
        // Each channel's show flag is written directly, so exactly one channel is drawn.
        for (std::size_t c = 0; c < ids.size(); ++c)
            window.findChannel(ids[c])->show = c == index;
        window.SetCurveDrawing(drawing);
        QImage image(window.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The grids are turned off on every call, so InkByColumn sees only the curve.
        window.setGridXShow(false);
        window.setGridYShow(false);
        window.DrawPlotOnly(painter);
        return image;
    }

    // Per column of the plot, the first and last row more than half covered by the colour; -1 where none.
    std::vector<std::pair<int, int>> InkByColumn(const QImage& image, QRgb colour) const
    {
        // The one-pixel inset leaves the plot's frame out of the scan.
        const QRect plot = window.PlotRect().toAlignedRect().adjusted(1, 1, -1, -1);
        std::vector<std::pair<int, int>> columns;
        for (int x = plot.left(); x <= plot.right(); ++x) {
            std::pair<int, int> ink{-1, -1};
            for (int y = plot.top(); y <= plot.bottom(); ++y) {
                const QRgb pixel = image.pixel(x, y);
                // Coverage of the colour over white, from the channel that differs most from white.
                const int colourParts[] = {qRed(colour), qGreen(colour), qBlue(colour)};
                const int pixelParts[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
                double coverage = 0;
                for (int part = 0; part < 3; ++part) {
                    const int room = 255 - colourParts[part];
                    if (room > 60)
                        coverage = std::max(coverage, static_cast<double>(255 - pixelParts[part]) / room);
                }
                if (coverage >= 0.5) {
                    if (ink.first < 0)
                        ink.first = y;
                    ink.second = y;
                }
            }
            columns.push_back(ink);
        }
        return columns;
    }

    std::vector<int> ids;
};

TEST_F(ThirtyDaysTest, ColumnDrawingMatchesEverySegmentSpikeAndGapIncluded)
{
    const QRectF plot = window.PlotRect();
    // Turns a time into an index of InkByColumn's vector: the seconds before kEnd, times pixels
    // per second, counted back from the plot width and floored, less one for the inset column.
    const auto column = [this, &plot](CTime time) {
        return static_cast<int>(std::floor(plot.width() - static_cast<double>(kEnd - time) * window.PixelsPerSecond())) - 1;
    };
    for (std::size_t c = 0; c < ids.size(); ++c) {
        SCOPED_TRACE(c);
        const QRgb colour = window.getChannelColor(ids[c]);
        // The channel colour holds red and blue in the reverse order of QRgb, so the two are
        // swapped back before pixels are compared.
        const QRgb rgb = qRgb(qBlue(colour), qGreen(colour), qRed(colour));
        const auto columns = InkByColumn(DrawAlone(c, GraphTestWindow::CurveDrawing::Columns), rgb);
        const auto segments = InkByColumn(DrawAlone(c, GraphTestWindow::CurveDrawing::Segments), rgb);
        ASSERT_EQ(columns.size(), segments.size());
        // The two rasterise a wide line's round ends a little differently: a column here and there ends a pixel
        // higher or lower.
        int differing = 0;
        int offByTwo = 0;
        int inked = 0;
        for (std::size_t x = 0; x < columns.size(); ++x) {
            inked += segments[x].first >= 0 ? 1 : 0;
            // A column inked in one picture but not the other counts as differing without an
            // extent check.
            if ((columns[x].first < 0) != (segments[x].first < 0)) {
                ++differing;
                continue;
            }
            const int off = std::max(std::abs(columns[x].first - segments[x].first),
                                     std::abs(columns[x].second - segments[x].second));
            EXPECT_LE(off, 2) << "column " << x;
            differing += off > 0 ? 1 : 0;
            offByTwo += off > 1 ? 1 : 0;
        }
        // At least nine tenths of the columns carry ink; the channel with the gap is allowed 60
        // empty columns more.
        EXPECT_GT(inked, static_cast<int>(columns.size()) * 9 / 10 - (c == 5 ? 60 : 0));
        // At most a tenth of the columns may differ at all, and at most three by two pixels.
        EXPECT_LE(differing, static_cast<int>(columns.size()) / 10);
        EXPECT_LE(offByTwo, 3);

        if (c == 2) {
            // The spike reaches far above the day's values in both pictures.
            const int x = column(kSpikeTime);
            // Both the spike's row and the ink rows are in window coordinates, so they compare
            // directly.
            const double spikeY = window.PointAt(window.getAxisId(ids[c]), kSpikeTime, 35).y();
            for (const auto* picture : {&columns, &segments}) {
                // The highest ink among the spike's column and its two neighbours has to be within
                // 3 rows of the spike. If none of the three is inked the result is -1 and the
                // check fails.
                int top = 1 << 20;
                for (int dx = -1; dx <= 1; ++dx)
                    top = std::min(top, (*picture)[static_cast<std::size_t>(x + dx)].first);
                EXPECT_NEAR(top, spikeY, 3);
            }
        }
        if (c == 5) {
            // Nothing in the gap but its edges.
            for (int x = column(kGapStart) + 3; x < column(kGapEnd) - 3; ++x) {
                EXPECT_LT(columns[static_cast<std::size_t>(x)].first, 0) << x;
                EXPECT_LT(segments[static_cast<std::size_t>(x)].first, 0) << x;
            }
        }
    }
}

// The pictures to look at: the whole month, and one hour around the start of the gap with the cursor in the gap.
TEST_F(ThirtyDaysTest, ScreenshotsOfTheMonthAndOfAnHourWithTheCursorInTheGap)
{
    window.setLegendShow(true);
    window.setTitle(QStringLiteral("Archive rooms, 30 days"));
    window.setTitleShow(true);
    window.show();
    window.Relayout();
    // The pictures go into a screenshots folder under the current directory, made if missing.
    QDir().mkpath(QStringLiteral("screenshots"));
    const QImage month = Grab();
    month.save(QStringLiteral("screenshots/graph_30_days.png"));

    window.setTimeFormat(1);
    // One hour from half an hour before the gap's start puts the start in the middle of the
    // picture.
    window.setShowTimeInterval(3600);
    window.setStartShowTime(kGapStart - 1800);
    window.Relayout();
    const int rh3 = ids[5];
    // The double click lands 20 minutes into the gap, at 50 on RH3's humidity axis, and places the
    // cursor there.
    window.DoubleClick(window.PointAt(window.getAxisId(rh3), kGapStart + 1200, 50).toPoint());
    ASSERT_TRUE(window.CursorShown());
    const QImage hour = Grab();
    hour.save(QStringLiteral("screenshots/graph_1_hour_cursor_in_gap.png"));
    EXPECT_EQ(window.findChannel(rh3)->cursorWnd->ValueText(), QStringLiteral("---"));
    // ids[4] is T3, whose data has no gap, so its popup shows a value.
    EXPECT_NE(window.findChannel(ids[4])->cursorWnd->ValueText(), QStringLiteral("---"));
}

TEST_F(GraphRenderTest, CursorValueIsInterpolatedOrDashesAfterTheLastPoint)
{
    const int early = window.addChannel(QStringLiteral("early"), true);
    const int late = window.addChannel(QStringLiteral("late"), true);
    // A step of 1000 seconds makes the late channel's two points 1000 seconds apart a connected
    // line.
    window.setChannelStepTimeInterval(early, 1000);
    window.setChannelStepTimeInterval(late, 1000);
    ASSERT_TRUE(window.addNextPoint(early, 1.0f, kEnd - 1000));
    ASSERT_TRUE(window.addNextPoint(early, 2.0f, kEnd - 900));
    ASSERT_TRUE(window.addNextPoint(late, 0.0f, kEnd - 1000));
    ASSERT_TRUE(window.addNextPoint(late, 10.0f, kEnd));
    window.show();
    window.Relayout();
    const QPointF at = window.PointAt(window.getAxisId(late), kEnd - 500, 5.0f);
    // At 500 seconds before the end, the late channel interpolates 0 + 10 * 500 / 1000 = 5. The
    // early channel's last point is at 900 seconds before the end, before the cursor, so its popup
    // shows dashes.
    window.DoubleClick(at.toPoint());
    ASSERT_TRUE(window.CursorShown());
    // The grab paints the window, after which the popups are read.
    Grab();
    const CCursorWnd* earlyPopup = window.findChannel(early)->cursorWnd.get();
    const CCursorWnd* latePopup = window.findChannel(late)->cursorWnd.get();
    EXPECT_EQ(earlyPopup->ValueText(), QStringLiteral("---"));
    EXPECT_NEAR(latePopup->Value(), 5.0f, 0.1f);
    // The click position is rounded to whole pixels, so the text may read just under 5.
    EXPECT_TRUE(latePopup->ValueText().startsWith(QStringLiteral("5.0")) || latePopup->ValueText().startsWith("4.9"));
}

// Reproduces a value interpolated across 42 hours without data: where the line is broken, the popup shows none.
TEST_F(GraphRenderTest, CursorInAGapShowsNoValue)
{
    const int broken = window.addChannel(QStringLiteral("T4 Corridor"), true);
    const int whole = window.addChannel(QStringLiteral("T5 Stairs"), true);
    window.setChannelStepTimeInterval(broken, 60);
    window.setChannelStepTimeInterval(whole, 60);
    window.setHoldTimeInterval(7 * 86400);
    window.setShowTimeInterval(3 * 86400);
    window.setEndShowTime(kEnd);
    const CTime gapStart = kEnd - 2 * 86400;
    const CTime gapEnd = gapStart + 42 * 3600;
    // Both channels get a sample every 60 seconds for three days. The broken one keeps only the
    // samples at or outside the gap's ends, so its 42 hours lie inside the shown span.
    for (CTime t = kEnd - 3 * 86400; t <= kEnd; t += 60) {
        if (t <= gapStart || t >= gapEnd) {
            ASSERT_TRUE(window.addNextPoint(broken, 20.0f, t));
        }
        // The whole channel rises from 7 to 10 over the three days, so it always has a value to
        // show.
        ASSERT_TRUE(window.addNextPoint(whole, 10.0f + static_cast<float>(t - kEnd) / 86400.0f, t));
    }
    window.show();
    window.Relayout();
    const QPointF inGap = window.PointAt(window.getAxisId(broken), gapStart + 20 * 3600, 20.0f);
    window.DoubleClick(inGap.toPoint());
    ASSERT_TRUE(window.CursorShown());
    Grab();
    // The cursor time must lie more than one step inside the gap, so dashes cannot come from an
    // edge sample.
    ASSERT_GT(window.cursorTime(), gapStart + 60);
    ASSERT_LT(window.cursorTime(), gapEnd - 60);
    EXPECT_EQ(window.findChannel(broken)->cursorWnd->ValueText(), QStringLiteral("---"));
    EXPECT_NE(window.findChannel(whole)->cursorWnd->ValueText(), QStringLiteral("---"));
}

// A long channel name, values and the bold cursor time each fit inside their boxes.
TEST_F(GraphRenderTest, CursorBoxesHoldTheirTexts)
{
    const int id = window.addChannel(QStringLiteral("RH3 Archive room"), true);
    window.setChannelStepTimeInterval(id, 10);
    // -1234.5 gives a long value text with a sign and a fraction to fit.
    for (CTime t = kEnd - 1200; t <= kEnd; t += 10)
        ASSERT_TRUE(window.addNextPoint(id, -1234.5f, t));
    window.show();
    window.Relayout();
    window.DoubleClick(window.PointAt(window.getAxisId(id), kEnd - 600, -1234.5f).toPoint());
    ASSERT_TRUE(window.CursorShown());
    const CCursorWnd* popup = window.findChannel(id)->cursorWnd.get();
    // Every time format is tried, and each grab repaints the popup and the time box with it.
    for (const int format : {1, 2, 3, 4}) {
        SCOPED_TRACE(format);
        window.setTimeFormat(format);
        Grab();
        // Metrics are taken against the popup as paint device, so they match its resolution.
        const QFontMetricsF title(popup->TitleFont(), popup);
        const QFontMetricsF value(popup->ValueFont(), popup);
        // A name and a value must each leave 10 pixels of the box's width; both lines together
        // must leave 10 of its height.
        EXPECT_LE(title.horizontalAdvance(popup->Title()) + 10, popup->width());
        EXPECT_LE(value.horizontalAdvance(popup->ValueText()) + 10, popup->width());
        EXPECT_LE(title.height() + value.height() + 10, popup->height());

        // The time label stands turned upwards from one pixel below the box's top: its width runs along the box's
        // height and ends before the box's bottom line.
        const QString time = window.formatTime(window.cursorTime());
        const QFontMetricsF bold(window.cursorTimeFont(), &window);
        const QRectF box = window.cursorTimeBox(time);
        // The turned label's advance is set against the box's height, and the font's height
        // against its width.
        EXPECT_LE(bold.horizontalAdvance(time) + 2, box.height()) << time.toStdString();
        EXPECT_LE(bold.height() + 3, box.width());
    }
}

TEST_F(GraphRenderTest, PrintUsesMetricsTwoAndAHalfTimesTheScreen)
{
    window.addChannel(QStringLiteral("c"), true);
    window.setTitleShow(false);
    const QImage screen = Grab();
    QImage page(window.size(), QImage::Format_ARGB32);
    // 3780 dots per metre is about 96 dots per inch, the usual screen density.
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    // The page starts black, so a first dark row below the top also shows that drawForPrint
    // painted a white background.
    page.fill(Qt::black);
    {
        QPainter painter(&page);
        window.drawForPrint(nullptr, painter, QRect(QPoint(0, 0), window.size()));
    }
    // The legend's frame starts at the upper indent: 10 on the screen, 25.4 on paper.
    const int x = static_cast<int>(window.LegendRect().center().x());
    const auto firstDark = [x](const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 100)
                return y;
        }
        return -1;
    };
    EXPECT_EQ(firstDark(screen), 10);
    // 10 times 2.54 is 25.4, and the frame's first dark row on the page is row 25.
    EXPECT_EQ(firstDark(page), 25);
    // The window keeps its own layout.
    EXPECT_EQ(window.getIndentUp(), 10);
    EXPECT_EQ(window.Metric(&CGraphSettings::graphIndent), 7.0f);
}

TEST_F(GraphRenderTest, PrintThroughAPrinterMakesAPdfPage)
{
    const int id = window.addChannel(QStringLiteral("c"), true);
    for (int i = 0; i < 1200; i += 10)
        ASSERT_TRUE(window.addNextPoint(id, static_cast<float>(i % 100), kEnd - 1200 + i));
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/graph.pdf");
    {
        // The painter exists only inside this scope; ending it finishes the PDF file before it is
        // read.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QPainter painter(&printer);
        ASSERT_TRUE(painter.isActive());
        // i % 100 gives a sawtooth that fills the plot's height.
        window.drawForPrint(nullptr, painter, QRect(0, 0, 700, 450));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 2000);
    // The same drawing into an image: the curve is on the page.
    QImage page(700, 450, QImage::Format_ARGB32);
    page.fill(Qt::black);
    {
        QPainter painter(&page);
        window.drawForPrint(nullptr, painter, QRect(0, 0, 700, 450));
    }
    int red = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            red += IsReddish(page.pixel(x, y)) ? 1 : 0;
    }
    EXPECT_GT(red, 300);
    EXPECT_EQ(page.pixel(1, 1), kWhite);
}

// The page holds the graph as vector drawing: its texts are text a PDF reader finds, and no picture of the graph
// is embedded (the only images allowed are no larger than a legend's colour box).
TEST_F(GraphRenderTest, PrintedPdfHoldsTextAndNoPictureOfTheGraph)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    // Missing tools fail the test rather than skip it.
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    ASSERT_FALSE(pdfimages.isEmpty()) << "pdfimages (poppler-utils) is not installed";
    const int id = window.addChannel(QStringLiteral("RH3 Archive room"), true);
    const int axis = window.getAxisId(id);
    window.setAxisName(axis, QStringLiteral("Humidity"));
    window.setAxisNameShow(axis, true);
    window.setTitle(QStringLiteral("Archive"));
    window.setTitleShow(true);
    window.setChannelStepTimeInterval(id, 10);
    for (int i = 0; i <= 1200; i += 10)
        ASSERT_TRUE(window.addNextPoint(id, static_cast<float>(40 + i % 30), kEnd - 1200 + i));
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/graph.pdf");
    QRect rect;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QPainter painter(&printer);
        ASSERT_TRUE(painter.isActive());
        // The upper half of the page, in the printer's own device units.
        rect = QRect(0, 0, printer.width(), printer.height() / 2);
        window.drawForPrint(nullptr, painter, rect);
    }
    // Runs a program, waits up to 30 seconds for it, expects exit code 0 and returns its standard
    // output decoded as UTF-8.
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // "-" as the output file makes pdftotext write to standard output.
    const QString text = run(pdftotext, {path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Humidity"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Archive"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("RH3 Archive room"))) << text.toStdString();
    // Some time label must come out as text in hours, minutes and seconds.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b\\d\\d:\\d\\d:\\d\\d\\b")))) << text.toStdString();

    // "pdfimages -list": two heading lines, then one line per image with its width and height in pixels.
    const double legendBox = window.Metric(&CGraphSettings::legendSampleWidth) * 2.54 * 1200 / 96;
    const QStringList lines = run(pdfimages, {QStringLiteral("-list"), path}).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // In the listing's columns the fourth and fifth fields are an image's width and height.
        const QStringList fields = lines[i].simplified().split(' ');
        ASSERT_GT(fields.size(), 4) << lines[i].toStdString();
        EXPECT_LE(fields[3].toInt(), legendBox) << lines[i].toStdString();
        EXPECT_LE(fields[4].toInt(), legendBox) << lines[i].toStdString();
    }
}

// A printer gets the curve as vector lines through one summary per device-pixel column: at the printer's own
// resolution, never more than a few points a column whatever the number of points, and every spike kept.
TEST_F(GraphRenderTest, PrintedCurvesFollowThePrintersPixelColumns)
{
    const int id = window.addChannel(QStringLiteral("c"), true);
    window.setChannelColor(id, 0x000000FF);
    // One second per step with one point per second keeps all 100000 points joined.
    window.setChannelStepTimeInterval(id, 1);
    window.setHoldTimeInterval(100'000);
    window.setShowTimeInterval(100'000);
    window.setEndShowTime(kEnd);
    window.prepareData();
    for (int i = 0; i < 100'000; ++i) {
        // Only point 61234 is 500; the rest follow a slow sine between 10 and 30.
        const float value = i == 61'234 ? 500.0f : static_cast<float>(20 + 10 * std::sin(i / 500.0));
        ASSERT_TRUE(window.addNextPoint(id, value, kEnd - 100'000 + i + 1));
    }
    window.dataReady();
    const QRect rect(0, 0, 700, 450);
    // Printing at scale 1 at 254 dpi, or at 1200 / 254, about 4.72, at 1200 dpi, maps the same 700
    // x 450 rectangle onto each device's own pixels. The lambda returns the points by value,
    // copying them before the recorder is destroyed.
    const auto print = [&](int dotsPerInch, double pixelsPerUnit) {
        PolylineRecorder printer(dotsPerInch, QColor(255, 0, 0));
        QPainter painter(&printer);
        painter.scale(pixelsPerUnit, pixelsPerUnit);
        window.drawForPrint(nullptr, painter, rect);
        painter.end();
        return printer.Points();
    };
    const std::vector<QPointF> coarse = print(254, 1.0);
    const std::vector<QPointF> fine = print(1200, 1200 / 254.0);
    ASSERT_FALSE(coarse.empty());
    ASSERT_FALSE(fine.empty());
    // The width in device columns covered by the recorded points, both end columns included.
    const auto columns = [](const std::vector<QPointF>& points) {
        const auto [left, right] = std::minmax_element(points.begin(), points.end(),
                                                       [](QPointF a, QPointF b) { return a.x() < b.x(); });
        return right->x() - left->x() + 1;
    };
    // First, lowest, highest and last point of each column at most.
    EXPECT_LE(static_cast<double>(coarse.size()), 4 * columns(coarse) + 8);
    EXPECT_LE(static_cast<double>(fine.size()), 4 * columns(fine) + 8);
    // The fine print covers about 4.72 times as many columns, so the curve follows the printer's
    // pixels and not screen ones.
    EXPECT_NEAR(columns(fine) / columns(coarse), 1200 / 254.0, 0.05) << "the printer's own columns";
    EXPECT_GT(fine.size(), 3 * coarse.size());
    // The one spike is one point (perhaps given twice) far above all others in both prints.
    for (const std::vector<QPointF>* points : {&coarse, &fine}) {
        const auto [top, bottom] = std::minmax_element(points->begin(), points->end(),
                                                       [](QPointF a, QPointF b) { return a.y() < b.y(); });
        // Every point in the upper half of the recorded height range has to be the topmost point
        // itself, so the spike stands alone.
        const double middle = (top->y() + bottom->y()) / 2;
        for (const QPointF& point : *points) {
            if (point.y() < middle) {
                EXPECT_EQ(*top, point);
            }
        }
    }
}

// On a screen scaled by 2 the graph is drawn at the screen's pixels, not drawn at half size and enlarged: the grid's
// one-pixel lines are two device pixels thick and the text has detail finer than two pixels.
TEST_F(GraphRenderTest, ScaledScreenGetsASharpPicture)
{
    const int id = window.addChannel(QStringLiteral("T1 Lab"), true);
    // The grid colour uses the channels' byte order; the checks below look for blue.
    window.setGridColor(0x00FF0000);
    window.setChannelStepTimeInterval(id, 10);
    for (int i = 0; i <= 1200; i += 10)
        ASSERT_TRUE(window.addNextPoint(id, static_cast<float>(i % 70), kEnd - 1200 + i));
    window.Relayout();
    // An image of twice the size with a pixel ratio of 2 acts like a screen scaled by 2, and
    // render draws the widget into it.
    QImage image(window.size() * 2, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    window.render(&image);
    ASSERT_EQ(image.size(), window.size() * 2);

    // A horizontal grid line: a column of the plot left of the curves crosses it as a run of blue rows.
    const QRectF plot = window.PlotRect();
    // Two logical pixels inside the plot's left edge, doubled to device pixels.
    const int x = static_cast<int>(plot.left() + 2) * 2;
    std::vector<int> runs;
    int run = 0;
    for (int y = static_cast<int>(plot.top()) * 2; y < static_cast<int>(plot.bottom()) * 2; ++y) {
        const QRgb pixel = image.pixel(x, y);
        // A run still open when the scan ends is not recorded.
        if (qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    ASSERT_FALSE(runs.empty());
    for (const int length : runs)
        EXPECT_EQ(length, 2);

    // The value labels: some aligned 2 x 2 block is not of one colour.
    const QRectF axes = window.AxesRect();
    int mixed = 0;
    // Each logical pixel of the axes area is a 2 x 2 block of device pixels. A half-size picture
    // enlarged would make every block one colour, so more than 50 mixed blocks show detail finer
    // than a logical pixel.
    for (int y = static_cast<int>(axes.top()); y < static_cast<int>(axes.bottom()); ++y)
        for (int x2 = static_cast<int>(axes.left()); x2 < static_cast<int>(axes.right()); ++x2) {
            const QRgb corner = image.pixel(2 * x2, 2 * y);
            mixed += image.pixel(2 * x2 + 1, 2 * y) != corner || image.pixel(2 * x2, 2 * y + 1) != corner
                    || image.pixel(2 * x2 + 1, 2 * y + 1) != corner
                ? 1
                : 0;
        }
    EXPECT_GT(mixed, 50);
}
