// A typed number as the 32-bit float a logger takes.
#pragma once

#include "app/ShellLocale.h"

#include <QString>

#include <cmath>
#include <optional>

namespace typed_float {

// The typed number as a float; none for 0 (which includes text that is not a number) and for a number a float
// cannot hold, so nothing infinite reaches a logger.
inline std::optional<float> NonZeroFloat(const QString& text)
{
    const float value = static_cast<float>(ReadTypedNumber(text));
    if (value == 0.0f || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace typed_float
