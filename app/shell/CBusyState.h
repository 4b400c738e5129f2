// The application-wide busy state while the user-interface thread waits for work.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QAction;
class QEvent;
class QWidget;

// Set by waits on the user-interface thread through a scoped Guard; nested guards leave it only when the
// outermost ends. While busy: mouse, wheel, key, shortcut and context-menu input is dropped (never delivered
// later) except to widgets marked allowed and to windows that were not shown when the wait began (boxes and
// dialogs opened during it), and those windows cannot be closed; actions marked changing are disabled and stay
// so until the wait ends even when an update handler enables them meanwhile; the wait cursor shows. Painting,
// timers, queued calls and log lines go on. One object for the program, on the user-interface thread only.
class CBusyState : public QObject
{
    Q_OBJECT

public:
    class Guard
    {
    public:
        Guard();
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };

    static CBusyState& Instance();

    bool IsBusy() const { return m_depth > 0; }

    // Input reaches `widget` and its children while busy (an Abort button).
    static void SetAllowed(QWidget* widget);
    // The action changes the document, the connection, the language, the current logger, users or rights, or
    // starts another exchange or load: it is disabled while busy.
    void MarkChanging(QAction* action);
    // For a command reached while busy by another road than its action: true (refused, with a log line naming
    // `command`) while busy, false otherwise.
    bool RefuseChange(const QString& command);

signals:
    void BusyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ChangingAction {
        QPointer<QAction> action;
        // The enabled state the program wants for it; put back when the wait ends.
        bool wanted = true;
    };

    CBusyState() = default;
    void Enter();
    void Leave();
    bool IsAllowedReceiver(QObject* receiver) const;
    void OnEnabledChanged(QAction* action, bool enabled);

    int m_depth = 0;
    bool m_applying = false;
    QList<QPointer<QWidget>> m_blockedWindows;
    std::vector<ChangingAction> m_changing;
};
