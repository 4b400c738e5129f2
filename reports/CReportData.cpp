// The data of a report: channels, rows, events, value texts, pages and the drawing of one page.
#include "reports/CReport.h"

#include "devices/CDevice.h"
#include "devices/CDeviceArchiveInfo.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CLabel.h"
#include "foundation/ResourceStrings.h"
#include "graphlib/CQuorGraphWnd.h"
#include "reports/CReportBand.h"
#include "reports/CReportGraphic.h"
#include "reports/CReportMemo.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <stdexcept>

namespace {

// Value-text keys for a row's date, time and event text, kept apart from the channel ids that
// AddChannel uses as keys.
constexpr int kDateId = -1;
constexpr int kTimeId = -2;
constexpr int kTextId = -3;

// Local time in `format`; empty when the time cannot be converted.
std::wstring LocalText(CTime time, const wchar_t* format)
{
    // A failed conversion, or a text that does not fit the 128 characters wcsftime may write,
    // gives an empty text rather than a partial one.
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    wchar_t text[128];
    if (localtime_r(&seconds, &local) == nullptr || std::wcsftime(text, std::size(text), format, &local) == 0)
        return {};
    return text;
}

std::wstring DateText(CTime time)
{
    return LocalText(time, L"%d.%m.%Y");
}

std::wstring TimeText(CTime time)
{
    return LocalText(time, L"%H:%M:%S");
}

// Rounds up for a positive b: 25 rows in 2 columns gives (25 + 1) / 2 = 13 lines, and 0 gives 0.
int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

}

bool CReport::IsSectionOn(Section section) const
{
    switch (section) {
    case Section::kTable:
        return m_showTable;
    case Section::kEventLog:
        return m_showEventLog;
    case Section::kGraph:
        return m_showGraph;
    }
    return false;
}

void CReport::SetSectionOn(Section section, bool on)
{
    switch (section) {
    case Section::kTable:
        m_showTable = on;
        break;
    case Section::kEventLog:
        m_showEventLog = on;
        break;
    case Section::kGraph:
        m_showGraph = on;
        break;
    }
}

void CReport::AddChannel(const CDeviceLogic& logic)
{
    m_channels.push_back(logic);
    // The placeholder is the channel's show text in brackets, and it stays until FillNextDataRow
    // writes a value. The graph step is the logging period in seconds: 20 half-seconds gives 10.
    m_valueTexts[logic.m_id] = L"[" + logic.m_showText + L"]";
    m_statisticsValid = false;
    if (m_graphItem != nullptr)
        m_graphItem->AddChannel(logic.m_id, logic.m_showText, static_cast<float>(m_loggingPeriod) * 0.5f);
}

void CReport::RemoveAllChannels()
{
    m_channels.clear();
    m_rows.RemoveAll();
    // The cursor is put back because the old one pointed into the emptied rows. Clearing the value
    // texts first means ResetValues writes only the date, time, text and 0 keys, since no channel
    // is left.
    m_rowCursor = m_rows.end();
    m_statisticsValid = false;
    m_valueTexts.clear();
    ResetValues();
    if (m_graphItem != nullptr)
        m_graphItem->RemoveAllChannels();
}

void CReport::AddArchRecord(const CDBArchRecord& record)
{
    m_rows.AddRecord(record);
    m_statisticsValid = false;
    // Every record goes into the rows. The graph gets a record only if its state is 0, Graph is on
    // and the graph item holds its channel (-1 means not found).
    if (m_showGraph && m_graphItem != nullptr && record.m_state == 0) {
        const int channel = m_graphItem->FindChannel(record.m_paramId);
        if (channel != -1)
            m_graphItem->GetGraphWnd().addNextPoint(channel, static_cast<float>(record.m_data), record.m_dateTime);
    }
}

void CReport::AddEvent(const CDBDeviceEventRecord& event)
{
    m_events.push_back(event);
}

