// CReport: a printable band report, its page, bands, data and archive form.
#include "reports/CReport.h"

#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"
#include "reports/CReportBand.h"
#include "reports/CReportGraphic.h"
#include "reports/CReportGroupValue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace {

// Sizes are in 0.1 mm: A4 paper with 10 mm margins, new bands 15 mm high, and 1 mm between the
// bands in the layout.
constexpr int kA4Width = 2100;
constexpr int kA4Height = 2970;
constexpr int kDefaultMargin = 100;
constexpr int kNewBandHeight = 150;
constexpr int kBandGap = 10;

// `name` names a band in the archive's error messages; `captionId` is the resource string shown as
// its caption.
struct BandDescr
{
    const wchar_t* name;
    std::uint32_t captionId;
};

// By CReport::BandIndex.
constexpr std::array<BandDescr, CReport::kBandCount> kBands = {{
    {L"ReportHeader", 40070},
    {L"PageHeader", 40071},
    {L"ReportData", 40074},
    {L"EventsHeader", 40075},
    {L"EventsData", 40076},
    {L"PageFooter", 40072},
    {L"ReportFooter", 40073},
}};

// The order of the design layout.
constexpr std::array<CReport::BandIndex, CReport::kBandCount> kLayoutOrder = {
    CReport::kPageHeader, CReport::kReportHeader, CReport::kData,        CReport::kEventsHeader,
    CReport::kEventsData, CReport::kReportFooter, CReport::kPageFooter};

// The bands the archive holds, in their stored order.
constexpr std::array<CReport::BandIndex, 5> kStoredBands = {CReport::kReportHeader, CReport::kPageHeader,
                                                            CReport::kData, CReport::kPageFooter,
                                                            CReport::kReportFooter};

// Fixed notation with two decimals, e.g. 3.14159 gives "3.14". The 320 characters hold even the
// widest double, about 309 integer digits, and each ASCII character widens to one wchar_t.
std::wstring Fixed2(double value)
{
    std::array<char, 320> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 2);
    return std::wstring(text.data(), result.ptr);
}

}

// Schema 3 adds the Table and Graph switches; schema 2 adds the page parameters.
const CArchiveClass CReport::kArchiveClass = {
    "CReport", 3, nullptr, [] { return std::unique_ptr<CArchivable>(new CReport); }};

CReport::CReport() = default;

// The printable size must be set before CreateBands, because MakeBand gives each new band the
// printable width. The report period starts and ends now.
CReport::CReport(std::wstring name)
    : m_name(std::move(name)), m_pageParameters(std::make_unique<CPageParameters>(kA4Width, kA4Height, kDefaultMargin))
{
    const CTime now = static_cast<CTime>(std::time(nullptr));
    m_periodStart = now;
    m_periodEnd = now;
    RecalcPrintableSize();
    CreateBands();
}

CReport::~CReport() = default;

// Only objects of these classes can be created while a report archive is read.
std::vector<const CArchiveClass*> CReport::ArchiveClasses()
{
    return {&CReport::kArchiveClass,           &CPageParameters::kArchiveClass, &CReportItemBase::kArchiveClass,
            &CReportBand::kArchiveClass,       &CReportBandItemBase::kArchiveClass, &CReportMemo::kArchiveClass,
            &CReportValue::kArchiveClass,      &CReportGroupValue::kArchiveClass, &CReportGraphic::kArchiveClass};
}

// WriteObject goes through Store, which removes the data items from the report before writing it.
std::vector<std::uint8_t> CReport::StoreArchive()
{
    CArchiveWriter writer;
    writer.WriteObject(this);
    return writer.GetBytes();
}

// Any fault goes to reader.Throw: a null top object, or bytes left over after the report. For
// example, a 500-byte archive whose report ends at 480 is rejected.
std::unique_ptr<CReport> CReport::LoadArchive(std::span<const std::uint8_t> bytes)
{
    CArchiveReader reader(bytes, L"Report archive", ArchiveClasses());
    std::unique_ptr<CReport> report = reader.ReadOwnedObject<CReport>(kArchiveClass);
    if (report == nullptr)
        reader.Throw(L"holds a null object at offset 0, expected a report");
    if (reader.GetPosition() != reader.GetSize())
        reader.Throw(L"of " + std::to_wstring(reader.GetSize()) + L" bytes goes on after the report, which ends at "
                     + std::to_wstring(reader.GetPosition()) + L" bytes");
    return report;
}

// The band starts at the origin; LayoutBands gives it its place on the page later.
std::unique_ptr<CReportBand> CReport::MakeBand(BandIndex index)
{
    return std::make_unique<CReportBand>(this, QPoint(0, 0),
                                         QSize(m_printableWidth, kNewBandHeight),
                                         LoadResourceString(kBands[index].captionId), kBands[index].name);
}

