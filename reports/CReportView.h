// CReportView: the document's report as a column of pages, with printing, print preview and page set-up.
#pragma once

#include "app/views/CPaneChild.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <cstdint>

class CDevice;
class CKelvaroDoc;
class CReport;
class CUpdateHint;
class QPrinter;

// The switch pane's report place. Logical unit 0.1 mm: scroll positions and steps are in it, and one unit is
// logicalDpi / 254 screen pixels. Pages are drawn once into a cached image of the visible pages, reused while the
// user scrolls within them and dropped at every layout, page set-up, end of printing and change of the logger's label
// (hint 10108, which the header shows at once; the loaded data stays). A language change (hint 10002) puts the
// report's texts in the new language and lays it out again, keeping the loaded data. The report belongs to the
// document and is looked up at each use. User-interface thread only.
class CReportView : public QAbstractScrollArea, public CPaneChild
{
    Q_OBJECT

public:
    static constexpr int kGap = 100;
    // The number of the page set-up dialog.
    static constexpr int kPageSetupDialogId = 57605;

    // `document` may be null; it must outlive the view.
    explicit CReportView(CKelvaroDoc* document, QWidget* parent = nullptr);
    ~CReportView() override;

    // The document's report; null without one.
    CReport* Report() const;

    // Loads the logger (null: none) into the report, lays it out, under the wait cursor.
    void ReloadForDevice(CDevice* device);
    // Paginates and sets the scroll sizes; the cached image is dropped.
    void UpdateLayout();
    // The rebuild request of the report toolbar: the data sections, then the layout. Returns 0.
    std::int32_t OnRebuildReport();
    // The page set-up dialog; "Not specified report" without a report.
    void OnPageSetup();

    // Prints the pages the view shows on `printer`, which the caller has set up and chosen: the same page breaks and
    // page count, the paper laid on the sheet as PlacePrintedPage places it. False when there are no pages or the
    // painter cannot start.
    bool PrintPages(QPrinter& printer);
    // The printer of the print set-up, on A4 in the orientation of the report's paper, the whole page range.
    void PreparePrinter(QPrinter& printer) const;

    int PageCount() const { return m_pageCount; }
    int TotalWidth() const { return m_totalWidth; }
    int TotalHeight() const { return m_totalHeight; }
    // Screen pixels per logical unit.
    double Scale() const;

    void InitialUpdate() override;
    // The report emptied for the period and laid out at once: no page of the load before stays.
    void BeginPeriod(CTime from, CTime to) override;
    // Into the header and the graph's step.
    void SetLoggingPeriod(std::int32_t halfSeconds) override;
    void AddEvent(const CDBDeviceEventRecord& event) override;
    void EndPeriod() override;
    void PageSetup() override { OnPageSetup(); }
    void Print() override;
    void PrintPreview() override;
    std::int32_t RebuildReport() override { return OnRebuildReport(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void OnUpdate(const CUpdateHint& hint);
    // The pages are drawn again at the next paint.
    void Redraw();
    // Scroll-bar ranges for the viewport's size in logical units.
    void UpdateScrollBars();
    // Draws pages `first` to `last` with the gaps around them into a new cached image.
    void DrawPages(int first, int last);

    CKelvaroDoc* m_document;
    int m_pageCount = 0;
    int m_totalWidth = 0;
    int m_totalHeight = 0;
    int m_paperWidth = 0;
    int m_paperHeight = 0;
    QImage m_cache;
    int m_cacheFirst = 0;
    int m_cacheLast = 0;
};
