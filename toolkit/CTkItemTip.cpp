// Item tips: the popup and the watcher of the tree list control.
#include "toolkit/CTkItemTip.h"

#include "toolkit/CTkTreeCtrl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Marks "use the palette colour" for text and background; paintEvent compares the stored colours
// against it.
constexpr COLORREF kDefaultColor = static_cast<COLORREF>(-1);
// Period of the repeating check set up in the constructor: on each tick while shown, the tip hides
// once the cursor is off it.
constexpr int kHideTimerMs = 100;

// The low byte is red, the next green, the next blue; for example 0x00FF8000 gives red 0x00, green
// 0x80, blue 0xFF, and the top byte is ignored.
QColor ColorOf(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// 1 centres, 2 right-aligns, and every other value, 0 included, left-aligns.
Qt::Alignment HorizontalAlignment(int alignment)
{
    return alignment == 1 ? Qt::AlignHCenter : alignment == 2 ? Qt::AlignRight : Qt::AlignLeft;
}

} // namespace

// No parent: the popup is a top-level tool window placed in global coordinates, the owner only
// supplies coordinates, screen and activity, and CTkItemTip deletes it.
CTkItemTipWnd::CTkItemTipWnd(QWidget* owner)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_owner(owner)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setObjectName("ItemTipWnd");
    m_hideTimer.setInterval(kHideTimerMs);
    // The timer repeats until HideTip stops it, so a tip stays up while the cursor rests on it and
    // goes within one tick of the cursor leaving.
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        if (!geometry().contains(QCursor::pos()))
            HideTip();
    });
}

QRect CTkItemTipWnd::Bounds() const
{
    // Without an owner the primary screen bounds the tip; with no screen at all the rectangle is
    // invalid and ShowTip skips the clamping.
    QScreen* screen = m_owner != nullptr ? m_owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QRect();
    // Above a window that stays on top the whole screen counts, else the area left free by panels.
    const bool topmost = m_owner != nullptr && (m_owner->window()->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
    return topmost ? screen->geometry() : screen->availableGeometry();
}

void CTkItemTipWnd::ShowTip(const QRect& rect, const QString& text, int offset, int alignment, const QFont& font,
                            COLORREF textColor, COLORREF backColor)
{
    // Never over another application's or dialog's window: only for the active window.
    if (m_owner == nullptr || !m_owner->isVisible() || !m_owner->isActiveWindow())
        return;
    m_text = text;
    m_offset = offset;
    m_alignment = alignment;
    m_font = font;
    m_textColor = textColor;
    m_backColor = backColor;

    const QFontMetrics metrics(font);
    // The cell rectangle moves to global coordinates and keeps its size, then only grows: wide
    // enough for the text plus the offset on both sides, and at least one line high.
    QRect window(m_owner->mapToGlobal(rect.topLeft()), rect.size());
    window.setWidth(std::max(window.width(), metrics.horizontalAdvance(text) + 2 * offset));
    window.setHeight(std::max(window.height(), metrics.height()));
    const QRect bounds = Bounds();
    // Right edge first, then left, so a tip wider than the bounds keeps its start visible; with
    // bounds 0 to 1919, a 200-wide tip at left 1800 ends at 1999 and moves to left 1720.
    if (bounds.isValid()) {
        if (window.right() > bounds.right())
            window.moveRight(bounds.right());
        if (window.left() < bounds.left())
            window.moveLeft(bounds.left());
    }
    setGeometry(window);
    show();
    // update repaints the new text when the tip was already visible.
    update();
    m_hideTimer.start();
}

void CTkItemTipWnd::HideTip()
{
    m_hideTimer.stop();
    hide();
}

void CTkItemTipWnd::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backColor == kDefaultColor ? palette().color(QPalette::ToolTipBase)
                                                          : ColorOf(m_backColor));
    painter.setPen(m_textColor == kDefaultColor ? palette().color(QPalette::ToolTipText) : ColorOf(m_textColor));
    painter.setFont(m_font);
    // The text is inset by the offset on both sides, matching the extra width ShowTip added, and
    // centred vertically on one line.
    painter.drawText(rect().adjusted(m_offset, 0, -m_offset, 0),
                     static_cast<int>(HorizontalAlignment(m_alignment) | Qt::AlignVCenter | Qt::TextSingleLine),
                     m_text);
    painter.setPen(palette().color(QPalette::ToolTipText));
    // Shrunk by one so the one-pixel border falls inside the widget on the right and bottom.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CTkItemTipWnd::mouseMoveEvent(QMouseEvent* event)
{
    // Resting or moving over the tip keeps it.
    if (rect().contains(event->position().toPoint()))
        return;
    // Only a move that lands outside the tip's own rectangle hides it and goes on to the window
    // below.
    PassOn(event);
}

void CTkItemTipWnd::mousePressEvent(QMouseEvent* event) { PassOn(event); }
void CTkItemTipWnd::mouseReleaseEvent(QMouseEvent* event) { PassOn(event); }
void CTkItemTipWnd::mouseDoubleClickEvent(QMouseEvent* event) { PassOn(event); }

