// The event log grid: its cells, sorting by a clicked column (long lists on a worker), inserts in order, column widths.
#include "users/MyDgUserLog.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/CWaitCursor.h"
#include "app/shell/ShellText.h"
#include "app/shell/WorkerStart.h"
#include "devices/CModalWait.h"
#include "devices/CUserInterface.h"
#include "devices/CWorkerEnd.h"
#include "grid/CDGCell.h"
#include "grid/CDGGridInfo.h"
#include "users/CDialogUserLogRecord.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <ctime>
#include <thread>

namespace {

constexpr std::uint32_t IDS_ERROR = 40024;
constexpr std::array<std::uint32_t, MyDgUserLog::ColumnCount> kHeadings = {40114, 40160, 40161, 40162, 40163};
constexpr std::array<int, MyDgUserLog::ColumnCount> kWidths = {15, 15, 15, 20, 50};
// Rows up to this many sort in a blink; more sort on a worker thread.
constexpr std::size_t kRowsSortedAtOnce = 20000;
// Of the texts of a column's rows, this many of the longest are measured.
constexpr std::size_t kLongestTextsMeasured = 64;

}

// The base setup runs first; the settings below then override its defaults for this grid.
void MyDgUserLog::OnSetup()
{
    CDGResizingCtrl::OnSetup();
    SetSideHeadingWidth(0);
    SetSideHeadingNumbersRows(true);
    SetTopHeadingRowCount(1);
    CDGCell cell;
    GetHeadingDefault(&cell);
    cell.SetAlignment(33);
    SetHeadingDefault(&cell);
    SetColumnCount(ColumnCount);
    SetRowCount(0);
    for (int col = 0; col < ColumnCount; ++col)
        SetColumnWidth(col, kWidths[static_cast<std::size_t>(col)]);
    // The starting widths are stretched across the whole grid; FitColumns later sets the widths
    // that the texts need.
    StretchColumnsToWidth(0, ColumnCount - 1);
    SetVScrollMode(1);
    SetHScrollMode(1);
    // The columns take the widths their texts need, not their share of the width.
    SetResizing(false);
    SetRowHighlight(true, true);
    SetMultiSelect(false);
    EnableMenu(true);
}

QString MyDgUserLog::DateTimeText(CTime time)
{
    // CTime is cast to time_t and back. If the value differs, it does not fit time_t, and the cell
    // stays empty rather than showing a wrong time. A failing localtime_r also gives an empty
    // text.
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    if (static_cast<CTime>(seconds) != time || ::localtime_r(&seconds, &local) == nullptr)
        return {};
    char text[64];
    // strftime returns 0 when the text would not fit the 64 bytes, and the text is then empty. The
    // format gives nineteen characters, dd.mm.yyyy hh:mm:ss.
    const std::size_t length = std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return QString::fromLatin1(text, static_cast<qsizetype>(length));
}

void MyDgUserLog::OnGetCell(int col, std::int32_t row, CDGCell* cell)
{
    // A negative row is the top heading. Column -1 there is the corner above the row numbers.
    if (row < 0) {
        if (col == -1) {
            cell->SetText(QString());
        } else if (col >= 0 && col < ColumnCount) {
            QString text = PlainHeading(col);
            // The sorted column's heading gets two spaces and ^ (ascending) or v (descending).
            // NeededWidth measures the heading with the wider of the two marks.
            if (col == m_sortColumn)
                text += QStringLiteral("  ") + QLatin1Char(m_ascending ? '^' : 'v');
            cell->SetText(text);
        } else {
            cell->SetText(ShellText(IDS_ERROR));
        }
        return;
    }
    // The grid's row count can disagree with m_rows, because InsertRecord leaves the count to its
    // caller. A row past the records shows blank.
    if (static_cast<std::size_t>(row) >= m_rows.size()) {
        cell->SetText(QString());
        return;
    }
    const MyDgUserLogRecord& record = *m_rows[static_cast<std::size_t>(row)];
    switch (col) {
    case -1:
        // Column -1 is the side heading: rows are numbered from 1.
        cell->SetText(QString::number(row + 1));
        break;
    case ColumnDateTime:
        cell->SetText(DateTimeText(record.m_dateTime));
        break;
    case ColumnUser:
        cell->SetText(record.m_userText);
        break;
    case ColumnComputer:
        cell->SetText(record.m_hostText);
        break;
    case ColumnAction:
        cell->SetText(record.m_actionText);
        break;
    case ColumnDescription:
        cell->SetText(record.m_descriptionText);
        break;
    default:
        cell->SetText(ShellText(IDS_ERROR));
        break;
    }
    // Every second row (indices 1, 3, 5 and so on) gets the shaded background.
    if (row % 2 == 1)
        cell->SetBackColor(kOddRowColor);
}

