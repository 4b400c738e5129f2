// The picture the graph window keeps between paints: dropped by every change of what it shows, kept under the
// cursor and the frames, and the curves written straight into its scan lines as a painter would fill them.
#include "GraphTestWindow.h"

#include "testing/timezone/ScopedTimeZone.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr CTime kEnd = 1'700'001'200;

class KeptPictureTest : public testing::Test
{
protected:
    KeptPictureTest() : m_zone("UTC")
    {
        window.resize(800, 500);
        window.Relayout();
        window.setShowTimeInterval(1200);
        window.setHoldTimeInterval(3600);
        window.setEndShowTime(kEnd);
        channel = window.addChannel(QStringLiteral("temperature"), true);
        axis = window.getAxisId(channel);
        window.setChannelStepTimeInterval(channel, 10);
        window.setMarkerType(channel, 1);
        for (CTime t = kEnd - 1200; t <= kEnd - 100; t += 10)
            window.addNextPoint(channel, static_cast<float>(std::sin(static_cast<double>(t) / 90.0) * 20), t);
        window.Relayout();
        // Shown, as in the program: grabbing a hidden window resizes it first.
        window.show();
    }

    QImage Grab() { return window.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    // What the window shows after the updates it asked for: its backing store, repainted only where it was
    // invalidated (a grab paints the whole window anew and would hide what a repaint left behind).
    QImage Shown()
    {
        QCoreApplication::processEvents();
        const QPixmap shown = window.screen()->grabWindow(window.winId());
        return shown.toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // The picture drawn anew from the window's present state.
    QImage FreshGrab()
    {
        window.dropKeptPicture();
        return Grab();
    }

    // What the window shows equals the window drawn anew; both are saved under screenshots/ as "<name>.png" and
    // "<name>_anew.png".
    void ExpectShownAsDrawnAnew(const char* name)
    {
        SCOPED_TRACE(name);
        const QImage shown = Shown();
        const QImage anew = FreshGrab();
        QDir().mkpath(QStringLiteral("screenshots"));
        shown.save(QStringLiteral("screenshots/%1.png").arg(QLatin1String(name)));
        anew.save(QStringLiteral("screenshots/%1_anew.png").arg(QLatin1String(name)));
        EXPECT_EQ(anew, shown);
    }

    void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint point)
    {
        QMouseEvent event(type, QPointF(point), QPointF(window.mapToGlobal(point)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    }

    ScopedTimeZone m_zone;
    GraphTestWindow window;
    int channel = -1;
    int axis = -1;
};

}

TEST_F(KeptPictureTest, EveryChangeOfWhatItShowsDrawsAPictureEqualToAFreshOne)
{
    QImage kept = Grab();
    std::uint64_t drawn = window.picturesDrawn();
    EXPECT_EQ(kept, Grab());
    EXPECT_EQ(drawn, window.picturesDrawn()) << "a repaint of the same view draws from the kept picture";

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"a point inside the window", [this] { window.addNextPoint(channel, 35.0f, kEnd - 50); }},
        {"points in a batch", [this] {
             window.prepareData();
             window.addNextPoint(channel, -30.0f, kEnd - 40);
             window.addNextPoint(channel, 10.0f, kEnd - 30);
             window.dataReady();
         }},
        {"the time window", [this] { window.setEndShowTime(kEnd + 60); }},
        {"its width", [this] { window.setShowTimeInterval(900); }},
        {"the value range", [this] {
             window.setAxisScaleType(axis, 2);
             window.setAxisMax(axis, 80.0f);
         }},
        {"the size", [this] { window.resize(700, 450); }},
        {"the step, which moves the gap markers", [this] { window.setChannelStepTimeInterval(channel, 5); }},
        {"the channel's colour", [this] { window.setChannelColor(channel, 0x00FF0000); }},
        {"all points cleared", [this] { window.clear(); }},
        {"the channel hidden", [this] { window.setChannelShow(channel, false); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        const QImage repainted = Grab();
        EXPECT_NE(kept, repainted);
        EXPECT_GT(window.picturesDrawn(), drawn);
        EXPECT_EQ(repainted, FreshGrab());
        kept = repainted;
        drawn = window.picturesDrawn();
    }
}

TEST_F(KeptPictureTest, PointsAddedByAnotherThreadDropThePicture)
{
    const QImage kept = Grab();
    std::thread feeder([this] { window.addNextPoint(channel, 40.0f, kEnd - 60); });
    feeder.join();
    const QImage repainted = Grab();
    EXPECT_NE(kept, repainted);
    EXPECT_EQ(repainted, FreshGrab());
}

TEST_F(KeptPictureTest, CursorAndZoomRectangleGoOverTheKeptPicture)
{
    const QImage plain = Grab();
    const std::uint64_t drawn = window.picturesDrawn();
    const QPoint at = window.PlotRect().center().toPoint();
    window.DoubleClick(at);
    ASSERT_TRUE(window.CursorShown());
    const QImage withCursor = Grab();
    EXPECT_NE(plain, withCursor);

    // The cursor dragged to the right, then a zoom rectangle being drawn.
    Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
    Send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at + QPoint(40, 0));
    const QImage dragged = Grab();
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at + QPoint(40, 0));
    EXPECT_NE(withCursor, dragged);
    const QPoint corner = window.PlotRect().topLeft().toPoint() + QPoint(20, 20);
    Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, corner);
    Send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, corner + QPoint(60, 60));
    const QImage zooming = Grab();
    EXPECT_EQ(drawn, window.picturesDrawn()) << "the cursor and the rectangle were drawn over the kept picture";
    EXPECT_EQ(zooming, FreshGrab());
}

