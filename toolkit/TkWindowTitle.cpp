// The room a window's title needs in the window manager's title bar.
#include "toolkit/TkWindowTitle.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// The room of the title bar's buttons in line heights of its font: the window menu's icon and the minimize,
// maximize and close buttons, each about one and a half lines wide.
constexpr int kButtonsInLines = 6;
// The smallest title font assumed: window managers' defaults run from 9 to 11 pt (DejaVu Sans Bold 10 or 11 pt is
// common), often above the application's own size.
constexpr qreal kSmallestTitlePoints = 11.0;
// The widest of the faces window managers commonly draw titles in.
const QString kWideTitleFamily = QStringLiteral("DejaVu Sans");

int TitleWidthIn(QFont font, const QString& title)
{
    font.setBold(true);
    // QFontInfo also gives the size of a font set in pixels.
    if (QFontInfo(font).pointSizeF() < kSmallestTitlePoints)
        font.setPointSizeF(kSmallestTitlePoints);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + kButtonsInLines * metrics.height();
}

}

int WindowTitleWidth(const QString& title)
{
    const QFont platform = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    QFont wide(kWideTitleFamily);
    wide.setPointSizeF(QFontInfo(platform).pointSizeF());
    return std::max(TitleWidthIn(platform, title), TitleWidthIn(wide, title));
}

bool HasWindowManagerTitle(const QWidget& window)
{
    const Qt::WindowType type = window.windowType();
    return window.isWindow() && !window.windowTitle().isEmpty() && (type == Qt::Window || type == Qt::Dialog)
           && !window.windowFlags().testFlag(Qt::FramelessWindowHint);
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

void KeepWindowTitleWhole(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    const QMargins margins = grid->contentsMargins();
    // A spacer adds no spacing between the rows around it.
    grid->addItem(new QSpacerItem(WindowTitleWidth(box.windowTitle()) - margins.left() - margins.right(), 0,
                                  QSizePolicy::Fixed, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
