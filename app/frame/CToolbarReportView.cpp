// The report toolbar's section boxes, channel list and page set-up button, and the report rebuild they start.
#include "app/frame/CToolbarReportView.h"

#include "app/document/CDocumentReport.h"
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CSwitchPane.h"
#include "app/document/CUpdateHint.h"
#include "app/shell/CWaitCursor.h"
#include "app/grids/MyDgChannelList.h"
#include "app/shell/ShellText.h"
#include "devices/CDevice.h"
#include "devices/CDeviceSynchronizeTool.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keys of the caption texts that ShellText looks up; SetTexts reads all of them again after each
// language change.
constexpr std::uint32_t IDS_INCLUDED = 46548;
constexpr std::uint32_t IDS_TABLE = 46549;
constexpr std::uint32_t IDS_EVENT_LOG = 46550;
constexpr std::uint32_t IDS_GRAPH = 46551;
constexpr std::uint32_t IDS_CHANNELS = 46552;
constexpr std::uint32_t IDS_PAGE_SETUP = 46553;
constexpr std::uint32_t IDS_CHANNEL_TABLE = 46554;

// Gives the widget its control number as its object name, in decimal, so kChannelGridId 1036
// becomes "1036".
template <typename T>
T* Numbered(T* widget, int number)
{
    widget->setObjectName(QString::number(number));
    return widget;
}

}

// Members are built in declaration order, so m_channelBox exists before m_channelPlace is made
// inside it; the check boxes and the button get their parents when the layouts below take them.
CToolbarReportView::CToolbarReportView(CKelvaroDoc* document, QWidget* parent)
    : QWidget(parent),
      m_document(document),
      m_table(Numbered(new QCheckBox, kTableId)),
      m_eventLog(Numbered(new QCheckBox, kEventLogId)),
      m_graph(Numbered(new QCheckBox, kGraphId)),
      m_pageSetup(Numbered(new QPushButton, kPageSetupId)),
      m_included(new QGroupBox(this)),
      m_channelBox(new QGroupBox(this)),
      m_channelPlace(Numbered(new QWidget(m_channelBox), kChannelGridId)),
      m_channels(new MyDgChannelList)
{
    auto* includedLayout = new QVBoxLayout(m_included);
    for (QCheckBox* box : {m_table, m_eventLog, m_graph})
        includedLayout->addWidget(box);

    auto* channelsLayout = new QVBoxLayout(m_channelBox);
    channelsLayout->addWidget(m_channelPlace);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_included);
    // Stretch factor 1 gives the channel box all the height the other two rows leave.
    layout->addWidget(m_channelBox, 1);
    layout->addWidget(m_pageSetup);
    // Captions are set once here and again by OnUpdate on a language hint, which leaves checked
    // states and grid rows as they are.
    SetTexts();

    m_channels->setParent(m_channelBox);
    m_channels->AttachGrid(m_channelBox, kChannelGridId);
    // Only kMsgChannelChanged does work; its answer is OnChannelChanged's result. Every other
    // message from the grid answers kHostNothingToDo.
    m_channels->SetHost([this](unsigned message, std::intptr_t) {
        return message == MyDgChannelList::kMsgChannelChanged ? OnChannelChanged() : CDGResizingCtrl::kHostNothingToDo;
    });

    // Each lambda passes its own box so OnSectionBox can tell the sections apart; clicked fires
    // only on user input, so the setChecked calls in InitialUpdate start no rebuild.
    for (QCheckBox* box : {m_table, m_eventLog, m_graph})
        connect(box, &QCheckBox::clicked, this, [this, box] { OnSectionBox(box); });
    // Page set-up reaches the shown view only when the direct parent is a CSwitchPane; otherwise
    // the click does nothing.
    connect(m_pageSetup, &QPushButton::clicked, this, [this] {
        if (auto* pane = qobject_cast<CSwitchPane*>(parentWidget()))
            pane->OnCommand(CSwitchPane::kPageSetupCommand);
    });
    if (m_document != nullptr)
        connect(m_document, &CKelvaroDoc::UpdateHint, this, &CToolbarReportView::OnUpdate);
}

CToolbarReportView::~CToolbarReportView() = default;

