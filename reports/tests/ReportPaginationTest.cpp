/*
 * Builds default reports filled with made-up channels, values and events, paginates them, and
 * checks which rows, events and graph land on which page. It also checks the value texts and
 * statistics the report exposes while drawing, and how the report handles margins that leave no
 * room or a device being loaded. Filled drives every report through the same sequence: channels,
 * period, data sections, ReloadData, then records and events, DataReady and Paginate. DrawPage
 * renders one page into an image of 0.1 mm per pixel, so pixel checks use layout units directly.
 * RowDrawn turns a column and line of page 1 into such a check.
 */
#include "devices/CDevice.h"
#include "devices/CLabel.h"
#include "graphlib/CQuorGraphWnd.h"
#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportGraphic.h"
#include "reports/RegisterReportOpeners.h"
#include "reports/tests/ReportTestSupport.h"
#include "testing/timezone/ScopedTimeZone.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// 1 June 2026 00:00:00 in Kyiv (UTC+3).
constexpr CTime kStart = 1780261200;

// An archival channel (m_archival 1), the kind ReloadForDevice keeps in the test below; its text
// becomes the channel's captions.
CDeviceLogic Channel(int id, const std::wstring& text)
{
    CDeviceLogic logic;
    logic.m_id = id;
    logic.m_showText = text;
    logic.m_archival = 1;
    return logic;
}

// One archive value. Only state 0 counts in the statistics; states 11 and 12 show as "off" and
// "alarm" in ValueTextsOfARowFollowTheStates.
CDBArchRecord Value(int id, CTime time, double data, std::int16_t state = 0)
{
    CDBArchRecord record;
    record.m_paramId = id;
    record.m_dateTime = time;
    record.m_data = data;
    record.m_state = state;
    return record;
}

// An event with only a time and a text, which the event log prints and GetValueText(-3) returns.
CDBDeviceEventRecord Event(CTime time, const std::wstring& text)
{
    CDBDeviceEventRecord event;
    event.m_dateTime = time;
    event.m_text = text;
    return event;
}

// The default report with `channels` channels, the sections as given, `rows` rows of values 10 s apart and
// `events` events, laid out and paginated.
std::unique_ptr<CReport> Filled(int channels, int rows, int events, bool table = true, bool eventLog = true,
                                bool graph = false)
{
    std::unique_ptr<CReport> report = MakeDefaultReport();
    report->m_showTable = table;
    report->m_showEventLog = eventLog;
    report->m_showGraph = graph;
    for (int c = 0; c < channels; ++c)
        report->AddChannel(Channel(100 + c, L"T" + std::to_wstring(c + 1)));
    // Rows are 10 s apart, so 200 rows span kStart to kStart + 2000.
    report->SetLoggingPeriod(20);
    report->SetPeriod(kStart, kStart + 10 * rows);
    report->BuildDataSections();
    // Values are added only after ReloadData, which the statistics test shows resets the report's
    // statistics to placeholders.
    report->ReloadData();
    // Channel c's value in row r is 20 + 0.01 r + c, so every row and channel differs.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < channels; ++c)
            report->AddArchRecord(Value(100 + c, kStart + 10 * r, 20.0 + r * 0.01 + c));
    // Events are 30 s apart, independent of the row spacing.
    for (int e = 0; e < events; ++e)
        report->AddEvent(Event(kStart + 30 * e, L"Event " + std::to_wstring(e + 1)));
    report->DataReady();
    // Paginate fills the page list that the tests read through GetPages and GetPageCount.
    report->Paginate();
    return report;
}

QImage DrawPage(CReport& report, int page)
{
    // 2100 x 2970 pixels at 0.1 mm per pixel: one A4 page in layout units.
    QImage image = PageImage(2100, 2970);
    QPainter painter(&image);
    report.PrintPage(painter, page, QPoint(0, 0));
    return image;
}

