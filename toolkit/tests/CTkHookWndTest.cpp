/*
 * Checks a chain of CTkHookWnd links that sit in front of a widget and see its events before the
 * widget does. NamedHook logs its name into a shared vector for QEvent::User and then either
 * swallows the event or hands it to the base OnHookMessage. RecordingWidget counts the User events
 * that reach its own handler. Comparing the log with that count shows the order of the chain and
 * where each event stopped. The tests cover attach order, detaching from the head and the middle,
 * destroying the widget or a link while attached, and enter and leave notices.
 */
#include "toolkit/CTkHookWnd.h"

#include <QEvent>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A widget that records the events it handles itself.
class RecordingWidget : public QWidget
{
public:
    // Only QEvent::User is recorded, so the events Qt sends to the widget for its own upkeep never
    // change the counts the tests compare.
    std::vector<QEvent::Type> handled;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            handled.push_back(event->type());
        return QWidget::event(event);
    }
};

// A link that writes its name into a shared log and may swallow the event.
class NamedHook : public CTkHookWnd
{
public:
    NamedHook(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    // When true, a User event is answered with true after logging and the base class is not
    // called, so neither later links nor the widget see it.
    bool swallow = false;

    bool OnHookMessage(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            m_log.push_back(m_name);
            if (swallow)
                return true;
        }
        // The tests rely on the base implementation to pass the event on to the next link or, at
        // the end, to the widget.
        return CTkHookWnd::OnHookMessage(event);
    }

private:
    std::string m_name;
    // Held by reference, so the log must outlive the hook; every test declares it before its
    // hooks.
    std::vector<std::string>& m_log;
};

void Send(QWidget& widget)
{
    QEvent event(QEvent::User);
    // sendEvent is synchronous, so the whole chain has run when Send returns and the log can be
    // read at once.
    QCoreApplication::sendEvent(&widget, &event);
}

TEST(HookWndTest, TheLastAttachedSeesFirstAndDetachingKeepsTheRestWorking)
{
    RecordingWidget widget;
    std::vector<std::string> log;
    NamedHook first("first", log);
    NamedHook second("second", log);
    ASSERT_TRUE(first.AttachHook(&widget));
    ASSERT_TRUE(second.AttachHook(&widget));
    EXPECT_FALSE(second.AttachHook(&widget)) << "a link sits in one chain only";
    Send(widget);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(widget.handled.size(), 1U) << "the widget's own handling ends the chain";

    second.swallow = true;
    Send(widget);
    EXPECT_EQ(log.back(), "second");
    EXPECT_EQ(widget.handled.size(), 1U) << "a swallowed event goes no further";
    second.swallow = false;

    // Detaching from the middle (the first attached) and then from the head.
    log.clear();
    EXPECT_TRUE(first.DetachHook());
    // The second detach is refused because the link is no longer in any chain.
    EXPECT_FALSE(first.DetachHook());
    Send(widget);
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
    EXPECT_TRUE(second.DetachHook());
    Send(widget);
    // The log stays at one entry because no NamedHook is attached any more. The widget count
    // reaches 3: the first send, the send after first was detached, and this one, while the
    // swallowed send added nothing.
    EXPECT_EQ(log.size(), 1U);
    EXPECT_EQ(widget.handled.size(), 3U) << "the widget handles its events alone again";

    // Attached again after both went, in the other order.
    log.clear();
    ASSERT_TRUE(second.AttachHook(&widget));
    ASSERT_TRUE(first.AttachHook(&widget));
    Send(widget);
    // After both links were removed, the attach order alone decides the head: first, attached
    // last, now sees the event first.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST(HookWndTest, DetachingTheHeadLeavesTheLaterLinksOfTheChain)
{
    RecordingWidget widget;
    std::vector<std::string> log;
    NamedHook a("a", log);
    NamedHook b("b", log);
    NamedHook c("c", log);
    for (NamedHook* hook : {&a, &b, &c})
        ASSERT_TRUE(hook->AttachHook(&widget));
    c.DetachHook();
    // Removing the head c and then the new head b leaves a alone in front of the widget.
    b.DetachHook();
    Send(widget);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST(HookWndTest, AWidgetDestroyedWhileHookedDetachesEveryLinkFirst)
{
    std::vector<std::string> log;
    auto first = std::make_unique<NamedHook>("first", log);
    auto second = std::make_unique<NamedHook>("second", log);
    {
        auto widget = std::make_unique<RecordingWidget>();
        ASSERT_TRUE(first->AttachHook(widget.get()));
        ASSERT_TRUE(second->AttachHook(widget.get()));
        QSignalSpy unhooked(first.get(), &CTkHookWnd::Unhooked);
        widget.reset();
        // One Unhooked for first, even though second sat in front of it when the widget went.
        EXPECT_EQ(unhooked.count(), 1);
    }
    EXPECT_FALSE(first->IsAttached());
    EXPECT_FALSE(second->IsAttached());
    // With its widget already destroyed, the link has nothing left to detach from.
    EXPECT_FALSE(first->DetachHook());

    // A new widget, perhaps at the same address, starts with an empty chain.
    RecordingWidget widget;
    ASSERT_TRUE(first->AttachHook(&widget));
    Send(widget);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    // A link destroyed while attached detaches itself.
    first.reset();
    Send(widget);
    // Two User events reached this widget: the one that passed through first, and this one, which
    // went straight to the widget once first's destruction took it out of the chain.
    EXPECT_EQ(widget.handled.size(), 2U);
}

TEST(HookWndTest, MouseEnteringAndLeavingAreTold)
{
    QWidget widget;
    CTkHookWnd hook;
    ASSERT_TRUE(hook.AttachHook(&widget));
    QSignalSpy entered(&hook, &CTkHookWnd::MouseEntered);
    QSignalSpy left(&hook, &CTkHookWnd::MouseLeft);
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &enter);
    // Each event is sent twice, so a repeated Enter or Leave without the opposite one in between
    // must be told only once.
    QCoreApplication::sendEvent(&widget, &enter);
    QCoreApplication::sendEvent(&widget, &leave);
    QCoreApplication::sendEvent(&widget, &leave);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(left.count(), 1);
}

} // namespace
