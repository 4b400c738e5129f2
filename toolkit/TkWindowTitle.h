// The width a window needs for the window manager to show its title whole.
#pragma once

#include <QString>

class QMessageBox;
class QVBoxLayout;
class QWidget;

// The title's width in the title bar's font, plus room for the window menu's icon and the minimize, maximize and
// close buttons beside it: one and a half line heights of that font each. The window manager's font is not the
// application's to know, and is often larger: the estimate takes the wider of the platform's title font
// (QFontDatabase::TitleFont) and DejaVu Sans, each made bold, as window managers commonly draw titles, and at least
// 11 pt, at the screen's resolution.
int WindowTitleWidth(const QString& title);

// Whether the window manager draws a title bar with `window`'s title over it: a shown or hidden top-level window or
// dialog with a frame and a title.
bool HasWindowManagerTitle(const QWidget& window);

// Makes the window laid out by `layout` at least WindowTitleWidth() of its present title wide, through a strut of
// the layout, so that the contents' own minimum width still counts where it is larger. Call once the title is set.
void KeepWindowTitleWhole(QVBoxLayout& layout);

// The same for a message box, which makes itself as wide as its layout needs as it shows, whatever else asked: an
// empty row of the title's width goes into its layout. Call once the box has its title, icon and texts.
void KeepWindowTitleWhole(QMessageBox& box);