// Fills all seven band slots, then stacks them on the page.
void CReport::CreateBands()
{
    for (const BandIndex index : kLayoutOrder)
        m_bands[index] = MakeBand(index);
    LayoutBands();
}

// Visible bands go one under another from the top margin, all at the left margin. For example,
// with a top margin of 100 and a 150-high page header, the next visible band starts at 100 + 150 +
// 10 = 260. Hidden bands keep their old position.
void CReport::LayoutBands()
{
    int y = m_pageParameters->m_topMargin;
    for (const BandIndex index : kLayoutOrder) {
        CReportBand* band = m_bands[index].get();
        if (band == nullptr || !band->m_visible)
            continue;
        band->m_x = m_pageParameters->m_leftMargin;
        band->m_y = y;
        y += band->GetSize().height() + kBandGap;
    }
}

// For A4 with 100 on every margin this gives 2100 − 200 = 1900 wide and 2970 − 200 = 2770 high.
void CReport::RecalcPrintableSize()
{
    const CPageParameters& p = *m_pageParameters;
    m_printableWidth = p.m_paperWidth - p.m_leftMargin - p.m_rightMargin;
    m_printableHeight = p.m_paperHeight - p.m_topMargin - p.m_bottomMargin;
}

// The check runs before the copy, so a fault throws invalid_argument and leaves the report as it
// was. Band widths and data sections then follow the new printable width.
void CReport::SetPageParameters(const CPageParameters& parameters)
{
    if (const std::wstring fault = parameters.FindFault(); !fault.empty())
        throw std::invalid_argument("Report page parameters: " + WideToUtf8(fault));
    *m_pageParameters = parameters;
    RecalcPrintableSize();
    SetBandsWidth();
}

// An unchanged size does nothing; otherwise the new size goes through the same check as any page
// parameters.
void CReport::SetPaperSize(int width, int height)
{
    if (width == m_pageParameters->m_paperWidth && height == m_pageParameters->m_paperHeight)
        return;
    CPageParameters parameters = *m_pageParameters;
    parameters.m_paperWidth = width;
    parameters.m_paperHeight = height;
    SetPageParameters(parameters);
}

// Every band slot is dereferenced, so all seven must hold a band, as the naming constructor and
// Load leave them.
void CReport::SetBandsWidth()
{
    for (const auto& band : m_bands)
        band->SetWidth(m_printableWidth);
    BuildDataSections();
}

// Takes out the items placed for the data, gives the report header back the height added for them,
// and empties the data and event-log bands.
void CReport::RemoveDataItems()
{
    CReportBand& header = *m_bands[kReportHeader];
    for (const CReportBandItemBase* item : m_dataItems)
        header.RemoveItem(item);
    m_dataItems.clear();
    // The height is given back once: a second call finds nothing more to give back.
    header.SetHeight(header.m_height - m_extraHeaderHeight);
    m_extraHeaderHeight = 0;
    for (const BandIndex index : {kData, kEventsHeader, kEventsData})
        m_bands[index]->DeleteAllItems();
}

std::wstring CReport::GetValueText(int id) const
{
    const auto found = m_valueTexts.find(id);
    // An id with no text gives "[Bad ID]" rather than an empty string.
    return found == m_valueTexts.end() ? L"[Bad ID]" : found->second;
}

// Without rows the result is null, and callers show a resource text. The per-id sums are rebuilt
// only while m_statisticsValid is false. Every channel gets an entry even when it has no usable
// record, so its count stays 0.
const CReport::ChannelStatistics* CReport::FindStatistics(int id) const
{
    if (m_rows.IsEmpty())
        return nullptr;
    if (!m_statisticsValid) {
        m_statistics.clear();
        for (const CDeviceLogic& channel : m_channels)
            m_statistics[channel.m_id];
        // A row holds at most one value per id, so its first value of the id is the only one.
        for (const CArchRow& row : m_rows) {
            for (const CDBArchRecord& record : row.GetValues()) {
                // Only records in state 0 go into the maximum, minimum, sum and count.
                if (record.m_state != 0)
                    continue;
                ChannelStatistics& statistics = m_statistics[record.m_paramId];
                statistics.maximum = std::max(statistics.maximum, record.m_data);
                statistics.minimum = std::min(statistics.minimum, record.m_data);
                statistics.sum += record.m_data;
                ++statistics.count;
            }
        }
        m_statisticsValid = true;
    }
    // An id that is neither a channel nor found in any record gets the shared default entry.
    static const ChannelStatistics kNone;
    const auto found = m_statistics.find(id);
    return found != m_statistics.end() ? &found->second : &kNone;
}

