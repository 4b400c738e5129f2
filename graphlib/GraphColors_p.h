// Colour conversions and palettes of the graph window.
#pragma once

#include "graphlib/GraphTypes.h"

#include <QRgb>

#include <array>

namespace graph_colors {

// Ten opaque entries, each with alpha byte 0xFF, read through PaletteEntry.
inline constexpr std::array<QRgb, 10> kChannelPalette = {0xFFFF0000, 0xFF0000FF, 0xFF008000, 0xFF808080, 0xFF800080,
                                                         0xFF008080, 0xFF800000, 0xFF00FF00, 0xFF000080, 0xFFFF8000};
inline constexpr std::array<QRgb, 10> kMarkerFillPalette = {0xFFC8FFFF, 0xFFFFC8FF, 0xFFFF7D7D, 0xFFFFFFC8,
                                                            0xFFC8FFC8, 0xFFF0F0F0, 0xFFC8FFC8, 0xFFFFC880,
                                                            0xFFFF6464, 0xFF8080FF};

inline QRgb PaletteEntry(const std::array<QRgb, 10>& palette, int id)
{
    // % keeps the sign of id, so a negative id gives -9..-1 and is moved up by 10: id 23 picks
    // entry 3, id -3 picks entry 7.
    const int index = id % 10;
    return palette[static_cast<std::size_t>(index < 0 ? index + 10 : index)];
}

// 0x00BBGGRR -> opaque 0xFFRRGGBB.
inline QRgb FromColorRef(COLORREF color)
{
    // Example: 0x00336699 gives red 0x99, green 0x66, blue 0x33, so 0xFF996633; the top byte of
    // the input is ignored.
    return qRgb(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// The colour without its alpha, as 0x00BBGGRR.
inline COLORREF ToColorRef(QRgb color)
{
    // Alpha is dropped, so FromColorRef of the result comes back opaque whatever alpha went in.
    return static_cast<COLORREF>(qRed(color)) | (static_cast<COLORREF>(qGreen(color)) << 8)
        | (static_cast<COLORREF>(qBlue(color)) << 16);
}

}
