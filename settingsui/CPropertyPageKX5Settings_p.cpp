#include "settingsui/CPropertyPageKX5Settings_p.h"

#include "foundation/ResourceStrings.h"

#include <QTabWidget>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace kx5page {

namespace {

constexpr std::uint32_t IDS_CHANNEL_NAME_FIRST = 47140;

enum class Parse { Empty, NotNumber, OutOfRange, Number };

// Reads the whole text as one decimal number the way typed numbers are read everywhere.
Parse ParseTyped(const QString& text, double& value)
{
    std::string number = text.trimmed().toStdString();
    for (char& c : number) {
        if (c == ',')
            c = '.';
    }
    if (number.empty())
        return Parse::Empty;
    const char* begin = number.data();
    const char* const end = begin + number.size();
    // from_chars reads no leading '+'.
    if (*begin == '+' && number.size() > 1 && begin[1] != '-')
        ++begin;
    value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (stop != end)
        return Parse::NotNumber;
    if (error == std::errc::result_out_of_range)
        return Parse::OutOfRange;
    if (error != std::errc())
        return Parse::NotNumber;
    return std::isfinite(value) ? Parse::Number : Parse::OutOfRange;
}

bool FitsFloat(double value)
{
    return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

}

QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

std::optional<double> ReadFiniteField(const QString& text)
{
    double value = 0;
    switch (ParseTyped(text, value)) {
    case Parse::Empty:
    case Parse::NotNumber:
        return 0.0;
    case Parse::OutOfRange:
        return std::nullopt;
    case Parse::Number:
        break;
    }
    return value;
}

std::optional<float> ReadFloatField(const QString& text)
{
    const std::optional<double> value = ReadFiniteField(text);
    if (!value)
        return std::nullopt;
    return ScaleToFloat(*value, 1.0);
}

std::optional<float> ScaleToFloat(double typed, double factor)
{
    const double product = typed * factor;
    if (!FitsFloat(product))
        return std::nullopt;
    return static_cast<float>(product);
}

std::optional<std::int32_t> ReadWholeField(const QString& text, std::int32_t low, std::int32_t high)
{
    double value = 0;
    switch (ParseTyped(text, value)) {
    case Parse::Empty:
    case Parse::NotNumber:
        return 0;
    case Parse::OutOfRange:
        return std::nullopt;
    case Parse::Number:
        break;
    }
    if (value != std::floor(value) || value < low || value > high)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void Place(QWidget* widget, int number, int x, int y, int width, int height)
{
    if (number != 0)
        widget->setObjectName(QString::number(number));
    widget->setGeometry(x, y, width, height);
}

void SelectPageTab(QWidget* page)
{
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