QString MyDgUserLog::PlainHeading(int col)
{
    if (col < 0 || col >= ColumnCount)
        return UnknownColumnText();
    return ShellText(kHeadings[static_cast<std::size_t>(col)]);
}

void MyDgUserLog::OnTopHeadingClicked(int col, std::int32_t, bool down, DGRect*, QPoint*, int)
{
    // Only the release over a real column sorts. The press and the corner or side headings do
    // nothing.
    if (down || col < 0 || col >= ColumnCount)
        return;
    // Example: the grid is sorted by date ascending. A click on user sorts user ascending. A
    // second click on user flips to descending, and a third flips back to ascending.
    m_ascending = col != m_sortColumn || !m_ascending;
    m_sortColumn = col;
    Sort();
}

void MyDgUserLog::OnCellDoubleClicked(int col, std::int32_t row, DGRect*, QPoint*, int)
{
    if (col < 0 || row < 0)
        return;
    // The texts are copied as the cells show them, so the dialog gets the formatted date and not
    // the raw CTime.
    std::array<QString, ColumnCount> texts;
    for (int column = 0; column < ColumnCount; ++column)
        CopyCellText(column, row, &texts[static_cast<std::size_t>(column)]);
    CDialogUserLogRecord dialog(this);
    dialog.SetDateTime(texts[ColumnDateTime]);
    dialog.SetUser(texts[ColumnUser]);
    dialog.SetHost(texts[ColumnComputer]);
    dialog.SetAction(texts[ColumnAction]);
    dialog.SetDescription(texts[ColumnDescription]);
    CShellHooks::Current().ExecDialog(dialog);
    RedrawAll();
}

bool MyDgUserLog::OnMenuStart(int, std::int32_t, int)
{
    return StartExportMenu();
}

void MyDgUserLog::OnMenuCommand(int, std::int32_t, int, unsigned id)
{
    RunExportCommand(id);
}

int MyDgUserLog::CompareKeys(int column, const MyDgUserLogRecord& a, const MyDgUserLogRecord& b)
{
    switch (column) {
    case ColumnUser:
        return QString::compare(a.m_userText, b.m_userText, Qt::CaseSensitive);
    case ColumnComputer:
        return QString::compare(a.m_hostText, b.m_hostText, Qt::CaseSensitive);
    case ColumnAction:
        return QString::compare(a.m_actionText, b.m_actionText, Qt::CaseSensitive);
    case ColumnDescription:
        return QString::compare(a.m_descriptionText, b.m_descriptionText, Qt::CaseSensitive);
    default:
        // The date and time column and any unlisted column compare by time.
        return a.m_dateTime < b.m_dateTime ? -1 : a.m_dateTime > b.m_dateTime ? 1 : 0;
    }
}

bool MyDgUserLog::NewcomerGoesBefore(const MyDgUserLogRecord& newcomer, const MyDgUserLogRecord& row) const
{
    const int order = CompareKeys(newcomer, row);
    // Equal keys decide the tie. Ascending, the newcomer goes before rows of its key (order 0
    // counts). Descending, it goes only before rows whose key is strictly smaller.
    return m_ascending ? order <= 0 : order > 0;
}

void MyDgUserLog::SortRows(std::vector<MyDgUserLogRecord*>& rows, int column, bool ascending)
{
    // Each direction has its own comparator instead of a reversed ascending sort. This way
    // stable_sort keeps rows of equal keys in their previous order in both directions.
    if (ascending)
        std::stable_sort(rows.begin(), rows.end(), [column](const MyDgUserLogRecord* a, const MyDgUserLogRecord* b) {
            return CompareKeys(column, *a, *b) < 0;
        });
    else
        std::stable_sort(rows.begin(), rows.end(), [column](const MyDgUserLogRecord* a, const MyDgUserLogRecord* b) {
            return CompareKeys(column, *a, *b) > 0;
        });
}