// Whether a data row's frame was drawn in column `column` (of 3) at line `line` of page 1 (header 640).
bool RowDrawn(const QImage& image, int column, int line)
{
    const int x = 100 + column * (1900 / 3);
    const int y = 100 + 640 + line * 40;
    return InkIn(image, QRect(x + 20, y + 2, 100, 36)) > 0;
}

}

TEST(ReportPagination, OneChannelPageOneHolds153RowsAndTheEventLogFollows)
{
    // Kyiv time makes kStart local midnight, so the dates and times print as the expectations say.
    const ScopedTimeZone zone("Europe/Kyiv");
    auto full = Filled(1, 200, 0);
    // A 640 header and 40 per line in three columns give 51 lines x 3 = 153 rows in 2040 of page
    // 1's 2070; the other 47 rows go to page 2.
    EXPECT_EQ(640, full->GetBand(CReport::kReportHeader).m_height);
    ASSERT_EQ(2, full->GetPageCount());
    EXPECT_EQ(153, full->GetPages()[0].rowCount);
    EXPECT_EQ(47, full->GetPages()[1].rowCount);

    // 100 rows make 34, 34 and 32 lines in the three columns, which the pixel checks below
    // confirm.
    auto report = Filled(1, 100, 20);
    ASSERT_EQ(2, report->GetPageCount());
    const report_PageInfo& first = report->GetPages()[0];
    EXPECT_TRUE(first.hasRows);
    EXPECT_EQ(100, first.rowCount);
    // 2070 - 34 x 40 = 710 is left: the events header of 170 and 13 events of 40.
    EXPECT_TRUE(first.hasEvents);
    EXPECT_EQ(13, first.eventCount);
    EXPECT_EQ(7, report->GetPages()[1].eventCount);
    EXPECT_FALSE(report->GetPages()[1].hasRows);

    const QImage page = DrawPage(*report, 1);
    SaveArtifact(page, QStringLiteral("report-100-rows-page-1"));
    // Each column's last line has ink and the line below it has none.
    for (const auto& [column, lines] : {std::pair(0, 34), std::pair(1, 34), std::pair(2, 32)}) {
        EXPECT_TRUE(RowDrawn(page, column, lines - 1)) << "column " << column;
        EXPECT_FALSE(RowDrawn(page, column, lines)) << "column " << column;
    }
    // The value texts keep the last row drawn on the page: the last event.
    EXPECT_EQ(L"Event 13", report->GetValueText(-3));
}

TEST(ReportPagination, ValueTextsOfARowFollowTheStates)
{
    const ScopedTimeZone zone("Europe/Kyiv");
    // Five channels but no rows from Filled, so the one row added here is the only row.
    auto report = Filled(5, 0, 0);
    for (const auto& [id, state] : {std::pair(100, 11), std::pair(101, 12), std::pair(102, 0), std::pair(103, 7)})
        report->AddArchRecord(Value(id, kStart + 3723, 21.456, static_cast<std::int16_t>(state)));
    // Before any page is drawn, the value texts are placeholders: the channel text in brackets,
    // [Date] for -1 and [Bad ID] for an unknown id.
    report->Paginate();
    EXPECT_EQ(L"[T1]", report->GetValueText(100));
    EXPECT_EQ(L"[Date]", report->GetValueText(-1));
    EXPECT_EQ(L"[Bad ID]", report->GetValueText(555));

    // Drawing page 1 fills the texts from its row at kStart + 3723 = 01:02:03. State 11 gives
    // "off", 12 gives "alarm", 0 gives the value to two decimals and 7 gives "-". Channel 104,
    // absent from the row, gives "---".
    DrawPage(*report, 1);
    EXPECT_EQ(L"off", report->GetValueText(100));
    EXPECT_EQ(L"alarm", report->GetValueText(101));
    EXPECT_EQ(L"21.46", report->GetValueText(102));
    EXPECT_EQ(L"-", report->GetValueText(103));
    EXPECT_EQ(L"---", report->GetValueText(104)) << "no value in the row";
    EXPECT_EQ(L"01.06.2026", report->GetValueText(-1));
    EXPECT_EQ(L"01:02:03", report->GetValueText(-2));
}

