// What the grid's two scroll bars share: scroll messages, the thumb and the context menu.
#pragma once

#include <QScrollBar>

class CDGCtrl;
class CDGGridInfo;

// Base of CDGHScroll and CDGVScroll, created, owned and destroyed by the control (object name of its window id).
// The range keeps the Win32 figures: minimum 0, maximum and page as GetRangeMax and GetPage tell; the Qt range runs
// from 0 to the largest position. User-interface thread only.
class CDGScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    // One scroll message: 0/1 line, 2/3 page, 4 thumb released at position, 5 thumb dragged to position,
    // 6 first, 7 last; other codes do nothing.
    void Scroll(unsigned code, unsigned position);
    int GetRangeMax() const { return m_rangeMax; }
    int GetPage() const { return m_page; }

protected:
    CDGScrollBar(Qt::Orientation orientation, CDGCtrl* control, CDGGridInfo* info, int section);

    void mousePressEvent(QMouseEvent* event) override;

    // Moves the view as the control's move codes say: 0/1 line, 2/3 page, 4 first, 5 last.
    virtual void MoveView(int how) = 0;
    // Puts the view at a scroll position.
    virtual void SetViewPosition(unsigned position) = 0;
    // Whether the view follows the thumb while it is dragged.
    virtual bool FollowsThumb() const = 0;
    // The scroll position of the view.
    virtual int ViewPosition() const = 0;
    // After every scroll message; nothing by default.
    virtual void OnScrolled();

    CDGCtrl* m_control;
    CDGGridInfo* m_info;
    int m_rangeMax = 0;
    int m_page = 0;

private:
    void OnAction(int action);

    int m_section;
};