void MyDgUserLog::Sort()
{
    CWaitCursor wait;
    // Up to 20000 rows are sorted here on the user-interface thread.
    if (m_rows.size() <= kRowsSortedAtOnce) {
        SortRows(m_rows, m_sortColumn, m_ascending);
    } else {
        // A copy is sorted: the grid paints from its rows meanwhile, and the records stay unchanged while the
        // program is busy.
        std::vector<MyDgUserLogRecord*> rows = m_rows;
        // The worker uses rows and end by reference. The wait and the join below keep both alive
        // until the worker has finished.
        CWorkerEnd end;
        std::thread sorter;
        // Without a thread the sort runs here, in one piece, and the wait returns at once.
        StartWorkerOrRunHere(sorter, [&rows, &end, column = m_sortColumn, ascending = m_ascending] {
            SortRows(rows, column, ascending);
            end.Signal();
        });
        // The modal wait returns after end.Signal. The join then collects the thread, if one was
        // started.
        CUserInterface::ModalWait().WaitForWorker(end);
        if (sorter.joinable())
            sorter.join();
        // The sorted copy becomes the rows only after the worker has finished, so painting never
        // sees a half-sorted vector.
        m_rows = std::move(rows);
    }
    RedrawAll();
}

void MyDgUserLog::SetRecords(const std::vector<MyDgUserLogRecord*>& records)
{
    m_rows.insert(m_rows.end(), records.begin(), records.end());
    // Clearing this flag makes FitColumns measure again for the new rows.
    m_needsMeasured = false;
    SetRowCount(static_cast<std::int32_t>(m_rows.size()), false);
    Sort();
    FitColumns();
}

void MyDgUserLog::SetSortedRecords(std::vector<MyDgUserLogRecord*> records, int column, bool ascending)
{
    // A grid that already has rows, or one sorted in another order, cannot take the records as
    // they are. It appends and sorts through SetRecords instead.
    if (!m_rows.empty() || column != m_sortColumn || ascending != m_ascending) {
        SetRecords(records);
        return;
    }
    m_rows = std::move(records);
    m_needsMeasured = false;
    SetRowCount(static_cast<std::int32_t>(m_rows.size()), false);
    RedrawAll();
    FitColumns();
}

void MyDgUserLog::RemoveAllRecords()
{
    m_rows.clear();
    m_needsMeasured = false;
    SetRowCount(0, false);
    FitColumns();
}

void MyDgUserLog::RemoveRecord(const MyDgUserLogRecord* record)
{
    // Only the first match is removed. A record missing from the rows leaves them unchanged.
    const auto found = std::find(m_rows.begin(), m_rows.end(), record);
    if (found != m_rows.end())
        m_rows.erase(found);
    m_needsMeasured = false;
    SetRowCount(static_cast<std::int32_t>(m_rows.size()), false);
}

void MyDgUserLog::InsertRecord(MyDgUserLogRecord* record)
{
    // The rows are sorted: the place is the first row the newcomer goes before.
    const auto place = std::partition_point(m_rows.begin(), m_rows.end(), [&](const MyDgUserLogRecord* row) {
        return !NewcomerGoesBefore(*record, *row);
    });
    m_rows.insert(place, record);
    // The row count is not updated here; the rows may outnumber the grid's rows until the caller
    // sets it.
    m_needsMeasured = false;
}

void MyDgUserLog::MergeRecords(std::vector<MyDgUserLogRecord*> records)
{
    // Sorted among themselves as successive insertions would leave them: a later newcomer of an equal key goes
    // before the earlier ones ascending and after them descending.
    if (m_ascending) {
        // Reversing first makes stable_sort put later records of an equal key before earlier ones.
        // That is where successive ascending inserts would leave them.
        std::reverse(records.begin(), records.end());
        std::stable_sort(records.begin(), records.end(),
                         [this](const MyDgUserLogRecord* a, const MyDgUserLogRecord* b) { return CompareKeys(*a, *b) < 0; });
    } else {
        std::stable_sort(records.begin(), records.end(),
                         [this](const MyDgUserLogRecord* a, const MyDgUserLogRecord* b) { return CompareKeys(*a, *b) > 0; });
    }
    std::vector<MyDgUserLogRecord*> merged;
    merged.reserve(m_rows.size() + records.size());
    auto row = m_rows.begin();
    // The newcomers are sorted, so the row iterator only moves forward. Each row is copied once,
    // ahead of the first newcomer that goes before it.
    for (MyDgUserLogRecord* record : records) {
        while (row != m_rows.end() && !NewcomerGoesBefore(*record, **row))
            merged.push_back(*row++);
        merged.push_back(record);
    }
    // The rows after the last newcomer's place follow unchanged.
    merged.insert(merged.end(), row, m_rows.end());
    m_rows = std::move(merged);
    m_needsMeasured = false;
    SetRowCount(static_cast<std::int32_t>(m_rows.size()), false);
}

void MyDgUserLog::SetOpeningTexts(const QStringList& users, const QStringList& computers, const QStringList& actions)
{
    m_openingUsers = users;
    m_openingComputers = computers;
    m_openingActions = actions;
    // The widths are measured at once, so sizeHint already includes these names.
    MeasureNeeds();
}

