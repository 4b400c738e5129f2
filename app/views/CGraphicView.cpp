// The graph view: a channel per archival parameter, the period's time axis and step, the A4 landscape print.
#include "app/views/CGraphicView.h"

#include "app/document/CKelvaroDoc.h"
#include "app/shell/CPrintSetup.h"
#include "app/views/CShellGraphWnd.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/CDatabaseWaitCursor.h"
#include "app/shell/CWaitCursor.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/MeasurementVocabulary.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <vector>

namespace {

// Time labels: "%H:%M:%S" up to 11 whole hours, "%d.%m - %H:%M" beyond.
constexpr int kTimeFormatTime = 1;
constexpr int kTimeFormatDayTime = 4;
// Compared with whole hours, so a period of 11 h 59 min still gets time-only labels, and 12 h gets
// day and time.
constexpr std::int64_t kLongestTimeLabelHours = 11;

// Logical pixels of the device per `units` of 0.1 mm, rounded as the page's mapping wants it: whole pixels per
// centimetre first.
int DeviceExtent(int dpi, int units)
{
    // Adding 253 rounds up, so 96 dpi (37.8 px/cm) gives 38 and 1200 dpi gives 473.
    const int pixelsPerCm = (dpi * 100 + 253) / 254;
    // A hundred units of 0.1 mm make a centimetre, so 2960 units at 96 dpi give 38 * 2960 / 100 =
    // 1124 pixels.
    return pixelsPerCm * units / 100;
}

}

CGraphicView::CGraphicView(CKelvaroDoc* document, QWidget* parent)
    : QWidget(parent), m_document(document), m_graph(new CShellGraphWnd(this))
{
    // The graph window is named by its number, "318".
    m_graph->setObjectName(QString::number(kGraphWindowId));
    m_graph->setWindowTitle(QStringLiteral("Graph Window"));
    // The graph's first shown time interval is the 60 of m_showInterval.
    m_graph->setShowTimeInterval(static_cast<int>(m_showInterval));
    m_graph->setStaticMode();
    m_graph->setGeometry(rect());
    if (m_document != nullptr)
        connect(m_document, &CKelvaroDoc::UpdateHint, this, &CGraphicView::OnUpdate);
}

CGraphicView::~CGraphicView() = default;

int CGraphicView::ChannelOf(std::int32_t paramId) const
{
    const auto found = m_channelMap.find(paramId);
    return found == m_channelMap.end() ? -1 : found->second;
}

void CGraphicView::resizeEvent(QResizeEvent*)
{
    m_graph->setGeometry(rect());
}

void CGraphicView::OnUpdate(const CUpdateHint& hint)
{
    // A current-data reset rebuilds channels for the hint's device; a language change only renames
    // the axes.
    if (hint.Number() == CDocumentServices::kHintCurrentDataReset)
        BuildChannels(hint.Device());
    else if (hint.Number() == CKelvaroDoc::kHintLanguageChanged)
        SetAxisNames();
}

void CGraphicView::SetAxisNames()
{
    // The stored unit codes let the axes be renamed without reloading the device.
    for (const auto& [axis, unitCode] : m_axisUnits)
        m_graph->setAxisName(axis, QString::fromStdWString(GetMeasureUnitText(unitCode)));
}

void CGraphicView::InitialUpdate()
{
    BuildChannels(m_document != nullptr ? m_document->GetCurrentDevice() : nullptr);
}

