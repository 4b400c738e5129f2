// A typed number for a 32-bit float field of a logger's settings.
#pragma once

#include <QString>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace settingsui {

// A typed number for a 32-bit float field: trimmed, ',' read as '.', a leading '+' allowed. A text that is not
// wholly a number gives 0; a number that is not finite or lies beyond the float's range gives nothing.
inline std::optional<float> ReadFloatField(const QString& text)
{
    std::string number = text.trimmed().toStdString();
    for (char& c : number) {
        if (c == ',')
            c = '.';
    }
    if (number.empty())
        return 0.0f;
    const char* begin = number.data();
    const char* const end = begin + number.size();
    if (*begin == '+' && number.size() > 1 && begin[1] != '-')
        ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (stop != end)
        return 0.0f;
    if (error == std::errc::result_out_of_range)
        return std::nullopt;
    if (error != std::errc())
        return 0.0f;
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(value);
}

// A typed number for a float field that may not be 0: none for 0 (which includes text that is not a number) and
// for a number a float cannot hold, so nothing infinite reaches a logger.
inline std::optional<float> NonZeroFloat(const QString& text)
{
    const std::optional<float> value = ReadFloatField(text);
    if (!value || *value == 0.0f)
        return std::nullopt;
    return value;
}

}  // namespace settingsui
