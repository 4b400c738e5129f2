// The report view: pages drawn in a scrolled column, reloaded with the current logger, keys, printing, page set-up.
#include "reports/CReportView.h"

#include "app/document/CKelvaroDoc.h"
#include "app/shell/CPrintSetup.h"
#include "app/shell/CShellHooks.h"
#include "app/document/CUpdateHint.h"
#include "app/shell/CDatabaseWaitCursor.h"
#include "app/shell/CWaitCursor.h"
#include "foundation/ResourceStrings.h"
#include "reports/CReport.h"
#include "reports/CReportPageSetupDialog.h"
#include "reports/ReportPrinting.h"

#include <QKeyEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBackground(128, 128, 128);
const QColor kPage(255, 255, 255);

}

CReportView::CReportView(CKelvaroDoc* document, QWidget* parent) : QAbstractScrollArea(parent), m_document(document)
{
    // Strong focus lets the view receive the keys that keyPressEvent scrolls with.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole viewport itself, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_document != nullptr)
        connect(m_document, &CKelvaroDoc::UpdateHint, this, &CReportView::OnUpdate);
}

CReportView::~CReportView() = default;

CReport* CReportView::Report() const
{
    return m_document != nullptr ? dynamic_cast<CReport*>(m_document->GetReport()) : nullptr;
}

// Pixels per paper unit. Scroll bar values and page sizes are in paper units and are multiplied by
// this to get pixels.
double CReportView::Scale() const
{
    return viewport()->logicalDpiY() / 254.0;
}

void CReportView::InitialUpdate()
{
    ReloadForDevice(m_document != nullptr ? m_document->GetCurrentDevice() : nullptr);
}

void CReportView::OnUpdate(const CUpdateHint& hint)
{
    CReport* report = Report();
    CDevice* current = m_document->GetCurrentDevice();
    switch (hint.Number()) {
    case CDocumentServices::kHintCurrentDataReset:
        // Only a reset whose hint names no connection reloads the report, for the device the hint
        // carries.
        if (hint.Connected() == nullptr)
            ReloadForDevice(hint.Device());
        break;
    case CKelvaroDoc::kHintLanguageChanged:
        // The loaded data stays; only its texts change.
        if (report != nullptr) {
            const CWaitCursor wait;
            report->ReloadTexts(current);
            // Changed texts can wrap differently, so the pages are counted again.
            UpdateLayout();
        }
        break;
    case CDocumentServices::kHintDeviceSynchronized:
        // The current logger's label or row changed: the header shows it, the loaded data stays.
        if (report != nullptr && current != nullptr && hint.Device() == current) {
            report->ShowDeviceTexts(*current);
            Redraw();
        }
        break;
    default:
        break;
    }
}

void CReportView::Redraw()
{
    // Dropping the cache makes the next paintEvent draw the visible pages again.
    m_cache = QImage();
    viewport()->update();
}

void CReportView::ReloadForDevice(CDevice* device)
{
    CReport* report = Report();
    if (report == nullptr)
        return;
    const CDatabaseWaitCursor wait;
    report->ReloadForDevice(device);
    UpdateLayout();
}

// Data arrives in three steps: BeginPeriod, then AddEvent for each event, then EndPeriod, which
// marks the data ready and paginates.
void CReportView::BeginPeriod(CTime from, CTime to)
{
    if (CReport* report = Report())
        report->BeginPeriod(from, to);
    UpdateLayout();
}

void CReportView::SetLoggingPeriod(std::int32_t halfSeconds)
{
    if (CReport* report = Report()) {
        report->SetLoggingPeriod(halfSeconds);
        report->ReloadData();
    }
}

void CReportView::AddEvent(const CDBDeviceEventRecord& event)
{
    if (CReport* report = Report())
        report->AddEvent(event);
}

void CReportView::EndPeriod()
{
    if (CReport* report = Report())
        report->DataReady();
    UpdateLayout();
}

void CReportView::UpdateLayout()
{
    CReport* report = Report();
    m_pageCount = 0;
    m_paperWidth = 0;
    m_paperHeight = 0;
    if (report != nullptr) {
        report->Paginate();
        m_pageCount = report->GetPageCount();
        m_paperWidth = report->GetPageParameters().m_paperWidth;
        m_paperHeight = report->GetPageParameters().m_paperHeight;
    }
    m_totalWidth = m_paperWidth;
    // A gap of kGap lies above every page plus one more below the last, so n pages take n x paper
    // height + (n + 1) x kGap. With no pages the column is one gap high.
    m_totalHeight = m_pageCount * m_paperHeight + kGap * (m_pageCount + 1);
    UpdateScrollBars();
    Redraw();
}

