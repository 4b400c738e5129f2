// The default layout of a report: its fixed title block and the sections built from its channels and switches.
#include "reports/CReport.h"

#include "devices/MeasurementVocabulary.h"
#include "foundation/ResourceStrings.h"
#include "graphlib/CQuorGraphWnd.h"
#include "reports/CReportBand.h"
#include "reports/CReportGraphic.h"
#include "reports/CReportGroupValue.h"
#include "toolkit/TkFontSize.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace {

constexpr int kHeaderHeight = 330;
constexpr int kPageFooterHeight = 60;
constexpr int kLineHeight = 40;
constexpr int kTitleHeight = 70;
constexpr int kDateWidth = 170;
constexpr int kTimeWidth = 160;
// The first channel column of the table starts after the date and time columns, at 330.
constexpr int kFirstColumnX = kDateWidth + kTimeWidth;
constexpr int kMaxColumnWidth = 160;
constexpr int kSummaryGap = 60;
constexpr int kTableTitleHeight = 170;
constexpr int kEventsHeaderHeight = 170;
constexpr int kLandscapeGraphReduction = 100;

// The fonts of the default layout, each derived from a memo's default font record.
struct LayoutFonts {
    LOGFONTW normal;
    LOGFONTW title;
    LOGFONTW sectionTitle;
    LOGFONTW bold;
    LOGFONTW small;
};

// The base record is copied and only weight and height change. 700 and 400 are the usual bold and
// normal LOGFONT weights, and tenthsOfPoint 160 means 16 pt.
LOGFONTW Derived(const LOGFONTW& base, int weight, int tenthsOfPoint)
{
    LOGFONTW font = base;
    font.lfWeight = weight;
    font.lfHeight = PointSizeToHeight(tenthsOfPoint);
    return font;
}

LayoutFonts MakeFonts()
{
    // A default-constructed memo supplies the base font. From it come a 16 pt bold title, a 12 pt
    // bold section title, a 9 pt bold and an 8 pt normal font.
    const LOGFONTW base = CReportMemo().GetFont();
    return {base, Derived(base, 700, 160), Derived(base, 700, 120), Derived(base, 700, 90), Derived(base, 400, 80)};
}

// A memo of the layout: the memo defaults, then the given font and alignment.
template <typename T = CReportMemo, typename... Args>
std::unique_ptr<T> MakeItem(const LOGFONTW& font, std::uint8_t alignment, Args&&... args)
{
    // Args go to T's constructor, and the font and alignment are set afterwards, so they override
    // whatever the constructor chose.
    auto item = std::make_unique<T>(std::forward<Args>(args)...);
    item->SetFont(font);
    item->m_horizontalAlignment = alignment;
    return item;
}

std::unique_ptr<CReportMemo> Memo(int x, int y, int width, int height, std::uint32_t captionId, const wchar_t* name,
                                  const LOGFONTW& font, std::uint8_t alignment = CReportMemo::kAlignNear)
{
    return MakeItem(font, alignment, QPoint(x, y), QSize(width, height), LoadResourceString(captionId),
                    std::wstring(name));
}

// A section title: stretched with the band, centred, aligned to the top, no border.
std::unique_ptr<CReportMemo> SectionTitle(int y, int width, std::uint32_t captionId, const wchar_t* name,
                                          const LOGFONTW& font)
{
    auto memo = Memo(0, y, width, kTitleHeight, captionId, name, font, CReportMemo::kAlignCenter);
    memo->m_anchoring = CReportBandItemBase::kAnchorStretch;
    memo->m_verticalAlignment = CReportMemo::kAlignNear;
    memo->m_border = false;
    return memo;
}

std::wstring Numbered(const wchar_t* format, int k)
{
    wchar_t text[64];
    std::swprintf(text, 64, format, k);
    return text;
}

}

