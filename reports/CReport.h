// CReport: a printable band report, its page, bands, data and archive form.
#pragma once

#include "app/document/CDocumentReport.h"
#include "database/CArchTable.h"
#include "database/CDBDeviceEventRecord.h"
#include "devices/CDeviceLogic.h"
#include "foundation/CArchiveClass.h"
#include "foundation/CTime.h"
#include "reports/CPageParameters.h"
#include "reports/report_PageInfo.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CDevice;
class CReportBand;
class CReportBandItemBase;
class CReportGraphic;
class QPainter;

// Owns its page parameters and seven bands (and through them every item and the graph window), its channels,
// rows, events, value texts and pages. Sizes in 0.1 mm. UI thread only.
class CReport : public CArchivable, public CDocumentReport
{
public:
    static const CArchiveClass kArchiveClass;

    // The bands, in the order they are stored in the report.
    enum BandIndex {
        kReportHeader,
        kPageHeader,
        kData,
        kEventsHeader,
        kEventsData,
        kPageFooter,
        kReportFooter,
        kBandCount
    };

    // A4 with margins of 100, the period starting and ending now, every section off, and the seven bands.
    explicit CReport(std::wstring name);
    ~CReport() override;
    CReport(const CReport&) = delete;
    CReport& operator=(const CReport&) = delete;

    // Every class a report archive may hold.
    static std::vector<const CArchiveClass*> ArchiveClasses();
    // The report in the archive form.
    std::vector<std::uint8_t> StoreArchive();
    // Throws CArchiveException, naming the offset and what was expected, for anything but a whole report.
    static std::unique_ptr<CReport> LoadArchive(std::span<const std::uint8_t> bytes);

    // Replaces the bands by new empty ones, printable width x 150 each, then lays them out.
    void CreateBands();
    // Places the visible bands one below the other from the top-left margin corner, 10 apart.
    void LayoutBands();
    // Throws std::invalid_argument, changing nothing, for parameters whose FindFault is not empty (margins as wide
    // or as high as the paper would give the bands no width or height).
    void SetPageParameters(const CPageParameters& parameters);
    // Does nothing when the size is the current one; refuses as SetPageParameters does.
    void SetPaperSize(int width, int height);
    CPageParameters GetPageParameters() const { return *m_pageParameters; }
    int GetPrintableWidth() const { return m_printableWidth; }
    int GetPrintableHeight() const { return m_printableHeight; }
    // Every band takes the printable width, then the data sections are built again.
    void SetBandsWidth();

    // The fixed items: the title block of the report header and the page number of the page footer; every
    // earlier item is deleted and the page header hidden.
    void BuildHeaderItems();
    // The items that follow the channels and the section switches: the channel summary, the data table, the
    // event log and the graph (kept while Graph stays on).
    void BuildDataSections();
    // How many copies of the data band fit side by side; at least 1.
    int ComputeColumns() const;
    // Takes the data items out of the report header and deletes them, gives the header back the height they
    // added, and deletes the items of the data and event-log bands.
    void RemoveDataItems();
    // Remembers an item of the report header as a data item, with the height it added.
    void AddDataItem(CReportBandItemBase* item) { m_dataItems.push_back(item); }
    void SetExtraHeaderHeight(int height) { m_extraHeaderHeight = height; }

    CReportBand& GetBand(BandIndex index) const { return *m_bands[index]; }
    const std::wstring& GetName() const { return m_name; }

    void SetLabelText(const std::wstring& text) { m_labelText = text; }
    void SetSerialText(const std::wstring& text) { m_serialText = text; }
    const std::wstring& GetLabelText() const { return m_labelText; }
    const std::wstring& GetSerialText() const { return m_serialText; }

    bool m_showTable = false;
    bool m_showGraph = false;
    bool m_showEventLog = false;

    bool IsSectionOn(Section section) const override;
    void SetSectionOn(Section section, bool on) override;

    // Appends a copy; its value text is its placeholder; with a graph item, a graph channel at the logging step.
    void AddChannel(const CDeviceLogic& logic) override;
    // Empties the channels, rows and value texts, resets the values and removes the graph's channels.
    void RemoveAllChannels() override;
    const std::vector<CDeviceLogic>& GetChannels() const { return m_channels; }
    void AddArchRecord(const CDBArchRecord& record) override;
    void AddEvent(const CDBDeviceEventRecord& event);
    const std::list<CDBDeviceEventRecord>& GetEvents() const { return m_events; }

    void SetPeriod(CTime start, CTime end)
    {
        m_periodStart = start;
        m_periodEnd = end;
    }
    CTime GetPeriodStart() const { return m_periodStart; }
    CTime GetPeriodEnd() const { return m_periodEnd; }
    // Half-seconds; 0 when not known.
    void SetLoggingPeriod(std::int32_t halfSeconds) { m_loggingPeriod = halfSeconds; }
    std::int32_t GetLoggingPeriod() const { return m_loggingPeriod; }

    // The channels, label, serial number and logging period of the logger (the database's when its parameters are
    // not loaded yet), then the data sections and the data; null leaves no channel and "not selected". When the
    // logger's parameters cannot be loaded (the user was told) the report stays without channels.
    void ReloadForDevice(CDevice* device);
    // The label ("<No Label>" when it has none) and serial number of the logger shown, changed meanwhile, into the
    // report header; the rows and pages stay.
    void ShowDeviceTexts(const CDevice& device);
    // After a language change, every text in the new language: the header's captions with the label and serial
    // texts of `device` (null: none selected), the data sections and the placeholders. The channels, rows, events,
    // graph points and page parameters stay; the pages are to be laid out again.
    void ReloadTexts(const CDevice* device);
    // The start of a period load: the period, the logging period not known until the load gives it
    // (SetLoggingPeriod, then ReloadData), and ReloadData.
    void BeginPeriod(CTime start, CTime end);

