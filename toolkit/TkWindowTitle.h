// The width a window needs for the window manager to show its title whole.
#pragma once

#include <QString>

class QVBoxLayout;

// The title's width in the title bar's font (QFontDatabase::TitleFont) made bold, as window managers commonly draw
// titles, plus room for the window menu's icon and the minimize, maximize and close buttons beside it: one and a
// half line heights of that font each.
int WindowTitleWidth(const QString& title);

// Makes the window laid out by `layout` at least WindowTitleWidth() of its present title wide, through a strut of
// the layout, so that the contents' own minimum width still counts where it is larger. Call once the title is set.
void KeepWindowTitleWhole(QVBoxLayout& layout);