void CReport::ReloadForDevice(CDevice* device)
{
    RemoveAllChannels();
    // The texts for no selection are set first, so they remain when there is no device or its
    // parameters fail to load. In the failing case nothing after the return runs, so the sections
    // and data are not rebuilt.
    m_labelText = LoadResourceString(40050);
    m_serialText = LoadResourceString(40041);
    m_loggingPeriod = 0;
    if (device != nullptr) {
        CDeviceSynchronizeTool tool;
        if (!tool.LoadDeviceLogic(*device))
            return;
        for (const CDeviceLogic& logic : device->m_logic) {
            if (logic.m_archival != 0)
                AddChannel(logic);
        }
        SetDeviceTexts(*device);
        // Not known when it cannot be read (the box has told it).
        m_loggingPeriod = tool.ReadLoggingPeriod(*device, std::time(nullptr)).value_or(0);
    }
    BuildDataSections();
    ReloadData();
}

void CReport::SetDeviceTexts(const CDevice& device)
{
    m_labelText = device.m_labelLink != nullptr ? device.m_labelLink->m_label : LoadResourceString(40050);
    m_serialText = device.m_serialNo;
}

void CReport::ShowDeviceTexts(const CDevice& device)
{
    SetDeviceTexts(device);
    FillHeaderValues();
}

void CReport::ReloadTexts(const CDevice* device)
{
    if (device != nullptr) {
        SetDeviceTexts(*device);
    } else {
        m_labelText = LoadResourceString(40050);
        m_serialText = LoadResourceString(40041);
    }
    // The sections are rebuilt before the header is filled and the placeholders are put back, so
    // every text comes from the current resources.
    BuildDataSections();
    FillHeaderValues();
    ResetValues();
    if (m_graphItem != nullptr)
        m_graphItem->GetGraphWnd().setTitle(QString::fromStdWString(m_graphItem->m_caption));
}

void CReport::BeginPeriod(CTime start, CTime end)
{
    SetPeriod(start, end);
    // The logging period is cleared before ReloadData, so the header shows the text for a period
    // of 0. No graph step is set until the caller gives the period and calls ReloadData again.
    m_loggingPeriod = 0;
    ReloadData();
}

void CReport::ResetValues()
{
    m_pages.clear();
    m_valueTexts[kDateId] = LoadResourceString(40110);
    m_valueTexts[kTimeId] = LoadResourceString(40112);
    m_valueTexts[kTextId] = LoadResourceString(40118);
    for (const CDeviceLogic& channel : m_channels)
        m_valueTexts[channel.m_id] = L"[" + channel.m_showText + L"]";
    m_valueTexts[0] = L"[---]";
}

void CReport::ReloadData()
{
    FillHeaderValues();
    m_rows.RemoveAll();
    m_rows.SetRowWidth(m_channels.size());
    // Both cursors go back to the ends of their cleared containers, since their old positions no
    // longer exist.
    m_rowCursor = m_rows.end();
    m_statisticsValid = false;
    m_events.clear();
    m_eventCursor = m_events.cend();
    m_pages.clear();
    // Without a graph item the Graph switch is turned off, so AddArchRecord, DataReady and the
    // block below leave the graph alone.
    if (m_graphItem != nullptr)
        m_graphItem->GetGraphWnd().clear();
    else
        m_showGraph = false;
    if (m_showGraph) {
        m_graphItem->SetPeriod(m_periodStart, m_periodEnd);
        m_graphItem->GetGraphWnd().setTitle(QString::fromStdWString(m_graphItem->m_caption));
        m_graphItem->GetGraphWnd().prepareData();
        if (m_loggingPeriod > 0) {
            for (const CDeviceLogic& channel : m_channels) {
                const int id = m_graphItem->FindChannel(channel.m_id);
                if (id != -1)
                    m_graphItem->GetGraphWnd().setChannelStepTimeInterval(id, m_loggingPeriod * 0.5f);
            }
        }
    }
}

void CReport::DataReady()
{
    if (m_showGraph && m_graphItem != nullptr)
        m_graphItem->GetGraphWnd().dataReady();
}

