// The room a window's title needs in the window manager's title bar.
#include "toolkit/TkWindowTitle.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The room of the title bar's buttons in line heights of its font: the window menu's icon and the minimize,
// maximize and close buttons, each about one and a half lines wide.
constexpr int kButtonsInLines = 6;

}

int WindowTitleWidth(const QString& title)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + kButtonsInLines * metrics.height();
}

void KeepWindowTitleWhole(QVBoxLayout& layout)
{
    const QWidget* window = layout.parentWidget();
    if (window == nullptr)
        return;
    // The strut is the width inside the layout's margins.
    const QMargins margins = layout.contentsMargins();
    layout.addStrut(WindowTitleWidth(window->windowTitle()) - margins.left() - margins.right());
}
