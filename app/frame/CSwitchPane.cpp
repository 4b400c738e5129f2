// The data area: making its toolbars and views, switching view modes, laying them out and passing a period to them.
#include "app/frame/CSwitchPane.h"

#include "app/shell/CBusyState.h"
#include "app/views/CDeviceLogView.h"
#include "app/shell/CDialogOpeners.h"
#include "app/views/CGraphicView.h"
#include "app/shell/CShellHooks.h"
#include "app/views/CTableView.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "app/frame/CToolbarReportView.h"
#include "app/frame/CToolbarView.h"
#include "app/shell/CWaitCursor.h"
#include "app/shell/ShellText.h"

#include <QAction>
#include <QEvent>

#include <algorithm>

namespace {

// The boxes shown when a toolbar's maker returns no window; a view that fails shows none.
constexpr std::uint32_t IDS_NO_SUMMARY_TOOLBAR = 40028;
constexpr std::uint32_t IDS_NO_REPORT_TOOLBAR = 40029;
constexpr std::uint32_t IDS_NO_ARCHIVE_TOOLBAR = 40030;

// kPlaces is indexed by Place, so its rows must stay in the Place enum's order: the three
// toolbars, then the four views.
struct PlaceInfo {
    int number;
    const char* text;
    // A pointer to a CPaneMakers member, so MakeChild calls the matching maker of the pane's own
    // makers.
    CPaneMakers::Maker CPaneMakers::*maker;
    // The box shown when the maker gives no window; 0 for the views.
    std::uint32_t failureText;
};

// In the order the pane makes them.
constexpr PlaceInfo kPlaces[] = {
    {CSwitchPane::kArchiveToolbarId, "ToolbarViewWindow", &CPaneMakers::archiveToolbar, IDS_NO_ARCHIVE_TOOLBAR},
    {CSwitchPane::kSummaryStripId, "ToolbarMinmaxViewWindow", &CPaneMakers::summaryStrip, IDS_NO_SUMMARY_TOOLBAR},
    {CSwitchPane::kReportToolbarId, "ToolbarReportViewWindow", &CPaneMakers::reportToolbar, IDS_NO_REPORT_TOOLBAR},
    {CSwitchPane::kGraphViewId, "GraphicViewWindow", &CPaneMakers::graphView, 0},
    {CSwitchPane::kTableViewId, "TableViewWindow", &CPaneMakers::tableView, 0},
    {CSwitchPane::kDeviceLogViewId, "DeviceLogViewWindow", &CPaneMakers::deviceLogView, 0},
    {CSwitchPane::kReportViewId, "ReportViewWindow", &CPaneMakers::reportView, 0},
};

// The place of a view whose own window has not been built yet: a blank area of the window colour.
QWidget* MakeEmptyPlace(QWidget* parent, CKelvaroDoc*)
{
    // Filled with the palette's base colour so the empty area does not show through.
    auto* place = new QWidget(parent);
    place->setAutoFillBackground(true);
    place->setBackgroundRole(QPalette::Base);
    return place;
}

}

CPaneMakers CPaneMakers::Defaults()
{
    CPaneMakers makers;
    makers.archiveToolbar = [](QWidget* parent, CKelvaroDoc* document) { return new CToolbarView(document, parent); };
    makers.reportToolbar = [](QWidget* parent, CKelvaroDoc* document) {
        return new CToolbarReportView(document, parent);
    };
    makers.graphView = [](QWidget* parent, CKelvaroDoc* document) { return new CGraphicView(document, parent); };
    makers.summaryStrip = [](QWidget* parent, CKelvaroDoc* document) {
        return new CToolbarMinmaxView(document, parent);
    };
    makers.tableView = [](QWidget* parent, CKelvaroDoc* document) { return new CTableView(document, parent); };
    makers.deviceLogView = [](QWidget* parent, CKelvaroDoc* document) {
        return new CDeviceLogView(document, parent);
    };
    makers.reportView = [](QWidget* parent, CKelvaroDoc* document) {
        // The installed report view is looked for when this maker is called, not when the defaults
        // are built.
        return CDialogOpeners::HasReportView() ? CDialogOpeners::MakeReportView(parent, document)
                                               : MakeEmptyPlace(parent, document);
    };
    return makers;
}