// The tip goes and the mouse input reaches the window under it: a click on a tip reaches the cell below.
void CTkItemTipWnd::PassOn(QMouseEvent* event)
{
    // Taken before hiding; HideTip runs before widgetAt so the lookup finds the window under the
    // tip rather than the tip itself.
    const QPointF global = event->globalPosition();
    HideTip();
    QWidget* target = QApplication::widgetAt(global.toPoint());
    // When nothing lies under the point, or the tip is still found there, the owner gets the event
    // instead.
    if (target == nullptr || target == this)
        target = m_owner;
    if (target == nullptr)
        return;
    // A fresh event in the target's coordinates with the same type, button, buttons and modifiers,
    // delivered synchronously.
    QMouseEvent passed(event->type(), target->mapFromGlobal(global), global, event->button(), event->buttons(),
                       event->modifiers());
    QCoreApplication::sendEvent(target, &passed);
}

void CTkItemTipWnd::keyPressEvent(QKeyEvent* event)
{
    HideTip();
    if (m_owner != nullptr) {
        QKeyEvent passed(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                         static_cast<ushort>(event->count()));
        // The key goes to the owner's top-level window, not to the owner itself.
        QCoreApplication::sendEvent(m_owner->window(), &passed);
    }
}

bool CTkItemTip::ViewportHook::OnHookMessage(QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Only plain moves, without buttons or modifiers, look for a tip; every event, this one
        // too, then continues down the chain so the viewport still handles it.
        if (move->buttons() == Qt::NoButton && move->modifiers() == Qt::NoModifier)
            m_tip.EvaluateTip(move->position().toPoint());
    }
    return CTkHookWnd::OnHookMessage(event);
}

CTkItemTip::CTkItemTip(QObject* parent)
    : CTkHookWnd(parent)
    , m_viewportHook(*this)
{
    // When the control goes away the chain emits Unhooked; this also drops the viewport hook, the
    // list and the callback.
    connect(this, &CTkHookWnd::Unhooked, this, [this] { DetachFromList(); });
}

CTkItemTip::~CTkItemTip()
{
    DetachFromList();
    // The popup has no parent, so nothing else deletes it.
    delete m_tipWnd;
}

bool CTkItemTip::AttachToList(CTkTreeCtrl* list, Callback callback)
{
    if (list == nullptr || m_list != nullptr)
        return false;
    // The control's own hook comes first; if it fails, nothing has changed.
    if (!AttachHook(list))
        return false;
    m_viewportHook.AttachHook(list->viewport());
    // Moves without a button must reach the viewport.
    list->viewport()->setMouseTracking(true);
    m_list = list;
    m_callback = std::move(callback);
    // The popup is created on the first attachment only and kept across later ones.
    if (m_tipWnd == nullptr) {
        m_tipWnd = new CTkItemTipWnd(list->viewport());
    }
    return true;
}

bool CTkItemTip::DetachFromList()
{
    if (m_list == nullptr)
        return false;
    // The popup is hidden but kept; only the hooks, the list and the callback are dropped.
    if (m_tipWnd != nullptr)
        m_tipWnd->HideTip();
    m_viewportHook.DetachHook();
    DetachHook();
    m_list = nullptr;
    m_callback = {};
    return true;
}

void CTkItemTip::SetFont(const QFont* font)
{
    // A null font empties the optional, so each EvaluateTip then takes the control's font as it is
    // at that moment.
    if (font != nullptr)
        m_font = *font;
    else
        m_font.reset();
}

void CTkItemTip::SetColors(COLORREF textColor, COLORREF backColor)
{
    m_textColor = textColor;
    m_backColor = backColor;
}

bool CTkItemTip::OnHookMessage(QEvent* event)
{
    const bool shown = m_tipWnd != nullptr && m_tipWnd->isVisible();
    // Keys, shortcut overrides, hiding, moves and resizes of the control hide a shown tip; the
    // event is never consumed here and always goes on down the chain.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Hide:
        if (shown)
            m_tipWnd->HideTip();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (shown)
            m_tipWnd->HideTip();
        break;
    default:
        break;
    }
    return CTkHookWnd::OnHookMessage(event);
}

// The base does nothing; an override runs before the control or the callback is asked, so it can
// preset fields.
void CTkItemTip::FillTipRecord(ItemTipRecord& /*record*/)
{
    // The tree list control fills the whole record itself.
}

void CTkItemTip::EvaluateTip(const QPoint& point)
{
    if (m_list == nullptr || m_tipWnd == nullptr)
        return;
    // While the tip is shown over a visible control no new record is built; the hide timer or some
    // input must take the tip down first.
    if (m_tipWnd->isVisible() && m_list->isVisible())
        return;
    ItemTipRecord record;
    record.point = point;
    record.offset = m_offset;
    record.font = m_font ? *m_font : m_list->font();
    record.textColor = m_textColor;
    record.backColor = m_backColor;
    record.alignment = 0;
    // result starts at 1, so the tip shows unless the control, the callback or a listener sets
    // another value.
    record.result = 1;
    FillTipRecord(record);
    // A callback replaces the control's OnNeedItemTip; NeedItemTip is emitted in either case and
    // after it, so listeners see and may change the final record.
    if (m_callback)
        m_callback(*this, record);
    else
        m_list->OnNeedItemTip(record);
    emit NeedItemTip(record);
    if (record.result == 1)
        m_tipWnd->ShowTip(record.rect, record.text, record.offset, record.alignment, record.font, record.textColor,
                          record.backColor);
}