TEST(ReportPagination, StatisticsTakeStateZeroAndAreRecomputedAfterEachChange)
{
    // No rows yet, so all three statistics are placeholders.
    auto report = Filled(2, 0, 0);
    EXPECT_EQ(L"[MIN]", report->GetChannelMinimum(100));
    EXPECT_EQ(L"[MAX]", report->GetChannelMaximum(100));
    EXPECT_EQ(L"[AVG]", report->GetChannelAverage(100));

    // Channel 100 gets 5, -1, and 100 at state 11. Only state-0 values count, so the minimum is
    // -1, the maximum 5 and the average (5 - 1) / 2 = 2.
    report->AddArchRecord(Value(100, kStart, 5.0));
    report->AddArchRecord(Value(101, kStart, 99.0, 12));
    report->AddArchRecord(Value(100, kStart + 10, -1.0));
    report->AddArchRecord(Value(100, kStart + 20, 100.0, 11));
    EXPECT_EQ(L"-1.00", report->GetChannelMinimum(100));
    EXPECT_EQ(L"5.00", report->GetChannelMaximum(100));
    EXPECT_EQ(L"2.00", report->GetChannelAverage(100));
    for (const std::wstring& text :
         {report->GetChannelMinimum(101), report->GetChannelMaximum(101), report->GetChannelAverage(101)})
        EXPECT_EQ(L"---", text) << "only alarms";

    // Adding 8 makes the maximum 8 and the average (5 - 1 + 8) / 3 = 4, with no new Paginate
    // needed.
    report->AddArchRecord(Value(100, kStart + 30, 8.0));
    EXPECT_EQ(L"8.00", report->GetChannelMaximum(100)) << "a new row counts";
    EXPECT_EQ(L"4.00", report->GetChannelAverage(100));
    // ReloadData drops the values, and the statistics return to placeholders.
    report->ReloadData();
    EXPECT_EQ(L"[MAX]", report->GetChannelMaximum(100));
}

TEST(ReportPagination, EventLogPlacement)
{
    // Table off: the events begin on page 1 right below the report header.
    auto noTable = Filled(1, 50, 10, false, true);
    ASSERT_EQ(1, noTable->GetPageCount());
    EXPECT_FALSE(noTable->GetPages()[0].hasRows);
    EXPECT_EQ(10, noTable->GetPages()[0].eventCount);

    // 144 rows leave 2070 - 48 x 40 = 150, not more than the events header: the log starts a page of its own.
    auto tight = Filled(1, 144, 5);
    ASSERT_EQ(2, tight->GetPageCount());
    EXPECT_FALSE(tight->GetPages()[0].hasEvents);
    EXPECT_FALSE(tight->GetPages()[1].hasRows);
    EXPECT_EQ(5, tight->GetPages()[1].eventCount);
    // That page begins with the events header (the page header is hidden): the title in the first 170.
    const QImage page = DrawPage(*tight, 2);
    // The title is looked for 60 to 130 below the top margin, and the first event at 170 to 210.
    EXPECT_GT(InkIn(page, QRect(100, 100 + 60, 1900, 70)), 0) << "the title \"Event Log\"";
    EXPECT_GT(InkIn(page, QRect(100, 100 + 170, 1900, 40)), 0) << "the first event";

    // 141 rows leave 190: the header fits on page 1, no event does, the events go on.
    auto header = Filled(1, 141, 5);
    ASSERT_EQ(2, header->GetPageCount());
    EXPECT_TRUE(header->GetPages()[0].hasEvents);
    // hasEvents with no events means the log's header alone closes page 1.
    EXPECT_EQ(0, header->GetPages()[0].eventCount);
    EXPECT_EQ(5, header->GetPages()[1].eventCount);
}

