// The main frame's client: four view modes over the data views and toolbars of the current data logger.
#pragma once

#include "app/views/CPaneChild.h"
#include "foundation/CTime.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class CDBDeviceEventRecord;
class CGraphicView;
class CKelvaroDoc;
class QAction;

// How the pane makes each of its toolbars and views; an empty maker leaves that place without a window.
struct CPaneMakers {
    using Maker = std::function<QWidget*(QWidget* parent, CKelvaroDoc* document)>;

    Maker archiveToolbar;
    Maker summaryStrip;
    Maker reportToolbar;
    Maker graphView;
    Maker tableView;
    Maker deviceLogView;
    Maker reportView;

    // The program's own: the archive and report toolbars, the summary strip, the graph, table and device log
    // views, the report view the report folder installed (an empty place until it does).
    static CPaneMakers Defaults();
};

// Holds three toolbars and four views, each a child whose number is its objectName, and shows one mode at a time:
// the archive toolbar across the top in every mode, the summary strip at the bottom in modes 1 to 3, the report
// toolbar at the left in mode 4. A child that is a CPaneChild takes part in period loads and in the report
// toolbar's requests. User-interface thread only.
class CSwitchPane : public QWidget
{
    Q_OBJECT

public:
    enum Mode { kGraphMode = 1, kTableMode = 2, kDeviceLogMode = 3, kReportMode = 4 };
    // The places, by their numbers.
    static constexpr int kArchiveToolbarId = 324;
    static constexpr int kSummaryStripId = 192;
    static constexpr int kReportToolbarId = 191;
    static constexpr int kGraphViewId = 316;
    static constexpr int kTableViewId = 302;
    static constexpr int kDeviceLogViewId = 326;
    static constexpr int kReportViewId = 189;
    // The main frame's view commands.
    static constexpr int kViewGraphCommand = 32789;
    static constexpr int kViewTableCommand = 32790;
    static constexpr int kViewDeviceLogCommand = 32791;
    static constexpr int kViewReportCommand = 32794;
    // Commands the pane handles: the summary strip's height changed; page set-up.
    static constexpr int kRecalcLayoutCommand = 1081;
    static constexpr int kPageSetupCommand = 57605;
    // The report toolbar's rebuild request (WM_USER+6).
    static constexpr int kRebuildReportMessage = 0x0400 + 6;
    static constexpr int kArchiveToolbarHeight = 90;
    static constexpr int kReportToolbarWidth = 155;

    // `document` may be null; it must outlive the pane.
    explicit CSwitchPane(CKelvaroDoc* document, QWidget* parent = nullptr,
                         CPaneMakers makers = CPaneMakers::Defaults());
    ~CSwitchPane() override;

    // Makes the toolbars, then the views, lays them out and shows the initial mode. Once.
    void CreateViews();

    // Switch the mode; the view shown, or null, and nothing changed, when that view does not exist.
    QWidget* ShowGraph();
    QWidget* ShowTable();
    QWidget* ShowDeviceLog();
    QWidget* ShowReport();
    int CurrentMode() const { return m_currentMode; }
    // The view of the current mode; null when it does not exist.
    QWidget* CurrentView() const;

    // A view command of the main frame, under the wait cursor; the view shown, null for another command or a
    // view that does not exist.
    QWidget* RunViewCommand(int command);
    static int CommandOfMode(int mode);
    // Makes `action` (its data one of the view commands) switch the mode and carry the check mark of its mode.
    void ConnectViewAction(QAction* action);

    void RecalcLayout();

    // A period load: its start, the logging period, each event, its end; each goes to the windows that exist.
    // The start paints the emptied windows before it returns.
    void BeginPeriod(CTime from, CTime to);
    void SetLoggingPeriod(std::int32_t halfSeconds);
    void EndPeriod();
    void AddEvent(const CDBDeviceEventRecord& event);

    // Commands 1081 and 57605; false for any other.
    bool OnCommand(int command);
    // The File menu's print and print preview for the shown view; nothing when it cannot print.
    void Print();
    void PrintPreview();
    // The rebuild request, answered by the shown view; kAbort when there is none.
    std::int32_t RebuildReport();

    // After a language change: the archive toolbar made anew with its period kept; the other toolbars and the
    // views keep their windows, the loaded data and the report choices (they set their texts again on hint 10002);
    // the current mode shown again. Refused (false, a warning line) while the program is busy, so a load never
    // feeds a destroyed toolbar.
    bool RecreateViews();

    QWidget* ArchiveToolbar() const { return m_children[kArchiveToolbar]; }
    QWidget* SummaryStrip() const { return m_children[kSummaryStrip]; }
    QWidget* ReportToolbar() const { return m_children[kReportToolbar]; }
    CGraphicView* GraphView() const;
    QWidget* TableView() const { return m_children[kTableView]; }
    QWidget* DeviceLogView() const { return m_children[kDeviceLogView]; }
    QWidget* ReportView() const { return m_children[kReportView]; }

signals:
    void ModeChanged(int mode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum Place { kArchiveToolbar, kSummaryStrip, kReportToolbar, kGraphView, kTableView, kDeviceLogView, kReportView,
                 kPlaceCount };

    QWidget* MakeChild(Place place);
    QWidget* ShowMode(int mode, Place view);
    static Place ViewOfMode(int mode);
    CPaneChild* ChildAt(Place place) const;

    CKelvaroDoc* m_document;
    CPaneMakers m_makers;
    int m_initialMode = kGraphMode;
    int m_currentMode = kGraphMode;
    std::array<QPointer<QWidget>, kPlaceCount> m_children;
};
