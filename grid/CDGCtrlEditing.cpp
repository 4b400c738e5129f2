// Grid control: in-place editing and the popup menu.
#include "grid/CDGCtrl.h"

#include "grid/CDGCellType.h"
#include "grid/CDGDataSource.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGSideHdg.h"
#include "grid/CDGTopHdg.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

namespace {

void SetEditorText(QWidget* editor, const QString& text)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        plain->setPlainText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(text);
}

} // namespace

// The editing flag is checked here and raised before GotoCell runs, so a StartEdit reached again
// from a move notification returns 1 instead of opening a second editor.
int CDGCtrl::StartEdit(int col, std::int32_t row, unsigned key)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (m_editing)
        return 1;
    // The corner has no editor.
    if (col < 0 && row < 0)
        return 1;
    m_editing = 1;
    m_editCol = col;
    m_editRow = row;
    m_editCell.ClearAll();

    // Resetting the target to the current cell makes GotoCell compare against the cell really
    // current, so a target left unapplied cannot make it skip the move.
    gi.m_targetCol = gi.m_currentCol;
    gi.m_targetRow = gi.m_currentRow;
    const bool headingCell = col < 0 || row < 0;
    // Heading cells are edited without moving the current cell; a cell-area cell must become
    // current first, and a refused or out-of-range move drops the flag and returns 2.
    if (!headingCell && (gi.m_currentCol != col || gi.m_currentRow != row)) {
        RedrawCell(gi.m_currentCol, gi.m_currentRow);
        if (GotoCell(col, row) != 0) {
            m_editing = 0;
            return 2;
        }
    }

    GetEffectiveCell(col, row, &m_editCell);
    CDGCellType* type = GetCellTypeByIndex(m_editCell.GetCellType());
    if (!type->IsTextEditable()) {
        m_editing = 0;
        return 1;
    }

    DGRect rect;
    GetCellRect(col, row, &rect);
    // The editor lives in the window that shows the cell: the top heading for row < 0, the side
    // heading for col < 0, else the cell area.
    QWidget* parent = m_grid;
    if (row < 0)
        parent = m_topHdg;
    else if (col < 0)
        parent = m_sideHdg;
    rect.right -= 1;
    rect.bottom -= 1;
    type->AdjustEditRect(&rect);

    // The default editor is offered to the data source and then to the grid, each of which may
    // swap it through the pointer; a data source answer of 0, a grid answer of false or a null
    // editor cancels the edit, repaints the cell and returns 1.
    QWidget* editor = gi.m_defaultEditor;
    if (gi.m_defaultDataSource->OnEditStart(col, row, &editor) == 0 || !OnEditStart(col, row, &editor)
        || editor == nullptr) {
        m_editing = 0;
        RedrawCell(col, row);
        return 1;
    }

    const QString* text = m_editCell.GetText();
    SetEditorText(editor, text != nullptr ? *text : QString());
    QFont* font = m_editCell.GetFont() != nullptr ? m_editCell.GetFont() : gi.m_defaultFont;
    editor->setFont(font != nullptr ? *font : QApplication::font());
    m_activeEditor = editor;
    m_editorParent = parent;
    if (editor->parentWidget() != parent)
        editor->setParent(parent);
    editor->setGeometry(rect.ToQRect());
    editor->raise();
    editor->show();
    editor->activateWindow();
    editor->setFocus(Qt::OtherFocusReason);
    // A typed key becomes a key press with key code 0 whose text is that one character, e.g. key
    // 65 sends "A".
    if (key > 0) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(static_cast<char16_t>(key))));
        QApplication::sendEvent(editor, &press);
    }
    return 0;
}

