// app/frame: the main frame with its panes and toolbars, the switch pane, the Output pane, device search, logger
// commands and the start-up that shows the frame.
// The program's main window: menus, the standard toolbar, the status bar, the docking panes and the data area.
#pragma once

#include "app/frame/COutputWnd.h"
#include "app/shell/CStatusView.h"
#include "database/CDBArchRecordList.h"
#include "database/CDBDeviceEventRecord.h"
#include "database/CDBLabelDescrList.h"
#include "database/CDBRowList.h"
#include "foundation/CTime.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CArchSliceReader;
class CDetectedDevice;
class CDevice;
class CKelvaroApp;
class CKelvaroDoc;
class CLabelView;
class CSerialNoView;
enum class ShellDialog;
class CSwitchPane;
class CToolbarView;
class CUpdateHint;
class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;

// The parameter of a period load: the times from and to, as UTC seconds.
struct MsgParamLoadArchData {
    virtual ~MsgParamLoadArchData() = default;
    std::int64_t m_from = 0;
    std::int64_t m_to = 0;
};

// The main frame: built once the application object exists, it becomes that object's status view until it goes.
// Commands keep their numbers as QAction::data; panes and numbered status panes keep theirs as objectName.
// User-interface thread only.
class CMainFrame : public QMainWindow, public CStatusView
{
    Q_OBJECT

public:
    static constexpr int kCommandLogin = 32773;
    static constexpr int kCommandLogout = 32774;
    static constexpr int kCommandDatabase = 32775;
    static constexpr int kCommandUserRights = 32776;
    static constexpr int kCommandChangePassword = 32777;
    static constexpr int kCommandUserEventLog = 32778;
    static constexpr int kCommandSearch = 32779;
    static constexpr int kCommandDeviceTypes = 32783;
    static constexpr int kCommandDownload = 32788;
    static constexpr int kCommandLoggerSettings = 32792;
    static constexpr int kCommandTimeSynchronization = 32793;
    static constexpr int kCommandBatteryReplacement = 32795;
    static constexpr int kCommandClockCalibration = 32796;
    static constexpr int kCommandChannelCalibration = 32800;
    // The commands of the connected loggers' submenus: six blocks of 20, the index of the logger added to the
    // block's first id.
    static constexpr int kFirstLoggerDownload = 3000;
    static constexpr int kFirstLoggerTimeSynchronization = 3020;
    static constexpr int kFirstLoggerSettings = 3040;
    static constexpr int kFirstLoggerBattery = 3060;
    static constexpr int kFirstLoggerClockCalibration = 3080;
    static constexpr int kFirstLoggerChannelCalibration = 3100;
    static constexpr int kLastLoggerCommand = 3119;
    static constexpr int kLoggersInMenu = 20;
    // The panes' messages for a logger command (WM_USER+7 to WM_USER+12) and the answer to a null logger.
    static constexpr int kMessageLoggerSettings = 0x0400 + 7;
    static constexpr int kMessageDownload = 0x0400 + 8;
    static constexpr int kMessageTimeSynchronization = 0x0400 + 9;
    static constexpr int kMessageBatteryReplacement = 0x0400 + 10;
    static constexpr int kMessageClockCalibration = 0x0400 + 11;
    static constexpr int kMessageChannelCalibration = 0x0400 + 12;
    static constexpr long kResultPointerError = static_cast<long>(0x80004003L);  // E_POINTER
    // A logger clock further off the computer's than this gets the synchronisation question.
    static constexpr std::int64_t kClockToleranceSeconds = 300;
    static constexpr int kCommandViewGraph = 32789;
    static constexpr int kCommandViewTable = 32790;
    static constexpr int kCommandViewDeviceLog = 32791;
    static constexpr int kCommandViewReport = 32794;
    static constexpr int kCommandLanguageMenu = 32797;
    static constexpr int kCommandDatabaseIndicator = 312;
    static constexpr int kCommandLoggersIndicator = 315;
    static constexpr int kCommandFirstLanguage = 28416;
    static constexpr int kCommandLastLanguage = 28671;
    static constexpr int kCommandPaneList = 59392;
    static constexpr int kCommandStatusBar = 59393;
    static constexpr int kCommandPrint = 57607;
    static constexpr int kCommandPrintPreview = 57609;
    static constexpr int kCommandPrintSetup = 57606;
    static constexpr int kCommandExit = 57665;
    static constexpr int kCommandAbout = 57664;
    static constexpr int kProgressPane = 310;
    static constexpr int kSerialNoPane = 133;
    static constexpr int kLabelPane = 134;
    static constexpr int kOutputPane = 149;