void CReport::BuildHeaderItems()
{
    // Every band loses its items, so m_dataItems and m_graphItem are reset with them. A null
    // m_graphItem makes BuildGraph create a new graph.
    for (const auto& band : m_bands)
        band->DeleteAllItems();
    m_dataItems.clear();
    m_extraHeaderHeight = 0;
    m_graphItem = nullptr;

    const LayoutFonts fonts = MakeFonts();
    const int w = m_printableWidth;
    CReportBand& header = *m_bands[kReportHeader];
    header.SetHeight(kHeaderHeight);
    struct Row {
        std::uint32_t captionId;
        const wchar_t* name;
        int x, y, width, height;
        const LOGFONTW* font;
    };
    // Each row pairs a normal-font label at x 0 with a bold value memo at x 600, one 40-unit line
    // per row from y 220. The first numbers are resource string ids.
    const Row rows[] = {
        {40089, L"Memo_ReportTitle", 0, 90, w, 70, &fonts.title},
        {40052, L"Memo_LabelTitle", 0, 220, 600, 40, &fonts.normal},
        {40051, L"Memo_LabelItem", 600, 220, 400, 40, &fonts.bold},
        {40043, L"Memo_SerialTitle", 0, 260, 600, 40, &fonts.normal},
        {40042, L"Memo_SerialItem", 600, 260, 400, 40, &fonts.bold},
        {40100, L"Memo_FromDatetimeTitle", 0, 300, 600, 40, &fonts.normal},
        {40101, L"Memo_FromDateItem", 600, 300, 200, 40, &fonts.bold},
        {40102, L"Memo_FromTimeItem", 800, 300, 200, 40, &fonts.bold},
        {40103, L"Memo_ToDatetimeTitle", 0, 340, 600, 40, &fonts.normal},
        {40104, L"Memo_ToDateItem", 600, 340, 200, 40, &fonts.bold},
        {40105, L"Memo_ToTimeItem", 800, 340, 200, 40, &fonts.bold},
        {40106, L"Memo_ArchPeriodTitle", 0, 380, 600, 40, &fonts.normal},
        {40107, L"Memo_ArchPeriodItem", 600, 380, 900, 40, &fonts.bold},
    };
    for (const Row& row : rows) {
        auto memo = Memo(row.x, row.y, row.width, row.height, row.captionId, row.name, *row.font);
        memo->m_border = false;
        // Only the title row stretches with the band and is centred; the other rows keep fixed
        // positions.
        if (row.font == &fonts.title) {
            memo->m_anchoring = CReportBandItemBase::kAnchorStretch;
            memo->m_horizontalAlignment = CReportMemo::kAlignCenter;
        }
        header.AddItem(std::move(memo));
    }

    m_bands[kPageHeader]->m_visible = false;

    CReportBand& footer = *m_bands[kPageFooter];
    footer.SetHeight(kPageFooterHeight);
    // Anchored to the right at w - 400, so the page number follows the right edge when the band
    // width changes.
    auto page = Memo(w - 400, 110, 400, 40, 40062, L"Memo_PageNumbItem", fonts.small, CReportMemo::kAlignFar);
    page->m_border = false;
    page->m_anchoring = CReportBandItemBase::kAnchorRight;
    footer.AddItem(std::move(page));
    LayoutBands();
}

void CReport::BuildDataSections()
{
    // Items from a previous build are removed first, so calling this again does not stack rows. y0
    // is read before the header grows.
    RemoveDataItems();
    CReportBand& header = *m_bands[kReportHeader];
    const int n = static_cast<int>(m_channels.size());
    const int y0 = header.GetSize().height() + kSummaryGap;
    // E.g. 3 channels with the table add 100 + 3 * 40 + 170 = 390 to the header, and without the
    // table 220.
    m_extraHeaderHeight = 100 + kLineHeight * n + (m_showTable ? kTableTitleHeight : 0);
    header.SetHeight(header.m_height + m_extraHeaderHeight);

    BuildHeaderRow(y0);
    BuildChannelRows(y0);
    if (m_showTable) {
        BuildTable(y0);
    } else {
        // Without the table, the data band is hidden and given height 0.
        m_bands[kData]->m_visible = false;
        m_bands[kData]->SetHeight(0);
    }
    BuildEventLog();
    // The graph is built last, and LayoutBands then places the bands with their new heights.
    BuildGraph();
    LayoutBands();
}