CSwitchPane::CSwitchPane(CKelvaroDoc* document, QWidget* parent, CPaneMakers makers)
    : QWidget(parent), m_document(document), m_makers(std::move(makers))
{
}

CSwitchPane::~CSwitchPane() = default;

QWidget* CSwitchPane::MakeChild(Place place)
{
    // `place` indexes kPlaces directly, so it must be below kPlaceCount.
    const PlaceInfo& info = kPlaces[place];
    const CPaneMakers::Maker& maker = m_makers.*info.maker;
    // An empty maker leaves the place null with no message; a maker that returns null shows the
    // place's box, if it has one.
    if (!maker)
        return nullptr;
    QWidget* child = maker(this, m_document);
    if (child == nullptr) {
        if (info.failureText != 0)
            ShellMessage(this, ShellText(info.failureText), QMessageBox::NoIcon);
        return nullptr;
    }
    // The child's objectName is its number, for example "316" for the graph view; it starts hidden
    // and covers the pane until RecalcLayout places it.
    child->setParent(this);
    child->setObjectName(QString::number(info.number));
    child->setWindowTitle(QString::fromLatin1(info.text));
    child->setGeometry(rect());
    child->hide();
    // InitialUpdate is called only for children that are CPaneChild.
    if (auto* paneChild = dynamic_cast<CPaneChild*>(child))
        paneChild->InitialUpdate();
    return child;
}

void CSwitchPane::CreateViews()
{
    // Places are made in kPlaces order, so all toolbars exist before any view's InitialUpdate
    // runs.
    for (int place = 0; place < kPlaceCount; ++place)
        m_children[place] = MakeChild(static_cast<Place>(place));
    RecalcLayout();
    ShowMode(m_initialMode, ViewOfMode(m_initialMode));
}

CSwitchPane::Place CSwitchPane::ViewOfMode(int mode)
{
    // Any mode outside 2 to 4, such as 0 or 5, maps to the graph view.
    switch (mode) {
    case kTableMode:
        return kTableView;
    case kDeviceLogMode:
        return kDeviceLogView;
    case kReportMode:
        return kReportView;
    default:
        return kGraphView;
    }
}

QWidget* CSwitchPane::ShowMode(int mode, Place view)
{
    QWidget* shown = m_children[view];
    // When the view is missing, nothing is hidden or shown and the current mode stays as it was.
    if (shown == nullptr)
        return nullptr;
    // Every child is hidden, then the archive toolbar is shown, then the report toolbar in mode 4
    // or the summary strip in any other mode, and finally the view.
    for (QWidget* child : m_children) {
        if (child != nullptr)
            child->hide();
    }
    if (m_children[kArchiveToolbar] != nullptr)
        m_children[kArchiveToolbar]->show();
    QWidget* companion = mode == kReportMode ? m_children[kReportToolbar] : m_children[kSummaryStrip];
    if (companion != nullptr)
        companion->show();
    shown->show();
    // ModeChanged is emitted only for a real change, so showing the same mode again emits nothing.
    const bool changed = m_currentMode != mode;
    m_currentMode = mode;
    if (changed)
        emit ModeChanged(mode);
    return shown;
}

QWidget* CSwitchPane::ShowGraph()
{
    return ShowMode(kGraphMode, kGraphView);
}

QWidget* CSwitchPane::ShowTable()
{
    return ShowMode(kTableMode, kTableView);
}

QWidget* CSwitchPane::ShowDeviceLog()
{
    return ShowMode(kDeviceLogMode, kDeviceLogView);
}

QWidget* CSwitchPane::ShowReport()
{
    return ShowMode(kReportMode, kReportView);
}

