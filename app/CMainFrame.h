// The program's main window: menus, the standard toolbar, the status bar, the docking panes and the data area.
#pragma once

#include "app/COutputWnd.h"
#include "app/CStatusView.h"
#include "database/CDBLabelDescrList.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CKelvaroApp;
class CSwitchPane;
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

    // CStatusView
    void ShowDatabaseConnected() override;
    void ShowDatabaseDisconnected() override;
    void ShowReady() override;
    void ShowLoginState(const std::wstring* fullName) override;
    void ShowLogLine(const std::wstring& line) override { OnLogLine(line); }
    // Refused while busy: a running search or command may be working on a logger the reload would delete.
    void LoadDatabaseContent() override;
    void ClearDocumentContent() override;

    // One program-log line, trimmed of CR, LF, tab and blanks at both ends, into pane 0 and the Output pane.
    void OnLogLine(const std::wstring& line);
    // Stops a running period load after its current slice.
    void OnAbortLoad();
    bool IsLoading() const { return m_periodLoading != 0; }
    // A period of the current logger's archive for the views; false (nothing done) without a parameter.
    bool OnLoadArchData(std::unique_ptr<MsgParamLoadArchData> param);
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

    CSwitchPane& SwitchPane() { return *m_switchPane; }
    COutputWnd& OutputPane() { return *m_outputPane; }
    QDockWidget& SerialNoPane() { return *m_serialNoPane; }
    QDockWidget& LabelPane() { return *m_labelPane; }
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
    // The LABEL rows by text; tests replace it to make the read fail.
    virtual bool ReadLabels(CDBLabelDescrList& labels);

private:
    QAction* MakeAction(int command, bool changing = false);
    void SetActionTexts();
    void BuildMenus();
    void BuildLanguageMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildDockingPanes();
    void SetPaneCaptions();
    void UpdateLoginCommands();
    void ShowLoggerCount(std::size_t count);
    void OnUpdateHint(const CUpdateHint& hint);
    // Writes the failed read's text to the program log, shows it and runs the database-error reporter.
    void ReportLoadFailure(std::uint32_t textId);
    QAction& Command(int command) { return *m_actions.at(command); }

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
    QPointer<COutputWnd> m_outputPane;
    CSwitchPane* m_switchPane = nullptr;
    ViewMode m_viewMode = ModeGraph;
    int m_periodLoading = 0;
    // Set while the destructor runs: log lines are dropped from then on.
    bool m_closing = false;
};
