// A number in the "%g" form through to_chars, whatever the locale.
#include "foundation/NumberText.h"

#include <charconv>

std::wstring FormatG(double value)
{
    // The general format with precision 6 is "%g"; to_chars never consults the locale.
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return error == std::errc() ? std::wstring(text, end) : std::wstring();
}