void CReport::BuildHeaderRow(int y0)
{
    const LayoutFonts fonts = MakeFonts();
    const int w = m_printableWidth;
    CReportBand& header = *m_bands[kReportHeader];
    // Every item added here is recorded in m_dataItems so RemoveDataItems can take it out on the
    // next build.
    const auto add = [&](int x, int width, std::uint32_t captionId, const wchar_t* name, std::uint8_t alignment) {
        m_dataItems.push_back(
            &header.AddItem(Memo(x, y0, width, kLineHeight, captionId, name, fonts.bold, alignment)));
    };
    // Columns are measured from the right edge. With w = 1900 the channel name takes 0 to 800 and
    // the unit 800 to 1000, then min, max and average take 300 each up to 1900.
    add(0, w - 1100, 40080, L"Memo_ChannelTitle", CReportMemo::kAlignNear);
    add(w - 1100, 200, 40081, L"Memo_UnitTitle", CReportMemo::kAlignNear);
    add(w - 900, 300, 40082, L"Memo_MinValueTitle", CReportMemo::kAlignFar);
    add(w - 600, 300, 40083, L"Memo_MaxValueTitle", CReportMemo::kAlignFar);
    add(w - 300, 300, 40084, L"Memo_AvgValueTitle", CReportMemo::kAlignFar);
}

void CReport::BuildChannelRows(int y0)
{
    const LayoutFonts fonts = MakeFonts();
    const int w = m_printableWidth;
    CReportBand& header = *m_bands[kReportHeader];
    // Row i (from 0) lies at y0 + 40 * (i + 1), just under the header row.
    int y = y0 + kLineHeight;
    for (const CDeviceLogic& channel : m_channels) {
        const std::wstring& text = channel.m_showText;
        const auto memo = [&](int x, int width, std::wstring caption, std::wstring name) {
            m_dataItems.push_back(&header.AddItem(MakeItem(fonts.normal, CReportMemo::kAlignNear, QPoint(x, y),
                                                           QSize(width, kLineHeight), std::move(caption),
                                                           std::move(name))));
        };
        // Statistic items take the channel's id as their value id, and the kind picks which
        // statistic CReportGroupValue::GetText asks the report for. The prefix plus the channel
        // text becomes the item's name.
        const auto statistic = [&](int x, const wchar_t* prefix, int kind) {
            m_dataItems.push_back(&header.AddItem(
                MakeItem<CReportGroupValue>(fonts.normal, CReportMemo::kAlignFar, QPoint(x, y),
                                            QSize(300, kLineHeight), prefix + text, channel.m_id, kind)));
        };
        memo(0, w - 1100, text, L"TextGroup_" + text);
        memo(w - 1100, 200, GetMeasureUnitSymbol(static_cast<std::uint16_t>(channel.m_measUnitId)), L"unit_" + text);
        statistic(w - 900, L"min_", CReportGroupValue::kMinimum);
        statistic(w - 600, L"max_", CReportGroupValue::kMaximum);
        statistic(w - 300, L"agv_", CReportGroupValue::kAverage);
        y += kLineHeight;
    }
}