    // The views of the data area: graph, table, device log and report.
    enum ViewMode { ModeGraph = 1, ModeTable = 2, ModeDeviceLog = 3, ModeReport = 4 };


    explicit CMainFrame(CKelvaroApp& app);
    ~CMainFrame() override;

    // Start-up, once the application object has its document: the frame and its panes receive its hints.
    void AttachPaneViews();
    // The program's closing work, which the window's close runs while the window still stands, so a box it asks
    // for comes over the window. None unless set.
    void SetClosingWork(std::function<void()> work) { m_closingWork = std::move(work); }

    // CStatusView
    void ShowDatabaseConnected() override;
    void ShowDatabaseDisconnected() override;
    void ShowReady() override;
    void ShowLoginState(const std::wstring* fullName) override;
    void ShowLogLine(const std::wstring& line) override { OnLogLine(line); }
    void BeginWaitText(const std::wstring& text) override;
    void EndWaitText() override;
    // Refused while busy: a running search or command may be working on a logger the reload would delete.
    void LoadDatabaseContent() override;
    void ClearDocumentContent() override;

    // One program-log line, trimmed of CR, LF, tab and blanks at both ends, into the Output pane, and its first line
    // into pane 0.
    void OnLogLine(const std::wstring& line);
    // Stops a running period load after its current slice; nothing while no load phase runs.
    void OnAbortLoad();
    // True while a phase of a period load reads the database.
    bool IsLoading() const { return m_periodLoading != 0; }
    // A period of the current logger's archive and events for the views, shown first in the archive toolbar; false
    // (nothing done) without a parameter. Returns once the load has ended. Asked while a load runs (reached from
    // the event loop between its slices), the period waits and is loaded after it, never into it.
    bool OnLoadArchData(std::unique_ptr<MsgParamLoadArchData> param);
    // The whole load: checks (a box and nothing else without a current data logger, or when from is not before
    // to), the views' period start (emptied and painted before any read), the logger's logging period, the archive,
    // the events, the views' period end; the program is busy throughout, with "Abort" taking input. A logging period
    // that cannot be read ends the load with its box and the views empty. What else could not be read is logged,
    // and named in one warning box.
    void LoadPeriod(CTime from, CTime to);
    // The archive of each archival parameter in slices of two hours, from one second before `from`, each slice
    // tried up to five times; one slice per pass of the event loop.
    void LoadArchivePeriod(CTime from, CTime to);
    // The events the download has just read for this logger and this period when there are such, taken once;
    // otherwise the database's, in slices of twelve hours.
    void LoadEventPeriod(CTime from, CTime to);
    // The archive toolbar of the switch pane; null when it could not be made.
    CToolbarView* ArchiveToolbar() const;
    // Shows the view of that mode; the mode shown already, or one whose view does not exist, changes nothing.
    void OnViewMode(ViewMode mode);
    ViewMode GetViewMode() const { return m_viewMode; }
    void OnChangePassword();
    void OnDatabaseIndicator();
    void OnLoggersIndicator();
    void OnUserRights();
    void OnUserEventLog();
    void OnDeviceTypes();
    // A command of the language menu; ids beyond the list are left alone.
    void OnLanguage(int command);
    // Texts of menus, panes, tabs and status bar again from the current string table; hint 10002.
    void ApplyLanguage();
    void RefreshStatusBar();