void CGraphicView::BuildChannels(CDevice* device)
{
    const CDatabaseWaitCursor wait;
    std::vector<unsigned int> ids(static_cast<std::size_t>(m_graph->getChannelsCount()));
    m_graph->getAllChannelsId(ids);
    // All the channel ids are collected first and then each one is removed, last id first.
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
        m_graph->removeChannel(static_cast<int>(*id), false);
    // The maps are cleared before the device check, so a null device or a failed load leaves no
    // channels mapped.
    m_channelMap.clear();
    m_axisUnits.clear();
    if (device == nullptr)
        return;
    CDeviceSynchronizeTool tool;
    if (!tool.LoadDeviceLogic(*device))
        return;
    m_graph->setTitle(QString::fromStdWString(device->m_serialNo));
    for (const CDeviceLogic& logic : device->m_logic) {
        if (logic.m_archival == 0)
            continue;
        // Only archival parameters get a channel.
        const int channel = m_graph->addChannel(QString::fromStdWString(logic.m_showText), false);
        m_channelMap[logic.m_id] = channel;
        const auto unitCode = static_cast<std::uint16_t>(logic.m_measUnitId);
        const QString axisName = QString::fromStdWString(GetMeasureUnitText(unitCode));
        // Axes are shared by unit name, so two parameters measured in the same unit get one axis.
        int axis = m_graph->getAxisIdByName(axisName);
        if (axis == -1)
            axis = m_graph->addAxis(axisName);
        m_graph->assignAxisToChannel(channel, axis);
        // The unit code is kept per axis for SetAxisNames.
        m_axisUnits[axis] = unitCode;
    }
}

void CGraphicView::BeginPeriod(CTime from, CTime to)
{
    const CWaitCursor wait;
    // The length is taken as seconds, so a 24 h period is 86400, and 86400 / 3600 = 24 > 11 picks
    // day-and-time labels.
    const std::int64_t length = to - from;
    m_showInterval = length;
    m_graph->clear();
    m_graph->resetToAutoscale();
    // The hold and show intervals are both the whole period, so the full period stays on screen.
    m_graph->setHoldTimeInterval(CTimeSpan{length});
    m_graph->setShowTimeInterval(CTimeSpan{length});
    m_graph->setStartShowTime(from);
    m_graph->setTimeFormat(length / 3600 > kLongestTimeLabelHours ? kTimeFormatDayTime : kTimeFormatTime);
    m_graph->prepareData();
}

void CGraphicView::SetLoggingPeriod(std::int32_t halfSeconds)
{
    // A logger whose period is not recorded keeps the step of 1 s.
    const float step = halfSeconds > 0 ? static_cast<float>(halfSeconds) * 0.5f : 1.0f;
    // Only the channels that exist now get the step; channels built later keep theirs until the
    // next load sets it.
    for (const auto& [paramId, channel] : m_channelMap)
        m_graph->setChannelStepTimeInterval(channel, step);
}

void CGraphicView::EndPeriod()
{
    const CWaitCursor wait;
    m_graph->dataReady();
}

void CGraphicView::PreparePrinter(QPrinter& printer)
{
    CPrintSetup::Instance().ApplyTo(printer);
    // Pages 1 to 1, since the graph prints as a single page.
    printer.setFromTo(1, 1);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
}

void CGraphicView::DrawPage(QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    // The painter is saved and restored, so the caller's window and viewport are left as they
    // were.
    painter.save();
    // Logical units of 0.1 mm are mapped onto the device pixels that DeviceExtent computes from
    // the device's dpi.
    painter.setWindow(0, 0, kPageWidth, kPageHeight);
    painter.setViewport(0, 0, DeviceExtent(device->logicalDpiX(), kPageWidth),
                        DeviceExtent(device->logicalDpiY(), kPageHeight));
    m_graph->drawForPrint(this, painter, QRect(0, 0, kPageWidth, kPageHeight));
    painter.restore();
}

void CGraphicView::PrintPage(QPrinter& printer)
{
    QPainter painter;
    // If the painter cannot begin on the printer, nothing is drawn and no error is reported.
    if (painter.begin(&printer))
        DrawPage(painter);
}

void CGraphicView::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    // The page prints only when the dialog is accepted.
    if (CShellHooks::Current().ExecPrintDialog(this, printer))
        PrintPage(printer);
}

void CGraphicView::PrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    // The preview calls back to draw the page each time it needs it.
    CShellHooks::Current().ExecPrintPreview(this, printer, [this](QPrinter& target) { PrintPage(target); });
}
