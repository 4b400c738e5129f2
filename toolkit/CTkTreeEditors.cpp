// The tree list's cell editors (a widening line edit, a list, a date editor) and the delegate that places them.
#include "toolkit/CTkTreeEditors.h"

#include "toolkit/CTkCalendarPopup.h"
#include "toolkit/CTkTreeCtrl.h"

#include <QAbstractItemView>
#include <QApplication>

namespace {

// Padding added on each side of the text's width when the text editor widens, so the text never
// touches the editor's frame.
constexpr int kEditMargin = 6;
// The largest number of entries the list editor's drop-down shows before it scrolls.
constexpr int kListRows = 5;

} // namespace

CTkTreeEdit::CTkTreeEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName("TreeEdit");
    // Each change of the text calls Fit again, so the editor grows or shrinks while the user
    // types.
    connect(this, &QLineEdit::textChanged, this, &CTkTreeEdit::Fit);
}

void CTkTreeEdit::Place(const QRect& rect, int maxRight, bool limitToCell)
{
    m_cell = rect;
    // Raising the limit to at least the cell's right edge means the cap in Fit can never make the
    // editor narrower than the cell.
    m_maxRight = std::max(maxRight, rect.right());
    m_limitToCell = limitToCell;
    Fit();
}

// The cell's height and left edge are kept; only the width changes. For example, with the cell at
// left 100 and width 80, and maxRight 499, text needing 250 px gives width 250, and text needing
// 450 px is capped at 499 - 100 + 1 = 400.
void CTkTreeEdit::Fit()
{
    QRect rect = m_cell;
    if (!m_limitToCell) {
        const int wanted = fontMetrics().horizontalAdvance(text()) + 2 * kEditMargin;
        rect.setWidth(std::min(std::max(rect.width(), wanted), m_maxRight - rect.left() + 1));
    }
    setGeometry(rect);
}

CTkTreeCombo::CTkTreeCombo(QWidget* parent)
    : QComboBox(parent)
{
    setObjectName("TreeCombo");
    setMaxVisibleItems(kListRows);
}

void CTkTreeCombo::Fill(const QStringList& values, const QString& text)
{
    // Clearing first keeps a reused editor from collecting the entries of earlier fills.
    clear();
    addItems(values);
    // When the text is not among the values, indexOf gives -1, and Qt then leaves no entry chosen.
    setCurrentIndex(static_cast<int>(values.indexOf(text)));
}

CTkTreeCal::CTkTreeCal(QWidget* parent)
    : CTkCalendar(parent)
{
    setObjectName("TreeCal");
}

void CTkTreeCal::Fill(const QStringList& values, const QString& text)
{
    // With fewer than two values, the calendar's range is left as it was. The two limits are
    // parsed in the widget's own locale.
    if (values.size() >= 2)
        SetRange(ParseDate(values[0], locale()), ParseDate(values[1], locale()));
    Edit()->setText(text);
    GetDate();
}

QString CTkTreeCal::ResultText()
{
    // The typed text is read and clamped before it is shown again. When it is not a valid date,
    // the text is returned as typed.
    GetDate();
    ClampToRange();
    if (GetValue().IsValid())
        Edit()->setText(GetDisplayText());
    return Edit()->text();
}

CTkTreeEditDelegate::CTkTreeEditDelegate(CTkTreeCtrl* tree)
    : QStyledItemDelegate(tree)
    , m_tree(tree)
{
}

QWidget* CTkTreeEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                           const QModelIndex& /*index*/) const
{
    // The editor kind comes from the control's edited-cell mode, not from the index. Any other
    // mode, such as TREE_EDIT_NONE, gives no editor.
    switch (m_tree->GetEditedCellMode()) {
    case TREE_EDIT_TEXT:
        return new CTkTreeEdit(parent);
    case TREE_EDIT_LIST:
        return new CTkTreeCombo(parent);
    case TREE_EDIT_DATE: {
        auto* calendar = new CTkTreeCal(parent);
        // The date editor's own focus loss ends the edit, as the text editor's does; not while its popup runs.
        connect(calendar, &CTkCalendar::EditNotify, this, [this, calendar](int code) {
            // While the popup is picking, focus leaves the edit field for the popup, and that must
            // not end the edit.
            if (code != CTkCalendar::EN_KILLFOCUS || calendar->Popup()->IsPicking())
                return;
            // Focus that moved to the calendar itself or to one of its children is not a real
            // loss, so the edit stays open.
            for (QWidget* focus = QApplication::focusWidget(); focus != nullptr; focus = focus->parentWidget()) {
                if (focus == calendar)
                    return;
            }
            // The lambda captures a const this, because createEditor is const; the casts are
            // needed to emit the non-const signals. Data is committed before the editor closes.
            emit const_cast<CTkTreeEditDelegate*>(this)->commitData(calendar);
            emit const_cast<CTkTreeEditDelegate*>(this)->closeEditor(calendar, NoHint);
        });
        return calendar;
    }
    default:
        return nullptr;
    }
}

void CTkTreeEditDelegate::setEditorData(QWidget* editor, const QModelIndex& /*index*/) const
{
    // The text and the values come from the control's edited cell, not from the model index.
    const QString text = m_tree->GetEditedCellText();
    const QStringList values = m_tree->GetEditedCellValues();
    if (auto* edit = qobject_cast<CTkTreeEdit*>(editor)) {
        edit->setText(text);
        // Selecting all the text makes the first keystroke replace the old value.
        edit->selectAll();
    } else if (auto* combo = qobject_cast<CTkTreeCombo*>(editor)) {
        combo->Fill(values, text);
    } else if (auto* calendar = qobject_cast<CTkTreeCal*>(editor)) {
        calendar->Fill(values, text);
    }
}

void CTkTreeEditDelegate::setModelData(QWidget* /*editor*/, QAbstractItemModel* /*model*/,
                                       const QModelIndex& /*index*/) const
{
    // The control stores the text with SetItemText when the edit ends.
}

void CTkTreeEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& /*option*/,
                                               const QModelIndex& /*index*/) const
{
    const QRect cell = m_tree->GetEditedCellRect();
    if (auto* edit = qobject_cast<CTkTreeEdit*>(editor)) {
        // The right limit is the viewport's last pixel column. TREE_EX_EDITORCELLSIZE keeps the
        // text editor at the cell's size.
        edit->Place(cell, m_tree->viewport()->width() - 1, (m_tree->GetExTreeStyle() & TREE_EX_EDITORCELLSIZE) != 0);
        return;
    }
    if (auto* combo = qobject_cast<CTkTreeCombo*>(editor)) {
        // The list drops five rows below the cell; the box itself covers the cell.
        combo->setGeometry(cell.left(), cell.top(), cell.width(), std::max(cell.height(), combo->sizeHint().height()));
        return;
    }
    // The date editor, and any other editor, covers the cell but is at least as tall as its size
    // hint.
    editor->setGeometry(cell.left(), cell.top(), cell.width(), std::max(cell.height(), editor->sizeHint().height()));
}

// A null or unknown editor gives an empty string. For the date editor, reading the text also
// clamps it and rewrites what the editor shows.
QString CTkTreeEditDelegate::EditorText(QWidget* editor)
{
    if (auto* edit = qobject_cast<CTkTreeEdit*>(editor))
        return edit->text();
    if (auto* combo = qobject_cast<CTkTreeCombo*>(editor))
        return combo->currentText();
    if (auto* calendar = qobject_cast<CTkTreeCal*>(editor))
        return calendar->ResultText();
    return QString();
}
