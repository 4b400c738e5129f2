// The list of a drop-list cell, shown under the cell while the user chooses.
#pragma once

#include <QListWidget>

#include <cstdint>

class CDGCtrl;
class CDGDropListType;

// Created by the drop-list type as a child of the cell area (object name "123") and destroyed when it loses the
// focus, on Escape, or on Enter without a selection. User-interface thread only.
class CDGLstBox : public QListWidget
{
    Q_OBJECT

public:
    CDGLstBox(CDGCtrl* control, CDGDropListType* type, QWidget* parent);

    // Stores the selected line in the open cell through the drop list's notifications and closes the list.
    void Accept();
    bool IsOpen() const { return m_open != 0; }
    // Hides the window and schedules its deletion; its focus loss then changes nothing.
    void Destroy();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CDGCtrl* m_control;
    int m_open = 0;
    int m_chosen = 0;
    CDGDropListType* m_type;
    std::int32_t m_typeIndex;
    bool m_destroyed = false;
};
