// The grid's corner button: the cell (-1, -1), whose edges size the two headings as a whole.
#pragma once

#include <QWidget>

class CDGCtrl;
class CDGGridInfo;

// A child window of the control (object name "4"), created, owned and destroyed by it. User-interface thread only.
class CDGCnrBtn : public QWidget
{
    Q_OBJECT

public:
    CDGCnrBtn(CDGCtrl* control, CDGGridInfo* info);

    void RefreshAfterMove();
    bool IsSizingTopHeading() const { return m_sizingTop != 0; }
    bool IsSizingSideHeading() const { return m_sizingSide != 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CDGCtrl* m_control;
    CDGGridInfo* m_info;
    int m_sizing = 0;
    int m_overEdge = 0;
    int m_sizingTop = 0;
    int m_sizingSide = 0;
};
