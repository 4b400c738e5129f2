// System colours of the grid from the application palette.
#include "grid/DGTypes.h"

#include <QGuiApplication>
#include <QPalette>

COLORREF DGGetSysColor(int index)
{
    // Without a QGuiApplication, fixed defaults are returned. COLOR_BTNFACE and any unknown index
    // fall to the default case.
    if (qGuiApp == nullptr) {
        switch (index) {
        case COLOR_WINDOW: return DGRgb(255, 255, 255);
        case COLOR_WINDOWTEXT: return DGRgb(0, 0, 0);
        case COLOR_HIGHLIGHT: return DGRgb(0, 120, 215);
        case COLOR_HIGHLIGHTTEXT: return DGRgb(255, 255, 255);
        case COLOR_BTNSHADOW: return DGRgb(160, 160, 160);
        case COLOR_BTNHIGHLIGHT: return DGRgb(255, 255, 255);
        default: return DGRgb(240, 240, 240);
        }
    }
    // The palette is read on every call, so a changed application palette shows in the next colour
    // requested.
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case COLOR_WINDOW: return DGFromQColor(palette.color(QPalette::Base));
    case COLOR_WINDOWTEXT: return DGFromQColor(palette.color(QPalette::Text));
    case COLOR_HIGHLIGHT: return DGFromQColor(palette.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return DGFromQColor(palette.color(QPalette::HighlightedText));
    case COLOR_BTNSHADOW: return DGFromQColor(palette.color(QPalette::Dark));
    case COLOR_BTNHIGHLIGHT: return DGFromQColor(palette.color(QPalette::Light));
    // Button gives the face colour, and it is also the answer for any index not listed.
    default: return DGFromQColor(palette.color(QPalette::Button));
    }
}
