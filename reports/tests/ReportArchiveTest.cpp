// The archive form of reports: round trips, older versions assembled by hand, and refused input.
#include "foundation/CArchiveException.h"
#include "foundation/CArchiveWriter.h"
#include "graphlib/CQuorGraphWnd.h"
#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportGraphic.h"
#include "reports/CReportGroupValue.h"
#include "reports/tests/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A report with a memo, a value and a statistic in the header, a right-anchored page number, and the graph.
std::unique_ptr<CReport> SampleReport()
{
    // The report keeps the table and the graph shown, which the older-version tests only see
    // loaded from report schema 3.
    auto report = std::make_unique<CReport>(L"Default report");
    report->m_showTable = true;
    report->m_showGraph = true;
    CReportBand& header = report->GetBand(CReport::kReportHeader);
    // Header height 330 leaves room for the title at y 90 and the value and statistic at y 220,
    // each 40 high.
    header.SetHeight(330);
    auto& title = static_cast<CReportMemo&>(
        header.AddItem(std::make_unique<CReportMemo>(QPoint(0, 90), QSize(1900, 70), L"Report", L"Memo_ReportTitle")));
    LOGFONTW font = title.GetFont();
    // In LOGFONT a weight of 700 is bold, and a negative height gives the character height rather
    // than the cell height; the round trip test expects this weight to load unchanged.
    font.lfWeight = 700;
    font.lfHeight = -21;
    title.SetFont(font);
    title.m_border = false;
    title.m_anchoring = CReportBandItemBase::kAnchorStretch;
    title.m_horizontalAlignment = CReportMemo::kAlignCenter;
    title.m_textColor = 0x00804020;
    header.AddItem(std::make_unique<CReportValue>(QPoint(0, 220), QSize(600, 40), L"Value_T1", 12));
    // The statistic reads parameter 12 like the value beside it; kind 1 is the case that
    // PageImageHoldsTitleValueStatisticAndGraph expects to yield the largest recorded value.
    auto& maximum = header.AddItem(std::make_unique<CReportGroupValue>(QPoint(600, 220), QSize(300, 40), L"max_T1", 12, 1));
    maximum.m_fillColor = 0x00E0FFFF;
    auto& number = header.AddItem(std::make_unique<CReportMemo>(QPoint(1500, 300), QSize(400, 40), L"Page #", L"Memo_PageNumbItem"));
    number.m_anchoring = CReportBandItemBase::kAnchorRight;
    CReportBand& footer = report->GetBand(CReport::kReportFooter);
    footer.SetHeight(950);
    auto& graph = static_cast<CReportGraphic&>(
        footer.AddItem(std::make_unique<CReportGraphic>(QPoint(0, 90), QSize(1900, 950), L"Graph", L"[Graph]")));
    // The band owns the graphic; the report only keeps a pointer to it, and after a load that
    // pointer must again reach an item whose band is the report footer.
    report->SetGraphItem(&graph);
    report->GetBand(CReport::kPageHeader).m_visible = false;
    // The round trip test sets this text again on the loaded report before printing, so both pages
    // show the same value.
    report->SetValueText(12, L"21.50");
    return report;
}