std::wstring CReport::GetChannelMaximum(int id) const
{
    const ChannelStatistics* statistics = FindStatistics(id);
    if (statistics == nullptr)
        return LoadResourceString(40064);
    // A count of 0 shows "---"; otherwise the value is shown with two decimals.
    return statistics->count == 0 ? L"---" : Fixed2(statistics->maximum);
}

std::wstring CReport::GetChannelMinimum(int id) const
{
    const ChannelStatistics* statistics = FindStatistics(id);
    if (statistics == nullptr)
        return LoadResourceString(40065);
    return statistics->count == 0 ? L"---" : Fixed2(statistics->minimum);
}

std::wstring CReport::GetChannelAverage(int id) const
{
    const ChannelStatistics* statistics = FindStatistics(id);
    if (statistics == nullptr)
        return LoadResourceString(40066);
    // The average is the sum over the count, e.g. a sum of 10 over 4 records gives "2.50".
    return statistics->count == 0 ? L"---" : Fixed2(statistics->sum / statistics->count);
}

// Bands are drawn in slot order, each at its own position, because the painter offset is zero.
void CReport::DrawDesign(QPainter& painter) const
{
    for (const auto& band : m_bands)
        if (band->m_visible)
            band->Draw(painter, QPoint(0, 0));
}

// The data items are removed first, so the archive holds only the design. The order is the name,
// the five stored bands, the page parameters, then both switches as 0 or 1.
void CReport::Store(CArchiveWriter& archive)
{
    RemoveDataItems();
    archive.WriteClass(kArchiveClass);
    archive.WriteString(m_name);
    for (const BandIndex index : kStoredBands)
        archive.WriteObject(m_bands[index].get());
    archive.WriteObject(m_pageParameters.get());
    archive.WriteI32(m_showTable ? 1 : 0);
    archive.WriteI32(m_showGraph ? 1 : 0);
}

void CReport::Load(CArchiveReader& archive)
{
    const std::uint16_t schema = archive.ReadClass(kArchiveClass);
    m_name = archive.ReadString(L"the report name");
    // Schema 1 holds three more integers after the name, read here only to pass over them.
    if (schema == 1) {
        for (int i = 0; i < 3; ++i)
            archive.ReadI32(L"the values of schema 1");
    }
    for (const BandIndex index : kStoredBands) {
        const std::size_t at = archive.GetPosition();
        m_bands[index] = archive.ReadOwnedObject<CReportBand>(CReportBand::kArchiveClass);
        if (m_bands[index] == nullptr)
            archive.Throw(L"holds a null band at offset " + std::to_wstring(at) + L", expected the band '"
                          + kBands[index].name + L"'");
        // Each band must be null-checked and must name this report, because the later steps call
        // its methods and place it by this report's page.
        if (m_bands[index]->GetReport() != this)
            archive.Throw(L"holds a band at offset " + std::to_wstring(at) + L" that names no report as its own, "
                          L"expected the band '" + kBands[index].name + L"' of the report");
    }
    if (schema >= 2) {
        const std::size_t at = archive.GetPosition();
        m_pageParameters = archive.ReadOwnedObject<CPageParameters>(CPageParameters::kArchiveClass);
        if (m_pageParameters == nullptr)
            archive.Throw(L"holds null page parameters at offset " + std::to_wstring(at));
        // The page parameters read are checked as SetPageParameters checks them, and their offset
        // is added to the message. Archives before schema 2 get A4 with the default margins.
        if (const std::wstring fault = m_pageParameters->FindFault(L" at offset " + std::to_wstring(at));
            !fault.empty())
            archive.Throw(L"holds " + fault);
    } else {
        m_pageParameters = std::make_unique<CPageParameters>(kA4Width, kA4Height, kDefaultMargin);
    }
    // Archives before schema 3 leave both switches as they were.
    if (schema >= 3) {
        m_showTable = archive.ReadI32(L"the Table switch") != 0;
        m_showGraph = archive.ReadI32(L"the Graph switch") != 0;
    }
    // This must come before MakeBand, which takes the printable width.
    RecalcPrintableSize();
    // The event-log bands are not stored; they come as a new report has them.
    m_bands[kEventsHeader] = MakeBand(kEventsHeader);
    m_bands[kEventsData] = MakeBand(kEventsData);
    // A stored height is set again as the program sets one: between the lowest item and the printable height.
    for (const BandIndex index : kStoredBands)
        m_bands[index]->SetHeight(m_bands[index]->m_height);
    for (const auto& item : m_bands[kReportFooter]->GetItems()) {
        auto* graph = dynamic_cast<CReportGraphic*>(item.get());
        // The first graph in the report footer named "[Graph]" becomes the report's graph item.
        if (graph != nullptr && graph->m_name == L"[Graph]") {
            m_graphItem = graph;
            break;
        }
    }
    // Positions are set last, once every band's height is final.
    LayoutBands();
}
