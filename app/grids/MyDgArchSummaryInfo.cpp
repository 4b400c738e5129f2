// The summary strip's grid: its headings and its columns and rows of fixed size.
#include "app/grids/MyDgArchSummaryInfo.h"

#include "app/shell/ShellText.h"
#include "grid/CDGCell.h"

#include <array>

namespace {

constexpr std::uint32_t IDS_CHANNEL = 40080;
constexpr std::array<std::uint32_t, 4> kColumnHeadings{40081, 40082, 40083, 40084};
constexpr std::array<int, 4> kColumnWeights{20, 26, 26, 26};

}

void MyDgArchSummaryInfo::OnSetup()
{
    // The base look comes first, so the alignment set below overrides its heading alignment.
    CDGResizingCtrl::OnSetup();
    SetSideHeadingWidth(110);
    SetTopHeadingHeight(18);
    SetTopHeadingRowCount(1);
    CDGCell cell;
    GetHeadingDefault(&cell);
    // Headings take 33 here instead of the base's 32, which matches the cells.
    cell.SetAlignment(33);
    SetHeadingDefault(&cell);
    SetDefaultRowHeight(16);
    SetColumnCount(static_cast<int>(kColumnHeadings.size()));
    SetRowCount(0);
    SetHeadingTexts();
    // These widths act as proportions: FitColumns scales them to the cell area once there is one.
    // For 500 pixels that gives roughly 102, 132, 132, 132.
    for (int col = 0; col < static_cast<int>(kColumnWeights.size()); ++col)
        SetColumnWidth(col, kColumnWeights[static_cast<std::size_t>(col)]);
    FitColumns();
    SetVScrollMode(1);
    SetHScrollMode(1);
    SetRowHighlight(true, true);
    SetMultiSelect(false);
}

void MyDgArchSummaryInfo::SetHeadingTexts()
{
    SetCellText(-1, -1, ShellText(IDS_CHANNEL));
    for (int col = 0; col < static_cast<int>(kColumnHeadings.size()); ++col)
        SetCellText(col, -1, ShellText(kColumnHeadings[static_cast<std::size_t>(col)]));
}

// False from these four hooks means widths and heights change only through the code, never by
// dragging.
bool MyDgArchSummaryInfo::OnCanSizeColumn(int)
{
    return false;
}

bool MyDgArchSummaryInfo::OnCanSizeRow(std::int32_t)
{
    return false;
}

bool MyDgArchSummaryInfo::OnCanSizeTopHeading()
{
    return false;
}

bool MyDgArchSummaryInfo::OnCanSizeSideHeading()
{
    return false;
}
