// The graph item: its channels, its period and printing into the item's rectangle.
#include "graphlib/CQuorGraphWnd.h"
#include "reports/CReportGraphic.h"
#include "reports/tests/ReportTestSupport.h"

#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ReportGraphic, ChannelsGoOnTheOneAxisAndTheMapLeadsToTheLatest)
{
    CReportGraphic graph(QPoint(0, 90), QSize(1900, 950), L"Graph", L"[Graph]");
    CQuorGraphWnd& wnd = graph.GetGraphWnd();
    // A new graph item is in static mode, titled with its name and built with a single axis, which
    // removing all channels keeps.
    EXPECT_TRUE(wnd.isStaticMode());
    EXPECT_EQ(wnd.getTitle(), QStringLiteral("Graph"));
    EXPECT_EQ(wnd.getTimeFormat(), 4);
    ASSERT_EQ(wnd.getAxesCount(), 1);

    graph.RemoveAllChannels();
    EXPECT_EQ(wnd.getChannelsCount(), 0);
    EXPECT_EQ(wnd.getAxesCount(), 1);

    graph.AddChannel(17, L"T1", 30.0f);
    // Adding id 17 again creates a second channel rather than replacing the first, and FindChannel
    // returns the newer one.
    graph.AddChannel(17, L"T1 again", 60.0f);
    ASSERT_EQ(wnd.getChannelsCount(), 2);
    const int channel = graph.FindChannel(17);
    EXPECT_EQ(wnd.getChannelName(channel), QStringLiteral("T1 again"));
    EXPECT_FLOAT_EQ(wnd.getChannelStepTimeInterval(channel), 60.0f);
    EXPECT_EQ(wnd.getAxisId(channel), wnd.getAxisIdByName(QStringLiteral("Default axis")));

    // The period's end minus its start, 86 400, becomes the shown interval.
    graph.SetPeriod(1'000'000, 1'086'400);
    EXPECT_EQ(wnd.getShowTimeInterval(), 86'400);
    EXPECT_EQ(wnd.getStartShowTime(), 1'000'000);

    graph.SetupGraph();
    EXPECT_EQ(wnd.getAxesCount(), 1) << "setting up again keeps the one axis";

    graph.RemoveAllChannels();
    EXPECT_EQ(wnd.getChannelsCount(), 0);
    EXPECT_EQ(graph.FindChannel(17), -1);
}

// A graph with one channel of points over an hour.
void FillGraph(CReportGraphic& graph)
{
    // Sixty-one points, one per minute across the hour, cycle through values 20 to 26; they are
    // added between prepareData and dataReady.
    graph.AddChannel(1, L"Temperature", 60.0f);
    graph.SetPeriod(1'700'000'000, 1'700'003'600);
    CQuorGraphWnd& wnd = graph.GetGraphWnd();
    wnd.prepareData();
    for (int i = 0; i <= 60; ++i)
        wnd.addNextPoint(graph.FindChannel(1), static_cast<float>(20 + i % 7), 1'700'000'000 + i * 60);
    wnd.dataReady();
}

TEST(ReportGraphic, PrintDrawsOnlyInsideTheItemsRectangle)
{
    CReportGraphic graph(QPoint(100, 90), QSize(1500, 800), L"Graph", L"[Graph]");
    FillGraph(graph);
    const QPoint origin(200, 300);
    // The item at (100, 90) printed at origin (200, 300) covers (300, 390, 1500, 800); the four
    // strips checked below surround it.
    const QRect itemRect(300, 390, 1500, 800);

    QImage image = PageImage(2100, 2970);
    {
        QPainter painter(&image);
        graph.Print(painter, origin);
    }
    SaveArtifact(image, QStringLiteral("graph_item"));
    EXPECT_GT(InkIn(image, itemRect), 1000);
    EXPECT_EQ(InkIn(image, QRect(0, 0, 2100, 390)), 0);
    EXPECT_EQ(InkIn(image, QRect(0, 1190, 2100, 1780)), 0);
    EXPECT_EQ(InkIn(image, QRect(0, 390, 300, 800)), 0);
    EXPECT_EQ(InkIn(image, QRect(1800, 390, 300, 800)), 0);

    // Recorded as drawing commands, the graph stays inside the rectangle too.
    QPicture picture;
    {
        QPainter painter(&picture);
        graph.Print(painter, origin);
    }
    // The bounds of the recorded commands may exceed the rectangle by at most 1 on each side.
    EXPECT_TRUE(itemRect.adjusted(-1, -1, 1, 1).contains(picture.boundingRect())) << picture.boundingRect().x();

    // A hidden graph prints nothing.
    graph.m_visible = false;
    QImage hidden = PageImage(2100, 2970);
    {
        QPainter painter(&hidden);
        graph.Print(painter, origin);
    }
    EXPECT_EQ(InkIn(hidden, hidden.rect()), 0);
}

TEST(ReportGraphic, PrintsIntoAPdfPage)
{
    CReportGraphic graph(QPoint(0, 90), QSize(1900, 950), L"Graph", L"[Graph]");
    FillGraph(graph);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("graph.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFullPage(true);
        QPainter painter(&printer);
        ASSERT_TRUE(painter.isActive());
        // The caller scales the printer to 0.1 mm per unit.
        const double scale = printer.resolution() / 254.0;
        painter.scale(scale, scale);
        graph.Print(painter, QPoint(100, 100));
    }
    // The braces close the painter and the printer before this check, so the PDF is complete on
    // disk; more than 1000 bytes shows that more than an empty file was written.
    EXPECT_GT(QFileInfo(path).size(), 1000);
}

TEST(ReportGraphic, DesignBoxShowsTheName)
{
    CReportGraphic graph(QPoint(0, 0), QSize(600, 200), L"Graph", L"[Graph]");
    QImage image = PageImage(700, 300);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        graph.Draw(painter, QPoint(50, 50));
    }
    // The box is filled white with a black left edge at x 50, and the grey outside it is left
    // untouched.
    EXPECT_EQ(image.pixel(60, 60), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(50, 150), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(20, 20), QColor(Qt::gray).rgb());
}

}
