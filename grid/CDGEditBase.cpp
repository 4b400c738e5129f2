// In-place editor base.
#include "grid/CDGEditBase.h"

#include "grid/CDGCell.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGDataSource.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

CDGEditBase::CDGEditBase(CDGCtrl* control, QWidget* parent)
    : QPlainTextEdit(parent), m_control(control)
{
    // No scroll bars or frame, so the editor looks like the cell it covers.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    document()->setDocumentMargin(1);
}

void CDGEditBase::BeginEdit()
{
    m_lastKey = 0;
    m_cancelled = 0;
    m_continue = 0;
    selectAll();
    QTextCursor cursor = textCursor();
    // The whole text selected, the caret at its start.
    cursor.setPosition(document()->characterCount() - 1);
    cursor.setPosition(0, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CDGEditBase::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // A popup taking and returning the focus does not restart the edit or reset the selection.
    if (event->reason() != Qt::PopupFocusReason)
        BeginEdit();
}

void CDGEditBase::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Losing the focus to a popup or another window leaves the edit open.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    QWidget* next = QApplication::focusWidget();
    // Only a focus move outside the control and its cell area is reported to the control as a
    // focus loss.
    if (next != m_control && next != m_control->GetCellArea())
        m_control->OnKillFocus(CDGCtrl::kSectionCellArea, next);
    FinishEdit();
}

void CDGEditBase::FinishEdit()
{
    // The guard stops re-entry, since EditFinished may move the focus and cause another
    // focusOutEvent.
    if (m_finishing || !m_control->IsEditing() || m_control->GetActiveEditor() != this)
        return;
    m_finishing = true;
    // Tells LeaveEditor that the text has already been handed over.
    m_finished = true;
    // The edited cell is read first because EditFinished may change it.
    const int col = m_control->GetEditColumn();
    const std::int32_t row = m_control->GetEditRow();
    const int accepted = m_control->EditFinished(toPlainText(), m_cancelled != 0, m_continue != 0, m_newCol, m_newRow);
    m_finishing = false;
    if (!accepted) {
        // A refused text makes the edited cell current again and gives the editor back the focus.
        if (col >= 0 && row >= 0)
            m_control->GotoCell(col, row);
        setFocus(Qt::OtherFocusReason);
    }
}

void CDGEditBase::LeaveEditor()
{
    CDGGrid* area = m_control->GetCellArea();
    m_finished = false;
    // Moving the focus to the cell area leads to focusOutEvent, which calls FinishEdit.
    if (hasFocus())
        area->setFocus(Qt::OtherFocusReason);
    // Without a focus change (no active window) the edit still ends here.
    if (!m_finished)
        FinishEdit();
}

void CDGEditBase::Move(int col, std::int32_t row)
{
    m_newCol = col;
    m_newRow = row;
    m_continue = 1;
    LeaveEditor();
}

bool CDGEditBase::Verify(unsigned* key)
{
    const int col = m_control->GetCurrentColumn();
    const std::int32_t row = m_control->GetCurrentRow();
    // The data source is asked first; its zero swallows the key before the control sees it.
    if (m_control->GetGridInfo()->m_defaultDataSource->OnEditVerify(col, row, this, key) == 0)
        return false;
    return m_control->OnEditVerify(col, row, this, key);
}

void CDGEditBase::keyPressEvent(QKeyEvent* event)
{
    const int col = m_control->GetEditColumn();
    const std::int32_t row = m_control->GetEditRow();
    const QTextCursor cursor = textCursor();
    // The length leaves out the closing paragraph separator.
    const int length = document()->characterCount() - 1;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    m_lastKey = event->key();
    switch (event->key()) {
    case Qt::Key_Tab:
        Move(shift ? col - 1 : col + 1, row);
        return;
    case Qt::Key_Backtab:
        Move(col - 1, row);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Enter inserts a line break only when bit 2 of the cell's extended type is set;
        // otherwise Enter moves down.
        if (ctrl && (m_control->GetEditCell()->GetCellTypeEx() & 2) != 0) {
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        Move(col, row + 1);
        return;
    case Qt::Key_Down:
        Move(col, row + 1);
        return;
    case Qt::Key_Escape:
        // Escape cancels the edit and asks for no move.
        m_cancelled = 1;
        m_continue = 0;
        LeaveEditor();
        return;
    case Qt::Key_Left:
        // Left leaves the cell only from a caret at the start with nothing selected; otherwise it
        // moves the caret.
        if (cursor.position() == 0 && !cursor.hasSelection()) {
            Move(col - 1, row);
            return;
        }
        break;
    case Qt::Key_Up:
        Move(col, row - 1);
        return;
    case Qt::Key_Right: {
        const bool atEnd = cursor.position() == length && !cursor.hasSelection();
        // Right also leaves when the whole text is selected, as it is after BeginEdit.
        const bool allSelected = cursor.selectionStart() == 0 && cursor.selectionEnd() == length && cursor.hasSelection();
        if (atEnd || allSelected) {
            Move(col + 1, row);
            return;
        }
        break;
    }
    case Qt::Key_Delete: {
        // Delete is offered to verification as 127.
        unsigned key = 127;
        if (!Verify(&key))
            return;
        break;
    }
    default: {
        const QString text = event->text();
        if (text.size() == 1 && text[0].isPrint()) {
            unsigned key = text[0].unicode();
            if (!Verify(&key))
                return;
            // A verifier may replace the character; the replacement is inserted instead of the
            // typed key.
            if (key != text[0].unicode()) {
                insertPlainText(QString(QChar(static_cast<char16_t>(key))));
                return;
            }
        }
        break;
    }
    }
    QPlainTextEdit::keyPressEvent(event);
}