// Both hooks are asked even when no edit is running, with cancelled forced true; unless the data
// source answers exactly 1 and the grid true, nothing changes and 0 keeps the editor open.
int CDGCtrl::EditFinished(const QString& text, bool cancelled, bool continueEditing, int newCol, std::int32_t newRow)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (!m_editing)
        cancelled = true;
    QWidget* editor = m_activeEditor;
    if (gi.m_defaultDataSource->OnEditFinish(m_editCol, m_editRow, editor, text, cancelled) != 1
        || !OnEditFinish(m_editCol, m_editRow, editor, text, cancelled))
        return 0;

    if (editor != nullptr)
        editor->hide();
    const int col = m_editCol;
    const std::int32_t row = m_editRow;
    if (!cancelled && m_editing) {
        CDGCell cell;
        GetEffectiveCell(col, row, &cell);
        // The data type read before SetText is set again when it was number or bool, so such cells
        // keep that type; other types keep whatever SetText leaves.
        const short type = cell.GetDataType();
        cell.SetText(text);
        if (type == CDGCell::kTypeNumber || type == CDGCell::kTypeBool)
            cell.SetDataType(type);
        SetCell(col, row, &cell);

        // Text wider than its column now runs into an empty right neighbour: the whole grid repaints.
        if (gi.m_textOverflow && col >= 0 && col + 1 < gi.m_columnCount && editor != nullptr
            && gi.ColumnWidth(col) >= editor->width()) {
            // Checked only when the column is at least as wide as the editor: an 80-pixel column,
            // text 120 pixels wide and an empty right neighbour repaint the whole grid.
            const QString* right = GetCellText(col + 1, row);
            const QFontMetrics metrics(editor->font());
            if ((right == nullptr || right->isEmpty()) && metrics.horizontalAdvance(text) > gi.ColumnWidth(col))
                RedrawAll();
        }
    }

    // The editing state is cleared before continuing, so the StartEdit below passes its
    // already-editing check.
    const bool wasEditing = m_editing != 0;
    m_editing = 0;
    m_activeEditor = nullptr;
    // Continuing is offered only for edits in the cell area. Indices wrap: with 5 columns, newCol
    // 5 becomes 0 and -1 becomes 4; rows wrap the same way without changing the column.
    if (continueEditing && wasEditing && m_editorParent == m_grid) {
        if (newCol < 0)
            newCol = gi.m_columnCount - 1;
        else if (newCol >= gi.m_columnCount)
            newCol = 0;
        if (newRow < 0)
            newRow = gi.m_rowCount - 1;
        else if (newRow >= gi.m_rowCount)
            newRow = 0;
        // Both hooks may change the next cell through the pointers; the result of StartEdit is not
        // checked, so 1 is returned even when the next edit does not start.
        if (gi.m_defaultDataSource->OnEditContinue(col, row, &newCol, &newRow) == 1
            && OnEditContinue(col, row, &newCol, &newRow)) {
            StartEdit(newCol, newRow, 0);
            return 1;
        }
    }
    RedrawCell(col, row);
    return 1;
}

int CDGCtrl::EmptyMenu()
{
    m_menu->clear();
    return 0;
}

// Items keep their id both as data, which ShowPopupMenu reads back, and as the object name.
int CDGCtrl::AddMenuItem(int id, const QString& text)
{
    if (text.isEmpty() || id == -1) {
        m_menu->addSeparator();
        return 0;
    }
    QAction* action = m_menu->addAction(text);
    action->setData(id);
    action->setObjectName(QString::number(id));
    return 0;
}

QAction* CDGCtrl::ExecPopupMenu(QMenu* menu, const QPoint& screenPoint)
{
    return menu->exec(screenPoint);
}

// The cell and section are recorded after OnMenuStart agrees and before the empty check, so they
// are replaced even when 3 is returned.
int CDGCtrl::ShowPopupMenu(int col, std::int32_t row, const QPoint& screenPoint, int section)
{
    if (!m_gridInfo->m_menuEnabled)
        return 1;
    if (!OnMenuStart(col, row, section))
        return 2;
    m_menuCol = col;
    m_menuRow = row;
    m_menuSection = section;
    if (m_menu->isEmpty())
        return 3;
    QAction* chosen = ExecPopupMenu(m_menu.get(), screenPoint);
    // ExecPopupMenu blocks until the menu closes; a dismissed menu or an action without data
    // dispatches nothing.
    if (chosen != nullptr && chosen->data().isValid())
        OnCommand(chosen->data().toUInt());
    return 0;
}

// Ids below 1000 are dropped; larger ones reach OnMenuCommand with the cell and section saved by
// the last ShowPopupMenu that got past OnMenuStart.
void CDGCtrl::OnCommand(unsigned id)
{
    if (id >= 1000)
        OnMenuCommand(m_menuCol, m_menuRow, m_menuSection, id);
}