QWidget* CSwitchPane::CurrentView() const
{
    return m_children[ViewOfMode(m_currentMode)];
}

CGraphicView* CSwitchPane::GraphView() const
{
    // qobject_cast returns null when the graph place is empty or holds another widget type.
    return qobject_cast<CGraphicView*>(m_children[kGraphView].data());
}

int CSwitchPane::CommandOfMode(int mode)
{
    switch (mode) {
    case kGraphMode:
        return kViewGraphCommand;
    case kTableMode:
        return kViewTableCommand;
    case kDeviceLogMode:
        return kViewDeviceLogCommand;
    case kReportMode:
        return kViewReportCommand;
    default:
        return 0;
    }
}

QWidget* CSwitchPane::RunViewCommand(int command)
{
    // Each mode from 1 to 4 is tried; for example 32794 matches mode 4 and shows the report view.
    for (int mode = kGraphMode; mode <= kReportMode; ++mode) {
        if (CommandOfMode(mode) == command) {
            const CWaitCursor wait;
            return ShowMode(mode, ViewOfMode(mode));
        }
    }
    return nullptr;
}

void CSwitchPane::ConnectViewAction(QAction* action)
{
    // The action's data must hold one of the four view commands; any other value never gets the
    // check mark.
    const int command = action->data().toInt();
    action->setCheckable(true);
    action->setChecked(CommandOfMode(m_currentMode) == command);
    connect(action, &QAction::triggered, this, [this, action, command] {
        RunViewCommand(command);
        // A mode whose view does not exist keeps the mark where it was.
        action->setChecked(CommandOfMode(m_currentMode) == command);
    });
    // The check mark also follows mode changes made through other actions or the Show methods.
    connect(this, &CSwitchPane::ModeChanged, action,
            [action, command](int mode) { action->setChecked(CommandOfMode(mode) == command); });
}

void CSwitchPane::RecalcLayout()
{
    const int w = width();
    const int h = height();
    QWidget* strip = m_children[kSummaryStrip];
    // The strip's height is its sizeHint height, so the strip decides how much room the views lose
    // at the bottom.
    const int s = strip != nullptr ? std::max(0, strip->sizeHint().height()) : 0;
    const int top = kArchiveToolbarHeight;
    const auto place = [this](Place at, int left, int y, int width, int height) {
        if (QWidget* child = m_children[at]) {
            // Sizes below zero become 0 when the pane is smaller than its toolbars.
            child->setGeometry(left, y, std::max(0, width), std::max(0, height));
            child->update();
        }
    };
    // For example, with w=800, h=600 and s=98: the archive toolbar gets 0,0,800x90, the strip
    // 0,502,800x98, the report toolbar 0,90,155x510, each of the other views 0,90,800x412, and the
    // report view 155,90,645x510.
    place(kArchiveToolbar, 0, 0, w, top);
    // The strip is placed even while it is hidden in report mode; the report toolbar and report
    // view reach the bottom edge because the strip is not shown then.
    place(kSummaryStrip, 0, h - s, w, s);
    place(kReportToolbar, 0, top, kReportToolbarWidth, h - top);
    for (Place view : {kGraphView, kTableView, kDeviceLogView})
        place(view, 0, top, w, h - s - top);
    place(kReportView, kReportToolbarWidth, top, w - kReportToolbarWidth, h - top);
}

void CSwitchPane::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, then every child is placed again for the new size.
    QWidget::resizeEvent(event);
    RecalcLayout();
}

bool CSwitchPane::event(QEvent* event)
{
    // A child whose wanted size changed (the summary strip's height) asks its parent to lay out again.
    if (event->type() == QEvent::LayoutRequest)
        RecalcLayout();
    return QWidget::event(event);
}

CPaneChild* CSwitchPane::ChildAt(Place place) const
{
    return dynamic_cast<CPaneChild*>(m_children[place].data());
}

