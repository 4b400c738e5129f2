// The device log grid: its headings, the event rows with their local times, and the export menu.
#include "app/grids/MyDgDeviceLog.h"

#include "app/shell/ShellText.h"
#include "grid/CDGCell.h"

#include <ctime>

namespace {

// Text ids that ShellText turns into the two heading texts set by SetHeadingTexts.
constexpr std::uint32_t IDS_DATE_AND_TIME = 40114;
constexpr std::uint32_t IDS_EVENT_DESCRIPTION = 40190;

}

// Runs the base setup before anything else, then sets the grid-wide font, the heading default, one
// data column and zero rows. Rows appear only once the host fills m_events and sets the row count.
void MyDgDeviceLog::OnSetup()
{
    CDGResizingCtrl::OnSetup();
    const int font = AddFont(14, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0, QStringLiteral("Arial"));
    CDGCell cell;
    GetGridDefault(&cell);
    cell.SetFont(GetFont(font));
    SetGridDefault(&cell);
    // The same cell object is cleared before it reads the heading default, so nothing set for the
    // grid default carries into the headings.
    cell.ClearAll();
    GetHeadingDefault(&cell);
    cell.SetAlignment(34);
    SetHeadingDefault(&cell);
    SetTimeSideHeadingWidth(110);
    SetColumnCount(1);
    SetRowCount(0);
    SetCellAlignment(0, -1, 33);
    SetHeadingTexts();
    SetColumnWidth(0, 95);
    SetVScrollMode(1);
    SetHScrollMode(1);
    SetRowHighlight(true, true);
    SetMultiSelect(false);
    EnableMenu(true);
}

void MyDgDeviceLog::SetHeadingTexts()
{
    SetCellText(-1, -1, ShellText(IDS_DATE_AND_TIME));
    SetCellText(0, -1, ShellText(IDS_EVENT_DESCRIPTION));
}

void MyDgDeviceLog::OnGetCell(int col, std::int32_t row, CDGCell* cell)
{
    if (!PrepareVirtualRow(col, row, m_events.size(), cell))
        return;
    // PrepareVirtualRow has already checked the row against the event count, so the row serves
    // directly as the index. Column -1 is the side heading, which holds the time.
    const CDBDeviceEventRecord& event = m_events[static_cast<std::size_t>(row)];
    if (col == -1)
        cell->SetText(EventTimeText(event.m_dateTime));
    else if (col == 0)
        cell->SetText(QString::fromStdWString(event.m_text));
    else
        cell->SetText(UnknownColumnText());
}

bool MyDgDeviceLog::OnMenuStart(int, std::int32_t, int)
{
    return StartExportMenu();
}

void MyDgDeviceLog::OnMenuCommand(int, std::int32_t, int, unsigned id)
{
    RunExportCommand(id);
}

QString MyDgDeviceLog::EventTimeText(CTime time)
{
    if (time < 0)
        return {};
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    // The round-trip cast refuses a time that time_t cannot hold exactly, and a failing
    // localtime_r also yields an empty text.
    if (static_cast<CTime>(seconds) != time || ::localtime_r(&seconds, &local) == nullptr)
        return {};
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    // strftime returns the number of characters written, which is 19 for this format, or 0 if they
    // do not fit, and 0 gives an empty text.
    return QString::fromLatin1(text, static_cast<qsizetype>(length));
}