void CReport::FillHeaderValues()
{
    const std::wstring periodText =
        CDeviceArchiveInfo(static_cast<std::uint32_t>(std::max(m_loggingPeriod, 0)), 0, 2, 7200).GetPeriodText();
    const std::pair<const wchar_t*, std::wstring> captions[] = {
        {L"Memo_ReportTitle", LoadResourceString(40089)},
        {L"Memo_FromDatetimeTitle", LoadResourceString(40100)},
        {L"Memo_FromDateItem", DateText(m_periodStart)},
        {L"Memo_FromTimeItem", TimeText(m_periodStart)},
        {L"Memo_ToDatetimeTitle", LoadResourceString(40103)},
        {L"Memo_ToDateItem", DateText(m_periodEnd)},
        {L"Memo_ToTimeItem", TimeText(m_periodEnd)},
        {L"Memo_ArchPeriodTitle", LoadResourceString(40106)},
        {L"Memo_ArchPeriodItem", periodText},
        {L"Memo_LabelTitle", LoadResourceString(40052)},
        {L"Memo_LabelItem", m_labelText},
        {L"Memo_SerialTitle", LoadResourceString(40043)},
        {L"Memo_SerialItem", m_serialText},
    };
    // Memos are matched by name. Each memo whose name is in the table gets that caption, and other
    // items keep theirs.
    for (const auto& item : m_bands[kReportHeader]->GetItems()) {
        auto* memo = dynamic_cast<CReportMemo*>(item.get());
        if (memo == nullptr)
            continue;
        for (const auto& [name, caption] : captions) {
            if (memo->m_name == name) {
                memo->m_caption = caption;
                break;
            }
        }
    }
}

void CReport::FillNextDataRow()
{
    if (m_rowCursor == m_rows.end()) {
        ResetValues();
        return;
    }
    // Every channel is set to "---" first, so a channel with no record in this row does not show
    // the previous row's value.
    for (const CDeviceLogic& channel : m_channels)
        m_valueTexts[channel.m_id] = L"---";
    const CArchRow& row = *m_rowCursor++;
    m_valueTexts[kDateId] = DateText(row.GetTime());
    m_valueTexts[kTimeId] = TimeText(row.GetTime());
    for (const CDBArchRecord& record : row.GetValues()) {
        std::wstring text;
        // State 0 is the value itself, states 11 and 12 each have their own resource text, and any
        // other state shows "-".
        switch (record.m_state) {
        case 0:
            text = record.GetDataText();
            break;
        case 11:
            text = LoadResourceString(41001);
            break;
        case 12:
            text = LoadResourceString(41002);
            break;
        default:
            text = L"-";
            break;
        }
        // Keyed by the record's parameter id, so a record of a parameter that is not a channel
        // still adds a value text.
        m_valueTexts[record.m_paramId] = std::move(text);
    }
}

void CReport::FillNextEventRow()
{
    if (m_eventCursor == m_events.end()) {
        ResetValues();
        return;
    }
    const CDBDeviceEventRecord& event = *m_eventCursor++;
    m_valueTexts[kDateId] = DateText(event.m_dateTime);
    m_valueTexts[kTimeId] = TimeText(event.m_dateTime);
    m_valueTexts[kTextId] = event.m_text;
}

