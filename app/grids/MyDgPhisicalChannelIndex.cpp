// The physical-input grid: typing each channel's input index, digits only, checked against the range.
#include "app/grids/MyDgPhisicalChannelIndex.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "grid/CDGCell.h"

#include <QEvent>
#include <QKeyEvent>

#include <optional>

namespace {

// Heading texts and the range-refusal message, read through ShellText.
constexpr std::uint32_t IDS_LOGIC_CHANNEL = 41070;
constexpr std::uint32_t IDS_PHISICAL_CHANNEL = 41071;
constexpr std::uint32_t IDS_INDEX_RANGE = 47865;

// The key value handed to OnEditVerify when Backspace is pressed in the editor.
constexpr unsigned kBackspace = 8;

// The entry as the control's conversion reads it: an optional sign, then the leading decimal digits (none gives
// 0). Empty when it is not an index from 0 to `max`, however many digits it has.
std::optional<std::uint32_t> ReadIndex(const QString& text, std::uint32_t max)
{
    qsizetype pos = 0;
    bool negative = false;
    // Only one leading sign is read; a second sign stops the digits, so "+-5" gives 0.
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    std::uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) {
        value = value * 10 + static_cast<std::uint32_t>(text[pos].unicode() - u'0');
        // Stopping as soon as the value passes max keeps it from overflowing: before each step it
        // is at most max, so max*10+9 still fits. With max 255, "256" stops at its third digit and
        // "0000300" at its seventh.
        if (value > max)
            return std::nullopt;
    }
    // A minus is accepted only before a zero value: "-0" gives 0 and "-7" gives none. Trailing
    // non-digits are ignored, so "12ab" gives 12.
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

}

void MyDgPhisicalChannelIndex::SetChannelCount(std::size_t count)
{
    // Every earlier index is dropped; the host writes the logger's indexes after this call.
    m_physicalIndexes.assign(count, 0);
    SetRowCount(static_cast<std::int32_t>(count), false);
    FitColumns();
}

// Runs the base setup first; the grid has no rows until SetChannelCount.
void MyDgPhisicalChannelIndex::OnSetup()
{
    CDGResizingCtrl::OnSetup();
    SetSideHeadingWidth(120);
    SetTopHeadingRowCount(1);
    CDGCell cell;
    GetHeadingDefault(&cell);
    cell.SetAlignment(34);
    SetHeadingDefault(&cell);
    SetColumnCount(1);
    SetRowCount(0);
    SetCellAlignment(0, -1, 33);
    SetCellText(-1, -1, ShellText(IDS_LOGIC_CHANNEL));
    SetCellText(0, -1, ShellText(IDS_PHISICAL_CHANNEL));
    SetColumnWidth(0, 100);
    FitColumns();
    SetVScrollMode(1);
    SetHScrollMode(1);
    SetRowHighlight(true, true);
    SetMultiSelect(false);
}

void MyDgPhisicalChannelIndex::OnGetCell(int col, std::int32_t row, CDGCell* cell)
{
    if (!PrepareVirtualRow(col, row, m_physicalIndexes.size(), cell))
        return;
    if (col == -1)
        cell->SetText(QString::number(row));
    else if (col == 0)
        cell->SetText(QString::number(m_physicalIndexes[static_cast<std::size_t>(row)]));
    else
        cell->SetText(UnknownColumnText());
}

void MyDgPhisicalChannelIndex::OnCellDoubleClicked(int col, std::int32_t row, DGRect*, QPoint*, int)
{
    // The side heading (column -1) never opens the editor.
    if (col >= 0 && IsDataRow(row))
        StartEdit(col, row, 0);
}

// The filter on the editor is what lets eventFilter see Backspace; every start is accepted.
bool MyDgPhisicalChannelIndex::OnEditStart(int, std::int32_t, QWidget** editor)
{
    // Installing again replaces the earlier installation.
    if (*editor != nullptr)
        (*editor)->installEventFilter(this);
    return true;
}

bool MyDgPhisicalChannelIndex::OnEditVerify(int, std::int32_t, QWidget*, unsigned* key)
{
    // Backspace arrives as 8 from eventFilter and fails this test too.
    return *key >= '0' && *key <= '9';
}

bool MyDgPhisicalChannelIndex::OnEditFinish(int col, std::int32_t row, QWidget*, const QString& text, bool cancelled)
{
    if (!IsDataRow(row) || col != 0 || cancelled)
        return true;
    const QString entry = text.trimmed();
    if (entry.isEmpty())
        return false;
    // ReadIndex reads the entry as a number from 0 to 255; the old index stays until an entry
    // passes.
    const std::optional<std::uint32_t> index = ReadIndex(entry, kMaxPhysicalIndex);
    if (!index) {
        ShellMessage(this, ShellText(IDS_INDEX_RANGE), QMessageBox::Warning);
        return false;
    }
    // The index is stored only here, after every check; IsDataRow has already checked the row
    // against the array.
    m_physicalIndexes[static_cast<std::size_t>(row)] = *index;
    return true;
}

bool MyDgPhisicalChannelIndex::OnEditContinue(int oldCol, std::int32_t oldRow, int* newCol, std::int32_t* newRow)
{
    // Editing stops on the last row, since the next one is not a data row.
    if (oldCol != 0 || !IsDataRow(oldRow + 1))
        return false;
    *newCol = 0;
    *newRow = oldRow + 1;
    return true;
}

bool MyDgPhisicalChannelIndex::eventFilter(QObject* watched, QEvent* event)
{
    // Only a Backspace keypress on the active editor during editing is checked. Returning true
    // swallows it, and since OnEditVerify refuses 8, such a key is always swallowed.
    if (event->type() == QEvent::KeyPress && IsEditing() && watched == GetActiveEditor()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        unsigned key = kBackspace;
        if (!OnEditVerify(GetEditColumn(), GetEditRow(), GetActiveEditor(), &key))
            return true;
    }
    // Every other event goes to the base filter.
    return CDGResizingCtrl::eventFilter(watched, event);
}

bool MyDgPhisicalChannelIndex::IsDataRow(std::int32_t row) const
{
    // The row is checked against both the grid's row count and the array, so a row count and array
    // size that disagree never index past the array.
    return row >= 0 && row < GetRowCount() && static_cast<std::size_t>(row) < m_physicalIndexes.size();
}
