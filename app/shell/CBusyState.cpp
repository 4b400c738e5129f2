// The busy state: input and closing blocked outside allowed widgets, the wait cursor, changing commands disabled.
#include "app/shell/CBusyState.h"

#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The resource id of the log line that names a refused command.
constexpr std::uint32_t IDS_COMMAND_REFUSED_BUSY = 46500;
// A dynamic property. IsAllowedReceiver looks for it on the receiving widget and on each of its
// ancestors.
constexpr char kAllowedProperty[] = "kelvaroAllowedWhileBusy";

// Only these event types are dropped while busy. Paint, timer and queued events pass, and Close is
// judged separately in eventFilter.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

}

CBusyState::Guard::Guard()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    Instance().Enter();
}

CBusyState::Guard::~Guard()
{
    Instance().Leave();
}

CBusyState& CBusyState::Instance()
{
    static CBusyState state;
    return state;
}

void CBusyState::SetAllowed(QWidget* widget)
{
    widget->setProperty(kAllowedProperty, true);
}

void CBusyState::MarkChanging(QAction* action)
{
    // The current enabled state becomes the one to restore. Every entry whose pointer has turned
    // null is erased once any marked action is destroyed.
    m_changing.push_back({action, action->isEnabled()});
    connect(action, &QAction::enabledChanged, this,
            [this, action](bool enabled) { OnEnabledChanged(action, enabled); });
    connect(action, &QObject::destroyed, this, [this] {
        std::erase_if(m_changing, [](const ChangingAction& changing) { return changing.action.isNull(); });
    });
    // An action marked during a wait is disabled at once. m_applying keeps OnEnabledChanged from
    // taking this change as the program's wish.
    if (IsBusy()) {
        m_applying = true;
        action->setEnabled(false);
        m_applying = false;
    }
}

bool CBusyState::RefuseChange(const QString& command)
{
    if (!IsBusy())
        return false;
    ShellLog(ShellLogLevel::Warning,
             QString::fromStdWString(FormatResourceString(IDS_COMMAND_REFUSED_BUSY, command.toStdWString())));
    return true;
}

void CBusyState::Enter()
{
    // Only the outermost guard does the work: depth 0→1 installs everything, while 1→2 only
    // counts.
    if (m_depth++ > 0)
        return;
    // This is a snapshot of the visible top-level windows. Windows shown later are not in it, so
    // boxes and dialogs opened during the wait keep their input.
    m_blockedWindows.clear();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            m_blockedWindows.append(window);
    }
    QCoreApplication::instance()->installEventFilter(this);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_applying = true;
    for (ChangingAction& changing : m_changing) {
        if (changing.action.isNull())
            continue;
        // The wanted state is taken just before disabling, so that Leave puts back what the
        // program had.
        changing.wanted = changing.action->isEnabled();
        changing.action->setEnabled(false);
    }
    m_applying = false;
    emit BusyChanged(true);
}

void CBusyState::Leave()
{
    Q_ASSERT(m_depth > 0);
    // Only the last guard to end undoes Enter; restoreOverrideCursor pairs with its single
    // setOverrideCursor.
    if (--m_depth > 0)
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
    m_blockedWindows.clear();
    m_applying = true;
    for (ChangingAction& changing : m_changing) {
        if (!changing.action.isNull())
            changing.action->setEnabled(changing.wanted);
    }
    m_applying = false;
    emit BusyChanged(false);
}

void CBusyState::OnEnabledChanged(QAction* action, bool enabled)
{
    // Changes made by this class itself, and any change outside a wait, are not recorded.
    if (m_applying || !IsBusy())
        return;
    const auto found = std::find_if(m_changing.begin(), m_changing.end(),
                                    [action](const ChangingAction& changing) { return changing.action == action; });
    if (found == m_changing.end())
        return;
    // A disable is just recorded. An enable is recorded and then undone at once, so the action
    // stays disabled until Leave applies the recorded state.
    found->wanted = enabled;
    if (enabled) {
        m_applying = true;
        action->setEnabled(false);
        m_applying = false;
    }
}

bool CBusyState::eventFilter(QObject* watched, QEvent* event)
{
    // Checked again in case an event arrives at depth 0 while the filter is still installed.
    if (!IsBusy())
        return false;
    // A window that waits for work cannot be closed under it: that would end the application mid-wait.
    if (event->type() == QEvent::Close && watched->isWidgetType() && !IsAllowedReceiver(watched)) {
        event->ignore();
        return true;
    }
    if (!IsInput(event->type()))
        return false;
    // Returning true drops the input; it is never delivered later.
    return !IsAllowedReceiver(watched);
}

bool CBusyState::IsAllowedReceiver(QObject* receiver) const
{
    // A platform window passes the event on to its widget, which is judged then.
    if (qobject_cast<QWindow*>(receiver) != nullptr)
        return true;
    QObject* object = receiver;
    // For a receiver that is not a widget, the nearest widget ancestor is judged. With none, the
    // input is dropped.
    while (object != nullptr && !object->isWidgetType())
        object = object->parent();
    if (object == nullptr)
        return false;
    auto* widget = static_cast<QWidget*>(object);
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->property(kAllowedProperty).toBool())
            return true;
    }
    // Windows missing from the snapshot, that is opened during the wait, are allowed.
    return !m_blockedWindows.contains(widget->window());
}
