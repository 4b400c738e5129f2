// The chains of event watchers, one per widget.
#include "toolkit/CTkHookWnd.h"

#include <QEvent>
#include <QWidget>

#include <memory>
#include <unordered_map>

// The one event filter of a hooked widget: hands each event to the head of its chain. Detaches every link when the
// widget is destroyed.
class CTkHookChain : public QObject
{
public:
    explicit CTkHookChain(QWidget* widget)
        : m_widget(widget)
    {
        m_widget->installEventFilter(this);
    }
    CTkHookChain(const CTkHookChain&) = delete;
    CTkHookChain& operator=(const CTkHookChain&) = delete;
    ~CTkHookChain() override
    {
        if (m_alive)
            m_widget->removeEventFilter(this);
    }

    CTkHookWnd* head = nullptr;
    QMetaObject::Connection destroyedConnection;

    void WidgetGoing() { m_alive = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_widget || head == nullptr)
            return false;
        return head->OnHookMessage(event);
    }

private:
    QWidget* m_widget;
    bool m_alive = true;
};

namespace {

// Hooked widget -> its chain. Process-wide, UI thread only.
std::unordered_map<const QWidget*, std::unique_ptr<CTkHookChain>>& Chains()
{
    static std::unordered_map<const QWidget*, std::unique_ptr<CTkHookChain>> chains;
    return chains;
}

void DetachAll(const QWidget* widget)
{
    auto found = Chains().find(widget);
    if (found == Chains().end())
        return;
    found->second->WidgetGoing();
    while (found->second->head != nullptr) {
        CTkHookWnd* const head = found->second->head;
        head->DetachHook();
        emit head->Unhooked();
        found = Chains().find(widget);
        if (found == Chains().end())
            return;
    }
}

} // namespace

CTkHookWnd::CTkHookWnd(QObject* parent)
    : QObject(parent)
{
}

CTkHookWnd::~CTkHookWnd()
{
    DetachHook();
}

bool CTkHookWnd::AttachHook(QWidget* widget)
{
    if (widget == nullptr || m_widget != nullptr)
        return false;
    auto& chain = Chains()[widget];
    if (!chain) {
        chain = std::make_unique<CTkHookChain>(widget);
        // The widget is a plain QObject by now: only its address is used, as the key.
        chain->destroyedConnection =
            QObject::connect(widget, &QObject::destroyed, [widget] { DetachAll(widget); });
    }
    m_next = chain->head;
    chain->head = this;
    m_widget = widget;
    m_mouseInside = widget->underMouse();
    return true;
}

bool CTkHookWnd::DetachHook()
{
    if (m_widget == nullptr)
        return false;
    const auto found = Chains().find(m_widget);
    if (found != Chains().end()) {
        CTkHookChain& chain = *found->second;
        if (chain.head == this) {
            chain.head = m_next;
        } else {
            CTkHookWnd* link = chain.head;
            while (link != nullptr && link->m_next != this)
                link = link->m_next;
            if (link != nullptr)
                link->m_next = m_next;
        }
        if (chain.head == nullptr) {
            // The last link gone: the widget handles its events alone again.
            QObject::disconnect(chain.destroyedConnection);
            Chains().erase(found);
        }
    }
    m_widget = nullptr;
    m_next = nullptr;
    m_mouseInside = false;
    return true;
}

bool CTkHookWnd::OnHookMessage(QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Enter || (type == QEvent::MouseMove && !m_mouseInside)) && !m_mouseInside) {
        m_mouseInside = true;
        emit MouseEntered();
    } else if (type == QEvent::Leave && m_mouseInside) {
        m_mouseInside = false;
        emit MouseLeft();
    }
    if (m_next != nullptr)
        return m_next->OnHookMessage(event);
    return false;
}