// The cursor's time box stands below the plot, over the time labels and, near the plot's left edge, beside them:
// every place it leaves is repainted, so no piece of it stays on the screen.
TEST_F(KeptPictureTest, ACursorDraggedOrRemovedLeavesNothingBehindOnTheScreen)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.PlotRect().center().toPoint();
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(window.CursorShown());
    // Painted whole, as after any expose of the window.
    window.update();
    Shown();

    // Dragged by its line in small steps, each painted, to the plot's left edge and back into the plot.
    const int y = start.y();
    const int left = static_cast<int>(window.PlotRect().left());
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(window.CursorX(), y));
    for (int x = start.x() - 5; x > left - 5; x -= 5) {
        QTest::mouseMove(&window, QPoint(x, y));
        Shown();
    }
    for (int x = left; x <= left + 60; x += 5) {
        QTest::mouseMove(&window, QPoint(x, y));
        Shown();
    }
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(left + 60, y));
    ASSERT_GT(window.CursorX(), left + 50);
    ASSERT_LT(window.CursorX(), start.x());
    ExpectShownAsDrawnAnew("graph_cursor_moved");

    // A value popup dragged by itself.
    CCursorWnd* popup = window.findChannel(channel)->cursorWnd.get();
    const QPoint grip(popup->width() / 2, popup->height() / 2);
    QTest::mousePress(popup, Qt::LeftButton, Qt::NoModifier, grip);
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(popup, grip + QPoint(7, 9));
        Shown();
    }
    QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier, grip);
    ExpectShownAsDrawnAnew("graph_cursor_popup_moved");

    // The plot panned by a right drag, then the view restored: the time under the cursor changes with its box.
    const QPoint grab = window.PlotRect().topLeft().toPoint()
        + QPoint(static_cast<int>(window.PlotRect().width() * 0.8), static_cast<int>(window.PlotRect().height() * 0.8));
    QTest::mousePress(&window, Qt::RightButton, Qt::NoModifier, grab);
    for (int step = 1; step <= 6; ++step) {
        QTest::mouseMove(&window, grab - QPoint(7 * step, 0));
        Shown();
    }
    QTest::mouseRelease(&window, Qt::RightButton, Qt::NoModifier, grab - QPoint(42, 0));
    ExpectShownAsDrawnAnew("graph_cursor_panned");
    auto* restore = window.findChild<QPushButton*>(QString::number(CQuorGraphWnd::kRestoreButtonId));
    ASSERT_TRUE(restore->isVisible());
    QTest::mouseClick(restore, Qt::LeftButton);
    ExpectShownAsDrawnAnew("graph_cursor_restored");

    window.menuAnswer = CQuorGraphWnd::kRemoveCursorCommand;
    QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, QPoint(window.CursorX(), y));
    ASSERT_FALSE(window.CursorShown());
    ExpectShownAsDrawnAnew("graph_cursor_removed");
}

// The kept picture's curves are written into its scan lines; drawn through a painter's rectangles (an image of
// another format) they come out the same, pixel for pixel.
TEST_F(KeptPictureTest, CurvesWrittenIntoScanLinesEqualThoseAPainterFills)
{
    window.setMarkerType(channel, 0);
    const auto plot = [this](QImage::Format format) {
        QImage image(window.size(), format);
        image.fill(Qt::white);
        QPainter painter(&image);
        window.DrawPlotOnly(painter);
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage written = plot(QImage::Format_ARGB32_Premultiplied);
    const QImage filled = plot(QImage::Format_ARGB32);
    EXPECT_EQ(filled, written);
    // The curve is there at all.
    int red = 0;
    for (int y = 0; y < written.height(); ++y)
        for (int x = 0; x < written.width(); ++x)
            red += written.pixel(x, y) == 0xFFFF0000 ? 1 : 0;
    EXPECT_GT(red, 500);
}

TEST_F(KeptPictureTest, HiddenWindowLetsItsPictureGoAndShowsTheSameOnceShownAgain)
{
    const QImage shown = Grab();
    const std::uint64_t drawn = window.picturesDrawn();
    window.hide();
    window.show();
    EXPECT_EQ(shown, Grab());
    EXPECT_EQ(drawn + 1, window.picturesDrawn());
}

TEST_F(KeptPictureTest, WhileALoadRunsTheWindowPaintsStraightAndKeepsNothing)
{
    const QImage before = Grab();
    const std::uint64_t drawn = window.picturesDrawn();
    window.prepareData();
    EXPECT_EQ(before, Grab());
    window.addNextPoint(channel, 30.0f, kEnd - 50);
    window.Relayout();
    const QImage loading = Grab();
    EXPECT_EQ(drawn, window.picturesDrawn());
    window.dataReady();
    EXPECT_EQ(loading, Grab());
    EXPECT_EQ(drawn + 1, window.picturesDrawn());
}
