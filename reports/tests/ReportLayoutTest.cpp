/*
 * Tests the default report's layout for a given number of archival channels, built by helpers that
 * call MakeDefaultReport, add channels with ids from 100 and texts T1, T2 and so on, then run
 * BuildDataSections once. Items are found by name in a band and compared as rectangles in band
 * coordinates, where a band's body starts at y 90 below its caption tab. Other tests turn the
 * table and graph sections off and on and rebuild, switch to landscape paper, and check that a new
 * document makes this report once the report openers are registered.
 */
#include "app/document/CKelvaroDoc.h"
#include "graphlib/CQuorGraphWnd.h"
#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportGraphic.h"
#include "reports/CReportGroupValue.h"
#include "reports/RegisterReportOpeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CDeviceLogic Channel(int id, const std::wstring& text)
{
    CDeviceLogic logic;
    logic.m_id = id;
    logic.m_showText = text;
    logic.m_archival = 1;
    return logic;
}

std::unique_ptr<CReport> ReportWithChannels(int count)
{
    std::unique_ptr<CReport> report = MakeDefaultReport();
    for (int i = 0; i < count; ++i)
        report->AddChannel(Channel(100 + i, L"T" + std::to_wstring(i + 1)));
    report->BuildDataSections();
    return report;
}

// Returns the first item with the name, or nullptr, so tests can also assert that an item is gone.
const CReportBandItemBase* Find(const CReportBand& band, const std::wstring& name)
{
    for (const auto& item : band.GetItems())
        if (item->m_name == name)
            return item.get();
    return nullptr;
}

QRect Rect(const CReportBandItemBase* item)
{
    // A missing item gives an empty rectangle, so the comparison fails instead of dereferencing
    // null.
    return item != nullptr ? QRect(item->m_x, item->m_y, item->m_width, item->m_height) : QRect();
}

std::vector<std::wstring> Names(const CReportBand& band)
{
    std::vector<std::wstring> names;
    for (const auto& item : band.GetItems())
        names.push_back(item->m_name);
    return names;
}

}

TEST(ReportLayout, TwoChannelsWithEverySectionOnA4Portrait)
{
    auto report = ReportWithChannels(2);
    const CReportBand& header = report->GetBand(CReport::kReportHeader);
    const CReportBand& data = report->GetBand(CReport::kData);
    const CReportBand& footer = report->GetBand(CReport::kReportFooter);
    EXPECT_EQ(L"Default report", report->GetName());

    // The header height is 330 for the title block, 100 for the channel table's gap and title row,
    // 40 per channel, and 170 for the table part (a gap of 60, the table title of 70 and the
    // column titles of 40): 330 + 100 + 80 + 170 = 680.
    EXPECT_EQ(680, header.m_height);
    // The title block ends at 420 (band coordinates, with the tab of 90): the channel table starts 60 below it.
    EXPECT_EQ(QRect(0, 480, 800, 40), Rect(Find(header, L"Memo_ChannelTitle")));
    EXPECT_EQ(QRect(1600, 480, 300, 40), Rect(Find(header, L"Memo_AvgValueTitle")));
    EXPECT_EQ(QRect(0, 560, 800, 40), Rect(Find(header, L"TextGroup_T2")));
    // Channel rows follow the title row 40 apart, so T2 sits at 480 + 80.
    EXPECT_EQ(QRect(1000, 560, 300, 40), Rect(Find(header, L"min_T2")));
    auto* average = dynamic_cast<const CReportGroupValue*>(Find(header, L"agv_T2"));
    ASSERT_NE(nullptr, average);
    // The second channel's average refers to that channel's id, 100 + 1.
    EXPECT_EQ(101, average->m_valueId);
    EXPECT_EQ(CReportGroupValue::kAverage, average->m_kind);
    EXPECT_EQ(QRect(0, 660, 1900, 70), Rect(Find(header, L"Memo_TableTitle")));
    // The column titles fill the last 40 of the header, in both columns of the data band.
    EXPECT_EQ(QRect(0, 730, 170, 40), Rect(Find(header, L"Memo_DateTitle")));
    EXPECT_EQ(QRect(170, 730, 160, 40), Rect(Find(header, L"Memo_TimeTitle")));
    EXPECT_EQ(QRect(490, 730, 160, 40), Rect(Find(header, L"Text_T2")));
    // The second data column repeats the first, shifted by 950, half the printable width.
    EXPECT_EQ(QRect(950, 730, 170, 40), Rect(Find(header, L"TextDate_1")));
    EXPECT_EQ(QRect(1120, 730, 160, 40), Rect(Find(header, L"TextTime_1")));
    EXPECT_EQ(QRect(1440, 730, 160, 40), Rect(Find(header, L"Text_T2_1")));

    EXPECT_TRUE(data.m_visible);
    EXPECT_EQ(40, data.m_height);
    // A data row holds the date (170 wide), the time (160) and one 160-wide value per channel,
    // placed left to right from x 0.
    EXPECT_EQ((std::vector<std::wstring>{L"Value_DateItem", L"Value_TimeItem", L"T1", L"T2"}), Names(data));
    EXPECT_EQ(QRect(0, 90, 170, 40), Rect(Find(data, L"Value_DateItem")));
    EXPECT_EQ(QRect(170, 90, 160, 40), Rect(Find(data, L"Value_TimeItem")));
    EXPECT_EQ(QRect(330, 90, 160, 40), Rect(Find(data, L"T1")));
    EXPECT_EQ(QRect(490, 90, 160, 40), Rect(Find(data, L"T2")));
    EXPECT_EQ(2, report->ComputeColumns());

    EXPECT_TRUE(footer.m_visible);
    EXPECT_EQ(950, footer.m_height);
    ASSERT_NE(nullptr, report->GetGraphItem());
    // The graph fills the footer: the whole printable width and a height of 950 on portrait paper.
    EXPECT_EQ(QRect(0, 90, 1900, 950), Rect(report->GetGraphItem()));
    EXPECT_EQ(2, report->GetGraphItem()->GetGraphWnd().getChannelsCount());

    EXPECT_FALSE(report->GetBand(CReport::kPageHeader).m_visible);
    EXPECT_EQ(60, report->GetBand(CReport::kPageFooter).m_height);
    EXPECT_EQ(QRect(1500, 110, 400, 40), Rect(Find(report->GetBand(CReport::kPageFooter), L"Memo_PageNumbItem")));
    EXPECT_EQ(170, report->GetBand(CReport::kEventsHeader).m_height);
    // Event descriptions take the width right of date and time: 1900 - 330 = 1570.
    EXPECT_EQ(QRect(330, 220, 1570, 40),
              Rect(Find(report->GetBand(CReport::kEventsHeader), L"Memo_EventDescrTitle")));
    EXPECT_EQ(QRect(330, 90, 1570, 40), Rect(Find(report->GetBand(CReport::kEventsData), L"Value_EventDescrItem")));
}

