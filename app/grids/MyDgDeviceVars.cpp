// The device-variable grid: its columns and rows, and the change of a display name.
#include "app/grids/MyDgDeviceVars.h"

#include "app/shell/CKelvaroApp.h"
#include "app/shell/ShellText.h"
#include "grid/CDGCell.h"

#include <array>

namespace {

constexpr std::uint32_t IDS_READ_ONLY = 40172;
constexpr std::uint32_t IDS_READ_AND_WRITE = 40173;

// The order matches OnGetCell's cases 0 to 4; only column 0, the display name, is edited, through
// the base class.
constexpr std::array<MyDgCatalogueBase::ColumnDescr, 5> kColumns{{
    {40167, 25}, // Display Name
    {40168, 25}, // Internal Name
    {40169, 20}, // Data Type
    {40170, 15}, // Dimension
    {40171, 15}, // Permissions
}};

}

void MyDgDeviceVars::OnSetup()
{
    CDGResizingCtrl::OnSetup();
    SetUpCatalogueColumns(kColumns);
    // Columns 1 to 4 are greyed; column 0, the edited name, is left as set.
    for (int col = 1; col <= 4; ++col)
        SetColumnGrey(col);
}

void MyDgDeviceVars::OnGetCell(int col, std::int32_t row, CDGCell* cell)
{
    if (!PrepareCatalogueRow(col, row, m_rows.size(), cell))
        return;
    const CDBDevVarDescr& variable = m_rows[static_cast<std::size_t>(row)];
    switch (col) {
    case 0: cell->SetText(QString::fromStdWString(variable.m_showText)); break;
    case 1: cell->SetText(QString::fromStdWString(variable.m_varName)); break;
    // The application turns the data type code into text; the dimension shows as a plain number.
    case 2: cell->SetText(QString::fromStdWString(CKelvaroApp::GetDataTypeText(variable.m_varType))); break;
    case 3: cell->SetText(QString::number(variable.m_varSize)); break;
    // Any nonzero m_writable reads as read-and-write.
    case 4: cell->SetText(ShellText(variable.m_writable != 0 ? IDS_READ_AND_WRITE : IDS_READ_ONLY)); break;
    default: cell->SetText(UnknownColumnText()); break;
    }
}

CDBDevVarDescr MyDgDeviceVars::GetVariable(std::int32_t row) const
{
    return RowAt(m_rows, row);
}

void MyDgDeviceVars::ChangeDisplayName(std::int32_t row, const std::wstring& name)
{
    // The change goes into a copy, and StoreChangedRow both stores and reports it. An out-of-range
    // row makes RowAt throw before anything changes.
    CDBDevVarDescr changed = RowAt(m_rows, row);
    changed.m_showText = name;
    StoreChangedRow(m_rows, row, changed);
}
