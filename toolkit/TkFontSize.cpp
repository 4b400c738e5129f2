// Conversions between font sizes in tenths of a point and logical font heights of a paint device.
#include "toolkit/TkFontSize.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::int64_t kTenthsPerInch = 720;
constexpr int kFallbackDpi = 96;

std::int64_t LogicalDpiY(const QPaintDevice* device)
{
    if (device != nullptr && device->logicalDpiY() > 0)
        return device->logicalDpiY();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const int dpi = qRound(screen->logicalDotsPerInchY());
        if (dpi > 0)
            return dpi;
    }
    return kFallbackDpi;
}

int ClampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

int HeightToPointSize(int height, const QPaintDevice* device)
{
    // A paint device's logical units are its device units, so the height is the device distance itself.
    const std::int64_t y = std::llabs(static_cast<std::int64_t>(height));
    return ClampToInt(y * kTenthsPerInch / LogicalDpiY(device));
}

int PointSizeToHeight(int tenths, const QPaintDevice* device)
{
    const std::int64_t y = static_cast<std::int64_t>(tenths) * LogicalDpiY(device) / kTenthsPerInch;
    return ClampToInt(-std::llabs(y));
}
