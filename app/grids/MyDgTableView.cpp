// The archive table grid: its set-up and reset, column headings, and the export and print menu.
#include "app/grids/MyDgTableView.h"

#include "app/shell/ShellText.h"
#include "grid/CDGCell.h"
#include "grid/CDGGridInfo.h"

namespace {

constexpr std::uint32_t IDS_DATE_AND_TIME = 40114;
constexpr std::uint32_t IDS_PRINT_MENU = 41140;
constexpr std::uint32_t IDS_PRINT_PREVIEW_MENU = 41141;
constexpr std::uint32_t IDS_EXPORT_MENU = 41142;

}

// The base set-up runs first, so every setting below overrides whatever it set for the same
// property.
void MyDgTableView::OnSetup()
{
    CDGResizingCtrl::OnSetup();
    // Columns keep the widths given to them when the grid is resized, rather than following its
    // width.
    SetResizing(false);
    const int font = AddFont(14, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0, QStringLiteral("Arial"));
    CDGCell cell;
    GetGridDefault(&cell);
    cell.SetAlignment(34);
    cell.SetFont(GetFont(font));
    SetGridDefault(&cell);
    // The same cell object is reused for the heading default, so it is cleared first and settings
    // from the grid default, such as the font, are not left in it.
    cell.ClearAll();
    GetHeadingDefault(&cell);
    cell.SetAlignment(34);
    SetHeadingDefault(&cell);
    // The side heading is made wide enough for a full date-and-time text in the heading font.
    SetTimeSideHeadingWidth(110);
    SetColumnCount(0);
    SetRowCount(0);
    SetCornerHeading();
    SetVScrollMode(1);
    SetHScrollMode(1);
    EnableMenu(true);
}

void MyDgTableView::ResetGrid()
{
    // Updates stay off while the counts and stored data are cleared, so the single RedrawAll
    // paints the empty grid.
    EnableUpdate(false);
    SetRowCount(0, false);
    SetColumnCount(0, false);
    // Resetting the memory data source drops the stored texts, so nothing set before comes back
    // when the grid grows again.
    if (GetGridInfo()->m_memDataSource)
        GetGridInfo()->ResetMemoryDataSource();
    EnableUpdate(true);
    RedrawAll();
    // Set after the reset because the reset drops the corner text along with every other stored
    // text.
    SetCornerHeading();
}

void MyDgTableView::SetCornerHeading()
{
    SetCellText(-1, -1, ShellText(IDS_DATE_AND_TIME));
}

void MyDgTableView::SetColumnHeading(int col, const QString& heading)
{
    SetCellText(col, -1, heading);
    const int needed = HeadingTextWidth(heading);
    // The column only ever widens: a column 50 wide whose heading needs 80 becomes 80, while one
    // 120 wide stays 120.
    if (GetColumnWidth(col) < needed)
        SetColumnWidth(col, needed);
}

bool MyDgTableView::OnMenuStart(int, std::int32_t, int)
{
    // The menu is rebuilt from empty each time, in the order export, print, print preview.
    EmptyMenu();
    AddMenuItem(static_cast<int>(kIdExportMenu), ShellText(IDS_EXPORT_MENU));
    AddMenuItem(static_cast<int>(kIdPrintMenu), ShellText(IDS_PRINT_MENU));
    AddMenuItem(static_cast<int>(kIdPrintPreviewMenu), ShellText(IDS_PRINT_PREVIEW_MENU));
    return true;
}

void MyDgTableView::OnMenuCommand(int, std::int32_t, int, unsigned id)
{
    // The base handles the export id and the method ends there; any id other than the two print
    // ids, such as a menu closed without a choice, does nothing.
    if (RunExportCommand(id))
        return;
    if (id == kIdPrintMenu)
        SendToHost(kMsgCommand, kCmdFilePrint);
    else if (id == kIdPrintPreviewMenu)
        SendToHost(kMsgCommand, kCmdFilePrintPreview);
}