void MyDgUserLog::resizeEvent(QResizeEvent* event)
{
    // The columns are fitted only once the grid has a width.
    CDGResizingCtrl::resizeEvent(event);
    // A hidden grid gets its resize when it is shown, with the size it is shown at.
    if (GetGridInfo()->m_gridWidth > 0)
        FitColumns();
}

int MyDgUserLog::NeededWidth(int col, const QStringList& texts, const std::vector<const QString*>& rowTexts)
{
    // The same heading text OnGetCell draws, including its two spaces.
    const QString heading = ShellText(kHeadings[static_cast<std::size_t>(col)]) + QStringLiteral("  ");
    int width = std::max(HeadingTextWidth(heading + QLatin1Char('^')), HeadingTextWidth(heading + QLatin1Char('v')));
    // The grid's default font when it has one, otherwise the widget's font.
    const QFont cellFont = GetGridInfo()->m_defaultFont != nullptr ? *GetGridInfo()->m_defaultFont : font();
    const QFontMetrics metrics(cellFont);
    // The text margin on both sides plus two pixels.
    const int margins = 2 * GetGridInfo()->m_textMargin + 2;
    for (const QString& text : texts)
        width = std::max(width, metrics.horizontalAdvance(text) + margins);
    for (const QString* text : rowTexts)
        width = std::max(width, metrics.horizontalAdvance(*text) + margins);
    return width;
}

void MyDgUserLog::MeasureNeeds()
{
    // The order here fixes longest[0] to longest[3], which are read below for user, computer,
    // action and description.
    static constexpr std::array<QString MyDgUserLogRecord::*, 4> kFields{
        &MyDgUserLogRecord::m_userText, &MyDgUserLogRecord::m_hostText, &MyDgUserLogRecord::m_actionText,
        &MyDgUserLogRecord::m_descriptionText};
    // Each kept as a heap with its shortest text on top.
    std::array<std::vector<const QString*>, kFields.size()> longest;
    // Used as the heap order, this puts the shortest kept text at the front.
    const auto longer = [](const QString* a, const QString* b) { return a->size() > b->size(); };
    for (const MyDgUserLogRecord* record : m_rows) {
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            const QString* text = &(record->*kFields[i]);
            std::vector<const QString*>& kept = longest[i];
            // The first 64 texts of a column are all kept. After that, a longer text replaces the
            // shortest one kept.
            if (kept.size() < kLongestTextsMeasured) {
                kept.push_back(text);
                std::push_heap(kept.begin(), kept.end(), longer);
            } else if (text->size() > kept.front()->size()) {
                std::pop_heap(kept.begin(), kept.end(), longer);
                kept.back() = text;
                std::push_heap(kept.begin(), kept.end(), longer);
            }
        }
    }
    // One sample in the shown format stands for every date.
    m_needs[ColumnDateTime] = NeededWidth(ColumnDateTime, {QStringLiteral("00.00.0000 00:00:00")});
    m_needs[ColumnUser] = NeededWidth(ColumnUser, m_openingUsers, longest[0]);
    m_needs[ColumnComputer] = NeededWidth(ColumnComputer, m_openingComputers, longest[1]);
    m_needs[ColumnAction] = NeededWidth(ColumnAction, m_openingActions, longest[2]);
    m_needs[ColumnDescription] = NeededWidth(ColumnDescription, {}, longest[3]);
    m_needsMeasured = true;
    // The room a layout gives the grid follows its needs.
    updateGeometry();
}

QSize MyDgUserLog::sizeHint() const
{
    // The side heading, the scroll bar and every column's need, side by side. The height is the
    // base class's height.
    int width = GetSideHeadingWidth() + GetVScrollWidth();
    for (const int need : m_needs)
        width += need;
    return {width, CDGResizingCtrl::sizeHint().height()};
}

void MyDgUserLog::FitColumns()
{
    // A grid with no width yet, such as a hidden one, is left to the base class.
    if (GetGridInfo()->m_gridWidth <= 0) {
        CDGResizingCtrl::FitColumns();
        return;
    }
    // Measuring waits until a fit needs it, so repeated row changes cost one measurement.
    if (!m_needsMeasured)
        MeasureNeeds();
    // Beside a vertical scroll bar whether or not one shows, so that the widths stay when loaded rows bring it.
    FitColumnsByNeed(std::vector<int>(m_needs.begin(), m_needs.end()), {0, 0, 0, 0, 1},
                     width() - GetSideHeadingWidth() - GetVScrollWidth());
}