    // Command 32779: finds the loggers on the serial ports, lists them in the document, reads their settings,
    // brings them into the database and checks their clocks. Refused while busy or searching.
    void OnSearchDevices();
    // How long the search's port workers may run (tests shorten it).
    void SetSearchLimit(std::chrono::milliseconds limit) { m_searchLimit = limit; }
    bool IsSearching() const { return m_searching != 0; }
    // The list of ports the search probes (EnumComPorts unless set; tests keep only their own lines).
    void SetPortLister(std::function<void(std::vector<std::wstring>& ports)> lister) { m_portLister = std::move(lister); }
    // The six logger commands on the document's current connected logger; each does nothing without one, and
    // each is refused while busy.
    void OnDownloadData();
    void OnLoggerSettings();
    void OnTimeSynchronization();
    void OnBatteryReplacement();
    void OnClockCalibration();
    void OnChannelCalibration();
    // A command of 3000 to 3119: the logger of that index becomes current and the block's command runs; an index
    // without a logger does nothing.
    void OnLoggerRangeCommand(int command);
    // Makes connected logger `index` (0 to 19) current; false, with nothing changed, when there is none.
    bool SelectConnectedLogger(int index);
    // The panes' logger commands (kMessageLoggerSettings to kMessageChannelCalibration): the command runs on
    // `logger`, then the previous current connected logger is current again when it is still listed (null
    // otherwise). A null logger gives kResultPointerError, a logger the document does not list or a message out
    // of range does nothing; 0 otherwise.
    long OnLoggerCommandMessage(int message, CDetectedDevice* logger);
    // The "Connected devices" menu from the document's list of connected loggers; called after every change.
    void RebuildConnectedDevicesMenu();
    // Enabled states of the logger commands and of the connected loggers' submenus.
    void UpdateLoggerCommands();