TEST(ReportArchive, StoredLoadedAndStoredAgainGivesTheSameBytesAndPage)
{
    std::unique_ptr<CReport> original = SampleReport();
    // The first store is the reference: a loaded report must write exactly these bytes again.
    const Bytes first = original->StoreArchive();
    std::unique_ptr<CReport> loaded = CReport::LoadArchive(first);
    EXPECT_EQ(loaded->StoreArchive(), first);

    EXPECT_EQ(loaded->GetName(), L"Default report");
    EXPECT_TRUE(loaded->m_showTable);
    EXPECT_TRUE(loaded->m_showGraph);
    // The default page is 2100 wide with margins of 100, so the printable width is 2100 - 100 -
    // 100 = 1900.
    EXPECT_EQ(loaded->GetPrintableWidth(), 1900);
    ASSERT_NE(loaded->GetGraphItem(), nullptr);
    EXPECT_EQ(loaded->GetGraphItem()->m_band, &loaded->GetBand(CReport::kReportFooter));
    EXPECT_EQ(loaded->GetGraphItem()->GetGraphWnd().getAxesCount(), 1);
    // The events bands are never touched by SampleReport, yet after a load they must still have
    // their full width, a height of 240 and a pointer back to their report.
    for (const auto index : {CReport::kEventsHeader, CReport::kEventsData}) {
        const CReportBand& band = loaded->GetBand(index);
        EXPECT_EQ(band.GetSize(), QSize(1900, 240));
        EXPECT_EQ(band.GetReport(), loaded.get());
    }
    EXPECT_EQ(loaded->GetBand(CReport::kEventsHeader).m_caption, L"Event Log Header");
    const auto& items = loaded->GetBand(CReport::kReportHeader).GetItems();
    ASSERT_EQ(items.size(), 4u);
    const auto* title = dynamic_cast<const CReportMemo*>(items.front().get());
    ASSERT_NE(title, nullptr);
    // A title font of height -21 is expected to load with a point size of 16.
    EXPECT_EQ(title->m_pointSize, 16);
    EXPECT_EQ(title->GetFont().lfWeight, 700);
    EXPECT_EQ(title->m_band, &loaded->GetBand(CReport::kReportHeader));

    loaded->SetValueText(12, L"21.50");
    // A graph without points spans the second it was made in: both show the same hour.
    for (CReport* report : {original.get(), loaded.get()})
        report->GetGraphItem()->SetPeriod(1'700'000'000, 1'700'003'600);
    // Both pages are printed at the same size, so the images compare pixel by pixel.
    QImage before = PageImage(2100, 2970);
    QImage after = PageImage(2100, 2970);
    PrintBands(*original, before);
    PrintBands(*loaded, after);
    // Ink on the loaded page keeps the equality below from passing on two blank images.
    EXPECT_GT(InkIn(after, after.rect()), 1000);
    EXPECT_TRUE(before == after) << "the loaded report draws another page";
}

TEST(ReportArchive, PageImageHoldsTitleValueStatisticAndGraph)
{
    std::unique_ptr<CReport> report = SampleReport();
    CReportGraphic& graph = *report->GetGraphItem();
    // The channel reads parameter 12, the same parameter the records and the statistic use.
    graph.AddChannel(12, L"T1", 60.0f);
    // The period is 7200 seconds, which is what 121 points spaced 60 seconds apart cover (i = 120
    // gives 1'700'007'200).
    graph.SetPeriod(1'700'000'000, 1'700'007'200);
    // Points are added only between prepareData and dataReady.
    graph.GetGraphWnd().prepareData();
    for (int i = 0; i <= 120; ++i) {
        const CTime time = 1'700'000'000 + i * 60;
        // Values climb in steps of 0.1 and restart every 30 points, so the highest value is 20.0 +
        // 29 * 0.1 = 22.9, the text the statistic must show.
        const double value = 20.0 + (i % 30) * 0.1;
        CDBArchRecord record;
        record.m_paramId = 12;
        record.m_dateTime = time;
        record.m_state = 0;
        record.m_data = value;
        // The same value goes to the report, which feeds the statistic, and to the graph, which
        // draws it.
        report->AddArchRecord(record);
        graph.GetGraphWnd().addNextPoint(graph.FindChannel(12), static_cast<float>(value), time);
    }
    graph.GetGraphWnd().dataReady();

    QImage page = PageImage(2100, 2970);
    PrintBands(*report, page);
    // The page is kept as an image; an empty result from SaveArtifact fails the test.
    EXPECT_FALSE(SaveArtifact(page, QStringLiteral("report_page")).isEmpty());

    const CReportBand& header = report->GetBand(CReport::kReportHeader);
    const auto& items = header.GetItems();
    // Header items keep the order they were added in: title, value, statistic, page number, so
    // index 2 is the statistic.
    const auto* statistic = dynamic_cast<const CReportGroupValue*>(std::next(items.begin(), 2)->get());
    ASSERT_NE(statistic, nullptr);
    EXPECT_EQ(statistic->GetText(), L"22.90");
    // Inside the value's and the statistic's text boxes (band at 100, header printed from its tab's top).
    const QPoint origin(header.m_x, header.m_y - header.m_tabHeight);
    // The value's box is at (0, 220) and 600 x 40; this rect, from (5, 225) and 590 x 30, stays 5
    // inside each edge, away from the border lines.
    EXPECT_GT(InkIn(page, QRect(origin + QPoint(5, 225), QSize(590, 30))), 20);
    EXPECT_GT(InkIn(page, QRect(origin + QPoint(605, 225), QSize(290, 30))), 20);
    const CReportBand& footer = report->GetBand(CReport::kReportFooter);
    // The graph fills the report footer at 1900 x 950 and must draw far more ink than text does.
    EXPECT_GT(InkIn(page, QRect(footer.m_x, footer.m_y, 1900, 950)), 5000);
}

