// CReportGraphic: the graph item of a report, an embedded graph window that only prints.
#include "reports/CReportGraphic.h"

#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"
#include "graphlib/CQuorGraphWnd.h"
#include "reports/ReportPainting.h"

#include <QPainter>

#include <utility>
#include <vector>

namespace {

constexpr int kShortDayMonthFormat = 4;

}

// The class record names CReportBandItemBase's record as its base, and its lambda builds an empty
// item for Load to fill.
const CArchiveClass CReportGraphic::kArchiveClass = {
    "CReportGraphic", 1, &CReportBandItemBase::kArchiveClass,
    [] { return std::unique_ptr<CArchivable>(new CReportGraphic); }};

// SetupGraph dereferences m_graph, so both constructors create the graph in the initializer list
// before calling it.
CReportGraphic::CReportGraphic() : m_graph(std::make_unique<CQuorGraphWnd>())
{
    SetupGraph();
}

CReportGraphic::CReportGraphic(QPoint position, QSize size, std::wstring caption, std::wstring name)
    : CReportBandItemBase(position, size, std::move(caption), std::move(name)), m_graph(std::make_unique<CQuorGraphWnd>())
{
    SetupGraph();
}

CReportGraphic::~CReportGraphic() = default;

void CReportGraphic::SetupGraph()
{
    m_graph->setStaticMode();
    m_graph->setTitle(QString::fromStdWString(m_caption));
    m_graph->setTitleShow(true);
    m_graph->setTitleColor(0);
    m_graph->setTimeFormat(kShortDayMonthFormat);
    // Setting up again (after loading) keeps the one axis.
    const QString axisName = QStringLiteral("Default axis");
    // The axis is looked up by name first, because Load runs SetupGraph on a graph that already
    // has it; a negative id means none was found, and only then is one added.
    m_axisId = m_graph->getAxisIdByName(axisName);
    if (m_axisId < 0)
        m_axisId = m_graph->addAxis(axisName);
    m_graph->setAxisNameShow(m_axisId, false);
    m_graph->setAxisColor(m_axisId, 0);
}

void CReportGraphic::AddChannel(int logicParamId, const std::wstring& name, float stepSeconds)
{
    // The graph's own channel id, not logicParamId, is what the graph's other calls take, so the
    // map records it for FindChannel.
    const int channel = m_graph->addChannel(QString::fromStdWString(name), false);
    m_graph->assignAxisToChannel(channel, m_axisId);
    m_graph->setChannelStepTimeInterval(channel, stepSeconds);
    m_channelIds[logicParamId] = channel;
}

void CReportGraphic::SetPeriod(CTime start, CTime end)
{
    // Hold and show intervals are both the whole period, so the plot spans exactly start to end;
    // e.g. a 24 h period keeps and shows 24 h of points from start.
    const CTimeSpan span{end - start};
    m_graph->setHoldTimeInterval(span);
    m_graph->setShowTimeInterval(span);
    m_graph->setStartShowTime(start);
}

void CReportGraphic::RemoveAllChannels()
{
    // All ids are fetched into a vector sized to the channel count before any removal, so removing
    // does not change the list being walked. Clearing the map afterwards makes FindChannel return
    // -1 for every id.
    std::vector<unsigned int> ids(static_cast<std::size_t>(m_graph->getChannelsCount()));
    m_graph->getAllChannelsId(ids);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        m_graph->removeChannel(static_cast<int>(*it), false);
    m_channelIds.clear();
}

int CReportGraphic::FindChannel(int logicParamId) const
{
    const auto found = m_channelIds.find(logicParamId);
    return found == m_channelIds.end() ? -1 : found->second;
}

void CReportGraphic::Draw(QPainter& painter, QPoint origin) const
{
    if (!m_visible)
        return;
    // Item positions are relative to their band, and origin shifts them to where the band is
    // drawn.
    const QRectF rect(m_x + origin.x(), m_y + origin.y(), m_width, m_height);
    painter.fillRect(rect, Qt::white);
    FrameRect(painter, rect, 2);
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(ArialOfSize(30));
    painter.drawText(rect.adjusted(5, 5, -5, -5), Qt::AlignCenter, QString::fromStdWString(m_name));
    painter.restore();
    if (m_selected)
        DrawHandles(painter, origin);
}

// The real graph is drawn here instead of the design box; as in Draw, a hidden item prints
// nothing.
void CReportGraphic::Print(QPainter& painter, QPoint origin)
{
    if (!m_visible)
        return;
    // The graph window was never created, so no window stands in for it while it draws.
    m_graph->drawForPrint(nullptr, painter, QRect(m_x + origin.x(), m_y + origin.y(), m_width, m_height));
}

void CReportGraphic::Store(CArchiveWriter& archive)
{
    // Base fields come first, then this class's tag, and Load reads them back in the same order.
    CReportBandItemBase::Store(archive);
    archive.WriteClass(kArchiveClass);
}

void CReportGraphic::Load(CArchiveReader& archive)
{
    CReportBandItemBase::Load(archive);
    archive.ReadClass(kArchiveClass);
    // SetupGraph runs after the base has loaded m_caption, so the graph title matches the loaded
    // caption.
    SetupGraph();
}
