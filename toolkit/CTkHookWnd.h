// A link of a chain of watchers of one widget's events.
#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

// Several links can watch one widget: the last attached sees an event first and passes it down the chain with
// OnHookMessage; at the end of the chain the widget's own handling runs. A link detaches itself when destroyed, and
// every link of a widget is detached before the widget goes. Tells the mouse entering and leaving the widget as
// signals. UI thread only.
class CTkHookWnd : public QObject
{
    Q_OBJECT

public:
    explicit CTkHookWnd(QObject* parent = nullptr);
    ~CTkHookWnd() override;

    // Makes this link the head of the widget's chain; false for a null widget or a link already attached.
    virtual bool AttachHook(QWidget* widget);
    // Cuts this link out of its chain; false when not attached.
    virtual bool DetachHook();
    QWidget* HookedWidget() const { return m_widget; }
    bool IsAttached() const { return m_widget != nullptr; }

    // Sees an event of the hooked widget; true ends its handling. The base tracks the mouse, then passes the event
    // to the next link, or ends the chain (the widget handles the event).
    virtual bool OnHookMessage(QEvent* event);

signals:
    void MouseEntered();
    void MouseLeft();
    // The hooked widget is going: the link was detached.
    void Unhooked();

private:
    friend class CTkHookChain;

    QWidget* m_widget = nullptr;
    CTkHookWnd* m_next = nullptr;
    bool m_mouseInside = false;
};
