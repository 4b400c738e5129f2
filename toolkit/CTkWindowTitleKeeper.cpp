// The application's event filter that widens a framed window to its title's room as it shows.
#include "toolkit/CTkWindowTitleKeeper.h"

#include "toolkit/TkWindowTitle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

void WidenForTitle(QWidget& window)
{
    int needed = WindowTitleWidth(window.windowTitle());
    // A title longer than the screen is cut whatever the window does.
    if (const QScreen* screen = window.screen())
        needed = std::min(needed, screen->availableGeometry().width());
    if (window.width() < needed)
        window.resize(needed, window.height());
}

}

CTkWindowTitleKeeper::CTkWindowTitleKeeper()
{
    QCoreApplication::instance()->installEventFilter(this);
}

CTkWindowTitleKeeper::~CTkWindowTitleKeeper()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool CTkWindowTitleKeeper::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::WindowTitleChange) || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    // The show event comes before the window is mapped and before a dialog places itself over its parent, so the
    // window appears at its new width, centred as usual.
    if (HasWindowManagerTitle(*window) && (type == QEvent::Show || window->isVisible()))
        WidenForTitle(*window);
    return false;
}
