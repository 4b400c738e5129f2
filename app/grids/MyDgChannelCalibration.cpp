// The calibration-point grid: its wrapped headings and numbered point rows.
#include "app/grids/MyDgChannelCalibration.h"

#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"
#include "grid/CDGCell.h"

namespace {

constexpr std::uint32_t IDS_CALIBRATION_VALUE = 41601;
constexpr std::uint32_t IDS_CALIBRATION_ADC_CODE = 41602;
constexpr std::uint32_t IDS_MEASURED_ADC_CODE = 41603;
constexpr std::uint32_t IDS_POINT_NUMBER = 41604;

// Heading text wrapped over several lines.
constexpr std::int32_t kWrappedText = 2;

}

void MyDgChannelCalibration::OnSetup()
{
    CDGResizingCtrl::OnSetup();
    SetSideHeadingWidth(80);
    // The base heading height is doubled so that each wrapped heading has room for two lines.
    SetTopHeadingHeight(GetTopHeadingHeight() * 2);
    SetTopHeadingRowCount(1);
    CDGCell cell;
    GetHeadingDefault(&cell);
    // Setting wrapping and alignment 36 on the heading default makes all three headings wrap in
    // the same way.
    cell.SetCellTypeEx(kWrappedText);
    cell.SetAlignment(36);
    SetHeadingDefault(&cell);
    SetColumnCount(3);
    SetRowCount(0);
    SetCellText(0, -1, ShellText(IDS_CALIBRATION_VALUE));
    SetCellText(1, -1, ShellText(IDS_CALIBRATION_ADC_CODE));
    SetCellText(2, -1, ShellText(IDS_MEASURED_ADC_CODE));
    // Equal weights of 30 let FitColumns give each column a third of the cell area.
    for (int col = 0; col < 3; ++col)
        SetColumnWidth(col, 30);
    FitColumns();
    SetVScrollMode(1);
    SetHScrollMode(1);
    SetRowHighlight(true, true);
    SetMultiSelect(false);
    SetCurrentCellMode(2);
}

void MyDgChannelCalibration::OnGetCell(int col, std::int32_t row, CDGCell* cell)
{
    // Only side-heading cells of data rows are filled: row 0 shows point 1. The corner, the top
    // headings and the data cells keep what is stored.
    if (col == -1 && row >= 0)
        cell->SetText(QString::fromStdWString(FormatResourceString(IDS_POINT_NUMBER, row + 1)));
}