TEST(ReportLayout, FontsAreDerivedFromTheMemoDefaults)
{
    auto report = ReportWithChannels(1);
    const CReportBand& header = report->GetBand(CReport::kReportHeader);
    const auto font = [&](const CReportBand& band, const std::wstring& name) {
        auto* memo = dynamic_cast<const CReportMemo*>(Find(band, name));
        // Items that are not memos give (0, 0), which no expected pair matches.
        return memo != nullptr ? std::pair(memo->m_pointSize, static_cast<int>(memo->GetFont().lfWeight))
                               : std::pair(0, 0);
    };
    EXPECT_EQ(std::pair(16, 700), font(header, L"Memo_ReportTitle"));
    EXPECT_EQ(std::pair(9, 400), font(header, L"Memo_LabelTitle"));
    EXPECT_EQ(std::pair(9, 700), font(header, L"Memo_SerialItem"));
    EXPECT_EQ(std::pair(12, 700), font(header, L"Memo_TableTitle"));
    EXPECT_EQ(std::pair(8, 400), font(report->GetBand(CReport::kData), L"T1"));
    EXPECT_EQ(std::pair(8, 400), font(report->GetBand(CReport::kPageFooter), L"Memo_PageNumbItem"));
}

TEST(ReportLayout, ColumnsFollowTheChannelCount)
{
    // Each pair is a channel count and its expected column count: 5 columns with no channels,
    // falling to 1 from four channels on.
    const std::pair<int, int> cases[] = {{0, 5}, {1, 3}, {2, 2}, {3, 2}, {4, 1}, {9, 1}};
    for (const auto& [channels, columns] : cases) {
        auto report = ReportWithChannels(channels);
        EXPECT_EQ(columns, report->ComputeColumns()) << channels << " channels";
        EXPECT_EQ(330 + 100 + 40 * channels + 170, report->GetBand(CReport::kReportHeader).m_height)
            << channels << " channels";
        // The data band holds date and time plus one value per channel.
        EXPECT_EQ(static_cast<std::size_t>(2 + channels), report->GetBand(CReport::kData).GetItems().size());
    }
    auto none = ReportWithChannels(0);
    EXPECT_NE(nullptr, Find(none->GetBand(CReport::kReportHeader), L"Memo_AvgValueTitle"));
    EXPECT_EQ(nullptr, Find(none->GetBand(CReport::kReportHeader), L"TextGroup_T1"));
    // Twelve channels share the width right of date and time: (1900 - 330) / 12.
    auto many = ReportWithChannels(12);
    // Integer division makes (1900 - 330) / 12 equal 130, so T12 starts at 330 + 11 × 130 = 1760.
    EXPECT_EQ(QRect(330 + 11 * 130, 90, 130, 40), Rect(Find(many->GetBand(CReport::kData), L"T12")));
}