void CReport::Paginate()
{
    m_pages.clear();
    m_paginationError.clear();
    // f1 is the room for rows on the first page, between the report header and the page footer,
    // and fn the room on each later page below the page header. d and e are at least 1 so the
    // divisions below never divide by 0. The data band's height counts even while the band is
    // hidden.
    const auto height = [this](BandIndex index) { return m_bands[index]->m_visible ? m_bands[index]->m_height : 0; };
    const int p = m_printableHeight;
    const int f1 = p - height(kReportHeader) - height(kPageFooter);
    const int fn = p - height(kPageHeader) - height(kPageFooter);
    const int d = std::max(m_bands[kData]->m_height, 1);
    const int e = std::max(m_bands[kEventsData]->m_height, 1);
    const int columns = ComputeColumns();
    const int rowCount = m_showTable ? static_cast<int>(m_rows.GetCount()) : 0;
    const int eventCount = m_showEventLog ? static_cast<int>(m_events.size()) : 0;

    // A page that holds no row or no event would never end the pagination; the set-up of the page has to change.
    if (f1 < 0) {
        m_paginationError = FormatResourceString(40067, std::to_wstring(height(kReportHeader) + height(kPageFooter)),
                                                 std::to_wstring(p));
        return;
    }
    // With f1 2000, d 100 and 2 columns, the first page takes 40 rows. With 50 rows, later pages
    // are needed, so an fn below 100 is refused. Events are refused whenever fn is below e, even
    // if they would fit on the first page.
    if ((rowCount > f1 / d * columns && fn < d) || (eventCount > 0 && fn < e)) {
        m_paginationError = FormatResourceString(40068, std::to_wstring(std::max(d, e)), std::to_wstring(fn));
        return;
    }

    std::vector<report_PageInfo> pages;
    auto row = m_rows.begin();
    int remaining = rowCount;
    int free = 0;
    // Makes one page of rows in `room`: as many full lines as fit, or fewer when the rows run out.
    // With room 2000, d 100, 2 columns and 25 rows left, 20 lines would take 40, so 13 lines take
    // all 25 and free becomes 700, the room under the last line.
    const auto addRows = [&](int room) {
        int lines = room / d;
        int n = columns * lines;
        if (remaining < n) {
            lines = CeilDiv(remaining, columns);
            n = remaining;
        }
        remaining -= n;
        free = room - d * lines;
        report_PageInfo page;
        page.hasRows = m_showTable;
        page.firstRow = row;
        page.rowCount = n;
        pages.push_back(page);
        std::advance(row, n);
    };
    // The first page is added even with no rows, so there is always at least one page.
    addRows(f1);
    while (remaining > 0)
        addRows(fn);

    if (m_showEventLog) {
        report_PageInfo page;
        // If the events header fits strictly within the free room of the last row page, the events
        // begin on that page, which is taken back and pushed again with events. Otherwise they
        // start on a new page with fn free. A page may then take no event, when the room under the
        // header is less than e.
        if (height(kEventsHeader) < free) {
            page = pages.back();
            pages.pop_back();
        } else {
            free = fn;
        }
        free -= height(kEventsHeader);
        auto event = m_events.cbegin();
        int left = eventCount;
        int m = std::min(std::max(free, 0) / e, left);
        free -= e * m;
        page.hasEvents = true;
        page.firstEvent = event;
        page.eventCount = m;
        pages.push_back(page);
        std::advance(event, m);
        left -= m;
        while (left > 0) {
            // The check above keeps fn at least e while events remain, so each later page takes at
            // least one event and the loop ends.
            m = std::min(fn / e, left);
            free = fn - e * m;
            report_PageInfo next;
            next.hasEvents = true;
            next.firstEvent = event;
            next.eventCount = m;
            pages.push_back(next);
            std::advance(event, m);
            left -= m;
        }
    }
    // A report footer that does not fit in the room left on the last page gets a page of its own,
    // with no rows or events. Room equal to the footer height is enough.
    if (m_bands[kReportFooter]->m_visible && free < m_bands[kReportFooter]->m_height)
        pages.emplace_back();
    m_pages = std::move(pages);
}

std::wstring CReport::CheckPageParameters(const CPageParameters& parameters) const
{
    // Date, time and one channel column of the widest kind.
    constexpr int kNarrowestTable = 330 + 160;
    const auto height = [this](BandIndex index) { return m_bands[index]->m_visible ? m_bands[index]->m_height : 0; };
    // The row height is the taller of the data and event data bands, each counted only while its
    // section is on, whether or not the band is visible.
    int row = 0;
    if (m_showTable)
        row = std::max(row, m_bands[kData]->m_height);
    if (m_showEventLog)
        row = std::max(row, m_bands[kEventsData]->m_height);
    const int neededHeight = height(kReportHeader) + height(kPageFooter) + row;
    const int printableHeight = parameters.m_paperHeight - parameters.m_topMargin - parameters.m_bottomMargin;
    const int printableWidth = parameters.m_paperWidth - parameters.m_leftMargin - parameters.m_rightMargin;
    if (printableHeight >= neededHeight && printableWidth >= kNarrowestTable)
        return {};
    // Paper height minus the needed height is the largest sum of top and bottom margins that would
    // fit, and likewise for the width. Both are given in mm, since the units are 0.1 mm: a paper
    // 2970 high needing 600 gives 237.
    return FormatResourceString(40069, std::max(0, (parameters.m_paperHeight - neededHeight) / 10),
                                std::max(0, (parameters.m_paperWidth - kNarrowestTable) / 10));
}

