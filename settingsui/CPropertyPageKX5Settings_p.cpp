// The KX5 pages' helpers: texts, typed numbers checked to fit, control placing, the page's tab, channel names.
#include "settingsui/CPropertyPageKX5Settings_p.h"

#include "app/shell/ShellLocale.h"
#include "foundation/ResourceStrings.h"

#include <QTabWidget>
#include <QWidget>

#include <cmath>
#include <limits>

namespace kx5page {

namespace {

// A channel's name id is this id plus its index, so channel 0 takes this id.
constexpr std::uint32_t IDS_CHANNEL_NAME_FIRST = 47140;

bool FitsFloat(double value)
{
    // NaN and infinities fail isfinite; 1e39 fails because it exceeds the float maximum of about
    // 3.4e38.
    return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

}

QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

std::optional<double> ReadFiniteField(const QString& text)
{
    const std::optional<double> value = ParseTypedNumber(text);
    // The parser may return an infinity or NaN for texts such as "inf", so those are filtered out
    // here.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<float> ScaleToFloat(double typed, double factor)
{
    // The check applies to the product, not the typed value: 1e30 times 1e10 gives 1e40, which
    // yields nothing.
    const double product = typed * factor;
    if (!FitsFloat(product))
        return std::nullopt;
    return static_cast<float>(product);
}

std::optional<std::int32_t> ReadWholeField(const QString& text, std::int32_t low, std::int32_t high)
{
    const std::optional<double> value = ReadFiniteField(text);
    // All the checks run on the double before the cast, so "2.5" fails the floor test and 70000
    // fails an int16 upper bound instead of wrapping.
    if (!value || *value != std::floor(*value) || *value < low || *value > high)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

void Place(QWidget* widget, int number, int x, int y, int width, int height)
{
    // Number 0 leaves the existing object name in place.
    if (number != 0)
        widget->setObjectName(QString::number(number));
    widget->setGeometry(x, y, width, height);
}

void SelectPageTab(QWidget* page)
{
    // A QTabWidget holds its pages inside an internal stacked widget, so the loop walks up through
    // every ancestor; with no tab widget holding the page, nothing changes.
    for (QWidget* parent = page->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(parent); tabs != nullptr && tabs->indexOf(page) >= 0) {
            tabs->setCurrentWidget(page);
            return;
        }
    }
}

QString ChannelName(int channel)
{
    return Text(IDS_CHANNEL_NAME_FIRST + static_cast<std::uint32_t>(channel));
}

}
