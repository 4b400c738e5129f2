// Tests of the font-size conversions on screens and images of known resolution.
#include "toolkit/TkFontSize.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// An image whose logical resolution is dpi dots per inch in both directions.
QImage ImageAtDpi(int dpi)
{
    QImage image(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

TEST(TkFontSizeTest, ConvertsWithTruncationAtTheDevicesResolution)
{
    struct Case {
        int dpi;
        int tenths;
        int height;      // PointSizeToHeight(tenths)
        int backTenths;  // HeightToPointSize(height)
    };
    const Case cases[] = {
        {96, 100, -13, 97},   // 13.33 pixels, back to 97.5 tenths
        {96, 90, -12, 90},
        {96, 0, 0, 0},
        {96, -100, -13, 97},  // the sign of the size does not matter
        {600, 90, -75, 90},
        {600, 100, -83, 99},  // 83.33 pixels, back to 99.6 tenths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.tenths << " tenths");
        const QImage image = ImageAtDpi(c.dpi);
        ASSERT_EQ(image.logicalDpiY(), c.dpi);
        EXPECT_EQ(PointSizeToHeight(c.tenths, &image), c.height);
        EXPECT_EQ(HeightToPointSize(c.height, &image), c.backTenths);
        EXPECT_EQ(HeightToPointSize(-c.height, &image), c.backTenths);
    }
}

TEST(TkFontSizeTest, WithoutADeviceUsesThePrimaryScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QImage image = ImageAtDpi(qRound(screen->logicalDotsPerInchY()));

    EXPECT_EQ(PointSizeToHeight(100), PointSizeToHeight(100, &image));
    EXPECT_EQ(HeightToPointSize(-13), HeightToPointSize(-13, &image));
}

TEST(TkFontSizeTest, ResultsBeyondTheIntRangeAreHeldAtTheLimit)
{
    const int minInt = std::numeric_limits<int>::min();
    const int maxInt = std::numeric_limits<int>::max();
    const QImage image600 = ImageAtDpi(600);
    const QImage image1200 = ImageAtDpi(1200);

    EXPECT_EQ(HeightToPointSize(minInt, &image600), maxInt);
    EXPECT_EQ(PointSizeToHeight(maxInt, &image600), -static_cast<int>(2147483647LL * 600 / 720));
    EXPECT_EQ(PointSizeToHeight(maxInt, &image1200), minInt);
}

} // namespace