// Reproduces a page header 9,999,900 high on A4 that loaded as it was: the layout then put the next band beyond
// the range of a position, and the load refused what the store wrote.
TEST(ReportArchive, LoadedBandsTakeTheHeightRulesSoThatWhatLoadsStoresAndLoadsTheSame)
{
    struct Case {
        const char* name;
        CPageParameters page;
        int tallHeight;
    };
    // On A4 with margins of 100 the printable height is 2970 - 200 = 2770, far below 9,999,900;
    // the second case has no margins, so the band equals the whole paper height.
    const Case cases[] = {
        {"A4", CPageParameters(2100, 2970, 100), 9'999'900},
        {"the highest paper", CPageParameters(2100, 10'000'000, 0), 10'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReport report(L"Tall");
        report.SetPageParameters(c.page);
        // The height is set on the field directly, so the band reaches the archive without the
        // rules that SetHeight may apply.
        report.GetBand(CReport::kPageHeader).m_height = c.tallHeight;
        report.GetBand(CReport::kReportFooter).m_height = 0;
        CReportBand& pageFooter = report.GetBand(CReport::kPageFooter);
        // AddItem returns the stored item, so its height is raised to 400 after construction and
        // the band's default height falls below it.
        pageFooter.AddItem(std::make_unique<CReportMemo>(QPoint(0, 90), QSize(400, 150), L"", L"m")).m_height = 400;
        const Bytes first = report.StoreArchive();

        const std::unique_ptr<CReport> loaded = CReport::LoadArchive(first);
        EXPECT_EQ(loaded->GetBand(CReport::kPageHeader).m_height, loaded->GetPrintableHeight());
        // A stored height of 0 is expected to load as 1.
        EXPECT_EQ(loaded->GetBand(CReport::kReportFooter).m_height, 1);
        EXPECT_EQ(loaded->GetBand(CReport::kPageFooter).m_height, 400) << "lower than its item";
        const Bytes stored = loaded->StoreArchive();
        std::unique_ptr<CReport> again;
        // The archive written by a report that was corrected on load must itself load.
        ASSERT_NO_THROW(again = CReport::LoadArchive(stored));
        EXPECT_EQ(again->StoreArchive(), stored);
        // Equal report header positions show that the second load lays the bands out as the first
        // did.
        EXPECT_EQ(again->GetBand(CReport::kReportHeader).m_y, loaded->GetBand(CReport::kReportHeader).m_y);
    }
}

// Reproduces a report of 33,000 items that loaded but could not be stored: numbers from 0x7FFF on take the
// escape of the object stream.
TEST(ReportArchive, ReportOfMoreObjectsThanSixteenBitsCanNumberStoresAndLoads)
{
    CReport report(L"Many");
    CReportBand& header = report.GetBand(CReport::kReportHeader);
    // 33,000 items go past 0x7FFF = 32,767, so later objects and classes get numbers that the
    // plain 16-bit form cannot hold.
    for (int i = 0; i < 33'000; ++i)
        header.AddItem(std::make_unique<CReportMemo>(QPoint(0, 90), QSize(10, 10), L"", L"m"));
    // Numbered after the items: the page footer, which its items refer back to, and the statistic's classes.
    CReportBand& footer = report.GetBand(CReport::kPageFooter);
    footer.AddItem(std::make_unique<CReportGroupValue>(QPoint(0, 90), QSize(300, 40), L"max", 7, 1));
    // Kinds 1 and 2 give two group values with different kinds, and the last one's kind shows the
    // high-numbered object loaded its own fields.
    footer.AddItem(std::make_unique<CReportGroupValue>(QPoint(300, 90), QSize(300, 40), L"min", 7, 2));
    const Bytes first = report.StoreArchive();

    const std::unique_ptr<CReport> loaded = CReport::LoadArchive(first);
    EXPECT_EQ(loaded->GetBand(CReport::kReportHeader).GetItems().size(), 33'000u);
    const auto& items = loaded->GetBand(CReport::kPageFooter).GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items.back()->m_band, &loaded->GetBand(CReport::kPageFooter));
    const auto* minimum = dynamic_cast<const CReportGroupValue*>(items.back().get());
    ASSERT_NE(minimum, nullptr);
    EXPECT_EQ(minimum->m_kind, 2);
    // Equal bytes show that the escaped numbers are written again the same way after a load.
    EXPECT_EQ(loaded->StoreArchive(), first);
}

TEST(ReportArchive, StoringRemovesTheDataItemsOnce)
{
    CReport report(L"r");
    CReportBand& header = report.GetBand(CReport::kReportHeader);
    header.SetHeight(330);
    auto& item = header.AddItem(std::make_unique<CReportMemo>(QPoint(0, 400), QSize(300, 40), L"Channel", L"Memo_ChannelTitle"));
    // Registering the memo as a data item is what makes the store remove it from the header.
    report.AddDataItem(&item);
    header.SetHeight(430);
    // The header was 330, grew to 430 with the data item, and 100 of that is declared extra, so
    // the store brings it back to 430 - 100 = 330.
    report.SetExtraHeaderHeight(100);
    // This item is never registered through AddDataItem, yet after the store the data band is
    // expected to be empty as well.
    report.GetBand(CReport::kData).AddItem(std::make_unique<CReportValue>(QPoint(0, 90), QSize(170, 40), L"Value_DateItem", -1));

    const Bytes first = report.StoreArchive();
    EXPECT_TRUE(header.GetItems().empty());
    EXPECT_EQ(header.m_height, 330);
    EXPECT_TRUE(report.GetBand(CReport::kData).GetItems().empty());
    // The second store finds nothing to remove and must write the same bytes.
    EXPECT_EQ(report.StoreArchive(), first);
    EXPECT_EQ(header.m_height, 330) << "a second store took the extra height off again";
}

// Writes the archive of a report of the given versions by hand, as an older program would have.
struct Versions
{
    // The defaults are the highest versions this writer can produce; each older-version test
    // lowers one of them.
    std::uint16_t report = 3;
    std::uint16_t page = 2;
    std::uint16_t bandItem = 4;
};

class OldArchive
{
public:
    // Each class the writer names is built from the versions given, so one report or band item can
    // be written in an older layout.
    explicit OldArchive(Versions v)
        : m_report{"CReport", v.report, nullptr, nullptr}, m_page{"CPageParameters", v.page, nullptr, nullptr},
          m_bandItem{"CReportBandItemBase", v.bandItem, nullptr, nullptr}, m_versions(v)
    {
    }

    // `pageFields` writes the page parameters' fields; `extra` writes after the bands' items.
    Bytes Write(const std::function<void(CArchiveWriter&)>& pageFields)
    {
        CArchiveWriter w;
        // The writer receives this int's address as the report's identity; WriteObject with the
        // same address later writes a reference back to the object begun here.
        const int reportObject = 0;
        w.BeginObject(m_report, &reportObject);
        w.WriteClass(m_report);
        w.WriteString(L"Old report");
        // Only report version 1 has these three integers after the name.
        if (m_versions.report == 1) {
            w.WriteI32(11);
            w.WriteI32(22);
            w.WriteI32(33);
        }
        // Band 0 is loaded as the report header, the one band that gets an item, and band 3 as the
        // page footer, whose name must load as "Band3".
        for (int band = 0; band < 5; ++band) {
            const int bandObject = 0;
            w.BeginObject(m_band, &bandObject);
            Item(w, L"Band", L"Band" + std::to_wstring(band), {0, 0}, {1900, 150});
            w.WriteClass(m_band);
            // After the band class come 500 and 90 and then the reference to the report;
            // WrongClassesAndReferencesAreRefused finds and rewrites exactly these bytes.
            w.WritePair(500, 90);
            w.WriteObject(reinterpret_cast<CArchivable*>(const_cast<int*>(&reportObject)));
            // Each band writes its item count before its items.
            w.WriteCount(band == 0 ? 1 : 0);
            if (band == 0) {
                // Each item block opens its own identity, and the memo then refers back to the
                // band begun in this iteration.
                const int memoObject = 0;
                w.BeginObject(m_memo, &memoObject);
                Item(w, L"Old memo", L"m", {100, 100}, {400, 40});
                w.WriteClass(m_bandItem);
                w.WriteObject(reinterpret_cast<CArchivable*>(const_cast<int*>(&bandObject)));
                // Version 2 adds two flags, written false;
                // BandItemsOfOlderVersionsReadOnlyTheirFields expects both border and fill to stay
                // true when they are missing.
                if (m_versions.bandItem >= 2) {
                    w.WriteBool(false);
                    w.WriteBool(false);
                }
                if (m_versions.bandItem >= 3)
                    w.WriteU8(CReportBandItemBase::kAnchorRight);
                // Only version 4 writes a fill colour; older versions must keep the default white.
                if (m_versions.bandItem >= 4)
                    w.WriteU32(0x00123456);
                w.WriteClass(m_memo);
                w.WriteU8(2);
                w.WriteU8(0);
                // Point size 12 and text colour 0x000000FF follow; the tests expect both to load
                // as written.
                w.WriteI32(12);
                w.WriteU32(0x000000FF);
                // These five 32-bit fields and the eight bytes below follow LOGFONT's order, from
                // lfHeight to lfWeight and from lfItalic to lfPitchAndFamily, so the italic flag
                // is 1.
                for (const std::int32_t v : {-16, 0, 0, 0, 700})
                    w.WriteI32(v);
                for (const std::uint8_t v : {1, 0, 0, 204, 0, 0, 0, 32})
                    w.WriteU8(v);
                w.WriteString(m_faceName);
            }
        }
        // Reports older than version 2 store no page parameters and must load with A4 and margins
        // of 100.
        if (m_versions.report >= 2) {
            const int pageObject = 0;
            w.BeginObject(m_page, &pageObject);
            w.WriteClass(m_page);
            pageFields(w);
        }
        // From version 3 the report ends with the table and graph flags, both written as 1.
        if (m_versions.report >= 3) {
            w.WriteI32(1);
            w.WriteI32(1);
        }
        return w.GetBytes();
    }

    std::wstring m_faceName = L"Tahoma";

private:
    // Writes the fields every item and band share: class, caption, name, position, size and a
    // trailing integer 1.
    void Item(CArchiveWriter& w, const std::wstring& caption, const std::wstring& name, QPoint p, QSize s)
    {
        w.WriteClass(m_item);
        w.WriteString(caption);
        w.WriteString(name);
        w.WritePair(p.x(), p.y());
        w.WritePair(s.width(), s.height());
        w.WriteI32(1);
    }

    CArchiveClass m_report;
    CArchiveClass m_page;
    CArchiveClass m_bandItem;
    // Band, item and memo keep fixed versions; only the classes made in the constructor change
    // with Versions.
    CArchiveClass m_band{"CReportBand", 1, nullptr, nullptr};
    CArchiveClass m_item{"CReportItemBase", 1, nullptr, nullptr};
    CArchiveClass m_memo{"CReportMemo", 2, nullptr, nullptr};
    Versions m_versions;
};

// Writes A4 with the margins in the order top, bottom, left, right, giving a printable area of
// 2100 - 150 - 60 = 1890 by 2970 - 120 - 80 = 2770.
void A4Fields(CArchiveWriter& w)
{
    w.WritePair(2100, 2970);
    for (const std::int32_t margin : {120, 80, 150, 60})
        w.WriteI32(margin);
}

TEST(ReportArchive, PageParametersOfOlderVersions)
{
    struct Case {
        const char* name;
        std::uint16_t version;
        std::function<void(CArchiveWriter&)> fields;
        CPageParameters expected;
    };
    // The expected parameters start with no margins and then take the four different ones that
    // version 2 stores.
    CPageParameters four(2100, 2970, 0);
    four.m_topMargin = 120;
    four.m_bottomMargin = 80;
    four.m_leftMargin = 150;
    four.m_rightMargin = 60;
    const Case cases[] = {
        {"version 2", 2, A4Fields, four},
        {"version 1", 1, [](CArchiveWriter& w) { w.WritePair(2970, 2100); w.WriteI32(50); }, CPageParameters(2970, 2100, 50)},
        {"version 0", 0, [](CArchiveWriter& w) { w.WritePair(2000, 2800); }, CPageParameters(2000, 2800, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Versions v;
        v.page = c.version;
        const std::unique_ptr<CReport> report = CReport::LoadArchive(OldArchive(v).Write(c.fields));
        EXPECT_EQ(report->GetPageParameters(), c.expected);
        const CPageParameters& p = c.expected;
        // Printable sizes must follow from whichever page parameters were loaded.
        EXPECT_EQ(report->GetPrintableWidth(), p.m_paperWidth - p.m_leftMargin - p.m_rightMargin);
        EXPECT_EQ(report->GetPrintableHeight(), p.m_paperHeight - p.m_topMargin - p.m_bottomMargin);
    }
}

TEST(ReportArchive, ReportsOfOlderVersions)
{
    for (const std::uint16_t version : {0, 1, 2, 3}) {
        SCOPED_TRACE(version);
        Versions v;
        v.report = version;
        const std::unique_ptr<CReport> report = CReport::LoadArchive(OldArchive(v).Write(A4Fields));
        EXPECT_EQ(report->GetName(), L"Old report");
        // Only report version 3 writes the two flags; older reports load with both off.
        EXPECT_EQ(report->m_showTable, version == 3);
        EXPECT_EQ(report->m_showGraph, version == 3);
        if (version < 2)
            EXPECT_EQ(report->GetPageParameters(), CPageParameters(2100, 2970, 100));
        else
            EXPECT_EQ(report->GetPageParameters().m_leftMargin, 150);
        EXPECT_EQ(report->GetBand(CReport::kPageFooter).m_name, L"Band3");
        EXPECT_EQ(report->GetBand(CReport::kPageHeader).GetReport(), report.get());
        // No archive written here contains a graph item, so the loaded report must hold no graph
        // pointer.
        EXPECT_EQ(report->GetGraphItem(), nullptr);
    }
}

TEST(ReportArchive, BandItemsOfOlderVersionsReadOnlyTheirFields)
{
    struct Case {
        std::uint16_t version;
        bool border;
        std::uint8_t anchoring;
        COLORREF fill;
    };
    // A missing field keeps its default: border true, anchoring 0, fill white; each version adds
    // one field to the case before it.
    for (const Case c : {Case{1, true, 0, 0x00FFFFFF}, Case{2, false, 0, 0x00FFFFFF}, Case{3, false, 2, 0x00FFFFFF},
                         Case{4, false, 2, 0x00123456}}) {
        SCOPED_TRACE(c.version);
        Versions v;
        v.bandItem = c.version;
        const std::unique_ptr<CReport> report = CReport::LoadArchive(OldArchive(v).Write(A4Fields));
        const auto& items = report->GetBand(CReport::kReportHeader).GetItems();
        ASSERT_EQ(items.size(), 1u);
        const auto* memo = dynamic_cast<const CReportMemo*>(items.front().get());
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->m_border, c.border);
        // Fill is compared with the border flag because the writer stores the same value, false,
        // for both, and both default to true.
        EXPECT_EQ(memo->m_fill, c.border);
        EXPECT_EQ(memo->m_anchoring, c.anchoring);
        EXPECT_EQ(memo->m_fillColor, c.fill);
        EXPECT_EQ(memo->m_caption, L"Old memo");
        // The memo's own fields are read in the same way whatever the band item's version.
        EXPECT_EQ(memo->m_horizontalAlignment, CReportMemo::kAlignFar);
        EXPECT_EQ(memo->m_pointSize, 12);
        EXPECT_EQ(memo->m_textColor, 0x000000FFu);
        EXPECT_STREQ(memo->GetFont().lfFaceName, L"Tahoma");
        EXPECT_EQ(memo->GetFont().lfItalic, 1);
    }
}

TEST(ReportArchive, LongFaceNameIsCutToThirtyOneCharacters)
{
    OldArchive archive{Versions{}};
    // Forty characters are more than LOGFONT's face name array holds.
    archive.m_faceName = std::wstring(40, L'F');
    const std::unique_ptr<CReport> report = CReport::LoadArchive(archive.Write(A4Fields));
    const auto* memo = dynamic_cast<const CReportMemo*>(report->GetBand(CReport::kReportHeader).GetItems().front().get());
    ASSERT_NE(memo, nullptr);
    // lfFaceName holds 32 wide characters, so 31 are kept and the last place holds the terminator.
    EXPECT_EQ(std::wstring(memo->GetFont().lfFaceName), std::wstring(31, L'F'));
}

TEST(ReportArchive, EveryTruncationFailsWithAnError)
{
    const Bytes bytes = SampleReport()->StoreArchive();
    // Every proper prefix, from empty up to one byte short, must throw, and the message must name
    // that prefix's length.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        try {
            CReport::LoadArchive(std::span(bytes.data(), length));
            ADD_FAILURE() << "a report of " << length << " bytes loaded";
        } catch (const CArchiveException& e) {
            EXPECT_NE(e.GetErrorMessage().find(L"Report archive of " + std::to_wstring(length) + L" bytes ends inside"),
                      std::wstring::npos)
                << e.what();
        }
    }
    Bytes longer = bytes;
    longer.push_back(0);
    // One byte past the end is refused as well, so a load must use the archive exactly to its end.
    EXPECT_THROW(CReport::LoadArchive(longer), CArchiveException);
}

// Returns the load error's message; a report that loads gives "(loaded)", which matches no
// expected error, so that case fails.
std::wstring LoadError(const Bytes& bytes)
{
    try {
        CReport::LoadArchive(bytes);
    } catch (const CArchiveException& e) {
        return e.GetErrorMessage();
    }
    return L"(loaded)";
}

// Replaces the first occurrence of `from` in `bytes`.
Bytes Replace(Bytes bytes, const Bytes& from, const Bytes& to)
{
    // A pattern that is not found fails the test here; the replacement may differ in length, and
    // everything after it shifts.
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end());
    const auto offset = at - bytes.begin();
    bytes.erase(at, at + static_cast<std::ptrdiff_t>(from.size()));
    bytes.insert(bytes.begin() + offset, to.begin(), to.end());
    return bytes;
}