TEST(ReportPagination, TheGraphGetsAPageOfItsOwnWhenTheLastPageIsFull)
{
    // 100 rows and 13 events leave 20 on page 1: less than the footer of 950.
    auto report = Filled(1, 100, 13, true, true, true);
    // The 20 left on page 1 cannot take the 950 footer, so page 2 holds neither rows nor events.
    ASSERT_EQ(2, report->GetPageCount());
    const report_PageInfo& last = report->GetPages()[1];
    EXPECT_FALSE(last.hasRows);
    EXPECT_FALSE(last.hasEvents);
    // 20 rows and 3 events leave 2070 - 7 x 40 - 170 - 3 x 40 = 1500: room for the graph.
    EXPECT_EQ(1, Filled(1, 20, 3, true, true, true)->GetPageCount());
}

TEST(ReportPagination, PageTwoLooksTheSameWithOrWithoutPageOne)
{
    const ScopedTimeZone zone("Europe/Kyiv");
    // Two channels, 300 rows and 20 events make three pages.
    auto report = Filled(2, 300, 20);
    ASSERT_EQ(3, report->GetPageCount());
    const QImage alone = DrawPage(*report, 2);
    // Drawing a page sets the page footer caption to that page's number and the page count.
    EXPECT_EQ(L"Page 2 of 3", report->GetBand(CReport::kPageFooter).GetItems().front()->m_caption);
    // A page's image must not depend on which pages were drawn before it, whatever value texts and
    // captions those draws left behind.
    DrawPage(*report, 1);
    const QImage afterFirst = DrawPage(*report, 2);
    EXPECT_TRUE(alone == afterFirst);
    DrawPage(*report, 3);
    EXPECT_TRUE(alone == DrawPage(*report, 2));
    SaveArtifact(alone, QStringLiteral("report-page-2-of-3"));
    // Beyond the last page nothing is drawn; below 1 is a caller's fault.
    EXPECT_EQ(0, InkIn(DrawPage(*report, 4), QRect(0, 0, 2100, 2970)));
    QImage image = PageImage(10, 10);
    QPainter painter(&image);
    EXPECT_THROW(report->PrintPage(painter, 0, QPoint(0, 0)), std::invalid_argument);
}

TEST(ReportPagination, APageWithoutRoomGivesNoPagesAndAReason)
{
    auto report = Filled(2, 300, 10);
    CPageParameters parameters = report->GetPageParameters();
    // Margins of 1400 top and bottom leave 170 of the 2970 height, less than the 640 report
    // header.
    parameters.m_topMargin = 1400;
    parameters.m_bottomMargin = 1400;
    report->SetPageParameters(parameters);
    // Paginate then makes no pages and an error text containing "no pages"; PrintPage for page 1
    // draws nothing.
    report->Paginate();
    EXPECT_EQ(0, report->GetPageCount());
    EXPECT_NE(std::wstring::npos, report->GetPaginationError().find(L"no pages"));
    QImage image = PageImage(2100, 2970);
    QPainter painter(&image);
    report->PrintPage(painter, 1, QPoint(0, 0));
    painter.end();
    EXPECT_EQ(0, InkIn(image, image.rect()));

    parameters.m_topMargin = 100;
    parameters.m_bottomMargin = 100;
    report->SetPageParameters(parameters);
    // With margins of 100 again, the next Paginate clears the error and makes pages.
    report->Paginate();
    EXPECT_TRUE(report->GetPaginationError().empty());
    EXPECT_GT(report->GetPageCount(), 0);
}

