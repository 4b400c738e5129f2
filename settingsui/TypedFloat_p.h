// A typed number for a 32-bit float field of a logger's settings.
#pragma once

#include "app/shell/ShellLocale.h"

#include <QString>

#include <cmath>
#include <limits>
#include <optional>

namespace settingsui {

// A typed number for a 32-bit float field: trimmed, ',' read as '.', a leading '+' allowed. A text that is not
// wholly a number gives 0; a number that is not finite or lies beyond the float's range gives nothing.
inline std::optional<float> ReadFloatField(const QString& text)
{
    const std::optional<double> value = ParseTypedNumber(text);
    if (!value || !std::isfinite(*value) || std::fabs(*value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*value);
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