    // Drops the pages and puts the placeholders back into the value texts.
    void ResetValues();
    // Fills the header values, empties the rows and events and readies the graph for a new load.
    void ReloadData();
    // The captions of the report header's memos, by their names, from the report's values.
    void FillHeaderValues();
    // The value texts of the next row (or event) under the cursor, which moves on; at the end ResetValues.
    void FillNextDataRow();
    void FillNextEventRow();
    // Closes the graph's loading batch when Graph is on.
    void DataReady();

    // Splits the rows and events into pages. When the page cannot hold the header with the footer, or one row or
    // one event, there are no pages and GetPaginationError says why.
    void Paginate();
    const std::wstring& GetPaginationError() const { return m_paginationError; }
    // Why the page set-up `parameters` would leave no room for the report header, the page footer and one row
    // (or event), or for the date, time and one channel column; empty when it does not.
    std::wstring CheckPageParameters(const CPageParameters& parameters) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    const std::vector<report_PageInfo>& GetPages() const { return m_pages; }
    // Draws page `page` (from 1) with the top-left paper corner at `origin`, on a painter whose unit is 0.1 mm;
    // nothing for a page beyond the last. Throws std::invalid_argument for a page below 1.
    void PrintPage(QPainter& painter, int page, QPoint origin);

    CReportGraphic* GetGraphItem() const { return m_graphItem; }
    void SetGraphItem(CReportGraphic* item) { m_graphItem = item; }

    // The text stored under the id, "[Bad ID]" when there is none.
    std::wstring GetValueText(int id) const;
    void SetValueText(int id, const std::wstring& text) { m_valueTexts[id] = text; }
    // Statistics over the rows of the values of a logical parameter with state 0: "%0.2f", "---" when there is
    // none, and "[MAX]", "[MIN]", "[AVG]" while there are no rows at all.
    std::wstring GetChannelMaximum(int id) const;
    std::wstring GetChannelMinimum(int id) const;
    std::wstring GetChannelAverage(int id) const;
    const CArchTable& GetRows() const { return m_rows; }

    // Every visible band in its design form at its layout position.
    void DrawDesign(QPainter& painter) const;

    const CArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
    // Removes the data items first; stores the name, five bands, the page parameters and the Table and Graph
    // switches.
    void Store(CArchiveWriter& archive) override;
    // Schema 1 skips three values after the name; schemas 0 and 1 keep A4; schemas below 3 have no switches.
    // The event-log bands are made as CreateBands makes them, and the first "[Graph]" of the report footer
    // becomes the graph item. Each band's height is set again as the program sets it, so it lies between its
    // lowest item and the printable height, and the bands are laid out: what loads stores and loads the same.
    // Refuses page parameters with a FindFault and a band that does not name this report as its own.
    void Load(CArchiveReader& archive) override;

private:
    CReport();
    void RecalcPrintableSize();
    // A channel's statistics over the rows, by the first value of state 0 in each row.
    struct ChannelStatistics {
        double maximum = -1.7e308;
        double minimum = 1.7e308;
        double sum = 0;
        int count = 0;
    };
    // The statistics of the id, computed for every id once per change of the rows; null when there are no rows.
    const ChannelStatistics* FindStatistics(int id) const;
    void BuildHeaderRow(int y0);
    void BuildChannelRows(int y0);
    void BuildTable(int y0);
    void BuildEventLog();
    void BuildGraph();
    void SetDeviceTexts(const CDevice& device);
    // Draws the band with its printed area's top-left corner at `point`.
    void PrintBand(QPainter& painter, BandIndex index, QPoint point);
    void SetPageNumber(BandIndex index, int page);
    std::unique_ptr<CReportBand> MakeBand(BandIndex index);

    std::wstring m_name;
    std::unique_ptr<CPageParameters> m_pageParameters;
    int m_printableWidth = 0;
    int m_printableHeight = 0;
    std::array<std::unique_ptr<CReportBand>, kBandCount> m_bands;
    std::wstring m_labelText;
    std::wstring m_serialText;
    CArchTable m_rows;
    std::map<int, std::wstring> m_valueTexts;
    CReportGraphic* m_graphItem = nullptr;
    std::vector<CReportBandItemBase*> m_dataItems;
    int m_extraHeaderHeight = 0;

    std::vector<CDeviceLogic> m_channels;
    std::list<CDBDeviceEventRecord> m_events;
    CTime m_periodStart = 0;
    CTime m_periodEnd = 0;
    std::int32_t m_loggingPeriod = 0;
    mutable std::map<int, ChannelStatistics> m_statistics;
    mutable bool m_statisticsValid = false;
    std::vector<report_PageInfo> m_pages;
    std::wstring m_paginationError;
    // The next row or event FillNextDataRow or FillNextEventRow takes.
    CArchTable::const_iterator m_rowCursor = m_rows.end();
    std::list<CDBDeviceEventRecord>::const_iterator m_eventCursor = m_events.cend();
};
