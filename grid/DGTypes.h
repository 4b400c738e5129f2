// Value types of the grid's interface: colours as 0x00BBGGRR, rectangles with exclusive right and bottom edges,
// system colour indexes, and their conversions to Qt.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>

#include <cstdint>

using COLORREF = std::uint32_t;

constexpr COLORREF DGRgb(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

inline QColor DGToQColor(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

inline COLORREF DGFromQColor(const QColor& c)
{
    return DGRgb(c.red(), c.green(), c.blue());
}

// A rectangle in client coordinates; right and bottom are exclusive.
struct DGRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(const QPoint& p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static DGRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const DGRect&) const = default;
};

// System colour indexes the grid reads; the values come from the application palette.
enum DGSysColorIndex {
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_WINDOW = 5,
    COLOR_WINDOWTEXT = 8,
};

// The colour of a system colour index from the application palette (classic defaults without an application).
COLORREF DGGetSysColor(int index);