TEST(ReportPagination, ReloadForDeviceTakesTheArchivalParametersInTheLoggersOrder)
{
    const ScopedTimeZone zone("Europe/Kyiv");
    auto report = MakeDefaultReport();
    CDevice device{CDBDeviceDescr{}};
    device.m_serialNo = L"12345";
    // Battery is non-archival and is dropped. The other two keep the device's order, 7 then 3,
    // rather than id order.
    device.m_logic = {Channel(7, L"Humidity"), Channel(3, L"Temperature"), Channel(5, L"Battery")};
    device.m_logic.back().m_archival = 0;
    device.m_logicLoaded = true;
    // No label is linked yet, so the label text is "<No Label>".
    report->ReloadForDevice(&device);
    ASSERT_EQ(2u, report->GetChannels().size());
    EXPECT_EQ(7, report->GetChannels()[0].m_id);
    EXPECT_EQ(3, report->GetChannels()[1].m_id);
    EXPECT_EQ(L"12345", report->GetSerialText());
    EXPECT_EQ(L"<No Label>", report->GetLabelText());
    EXPECT_EQ(L"[Humidity]", report->GetValueText(7));
    const CReportBand& header = report->GetBand(CReport::kReportHeader);
    // Finds a report-header item by name; an unknown name gives an empty caption.
    const auto caption = [&](const std::wstring& name) {
        for (const auto& item : header.GetItems())
            if (item->m_name == name)
                return item->m_caption;
        return std::wstring();
    };
    EXPECT_EQ(L"12345", caption(L"Memo_SerialItem"));
    // The first channel's caption item is named with TextGroup_, the following ones with Text_.
    EXPECT_EQ(L"Humidity", caption(L"TextGroup_Humidity"));
    EXPECT_EQ(L"Temperature", caption(L"Text_Temperature"));

    CLabel label(CDBLabelDescr(1, L"Store 2"));
    device.m_labelLink = &label;
    report->ReloadForDevice(&device);
    EXPECT_EQ(L"Store 2", caption(L"Memo_LabelItem"));
    // The label lives on the stack and is declared after the device, so it is destroyed first;
    // clearing the link leaves the device no pointer to it.
    device.m_labelLink = nullptr;

    // BeginPeriod writes the period's bounds into the header; kStart + 3600 is 01:00:00.
    report->BeginPeriod(kStart, kStart + 3600);
    EXPECT_EQ(L"01.06.2026", caption(L"Memo_FromDateItem"));
    EXPECT_EQ(L"01:00:00", caption(L"Memo_ToTimeItem"));

    // With no device the channels are emptied and the serial caption shows the not-selected line.
    report->ReloadForDevice(nullptr);
    EXPECT_TRUE(report->GetChannels().empty());
    EXPECT_EQ(L"- Data Logger not selected -", caption(L"Memo_SerialItem"));
}

TEST(ReportPagination, PagesOfALoadedTwoChannelReport)
{
    const ScopedTimeZone zone("Europe/Kyiv");
    // With the graph on, rows fill pages 1 to 3, the events follow on page 3 and the graph takes
    // page 4.
    auto report = Filled(2, 300, 12, true, true, true);
    const int count = report->GetPageCount();
    // Rows on pages 1 to 3, the events below them on page 3, and the graph alone on page 4.
    ASSERT_EQ(4, count);
    const QImage first = DrawPage(*report, 1);
    const QImage last = DrawPage(*report, count);
    SaveArtifact(first, QStringLiteral("loaded-report-page-1"));
    SaveArtifact(last, QStringLiteral("loaded-report-last-page"));
    // The last page holds only the graph, at the top of the printable area; its curves are coloured.
    const QRect graph(100, 100, 1900, 950);
    int coloured = 0;
    // Every second pixel of the graph box is sampled. A pixel counts as coloured when its largest
    // and smallest RGB components differ by more than 60, which black, white and greys never do.
    for (int y = graph.top(); y < graph.bottom(); y += 2) {
        for (int x = graph.left(); x < graph.right(); x += 2) {
            const QColor c = last.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60)
                ++coloured;
        }
    }
    EXPECT_GT(coloured, 200) << "curves inside the graph item";
    // No ink is allowed from 1100 down to 2799; the page number must be within the 60 above 2870.
    EXPECT_EQ(0, InkIn(last, QRect(0, 1100, 2100, 1700))) << "nothing below the graph but the footer";
    EXPECT_GT(InkIn(last, QRect(1500, 2870 - 60, 500, 60)), 0) << "the page number";
}
