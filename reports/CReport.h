// CReport: a printable band report, its page, bands, data and archive form.
#pragma once

#include "database/CArchTable.h"
#include "foundation/CArchiveClass.h"
#include "reports/CPageParameters.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CReportBand;
class CReportBandItemBase;
class CReportGraphic;
class QPainter;

// Owns its page parameters and seven bands (and through them every item and the graph window). Sizes in 0.1 mm.
// UI thread only.
class CReport : public CArchivable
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

    // A4 with margins of 100, every section off, and the seven bands.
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
    void SetPageParameters(const CPageParameters& parameters);
    // Does nothing when the size is the current one.
    void SetPaperSize(int width, int height);
    CPageParameters GetPageParameters() const { return *m_pageParameters; }
    int GetPrintableWidth() const { return m_printableWidth; }
    int GetPrintableHeight() const { return m_printableHeight; }
    void SetBandsWidth();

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
    CArchTable& GetRows() { return m_rows; }

    // Every visible band in its design form at its layout position.
    void DrawDesign(QPainter& painter) const;

    const CArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
    // Removes the data items first; stores the name, five bands, the page parameters and the Table and Graph
    // switches.
    void Store(CArchiveWriter& archive) override;
    // Schema 1 skips three values after the name; schemas 0 and 1 keep A4; schemas below 3 have no switches.
    // The event-log bands are made as CreateBands makes them, and the first "[Graph]" of the report footer
    // becomes the graph item.
    void Load(CArchiveReader& archive) override;

private:
    CReport();
    void RecalcPrintableSize();
    // Sums and counts the channel's values of state 0; false when there are no rows.
    bool ScanChannel(int id, double& maximum, double& minimum, double& sum, int& count) const;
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
};
