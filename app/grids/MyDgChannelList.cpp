// The report's channel grid: one ticked check box per channel, each change passed to the host.
#include "app/grids/MyDgChannelList.h"

#include "grid/CDGCell.h"

namespace {

constexpr int kCheckBoxType = 2;
constexpr std::int32_t kTickMark = 0x1000;

}

void MyDgChannelList::OnSetup()
{
    CDGResizingCtrl::OnSetup();
    SetColumnCount(1);
    SetRowCount(0);
    // With no side heading and no top heading, the single column gets the whole width to fill.
    SetSideHeadingWidth(0);
    SetTopHeadingHeight(0);
    SetVScrollMode(1);
    SetHScrollMode(1);
    FitColumns();
}

bool MyDgChannelList::AddChannel(std::int32_t row, const QString& caption)
{
    CDGCell cell;
    cell.SetCellType(kCheckBoxType);
    cell.SetCellTypeEx(kTickMark);
    cell.SetLabelText(caption);
    cell.SetBool(true);
    // Any nonzero answer from a grid call counts as a failure. A failure after AppendRow still
    // leaves the new row in place.
    if (AppendRow() != 0)
        return false;
    if (SetCell(0, row, &cell) != 0)
        return false;
    if (RedrawCell(0, row) != 0)
        return false;
    // The column is refitted after every row that is added.
    FitColumns();
    return true;
}

bool MyDgChannelList::IsChannelTicked(std::int32_t row)
{
    CDGCell cell;
    GetCell(0, row, &cell);
    return cell.GetBool();
}

bool MyDgChannelList::OnCellTypeNotify(std::int32_t, int, std::int32_t row, std::int32_t, std::intptr_t)
{
    // The host's answer is ignored, and the notification always counts as handled.
    SendToHost(kMsgChannelChanged, row);
    return true;
}