TEST(ReportLayout, TableOffGivesBackExactlyTheHeightItAdded)
{
    auto report = ReportWithChannels(2);
    const CReportBand& header = report->GetBand(CReport::kReportHeader);
    report->m_showTable = false;
    report->BuildDataSections();
    // Turning the table off removes exactly its 170, hides the data band, and drops the table's
    // titles in both columns.
    EXPECT_EQ(680 - 170, header.m_height);
    EXPECT_FALSE(report->GetBand(CReport::kData).m_visible);
    for (const wchar_t* name : {L"Memo_TableTitle", L"Memo_DateTitle", L"Text_T1", L"TextDate_1", L"Text_T2_1"})
        EXPECT_EQ(nullptr, Find(header, name)) << name;
    report->m_showTable = true;
    report->BuildDataSections();
    EXPECT_EQ(680, header.m_height);
    report->RemoveDataItems();
    // Removing the data items leaves the title block's 330 and its 13 items.
    EXPECT_EQ(330, header.m_height);
    EXPECT_EQ(13u, header.GetItems().size()) << "only the title block is left";
}

TEST(ReportLayout, GraphOffAndOnMakesANewItemAtTheLoggingStep)
{
    auto report = ReportWithChannels(2);
    report->SetLoggingPeriod(20);
    report->BuildDataSections();
    CReportGraphic* first = report->GetGraphItem();
    ASSERT_NE(nullptr, first);
    const CQuorGraphWnd& firstGraph = first->GetGraphWnd();
    // With a logging period of 20, the channels' step interval is 10.
    EXPECT_FLOAT_EQ(10.0f, firstGraph.getChannelStepTimeInterval(first->FindChannel(101)));
    report->BuildDataSections();
    // Rebuilding keeps the same graph item while the graph stays on. Turning it off deletes the
    // item and hides the empty footer, and turning it on again makes a new item with both channels
    // and the same step.
    EXPECT_EQ(first, report->GetGraphItem()) << "kept across rebuilds while Graph stays on";

    report->m_showGraph = false;
    report->BuildDataSections();
    EXPECT_EQ(nullptr, report->GetGraphItem());
    EXPECT_FALSE(report->GetBand(CReport::kReportFooter).m_visible);
    EXPECT_TRUE(report->GetBand(CReport::kReportFooter).GetItems().empty());

    report->m_showGraph = true;
    report->BuildDataSections();
    CReportGraphic* second = report->GetGraphItem();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2, second->GetGraphWnd().getChannelsCount());
    EXPECT_FLOAT_EQ(10.0f, second->GetGraphWnd().getChannelStepTimeInterval(second->FindChannel(100)));
    EXPECT_EQ(QRect(0, 90, 1900, 950), Rect(second));
}

TEST(ReportLayout, LandscapePaperMakesTheGraph100LowerThanHalfTheWidth)
{
    auto report = ReportWithChannels(1);
    report->SetPaperSize(2970, 2100);
    report->BuildDataSections();
    // The landscape printable width is 2970 - 200 = 2770, so the graph is 2770 / 2 - 100 = 1285
    // high.
    const int width = 2970 - 200;
    EXPECT_EQ(QRect(0, 90, width, width / 2 - 100), Rect(report->GetGraphItem()));
    EXPECT_EQ(1, report->GetGraphItem()->GetGraphWnd().getChannelsCount());
}

TEST(ReportLayout, ANewDocumentMakesTheDefaultReport)
{
    // The report openers are registered before the document is made, and the installed maker is
    // emptied once the document is gone.
    RegisterReportOpeners();
    {
        CKelvaroDoc document;
        ASSERT_TRUE(document.OnNewDocument());
        auto* report = dynamic_cast<CReport*>(document.GetReport());
        ASSERT_NE(nullptr, report);
        EXPECT_EQ(L"Default report", report->GetName());
        for (const auto section : {CDocumentReport::Section::kTable, CDocumentReport::Section::kGraph,
                                   CDocumentReport::Section::kEventLog})
            EXPECT_TRUE(report->IsSectionOn(section));
        EXPECT_NE(nullptr, report->GetGraphItem());
        EXPECT_TRUE(report->GetBand(CReport::kData).m_visible);
        // DeleteContents drops the document's report.
        document.DeleteContents();
        EXPECT_EQ(nullptr, document.GetReport());
    }
    CDocumentReport::InstallMaker({});
}