void CReport::BuildTable(int y0)
{
    const LayoutFonts fonts = MakeFonts();
    const int n = static_cast<int>(m_channels.size());
    CReportBand& header = *m_bands[kReportHeader];
    CReportBand& data = *m_bands[kData];

    // The table title goes below the header row, the n channel rows and the summary gap.
    auto title = SectionTitle(y0 + kLineHeight * (n + 1) + kSummaryGap, header.m_width, 40090, L"Memo_TableTitle",
                              fonts.sectionTitle);
    m_dataItems.push_back(&header.AddItem(std::move(title)));

    data.m_visible = true;
    data.SetHeight(kLineHeight);
    // Channel columns share what is left after date and time, up to 160 each; with no channels
    // there is nothing to divide by. E.g. a data width of 1900 gives (1900 - 330) / 12 = 130 for
    // 12 channels and 160 for 5.
    const int cw = n == 0 ? kMaxColumnWidth : std::min(kMaxColumnWidth, (data.m_width - kFirstColumnX) / n);

    // Column titles go in the last line of the grown header, just above the data band.
    const int titleY = header.GetSize().height() - kLineHeight;
    const auto columnTitle = [&](int x, int width, std::wstring caption, std::wstring name) {
        m_dataItems.push_back(&header.AddItem(MakeItem(fonts.bold, CReportMemo::kAlignCenter, QPoint(x, titleY),
                                                       QSize(width, kLineHeight), std::move(caption),
                                                       std::move(name))));
    };
    columnTitle(0, kDateWidth, LoadResourceString(40111), L"Memo_DateTitle");
    columnTitle(kDateWidth, kTimeWidth, LoadResourceString(40113), L"Memo_TimeTitle");
    for (int i = 0; i < n; ++i)
        columnTitle(kFirstColumnX + i * cw, cw, m_channels[i].m_showText, L"Text_" + m_channels[i].m_showText);

    // Value id -1 is the date cell and -2 the time cell; channel cells take the channel's id.
    const auto value = [&](int x, int width, std::wstring name, int id) {
        data.AddItem(MakeItem<CReportValue>(fonts.small, CReportMemo::kAlignCenter, QPoint(x, 90),
                                            QSize(width, kLineHeight), std::move(name), id));
    };
    value(0, kDateWidth, L"Value_DateItem", -1);
    value(kDateWidth, kTimeWidth, L"Value_TimeItem", -2);
    for (int i = 0; i < n; ++i)
        value(kFirstColumnX + i * cw, cw, m_channels[i].m_showText, m_channels[i].m_id);

    // ComputeColumns measures the value row just added to the data band, so it has to run after
    // the values are in place.
    const int columns = ComputeColumns();
    for (int k = 1; k < columns; ++k) {
        // Each further group k starts at k times the band width divided by the number of groups,
        // and here only its titles are added, to the header.
        const int x0 = k * (data.m_width / columns);
        columnTitle(x0, cw + 10, LoadResourceString(40111), Numbered(L"TextDate_%d", k));
        columnTitle(x0 + cw + 10, cw, LoadResourceString(40113), Numbered(L"TextTime_%d", k));
        int x = x0 + 2 * cw + 10;
        for (const CDeviceLogic& channel : m_channels) {
            wchar_t name[160];
            std::swprintf(name, 160, L"Text_%ls_%d", channel.m_showText.c_str(), k);
            columnTitle(x, cw, channel.m_showText, name);
            x += cw;
        }
    }
}

void CReport::BuildEventLog()
{
    CReportBand& header = *m_bands[kEventsHeader];
    CReportBand& data = *m_bands[kEventsData];
    // Both bands are shown or hidden together before the early return, so switching the log off
    // hides them.
    header.m_visible = m_showEventLog;
    data.m_visible = m_showEventLog;
    if (!m_showEventLog)
        return;
    const LayoutFonts fonts = MakeFonts();
    header.SetHeight(kEventsHeaderHeight);
    data.SetHeight(kLineHeight);
    header.AddItem(SectionTitle(150, header.m_width, 40091, L"Memo_EventTitle", fonts.sectionTitle));
    // Column titles sit in the header's last 40 units, at 130 for the 170-high header.
    const int titleY = header.GetSize().height() - kLineHeight;
    header.AddItem(Memo(0, titleY, kDateWidth, kLineHeight, 40111, L"Memo_EventDateTitle", fonts.bold,
                        CReportMemo::kAlignCenter));
    header.AddItem(Memo(kDateWidth, titleY, kTimeWidth, kLineHeight, 40113, L"Memo_EventTimeTitle", fonts.bold,
                        CReportMemo::kAlignCenter));
    header.AddItem(Memo(kFirstColumnX, titleY, header.m_width - kFirstColumnX, kLineHeight, 40119,
                        L"Memo_EventDescrTitle", fonts.bold));
    const auto value = [&](int x, int width, const wchar_t* name, int id, std::uint8_t alignment) {
        data.AddItem(MakeItem<CReportValue>(fonts.small, alignment, QPoint(x, 90), QSize(width, kLineHeight),
                                            std::wstring(name), id));
    };
    // Ids -1, -2 and -3 are the date, time and description cells, and the description fills the
    // width left after 330.
    value(0, kDateWidth, L"Value_EventDateItem", -1, CReportMemo::kAlignCenter);
    value(kDateWidth, kTimeWidth, L"Value_EventTimeItem", -2, CReportMemo::kAlignCenter);
    value(kFirstColumnX, data.m_width - kFirstColumnX, L"Value_EventDescrItem", -3, CReportMemo::kAlignNear);
}

