// The grid of the user event log browser: records sorted by any column, exported, opened on a double click.
#pragma once

#include "app/grids/CDGResizingCtrl.h"
#include "users/MyDgUserLogRecord.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// Shows borrowed records (the owner deletes them, after removing them from the grid) in the order of the sort
// column and direction, which survive reloads. Sorting is stable: records of equal keys keep their load order in
// either direction. Texts compare by UTF-16 code units, whatever the locale. User-interface thread only.
class MyDgUserLog : public CDGResizingCtrl
{
    Q_OBJECT

public:
    // The columns: date and time, user, computer, action, description.
    enum Column { ColumnDateTime = 0, ColumnUser, ColumnComputer, ColumnAction, ColumnDescription, ColumnCount };

    void OnSetup() override;
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override;
    // The column's heading without the sort mark the grid draws after it.
    QString PlainHeading(int col) override;
    // On release over a heading: a new column sorts ascending, the same column again reverses the order.
    void OnTopHeadingClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point, int processed) override;
    // Opens the record dialog with the texts the row shows.
    void OnCellDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point, int processed) override;
    bool OnMenuStart(int col, std::int32_t row, int section) override;
    void OnMenuCommand(int col, std::int32_t row, int section, unsigned id) override;

    // Appends the records to the rows (the rows are not emptied first), sorts and fits the columns.
    void SetRecords(const std::vector<MyDgUserLogRecord*>& records);
    // As SetRecords for records already sorted by `column` in that direction (SortRows): an empty grid of that
    // order takes them as its rows without sorting again.
    void SetSortedRecords(std::vector<MyDgUserLogRecord*> records, int column, bool ascending);
    // Empties the rows (the records are not deleted) and fits the columns.
    void RemoveAllRecords();
    // The first row holding this record goes; the row count follows the rows either way.
    void RemoveRecord(const MyDgUserLogRecord* record);
    // Every row whose record `drop` names goes, in one pass; the row count follows.
    template <typename Predicate>
    void RemoveRecordsIf(Predicate drop)
    {
        std::erase_if(m_rows, drop);
        m_needsMeasured = false;
        SetRowCount(static_cast<std::int32_t>(m_rows.size()), false);
    }
    // At its sorted place: ascending before rows of an equal key, descending after them. The row count is left
    // to the caller.
    void InsertRecord(MyDgUserLogRecord* record);
    // Merges records (in any order) into the sorted rows in one pass, each at the place InsertRecord would give
    // it; the row count follows.
    void MergeRecords(std::vector<MyDgUserLogRecord*> records);
    // Stable sort by the sort column and direction, then a redraw. Many rows are sorted on a worker thread while
    // the shell's modal wait keeps the window painting the rows as they were.
    void Sort();

    // Stable sort of `rows` by `column` in that direction, as Sort orders the grid; touches nothing of a grid, so
    // any thread may sort rows it holds.
    static void SortRows(std::vector<MyDgUserLogRecord*>& rows, int column, bool ascending);

    const std::vector<MyDgUserLogRecord*>& Rows() const { return m_rows; }
    int GetSortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }

    // The date and time as the grid shows it: local time, "%d.%m.%Y %H:%M:%S".
    static QString DateTimeText(CTime time);

    // The texts the user, computer and action columns are to show whole besides those of the rows: the names known
    // when the browser opens, so that these columns keep their widths from one load to the next. Measured at once.
    void SetOpeningTexts(const QStringList& users, const QStringList& computers, const QStringList& actions);
    // As wide as every column's need beside a vertical scroll bar, as last measured, so that a window laid out by it
    // shows every column whole.
    QSize sizeHint() const override;

    // Each column as wide as its heading (with either sort mark) and its texts need; the room of the cell area beside
    // a vertical scroll bar beyond that goes to the description. A cell area too narrow for every need scrolls.
    // Runs again at every size and after the rows change.
    void FitColumns() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Negative, 0 or positive as a's key in column `column` is smaller, equal or greater than b's.
    static int CompareKeys(int column, const MyDgUserLogRecord& a, const MyDgUserLogRecord& b);
    int CompareKeys(const MyDgUserLogRecord& a, const MyDgUserLogRecord& b) const
    {
        return CompareKeys(m_sortColumn, a, b);
    }
    // Whether `a` goes before `b` in the display order with `a` placed as a newcomer (before equals ascending,
    // after them descending).
    bool NewcomerGoesBefore(const MyDgUserLogRecord& newcomer, const MyDgUserLogRecord& row) const;

    std::vector<MyDgUserLogRecord*> m_rows;
    int m_sortColumn = ColumnDateTime;
    bool m_ascending = true;

    // The width a column needs for its heading (with either sort mark), `texts` and `rowTexts`, in the cell font.
    int NeededWidth(int col, const QStringList& texts, const std::vector<const QString*>& rowTexts = {});
    // Of the rows only the longest texts (in characters) of each column are measured, found in one pass over the
    // rows: the widest text is among them unless narrow and wide letters mix in freak ways.
    void MeasureNeeds();

    QStringList m_openingUsers;
    QStringList m_openingComputers;
    QStringList m_openingActions;
    std::array<int, ColumnCount> m_needs{};
    bool m_needsMeasured = false;
};
