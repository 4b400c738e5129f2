// The device-type grid: its columns and rows, and the menu that edits, exports and deletes.
#include "app/grids/MyDgDeviceType.h"

#include "app/shell/ShellText.h"
#include "grid/CDGCell.h"

#include <array>

namespace {

// Menu and cell text ids resolved through ShellText.
constexpr std::uint32_t IDS_AVAILABLE = 40183;
constexpr std::uint32_t IDS_NO = 40184;
constexpr std::uint32_t IDS_DELETE_DEVICE_TYPE = 41110;
constexpr std::uint32_t IDS_DELETE_TEMPLATE = 41111;
constexpr std::uint32_t IDS_DELETE_VARIABLES = 41112;
constexpr std::uint32_t IDS_EDIT_VARIABLES = 41113;
constexpr std::uint32_t IDS_EDIT_TEMPLATE = 41114;
constexpr std::uint32_t IDS_EXPORT_DATA = 41142;

// The array order is the column order: OnGetCell's cases 0 to 3 read the fields in this same
// order. Each entry pairs a heading text id with a second value handed to SetUpCatalogueColumns.
constexpr std::array<MyDgCatalogueBase::ColumnDescr, 4> kColumns{{
    {40168, 24}, // Internal Name
    {40180, 24}, // Firmware Version
    {40181, 32}, // Variable list
    {40182, 20}, // Template
}};

// Any nonzero flag gives the available text and only 0 gives the no text, so a flag of 2 also
// reads as available.
QString AvailableText(std::int32_t flag)
{
    return ShellText(flag != 0 ? IDS_AVAILABLE : IDS_NO);
}

}

void MyDgDeviceType::OnSetup()
{
    CDGResizingCtrl::OnSetup();
    SetUpCatalogueColumns(kColumns);
}

void MyDgDeviceType::OnGetCell(int col, std::int32_t row, CDGCell* cell)
{
    if (!PrepareCatalogueRow(col, row, m_rows.size(), cell))
        return;
    const CDBDeviceTypeDescr& type = m_rows[static_cast<std::size_t>(row)];
    switch (col) {
    case 0: cell->SetText(QString::fromStdWString(type.m_devName)); break;
    case 1: cell->SetText(QString::fromStdWString(type.m_devVers)); break;
    case 2: cell->SetText(AvailableText(type.m_hasVars)); break;
    case 3: cell->SetText(AvailableText(type.m_hasTemplate)); break;
    default: cell->SetText(UnknownColumnText()); break;
    }
}

bool MyDgDeviceType::OnMenuStart(int col, std::int32_t row, int section)
{
    // Clicks outside the cell area or on a heading give no menu.
    if (section != kSectionCellArea || col < 0 || row < 0)
        return false;
    EmptyMenu();
    // A cell-area click below the last row returns true with the menu emptied, so an empty menu is
    // offered rather than none.
    if (!IsRowOf(row, m_rows.size()))
        return true;
    AddMenuItem(kIdEditVariables, ShellText(IDS_EDIT_VARIABLES));
    AddMenuItem(kIdEditTemplate, ShellText(IDS_EDIT_TEMPLATE));
    // The id -1 entries with no text stand between the edit, export and delete groups.
    AddMenuItem(-1, QString());
    AddMenuItem(kIdExportData, ShellText(IDS_EXPORT_DATA));
    AddMenuItem(-1, QString());
    AddMenuItem(kIdDeleteVariables, ShellText(IDS_DELETE_VARIABLES));
    AddMenuItem(kIdDeleteTemplate, ShellText(IDS_DELETE_TEMPLATE));
    AddMenuItem(-1, QString());
    AddMenuItem(kIdDeleteDeviceType, ShellText(IDS_DELETE_DEVICE_TYPE));
    return true;
}

void MyDgDeviceType::OnMenuCommand(int, std::int32_t row, int, unsigned id)
{
    // Export is handled before the row check, so it runs whatever row was clicked; every other
    // command needs a data row.
    if (id == kIdExportData) {
        ExportData();
        return;
    }
    if (!IsRowOf(row, m_rows.size()))
        return;
    switch (id) {
    // Deleting goes through DeleteRow, which asks the host first; the other commands only pass the
    // row on to the host.
    case kIdDeleteDeviceType: DeleteRow(row); break;
    case kIdEditVariables: SendToHost(kMsgEditVariables, row); break;
    case kIdEditTemplate: SendToHost(kMsgEditTemplate, row); break;
    case kIdDeleteTemplate: SendToHost(kMsgDeleteTemplate, row); break;
    case kIdDeleteVariables: SendToHost(kMsgDeleteVariables, row); break;
    default: break;
    }
}

CDBDeviceTypeDescr MyDgDeviceType::GetDeviceType(std::int32_t row) const
{
    // The copy is default-constructed and then assigned, following m_rows' rule, so the copy
    // returned carries the DATA bytes.
    CDBDeviceTypeDescr copy;
    copy = RowAt(m_rows, row);
    return copy;
}

void MyDgDeviceType::SetDeviceType(std::int32_t row, const CDBDeviceTypeDescr& type)
{
    RowAt(m_rows, row) = type;
    // Only the changed row is redrawn; the row count stays the same.
    RedrawRow(row);
}

void MyDgDeviceType::DeleteRow(std::int32_t row)
{
    // The host is asked first and a negative answer keeps the row. The bounds check after it means
    // an index outside the array is never erased, even when the host agreed.
    if (SendToHost(kMsgDeleteDeviceType, row) < 0 || !IsRowOf(row, m_rows.size()))
        return;
    m_rows.erase(m_rows.begin() + row);
    // The row count follows the shortened array, so the grid asks for no cell of a removed row.
    SetRowCount(static_cast<std::int32_t>(m_rows.size()), true);
}

void MyDgDeviceType::Append(const CDBDeviceTypeDescr& type)
{
    // Each row is appended default-constructed and then assigned, so its DATA bytes come along;
    // the deque keeps earlier rows in place as it grows.
    m_rows.emplace_back();
    m_rows.back() = type;
}
