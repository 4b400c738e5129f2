// The shown windows painted before a wait of the user-interface thread.
#include "app/shell/PaintShownWindows.h"

#include <QApplication>
#include <QExposeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Whether the windows were painted since the last pass of an event loop.
bool g_painted = false;

}

void PaintShownWindows()
{
    if (g_painted || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QWindow* window = widget->windowHandle();
        if (!widget->isVisible() || window == nullptr || !window->isExposed())
            continue;
        // As the window system's expose of the whole window: what is out of date is painted, and the whole picture
        // goes to the screen. QWidget::repaint would leave children that cover the window unpainted there.
        QExposeEvent expose(QRegion(QRect(QPoint(0, 0), window->size())));
        QCoreApplication::sendEvent(window, &expose);
    }
    g_painted = true;
    // An event loop's next pass may close another window: the wait after it paints again.
    QTimer::singleShot(0, qApp, [] { g_painted = false; });
}