void CSwitchPane::BeginPeriod(CTime from, CTime to)
{
    // A start reaches the summary strip first; EndPeriod sends its end to the strip last, after
    // the views.
    for (Place place : {kSummaryStrip, kGraphView, kTableView, kDeviceLogView, kReportView}) {
        if (CPaneChild* child = ChildAt(place))
            child->BeginPeriod(from, to);
    }
    // The load's reads wait on this thread, which paints nothing meanwhile: while the database is waited for, or
    // its failure told, the shown children must already show the new load, not the one before.
    repaint();
}

void CSwitchPane::SetLoggingPeriod(std::int32_t halfSeconds)
{
    for (Place place : {kSummaryStrip, kGraphView, kTableView, kDeviceLogView, kReportView}) {
        if (CPaneChild* child = ChildAt(place))
            child->SetLoggingPeriod(halfSeconds);
    }
}

void CSwitchPane::EndPeriod()
{
    for (Place place : {kGraphView, kTableView, kDeviceLogView, kReportView, kSummaryStrip}) {
        if (CPaneChild* child = ChildAt(place))
            child->EndPeriod();
    }
}

void CSwitchPane::AddEvent(const CDBDeviceEventRecord& event)
{
    // Events go only to the device log and report views; the strip and the graph and table views
    // receive none.
    for (Place place : {kDeviceLogView, kReportView}) {
        if (CPaneChild* child = ChildAt(place))
            child->AddEvent(event);
    }
}

bool CSwitchPane::OnCommand(int command)
{
    if (command == kRecalcLayoutCommand) {
        RecalcLayout();
        return true;
    }
    if (command == kPageSetupCommand) {
        // Page set-up goes to the current mode's view if it is a CPaneChild; the command counts as
        // handled even when no view takes it.
        if (CPaneChild* view = ChildAt(ViewOfMode(m_currentMode)))
            view->PageSetup();
        return true;
    }
    return false;
}

void CSwitchPane::Print()
{
    if (CPaneChild* view = ChildAt(ViewOfMode(m_currentMode)))
        view->Print();
}

void CSwitchPane::PrintPreview()
{
    if (CPaneChild* view = ChildAt(ViewOfMode(m_currentMode)))
        view->PrintPreview();
}

std::int32_t CSwitchPane::RebuildReport()
{
    QWidget* view = CurrentView();
    // With no current view the answer is kAbort; a view that is not a CPaneChild answers 0.
    if (view == nullptr)
        return CPaneChild::kAbort;
    CPaneChild* child = dynamic_cast<CPaneChild*>(view);
    return child != nullptr ? child->RebuildReport() : 0;
}

bool CSwitchPane::RecreateViews()
{
    // While busy, the call returns false and changes nothing.
    if (CBusyState::Instance().RefuseChange(QStringLiteral("RecreateViews")))
        return false;
    // The archive toolbar is a form of fixed texts: it is made anew and keeps its period. The views, the summary
    // strip and the report toolbar hold what is loaded and chosen; they stay and take the new language's texts from
    // the document's hint 10002.
    QWidget* old = m_children[kArchiveToolbar];
    // The period is read from the old toolbar before it is replaced, and only if that toolbar is a
    // CPaneChild.
    std::optional<CArchivePeriodValues> period;
    if (CPaneChild* toolbar = ChildAt(kArchiveToolbar))
        period = toolbar->PeriodValues();
    // The old toolbar is hidden but not deleted until the new one is stored in its place.
    if (old != nullptr)
        old->hide();
    QWidget* made = MakeChild(kArchiveToolbar);
    if (period) {
        if (auto* toolbar = dynamic_cast<CPaneChild*>(made))
            toolbar->SetPeriodValues(*period);
    }
    // If MakeChild returned null, the archive place stays empty and the period is lost.
    m_children[kArchiveToolbar] = made;
    delete old;
    RecalcLayout();
    // Showing the current mode again makes the new toolbar visible; since the mode does not
    // change, no ModeChanged is emitted.
    ShowMode(m_currentMode, ViewOfMode(m_currentMode));
    return true;
}