void CReport::SetPageNumber(BandIndex index, int page)
{
    for (const auto& item : m_bands[index]->GetItems()) {
        if (item->m_name == L"Memo_PageNumbItem")
            item->m_caption = FormatResourceString(40061, page, GetPageCount());
    }
}

void CReport::PrintBand(QPainter& painter, BandIndex index, QPoint point)
{
    CReportBand& band = *m_bands[index];
    // The origin goes up by the tab height because item positions count from the tab's top: an
    // item at y 90 under a tab of 90 prints at point's y.
    const QPoint origin(point.x(), point.y() - band.m_tabHeight);
    for (const auto& item : band.GetItems())
        item->Print(painter, origin);
}

void CReport::PrintPage(QPainter& painter, int page, QPoint origin)
{
    if (page <= 0)
        throw std::invalid_argument("report page " + std::to_string(page) + ", expected 1 or more");
    if (page > GetPageCount())
        return;
    const report_PageInfo info = m_pages[static_cast<std::size_t>(page - 1)];
    const CPageParameters& parameters = *m_pageParameters;
    const int left = parameters.m_leftMargin + origin.x();
    int top = parameters.m_topMargin + origin.y();
    int bottom = top + m_printableHeight;
    const int width = m_printableWidth;

    const auto draw = [&](BandIndex index, int y) {
        if (m_bands[index]->m_visible)
            PrintBand(painter, index, QPoint(left, y));
    };
    const BandIndex topBand = page == 1 ? kReportHeader : kPageHeader;
    if (topBand == kPageHeader)
        SetPageNumber(kPageHeader, page);
    draw(topBand, top);
    if (m_bands[topBand]->m_visible)
        top += m_bands[topBand]->m_height;
    // The footer is placed first at the bottom, and bottom moves up by its height so rows and
    // events stop above it. The page number is set even when the footer is hidden.
    SetPageNumber(kPageFooter, page);
    if (m_bands[kPageFooter]->m_visible) {
        bottom -= m_bands[kPageFooter]->m_height;
        draw(kPageFooter, bottom);
    }

    // Rows fill column after column at a pitch of the printable width over the columns. Each
    // column runs top-down for up to `lines` rows, and only while another row fits above bottom.
    // 25 rows in 2 columns give 13 in the first and 12 in the second, and the page continues below
    // the lowest column.
    if (info.hasRows && m_bands[kData]->m_visible) {
        const int columns = ComputeColumns();
        const int d = m_bands[kData]->m_height;
        const int lines = static_cast<int>(std::ceil(static_cast<float>(info.rowCount) / static_cast<float>(columns)));
        const int pitch = width / columns;
        // FillNextDataRow reads from m_rowCursor, so it starts at the page's first row and moves
        // on one row per band printed.
        m_rowCursor = info.firstRow;
        int drawn = 0;
        int lowest = top;
        for (int c = 0; c < columns; ++c) {
            int y = top;
            for (int line = 0; line < lines && drawn < info.rowCount && bottom - y >= d; ++line, ++drawn) {
                FillNextDataRow();
                PrintBand(painter, kData, QPoint(left + c * pitch, y));
                y += d;
            }
            lowest = std::max(lowest, y);
        }
        top = lowest;
    }
    if (info.hasEvents && m_bands[kEventsData]->m_visible) {
        // The events header is drawn only on the first page that holds events, found as the first
        // page with hasEvents.
        const bool first = std::find_if(m_pages.begin(), m_pages.end(),
                                        [](const report_PageInfo& p) { return p.hasEvents; })
                           == m_pages.begin() + (page - 1);
        if (first && m_bands[kEventsHeader]->m_visible) {
            draw(kEventsHeader, top);
            top += m_bands[kEventsHeader]->m_height;
        }
        const int e = m_bands[kEventsData]->m_height;
        m_eventCursor = info.firstEvent;
        for (int drawn = 0; drawn < info.eventCount && bottom - top >= e; ++drawn) {
            FillNextEventRow();
            draw(kEventsData, top);
            top += e;
        }
    }
    // The report footer goes on the last page only, right under whatever that page printed last.
    if (page == GetPageCount())
        draw(kReportFooter, top);
}
