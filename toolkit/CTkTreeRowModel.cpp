// The item model through which the tree list's view sees its rows and columns.
#include "toolkit/CTkTreeRowModel.h"

#include "toolkit/CTkTreeItem.h"

#include <QSize>

#include <algorithm>

namespace {

// Presents the rows of CTkTreeRowList as a flat Qt table model, with the columns kept in m_columns
// as heading and format. The list's Begin/End hooks are overridden to become Qt's begin/end row
// calls, so views hear of every row insertion and removal. Column insertions and removals use Qt's
// column pairs the same way. data answers only display text, the shared row height and the
// alignment taken from the column's format.
Qt::Alignment AlignmentOf(int format)
{
    switch (format) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    // Any other format aligns left, LVCFMT_LEFT included.
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

CTkTreeRowModel::CTkTreeRowModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int CTkTreeRowModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent index gets 0.
    return parent.isValid() ? 0 : GetRowCount();
}

int CTkTreeRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CTkTreeRowModel::data(const QModelIndex& index, int role) const
{
    const CTkTreeItem* node = GetRowNode(index.row());
    if (node == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return node->GetText(index.column());
    case Qt::SizeHintRole:
        // While m_rowHeight is 0 (not yet measured, or no measure set), the view chooses the size.
        return m_rowHeight > 0 ? QVariant(QSize(-1, m_rowHeight)) : QVariant();
    case Qt::TextAlignmentRole:
        // GetColumnFormat reads LVCFMT_LEFT for a missing column, so such a column aligns left.
        return QVariant::fromValue(AlignmentOf(GetColumnFormat(index.column())));
    default:
        return {};
    }
}

QVariant CTkTreeRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[static_cast<std::size_t>(section)].heading;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignmentOf(GetColumnFormat(section)));
    return {};
}

Qt::ItemFlags CTkTreeRowModel::flags(const QModelIndex& index) const
{
    // Editable: only the control itself opens an editor, and only with label editing switched on.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}

int CTkTreeRowModel::InsertColumn(int column, const QString& heading, int format)
{
    // With 3 columns, column 7 becomes 3 (appended) and -1 becomes 0. The caller learns the real
    // place from the return value.
    column = std::clamp(column, 0, columnCount());
    beginInsertColumns(QModelIndex(), column, column);
    m_columns.insert(m_columns.begin() + column, Column{heading, format});
    endInsertColumns();
    return column;
}

bool CTkTreeRowModel::SetColumnHeading(int column, const QString& heading)
{
    if (column < 0 || column >= columnCount())
        return false;
    m_columns[static_cast<std::size_t>(column)].heading = heading;
    // Only the heading text changes, so a header change signal is enough and no column is
    // reinserted.
    emit headerDataChanged(Qt::Horizontal, column, column);
    return true;
}

bool CTkTreeRowModel::RemoveColumn(int column)
{
    if (column < 0 || column >= columnCount())
        return false;
    beginRemoveColumns(QModelIndex(), column, column);
    m_columns.erase(m_columns.begin() + column);
    endRemoveColumns();
    return true;
}

void CTkTreeRowModel::RemoveAllColumns()
{
    if (m_columns.empty())
        return;
    beginRemoveColumns(QModelIndex(), 0, columnCount() - 1);
    m_columns.clear();
    endRemoveColumns();
}

int CTkTreeRowModel::GetColumnFormat(int column) const
{
    if (column < 0 || column >= columnCount())
        return LVCFMT_LEFT;
    return m_columns[static_cast<std::size_t>(column)].format;
}

void CTkTreeRowModel::RowChanged(int row)
{
    // One signal covers every column of the row. A row out of range, or a model without columns,
    // emits nothing.
    if (row >= 0 && row < GetRowCount() && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void CTkTreeRowModel::BeginInsertRows(int first, int last)
{
    // Measured once, just before the first rows are announced. Once it is nonzero it is never
    // measured again, and without a measure function it stays 0.
    if (m_rowHeight == 0 && m_measureRowHeight)
        m_rowHeight = m_measureRowHeight();
    beginInsertRows(QModelIndex(), first, last);
}

void CTkTreeRowModel::EndInsertRows()
{
    endInsertRows();
}

void CTkTreeRowModel::BeginRemoveRows(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
}

void CTkTreeRowModel::EndRemoveRows()
{
    endRemoveRows();
}

// A removal rather than a model reset: a reset would also forget the header's column widths.
void CTkTreeRowModel::BeginRemoveAllRows()
{
    // An empty list gets no begin/end pair, since 0 .. -1 names no rows. The flag carries that
    // choice to EndRemoveAllRows.
    m_removingAll = GetRowCount() > 0;
    if (m_removingAll)
        beginRemoveRows(QModelIndex(), 0, GetRowCount() - 1);
}

void CTkTreeRowModel::EndRemoveAllRows()
{
    if (m_removingAll)
        endRemoveRows();
    // Cleared so that the next removal of all rows decides afresh.
    m_removingAll = false;
}
