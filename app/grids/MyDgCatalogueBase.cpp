// The catalogue grids' shared column set-up, grey columns, numbered rows and list replacement.
#include "app/grids/MyDgCatalogueBase.h"

#include "app/shell/ShellText.h"
#include "grid/CDGCell.h"
#include "grid/CDGGridInfo.h"

namespace {

constexpr std::uint32_t IDS_ROW_NUMBER_HEADING = 40166;

}

void MyDgCatalogueBase::SetUpCatalogueColumns(std::span<const ColumnDescr> columns)
{
    SetSideHeadingWidth(30);
    SetSideHeadingNumbersRows(true);
    SetTopHeadingRowCount(1);
    CDGCell cell;
    GetHeadingDefault(&cell);
    cell.SetAlignment(34);
    SetHeadingDefault(&cell);
    const int count = static_cast<int>(columns.size());
    // The columns take at least the widths their texts need, not only their share of the width.
    SetResizing(false);
    m_weights.clear();
    SetColumnCount(count);
    SetRowCount(0);
    SetCellText(-1, -1, ShellText(IDS_ROW_NUMBER_HEADING));
    for (int col = 0; col < count; ++col) {
        const ColumnDescr& column = columns[static_cast<std::size_t>(col)];
        SetCellAlignment(col, -1, 33);
        SetCellText(col, -1, ShellText(column.heading));
        SetColumnWidth(col, column.weight);
        m_weights.push_back(column.weight);
    }
    FitColumns();
    SetVScrollMode(1);
    SetHScrollMode(1);
    SetRowHighlight(true, true);
    SetMultiSelect(false);
    EnableMenu(true);
}

void MyDgCatalogueBase::SetColumnGrey(int col)
{
    CDGCell cell;
    GetColumnDefault(col, &cell);
    cell.SetTextColor(kGreyText);
    SetColumnDefault(col, &cell);
}

bool MyDgCatalogueBase::PrepareCatalogueRow(int col, std::int32_t row, std::size_t count, CDGCell* cell)
{
    if (!PrepareVirtualRow(col, row, count, cell))
        return false;
    if (col < 0) {
        cell->SetText(QString::number(row + 1));
        return false;
    }
    return true;
}

void MyDgCatalogueBase::ListReplaced(std::size_t count)
{
    SetRowCount(static_cast<std::int32_t>(count), false);
    FitColumns();
}

void MyDgCatalogueBase::FitColumns()
{
    if (GetGridInfo()->m_gridWidth <= 0) {
        CDGResizingCtrl::FitColumns();
        return;
    }
    std::vector<int> needs;
    for (int col = 0; col < GetColumnCount(); ++col)
        needs.push_back(NeededColumnWidth(col));
    FitColumnsByNeed(needs, m_weights, GetGridInfo()->m_gridWidth);
}

void MyDgCatalogueBase::resizeEvent(QResizeEvent* event)
{
    CDGResizingCtrl::resizeEvent(event);
    // A hidden grid gets its resize when it is shown, with the size it is shown at.
    if (GetGridInfo()->m_gridWidth > 0)
        FitColumns();
}