// Without a document or report all three boxes start unchecked.
void CToolbarReportView::InitialUpdate()
{
    CDocumentReport* report = m_document != nullptr ? m_document->GetReport() : nullptr;
    m_table->setChecked(report != nullptr && report->IsSectionOn(CDocumentReport::Section::kTable));
    m_eventLog->setChecked(report != nullptr && report->IsSectionOn(CDocumentReport::Section::kEventLog));
    m_graph->setChecked(report != nullptr && report->IsSectionOn(CDocumentReport::Section::kGraph));
    ShowChannels(m_document != nullptr ? m_document->GetCurrentDevice() : nullptr);
}

void CToolbarReportView::SetTexts()
{
    m_table->setText(ShellText(IDS_TABLE));
    m_eventLog->setText(ShellText(IDS_EVENT_LOG));
    m_graph->setText(ShellText(IDS_GRAPH));
    m_pageSetup->setText(ShellText(IDS_PAGE_SETUP));
    m_included->setTitle(ShellText(IDS_INCLUDED));
    m_channelBox->setTitle(ShellText(IDS_CHANNELS));
    m_channelPlace->setWindowTitle(ShellText(IDS_CHANNEL_TABLE));
}

void CToolbarReportView::OnUpdate(const CUpdateHint& hint)
{
    if (hint.Number() == CDocumentServices::kHintCurrentDataReset)
        ShowChannels(hint.Device());
    else if (hint.Number() == CKelvaroDoc::kHintLanguageChanged)
        SetTexts();
}

// m_device is kept so OnChannelChanged walks the same list; rows are cleared first, so a null
// device or a failed load leaves an empty grid. Rows count only archival entries: archival flags
// 1, 0, 1 give rows 0 and 1 for entries 0 and 2.
void CToolbarReportView::ShowChannels(CDevice* device)
{
    m_device = device;
    m_channels->SetRowCount(0);
    if (device != nullptr && CDeviceSynchronizeTool().LoadDeviceLogic(*device)) {
        std::int32_t row = 0;
        for (const CDeviceLogic& logic : device->m_logic) {
            if (logic.m_archival != 0)
                m_channels->AddChannel(row++, QString::fromStdWString(logic.m_showText));
        }
    }
    // Redrawn even when nothing was added, so the previous device's rows disappear.
    m_channels->RedrawAll();
}

void CToolbarReportView::OnSectionBox(QCheckBox* box)
{
    const CWaitCursor wait;
    CDocumentReport* report = m_document != nullptr ? m_document->GetReport() : nullptr;
    if (report == nullptr)
        return;
    // Only the three section boxes are connected, so any box that is neither the table nor the
    // event log box is the graph box.
    const CDocumentReport::Section section = box == m_table      ? CDocumentReport::Section::kTable
                                             : box == m_eventLog ? CDocumentReport::Section::kEventLog
                                                                 : CDocumentReport::Section::kGraph;
    // When clicked fires, isChecked already holds the new state.
    report->SetSectionOn(section, box->isChecked());
    RebuildReport();
}

long CToolbarReportView::OnChannelChanged()
{
    const CWaitCursor wait;
    CDocumentReport* report = m_document != nullptr ? m_document->GetReport() : nullptr;
    if (report == nullptr)
        return CDGResizingCtrl::kHostAborted;
    // The report's channels are rebuilt from nothing. The row counter advances only on archival
    // entries, matching ShowChannels' numbering: with flags 1, 0, 1 and row 1 ticked, entry 2 is
    // added. This holds only while m_device->m_logic is as ShowChannels found it.
    report->RemoveAllChannels();
    if (m_device != nullptr) {
        std::int32_t row = 0;
        for (const CDeviceLogic& logic : m_device->m_logic) {
            if (logic.m_archival == 0)
                continue;
            if (m_channels->IsChannelTicked(row))
                report->AddChannel(logic);
            ++row;
        }
    }
    return RebuildReport();
}

std::int32_t CToolbarReportView::RebuildReport()
{
    // kAbort when the parent is not a CSwitchPane, so nothing rebuilds.
    auto* pane = qobject_cast<CSwitchPane*>(parentWidget());
    return pane != nullptr ? pane->RebuildReport() : CPaneChild::kAbort;
}
