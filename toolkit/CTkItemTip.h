// Item tips: the full text of a cut-off cell, shown over the cell while the mouse rests on it.
#pragma once

#include "toolkit/CTkHookWnd.h"
#include "toolkit/CTkTreeTypes.h"

#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class CTkTreeCtrl;

// The popup of an item tip: a frameless tool window that never takes the focus. Hidden by its timer once the mouse
// has left it, and by any input, which then goes on to the window under it.
class CTkItemTipWnd : public QWidget
{
    Q_OBJECT

public:
    // owner: the widget whose cells the tip shows (its coordinates are those of the records); not the parent.
    explicit CTkItemTipWnd(QWidget* owner);

    // rect: the owner's coordinates. Nothing when the owner's window is not the active one.
    virtual void ShowTip(const QRect& rect, const QString& text, int offset, int alignment, const QFont& font,
                         COLORREF textColor, COLORREF backColor);
    virtual void HideTip();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PassOn(QMouseEvent* event);
    // The screen area the tip must stay within.
    QRect Bounds() const;

    QPointer<QWidget> m_owner;
    // A child, so that a test can watch its ticks.
    QTimer m_hideTimer{this};
    QString m_text;
    int m_offset = 6;
    int m_alignment = 0;
    QFont m_font;
    COLORREF m_textColor = static_cast<COLORREF>(-1);
    COLORREF m_backColor = static_cast<COLORREF>(-1);
};

// Watches a tree list control: on a mouse move without buttons it asks the control (OnNeedItemTip), then whoever
// listens to NeedItemTip, and shows the popup when the record's result is 1. Keys, moves and hiding of the control
// hide the tip.
class CTkItemTip : public CTkHookWnd
{
    Q_OBJECT

public:
    using Callback = std::function<void(CTkItemTip&, ItemTipRecord&)>;

    explicit CTkItemTip(QObject* parent = nullptr);
    ~CTkItemTip() override;

    // Watches the control and its viewport; a callback replaces the question to the control. false when attached.
    virtual bool AttachToList(CTkTreeCtrl* list, Callback callback = {});
    virtual bool DetachFromList();
    CTkTreeCtrl* GetList() const { return m_list; }
    CTkItemTipWnd* GetTipWnd() const { return m_tipWnd; }

    // nullptr: the control's font. -1: the default colour.
    void SetFont(const QFont* font);
    void SetColors(COLORREF textColor, COLORREF backColor);
    void SetOffset(int offset) { m_offset = offset; }

    bool OnHookMessage(QEvent* event) override;
    // point: the control's viewport coordinates.
    void EvaluateTip(const QPoint& point);

signals:
    // The record as the control filled it; a listener may change it.
    void NeedItemTip(ItemTipRecord& record);

protected:
    virtual void FillTipRecord(ItemTipRecord& record);

private:
    // Watches the viewport, where the mouse moves.
    class ViewportHook : public CTkHookWnd
    {
    public:
        explicit ViewportHook(CTkItemTip& tip)
            : m_tip(tip)
        {
        }
        bool OnHookMessage(QEvent* event) override;

    private:
        CTkItemTip& m_tip;
    };

    CTkTreeCtrl* m_list = nullptr;
    ViewportHook m_viewportHook;
    CTkItemTipWnd* m_tipWnd = nullptr;
    Callback m_callback;
    std::optional<QFont> m_font;
    COLORREF m_textColor = static_cast<COLORREF>(-1);
    COLORREF m_backColor = static_cast<COLORREF>(-1);
    int m_offset = 6;
};