void CReportView::UpdateScrollBars()
{
    const double scale = Scale();
    // The viewport's size is converted to paper units so it can be compared with the column's
    // size.
    const int clientWidth = static_cast<int>(viewport()->width() / scale);
    const int clientHeight = static_cast<int>(viewport()->height() / scale);
    QScrollBar& horizontal = *horizontalScrollBar();
    QScrollBar& vertical = *verticalScrollBar();
    // The range ends where the column's far edge meets the viewport's edge. A viewport larger than
    // the column gets a range of 0.
    horizontal.setRange(0, std::max(0, m_totalWidth - clientWidth));
    horizontal.setPageStep(std::max(1, m_paperWidth));
    horizontal.setSingleStep(std::max(1, m_paperWidth / 10));
    vertical.setRange(0, std::max(0, m_totalHeight - clientHeight));
    // A page step is a page with its gap. The arrows move a tenth of the width or an eightieth of
    // the page step, and every step is at least 1 unit.
    vertical.setPageStep(std::max(1, m_paperHeight + kGap));
    vertical.setSingleStep(std::max(1, (m_paperHeight + kGap) / 80));
}

void CReportView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges depend on the viewport's size.
    UpdateScrollBars();
}

void CReportView::scrollContentsBy(int, int)
{
    // Only a repaint is needed, because paintEvent places the cache from the scroll bar values.
    viewport()->update();
}

void CReportView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar& vertical = *verticalScrollBar();
    QScrollBar& horizontal = *horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageUp:
        vertical.triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        vertical.triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        vertical.triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        vertical.triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    case Qt::Key_Up:
        vertical.triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        vertical.triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
        horizontal.triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontal.triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    default:
        // Other keys go to the base class and are not accepted here.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CReportView::DrawPages(int first, int last)
{
    // Requires a report; paintEvent calls this only after checking that one exists.
    CReport& report = *Report();
    const double scale = Scale();
    const int step = m_paperHeight + kGap;
    const int height = kGap + (last - first + 1) * step;
    // The cache covers pages first to last, each with the gap above it, in pixels rounded up.
    m_cache = QImage(static_cast<int>(std::ceil(m_paperWidth * scale)), static_cast<int>(std::ceil(height * scale)),
                     QImage::Format_RGB32);
    // Gives the image the viewport's resolution, so GetDrawFont and the caption font see the same
    // dots per inch as on screen. At 96 dpi this gives 3779 dots per metre.
    m_cache.setDotsPerMeterX(viewport()->logicalDpiX() * 10000 / 254);
    m_cache.setDotsPerMeterY(viewport()->logicalDpiY() * 10000 / 254);
    m_cache.fill(kBackground);
    m_cacheFirst = first;
    m_cacheLast = last;

    QPainter painter(&m_cache);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    QFont captionFont(QStringLiteral("Arial"));
    // Divided by the resolution like GetDrawFont's sizes, so the painter's scale does not enlarge
    // the caption.
    captionFont.setPointSizeF(3048.0 / m_cache.logicalDpiY());
    captionFont.setBold(true);
    captionFont.setItalic(true);
    int y = 0;
    for (int page = first; page <= last; ++page) {
        const QRect gap(0, y, m_paperWidth, kGap);
        painter.fillRect(gap, kBackground);
        painter.setFont(captionFont);
        painter.setPen(Qt::white);
        painter.drawText(gap, Qt::AlignCenter, QString::fromStdWString(FormatResourceString(40060, page, m_pageCount)));
        y += kGap;
        const QRect paper(0, y, m_paperWidth, m_paperHeight);
        painter.fillRect(paper, kPage);
        painter.save();
        // The clip keeps the report's drawing off the gaps. The restore removes the clip before
        // the frame and the next caption are drawn.
        painter.setClipRect(paper);
        report.PrintPage(painter, page, QPoint(0, y));
        painter.restore();
        // A pen 2 pixels wide, inset by one pixel so the whole stroke lies inside the paper.
        painter.setPen(QPen(Qt::black, 2 / scale));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(paper).adjusted(1 / scale, 1 / scale, -1 / scale, -1 / scale));
        y += m_paperHeight;
    }
}