// Class names appear in the stream as plain bytes with no terminator, so strlen leaves the
// terminator out.
Bytes Ascii(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

TEST(ReportArchive, WrongClassesAndReferencesAreRefused)
{
    const Bytes good = OldArchive(Versions{}).Write(A4Fields);

    CArchiveWriter memoAsBand;
    const int reportObject = 0;
    // The report class and name are written, then a memo object where the first band belongs.
    memoAsBand.BeginObject(CReport::kArchiveClass, &reportObject);
    memoAsBand.WriteClass(CReport::kArchiveClass);
    memoAsBand.WriteString(L"r");
    CReportMemo memo;
    memoAsBand.WriteObject(&memo);

    Bytes newerPage = good;
    const Bytes pageName = Ascii("CPageParameters");
    const auto pageAt = std::search(newerPage.begin(), newerPage.end(), pageName.begin(), pageName.end());
    // A class record in the stream is FF FF, the schema in 16 bits, the name's length in 16 bits
    // and then the name, so the schema's low byte sits 4 bytes before the name; 3 is above the
    // highest page schema, 2.
    pageAt[-4] = 3;

    // Band schema 1 followed by name length 0x0B = 11, the length of "CReportBand"; the report's
    // record below has schema 3 and length 7.
    Bytes bandFirst = {0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00};
    const Bytes bandName = Ascii("CReportBand");
    bandFirst.insert(bandFirst.end(), bandName.begin(), bandName.end());
    Bytes reportFirst = {0xFF, 0xFF, 0x03, 0x00, 0x07, 0x00};
    const Bytes reportName = Ascii("CReport");
    reportFirst.insert(reportFirst.end(), reportName.begin(), reportName.end());

    struct Case {
        const char* name;
        Bytes bytes;
        const wchar_t* error;
    };
    // Each pattern is found in the good archive by its neighbouring bytes: F4 01 is 500 and 5A is
    // 90, the pair that comes just before a band's reference to its report.
    const Case cases[] = {
        {"unknown class", Replace(good, Ascii("CReportMemo"), Ascii("CReportMemx")),
            L"holds the unknown class 'CReportMemx'"},
        {"memo where a band belongs", memoAsBand.GetBytes(),
            L"holds the class 'CReportMemo' at offset 21, expected 'CReportBand' or a class derived from it"},
        {"newer schema", newerPage, L"has the schema 3 for the class 'CPageParameters'"},
        {"reference to an object not yet read", Replace(good, {0xF4, 0x01, 0, 0, 0x5A, 0, 0, 0, 0x02, 0x00},
                                                        {0xF4, 0x01, 0, 0, 0x5A, 0, 0, 0, 0x40, 0x00}),
            L"refers to object number 64"},
        {"class reference to a number not yet read", Replace(good, {0x5A, 0, 0, 0, 0x02, 0x00, 0x01, 0x00, 0xFF, 0xFF},
                                                             {0x5A, 0, 0, 0, 0x02, 0x00, 0x01, 0x00, 0x33, 0x80}),
            L"refers to class number 51"},
        {"top object is no report", Replace(good, reportFirst, bandFirst),
            L"holds the class 'CReportBand' at offset 0, expected 'CReport' or a class derived from it"},
        {"string without the wide marker", Replace(good, {0xFF, 0xFE, 0xFF, 0x0A, 'O'}, {0x0A, 0xFE, 0xFF, 0x0A, 'O'}),
            L"holds no wide-string marker FF FE FF for the report name at offset 15"},
        {"band without its report", Replace(good, {0xF4, 0x01, 0, 0, 0x5A, 0, 0, 0, 0x02, 0x00},
                                            {0xF4, 0x01, 0, 0, 0x5A, 0, 0, 0, 0x00, 0x00}),
            L"holds a band at offset 39 that names no report as its own, expected the band 'ReportHeader' of the "
            L"report"},
        {"margins wider than the paper", OldArchive(Versions{}).Write([](CArchiveWriter& w) {
             // Left 1100 plus right 1000 is 2100, the whole paper width, which leaves no printable
             // width.
             w.WritePair(2100, 2970);
             for (const std::int32_t margin : {100, 100, 1100, 1000})
                 w.WriteI32(margin);
         }),
            L"holds the page size 2100 x 2970 with margins 100, 100, 1100, 1000 at offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring error = LoadError(c.bytes);
        // Only a part of each message is matched, so the offsets and other text that a message
        // adds do not matter.
        EXPECT_NE(error.find(c.error), std::wstring::npos) << testing::PrintToString(error);
    }
}

}
