// Common part of the grid's in-place editors: keys that end an edit with a direction, Escape that cancels.
#pragma once

#include <QPlainTextEdit>

#include <cstdint>

class CDGCtrl;

// Owned by the control (or by whoever replaced the default editor); shown over the cell being edited.
// User-interface thread only.
class CDGEditBase : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CDGEditBase(CDGCtrl* control, QWidget* parent = nullptr);

    CDGCtrl* GetControl() const { return m_control; }

protected:
    CDGCtrl* m_control;
    int m_newCol = 0;
    std::int32_t m_newRow = 0;
    int m_cancelled = 0;
    int m_continue = 0;
    int m_lastKey = 0;
};
