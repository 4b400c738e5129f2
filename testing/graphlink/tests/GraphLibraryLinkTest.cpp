// Uses the graph library as the program does: through the shared library's exported names only.
#include "graphlib/CQuorGraphWnd.h"
#include "graphlib/QuorGraphLibrary.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Drives the graph window through its exported calls in order: add a channel, set the intervals,
// fill it between prepareData and dataReady, check the stored data, print it onto an image, then
// destroy it.
TEST(GraphLibraryLinkTest, WindowIsCreatedFilledDrawnAndDestroyed)
{
    setRegistryParamsForGraphLibrary(QStringLiteral("QUOR"), QStringLiteral("KelvaroLinkTest"));
    switchLanguageOfGraphLibrary();

    auto parent = std::make_unique<QWidget>();
    auto window = std::make_unique<CQuorGraphWnd>(parent.get());
    window->resize(640, 400);
    // The returned channel id is used both for adding points and as the expected result of
    // getAllChannelsId.
    const int channel = window->addChannel(QStringLiteral("Temperature"), true);
    window->setHoldTimeInterval(3600);
    window->setShowTimeInterval(3600);
    window->setStartShowTime(1'700'000'000);
    window->prepareData();
    // i runs 0, 60, … 3600, giving 61 points that span exactly the 3600 s hold interval; the
    // values i % 600 rise 0…540 and restart every ten minutes. The first point the window refuses
    // stops the test.
    for (int i = 0; i <= 3600; i += 60)
        ASSERT_TRUE(window->addNextPoint(channel, static_cast<float>(i % 600), 1'700'000'000 + i));
    window->dataReady();
    EXPECT_EQ(window->getStoredTimeInterval(), 3600);
    // Sized for the one channel added.
    std::vector<unsigned int> ids(1);
    window->getAllChannelsId(ids);
    EXPECT_EQ(ids[0], static_cast<unsigned int>(channel));
    EXPECT_EQ(CQuorGraphWnd::getMarkerTypeAsString(1), QStringLiteral("Circle"));

    QImage page(640, 400, QImage::Format_ARGB32);
    // A black page means a white pixel afterwards can only come from the graph's drawing.
    page.fill(Qt::black);
    {
        // The painter ends when this block closes, so painting is finished before the pixel is
        // read.
        QPainter painter(&page);
        window->drawForPrint(nullptr, painter, QRect(0, 0, 640, 400));
    }
    // The graph's white background covers the page.
    EXPECT_EQ(page.pixel(2, 2), qRgb(255, 255, 255));

    // The window was made as a child of parent, so destroying it must leave parent with no
    // children.
    window.reset();
    EXPECT_TRUE(parent->children().isEmpty());
}
