// Common part of the grid's in-place editors: keys that end an edit with a direction, Escape that cancels.
#pragma once

#include <QPlainTextEdit>

#include <cstdint>

class CDGCtrl;

// Owned by the control (or by whoever replaced the default editor); shown over the cell being edited. When it
// loses the focus it hands its text to CDGCtrl::EditFinished; a refused text brings the focus back.
// User-interface thread only.
class CDGEditBase : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CDGEditBase(CDGCtrl* control, QWidget* parent = nullptr);

    CDGCtrl* GetControl() const { return m_control; }
    int GetNewColumn() const { return m_newCol; }
    std::int32_t GetNewRow() const { return m_newRow; }
    bool IsCancelled() const { return m_cancelled != 0; }
    bool IsContinuing() const { return m_continue != 0; }

    // Ends the edit: the focus goes to the cell area and the control gets the text.
    void LeaveEditor();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Prepares a new edit: clears the direction and cancel flags and selects the whole text.
    virtual void BeginEdit();
    // Hands the text to the control; when refused, the edited cell becomes current again and the editor keeps the
    // focus.
    void FinishEdit();

    CDGCtrl* m_control;
    int m_newCol = 0;
    std::int32_t m_newRow = 0;
    int m_cancelled = 0;
    int m_continue = 0;
    int m_lastKey = 0;

private:
    // Offers a character to the data source's and the control's verification; false swallows it.
    bool Verify(unsigned* key);
    void Move(int col, std::int32_t row);

    bool m_finishing = false;
    bool m_finished = false;    // set when the focus loss already handed the text over
};