    CSwitchPane& SwitchPane() { return *m_switchPane; }
    COutputWnd& OutputPane() { return *m_outputPane; }
    QDockWidget& SerialNoPane() { return *m_serialNoPane; }
    QDockWidget& LabelPane() { return *m_labelPane; }
    // The panes' views; null when a view could not be made.
    CSerialNoView* SerialNoView() const { return m_serialNoView; }
    CLabelView* LabelView() const { return m_labelView; }
    QToolBar& StandardToolBar() { return *m_toolBar; }
    // Status panes 0 to 4 (1 is the progress bar's pane, its label empty).
    QLabel& StatusPane(int index) { return *m_statusPanes.at(static_cast<std::size_t>(index)); }
    QProgressBar& ProgressBar() { return *m_progress; }
    QMenu& ConnectedDevicesMenu() { return *m_connectedMenu; }

signals:
    // The shown view changed to that mode.
    void ViewModeChanged(int mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keeps the window's geometry and the toolbar and pane layout in the profile for the next start.
    void closeEvent(QCloseEvent* event) override;
    // The LABEL rows by text; tests replace it to make the read fail.
    virtual bool ReadLabels(CDBLabelDescrList& labels);
    // One slice of a period load: the values of a parameter, the events of a data logger, from < DATETIME <= to,
    // appended; tests replace them to count or fail reads.
    virtual bool ReadArchSlice(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records);
    virtual bool ReadEventSlice(std::int32_t deviceId, CTime from, CTime to,
                                CDBRowList<CDBDeviceEventRecord>& events);

private:
    QAction* MakeAction(int command, bool changing = false);
    void SetActionTexts();
    void BuildMenus();
    void BuildLanguageMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildDockingPanes();
    void SetPaneCaptions();
    // The geometry and layout the window had when it was last closed; the built layout when none is kept.
    void RestoreLayout();
    void UpdateLoginCommands();
    // Pane 0's text, or the text it shows once a wait's text goes.
    void ShowStatusText(const QString& text);
    void ShowLoggerCount(std::size_t count);
    void OnUpdateHint(const CUpdateHint& hint);
    // Writes the failed read's text to the program log, shows it and runs the database-error reporter.
    void ReportLoadFailure(std::uint32_t textId);
    QAction& Command(int command) { return *m_actions.at(command); }
    void BuildConnectedDevicesMenu();
    void DropLoggerMenuItems();
    // The logger's submenu entries, appended to `menu`.
    void AddLoggerEntries(QMenu& menu, int index);
    // Whether `command` (a logger command or one of its range) may run on `logger`.
    bool IsLoggerCommandEnabled(int command, CDetectedDevice* logger) const;
    // Runs the logger command `command` (32788 to 32800) on the current connected logger.
    void RunLoggerCommand(int command);
    void RunLoggerCommandBusy(int command);
    // Steps of the search for one found logger; false when it was skipped.
    void SearchDevices(CKelvaroDoc& document);
    bool ProcessFoundLogger(CDetectedDevice& logger);
    void CheckLoggerClock(CDetectedDevice& logger);
    // Opens the dialog on the current connected logger.
    int OpenLoggerDialog(ShellDialog dialog);

    // What a load could not read, for its closing warning, and what an abort left unread.
    struct LoadShortfall {
        std::vector<std::wstring> parameters;
        bool events = false;
        bool archiveAborted = false;
        bool eventsAborted = false;
    };
    enum class LoadPhase { None, Archive, Events };
    // Runs `step` once per pass of a nested event loop until it answers false.
    void RunStepwise(const std::function<bool()>& step);
    // The logging period of `device` in force at `time`, under the wait cursor; nothing when it could not be read
    // (its box has told it).
    std::optional<std::int32_t> ReadLoggingPeriod(const CDevice& device, CTime time);
    // The text of how a period load ended, in the status pane, painted at once.
    void ShowLoadEnd(std::uint32_t textId);
    bool IsDatabaseAlive();
    // The connection check before a phase: the reporter runs when it is down; true when it is up (again).
    bool CheckDatabaseBeforePhase();
    // The status text of a load's phase: `textId` with the logger and the period.
    void ShowLoadStatus(std::uint32_t textId, const std::wstring& serialNo, CTime from, CTime to);
    // Loading flag, buttons, status text and progress range of a phase, and their end.
    void BeginLoadPhase(LoadPhase phase, std::uint32_t textId, const std::wstring& serialNo, CTime from, CTime to,
                        int range);
    void EndLoadPhase();
    // Up to five reads of one slice; false with the reason when none succeeded.
    bool ReadSliceWithRetries(const std::function<bool()>& read, std::wstring& reason);
    void FeedArchiveSlice(const CDBArchRecordList& records);
    void ShowLoadShortfall();

    LoadShortfall m_shortfall;
    // Set when the running phase gave up on a slice.
    bool m_phaseAbandoned = false;
    bool m_loadRunning = false;
    LoadPhase m_loadPhase = LoadPhase::None;
    // From the start of a load until the log lines written during it have been shown: they go to the Output
    // pane only.
    bool m_loadHoldsStatus = false;
    // While pane 0 shows a wait's text: what it shows when the wait ends.
    std::optional<QString> m_textAfterWait;
    std::deque<std::pair<CTime, CTime>> m_pendingLoads;
    // While the archive phase runs: its slices, read ahead.
    std::unique_ptr<CArchSliceReader> m_sliceReader;

    CKelvaroApp& m_app;
    std::map<int, QAction*> m_actions;
    QActionGroup* m_viewGroup = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_paneListMenu = nullptr;
    QMenu* m_connectedMenu = nullptr;
    QMenu* m_languageMenu = nullptr;
    std::vector<QLabel*> m_statusPanes;
    QProgressBar* m_progress = nullptr;
    QDockWidget* m_serialNoPane = nullptr;
    QDockWidget* m_labelPane = nullptr;
    CSerialNoView* m_serialNoView = nullptr;
    CLabelView* m_labelView = nullptr;
    QPointer<COutputWnd> m_outputPane;
    CSwitchPane* m_switchPane = nullptr;
    ViewMode m_viewMode = ModeGraph;
    int m_periodLoading = 0;
    // 1 while a search runs.
    std::atomic<std::int32_t> m_searching{0};
    std::chrono::milliseconds m_searchLimit;
    std::function<void(std::vector<std::wstring>& ports)> m_portLister;
    std::function<void()> m_closingWork;
    // Counts the times the document dropped its connected loggers, so a command knows its saved logger is gone.
    std::uint64_t m_connectedClears = 0;
    // True while hint 10110 is delivered: the listed loggers are on their way out.
    bool m_connectedClearing = false;
    // The entries of the connected loggers, deleted at the next rebuild.
    std::vector<QPointer<QObject>> m_loggerMenuItems;
    // Set while the destructor runs: log lines are dropped from then on.
    bool m_closing = false;
};