void CReport::BuildGraph()
{
    CReportBand& footer = *m_bands[kReportFooter];
    if (!m_showGraph) {
        // Switching the graph off takes its height back off the footer before hiding it, and the
        // pointer is cleared along with the item.
        if (m_graphItem != nullptr) {
            const int height = m_graphItem->m_height;
            footer.RemoveItem(m_graphItem);
            m_graphItem = nullptr;
            footer.SetHeight(footer.m_height - height);
        }
        footer.m_visible = false;
        return;
    }
    footer.m_visible = true;
    const CPageParameters& page = *m_pageParameters;
    // The graph is half the footer width high, less 100 on landscape paper; e.g. width 1900 gives
    // 950, and width 2800 in landscape gives 1300. The footer only grows to fit it.
    int h = footer.m_width / 2;
    if (page.m_paperWidth > page.m_paperHeight)
        h -= kLandscapeGraphReduction;
    if (footer.m_height < h)
        footer.SetHeight(h);
    // A new graph gets one channel per report channel with a 1 s step. An existing graph is only
    // moved, resized and given its caption again, and it keeps its channels.
    if (m_graphItem == nullptr) {
        auto graph = std::make_unique<CReportGraphic>(QPoint(0, 90), QSize(footer.m_width, h),
                                                      LoadResourceString(40092), L"[Graph]");
        m_graphItem = graph.get();
        footer.AddItem(std::move(graph));
        for (const CDeviceLogic& channel : m_channels)
            m_graphItem->AddChannel(channel.m_id, channel.m_showText, 1.0f);
    } else {
        m_graphItem->m_x = 0;
        m_graphItem->m_y = 90;
        // SetHeight and SetWidth go through the clamped size operations instead of setting the
        // fields directly.
        m_graphItem->SetHeight(h);
        m_graphItem->SetWidth(footer.m_width);
        m_graphItem->m_caption = LoadResourceString(40092);
    }
    // A logger whose period is not known keeps the step of 1 s: a zero step would join no points.
    if (m_loggingPeriod > 0) {
        for (const CDeviceLogic& channel : m_channels) {
            const int id = m_graphItem->FindChannel(channel.m_id);
            if (id != -1)
                m_graphItem->GetGraphWnd().setChannelStepTimeInterval(id, m_loggingPeriod * 0.5f);
        }
    }
}

int CReport::ComputeColumns() const
{
    const CReportBand& data = *m_bands[kData];
    // An empty data band counts as one column.
    if (data.GetItems().empty())
        return 1;
    // left starts at 0, so the extent always reaches back to x 0; e.g. value items ending at 1130
    // in a 2800-wide band give 2 columns.
    int left = 0;
    int right = 0;
    for (const auto& item : data.GetItems()) {
        left = std::min(left, item->m_x);
        right = std::max(right, item->m_x + item->m_width);
    }
    const int extent = right - left;
    // A zero or negative extent would divide by zero or give a negative count, so it counts as one
    // column.
    if (extent <= 0)
        return 1;
    return std::max(1, data.m_width / extent);
}