void CReportView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), kBackground);
    CReport* report = Report();
    if (report == nullptr)
        return;
    // With no pages, only the report's pagination error, if it has one, is shown on the grey
    // background.
    if (m_pageCount == 0) {
        if (!report->GetPaginationError().empty()) {
            painter.setPen(Qt::white);
            painter.drawText(viewport()->rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                             QString::fromStdWString(report->GetPaginationError()));
        }
        return;
    }
    const double scale = Scale();
    const int clientWidth = static_cast<int>(viewport()->width() / scale);
    const int clientHeight = static_cast<int>(viewport()->height() / scale);
    // A column narrower or shorter than the viewport is centred in it.
    const int xOffset = clientWidth > m_totalWidth ? (clientWidth - m_totalWidth) / 2 : 0;
    const int yOffset = clientHeight > m_totalHeight ? (clientHeight - m_totalHeight) / 2 : 0;
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    const int step = m_paperHeight + kGap;
    // These are the pages visible at the scroll position, both clamped to the page count. With a
    // step of 3000, top at 4500 and a viewport 2000 high, first = 1 + 1 = 2 and last = 1 + 6500 /
    // 3000 = 3.
    const int first = std::min(1 + top / step, m_pageCount);
    const int last = std::min(1 + (top + clientHeight) / step, m_pageCount);
    // The cache is kept while it still covers every visible page, so scrolling within it only
    // moves the image.
    if (m_cache.isNull() || first < m_cacheFirst || last > m_cacheLast)
        DrawPages(first, last);
    const double x = (xOffset - left) * scale;
    // The cache starts at the gap above page m_cacheFirst, which lies (m_cacheFirst - 1) steps
    // down the column.
    const double y = (yOffset + (m_cacheFirst - 1) * step - top) * scale;
    // The position is rounded so the cached image is drawn at a whole pixel.
    painter.drawImage(QPointF(std::round(x), std::round(y)), m_cache);
}

void CReportView::PreparePrinter(QPrinter& printer) const
{
    // The shared print set-up is applied first, so the page size and orientation set below
    // override it.
    CPrintSetup::Instance().ApplyTo(printer);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const CReport* report = Report();
    // Portrait unless there is a report whose paper is at least as wide as it is tall.
    const bool portrait = report == nullptr
                          || report->GetPageParameters().m_paperHeight > report->GetPageParameters().m_paperWidth;
    printer.setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer.setFromTo(1, std::max(1, m_pageCount));
}

bool CReportView::PrintPages(QPrinter& printer)
{
    CReport* report = Report();
    if (report == nullptr || m_pageCount == 0)
        return false;
    int from = 1;
    int to = m_pageCount;
    // Only an explicit range with a first page narrows printing. A last page of 0 means the
    // report's last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(m_pageCount, printer.toPage() > 0 ? printer.toPage() : m_pageCount);
    }
    const bool printed = PrintReportPages(*report, printer, from, to);
    // Drawing left the value texts of the last row printed.
    report->ResetValues();
    UpdateLayout();
    return printed;
}

void CReportView::Print()
{
    if (Report() == nullptr)
        return;
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    if (!CShellHooks::Current().ExecPrintDialog(this, printer))
        return;
    PrintPages(printer);
}

void CReportView::PrintPreview()
{
    if (Report() == nullptr)
        return;
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    // The preview draws through PrintPages into the printer it passes to the lambda.
    CShellHooks::Current().ExecPrintPreview(this, printer, [this](QPrinter& target) { PrintPages(target); });
}

std::int32_t CReportView::OnRebuildReport()
{
    if (CReport* report = Report()) {
        const CWaitCursor wait;
        report->BuildDataSections();
        UpdateLayout();
    }
    // Returns 0 whether or not there was a report.
    return 0;
}

void CReportView::OnPageSetup()
{
    CReport* report = Report();
    if (report == nullptr) {
        // Without a report, an error message is shown instead of the dialog.
        ShellMessage(this, QString::fromStdWString(LoadResourceString(40023)), QMessageBox::Critical);
        return;
    }
    CReportPageSetupDialog dialog(
        report->GetPageParameters(),
        [report](const CPageParameters& parameters) { return report->CheckPageParameters(parameters); }, this);
    if (CShellHooks::Current().ExecDialog(dialog) != QDialog::Accepted)
        return;
    // Only accepted parameters reach the report, and the view then paginates again with them.
    report->SetPageParameters(dialog.Parameters());
    UpdateLayout();
}
