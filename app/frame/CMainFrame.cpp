// The main window: menus, bars and panes, the status display, the period load, the view and user commands.
#include "app/frame/CMainFrame.h"

#include "app/shell/CBusyState.h"
#include "app/shell/CDialogOpeners.h"
#include "app/frame/CFrameIcons.h"
#include "app/shell/CKelvaroApp.h"
#include "app/frame/CLabelView.h"
#include "app/frame/CLabelViewFrame.h"
#include "app/frame/COutputWnd.h"
#include "app/shell/CPrintSetup.h"
#include "app/frame/CSerialNoView.h"
#include "app/frame/CSerialNoViewFrame.h"
#include "app/shell/CShellHooks.h"
#include "app/views/CGraphicView.h"
#include "app/views/CShellGraphWnd.h"
#include "app/frame/CSwitchPane.h"
#include "app/views/CTableView.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "app/frame/CToolbarView.h"
#include "app/document/CUpdateHint.h"
#include "app/shell/CDatabaseWaitCursor.h"
#include "app/shell/CWaitCursor.h"
#include "app/shell/DatabaseFailureBox.h"
#include "app/shell/DisplayDates.h"
#include "app/shell/ShellLocale.h"
#include "app/shell/ShellText.h"
#include "database/CArchSliceReader.h"
#include "database/CdbLoggers.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CLoggerSleuthhound.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"
#include "graphlib/QuorGraphLibrary.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <iterator>
#include <list>
#include <utility>

namespace {

// Builds and runs the main window: one action per entry of the command table, then the menus,
// toolbar, five-pane status bar and docking panes that show those actions, the central switch
// pane, and the handlers behind each command. Status panes show the login, database and logger
// state, refreshed from the application and from the document's update hints. A period load reads
// the current logger's archive in two-hour slices per archival parameter, then its events in
// twelve-hour slices. Each slice is read inside a nested event loop, so aborts and new load
// requests arrive between slices. m_periodLoading, m_loadHoldsStatus and m_shortfall carry the
// load's state across OnLoadArchData, the phases and EndLoadPhase. Commands that change state
// first ask CBusyState, and a language change rebuilds every text, menu and view in a fixed order.
constexpr std::uint32_t IDS_APPLICATION_TITLE = 57344;
constexpr std::uint32_t IDS_READY = 57345;
constexpr std::uint32_t IDS_TOOLBAR_STANDARD = 124;
constexpr std::uint32_t IDS_SERIAL_NO_PANE = 155;
constexpr std::uint32_t IDS_LABEL_PANE = 156;
constexpr std::uint32_t IDS_OUTPUT_PANE = 157;
constexpr std::uint32_t IDS_NOT_LOGGED_IN = 40000;
constexpr std::uint32_t IDS_LOGGED_IN_AS = 40005;
constexpr std::uint32_t IDS_NO_LOGGER = 40280;
constexpr std::uint32_t IDS_ONE_LOGGER = 40281;
constexpr std::uint32_t IDS_SEVERAL_LOGGERS = 40282;
constexpr std::uint32_t IDS_DATABASE_DISCONNECTED = 40290;
constexpr std::uint32_t IDS_DATABASE_CONNECTED = 40291;
constexpr std::uint32_t IDS_PASSWORD_NOT_CHANGED = 40301;
constexpr std::uint32_t IDS_PASSWORD_CHANGED = 40302;
constexpr std::uint32_t IDS_LOAD_ABORTED = 40340;
constexpr std::uint32_t IDS_PERIOD_NOT_LOADED = 40341;
constexpr std::uint32_t IDS_NO_DATA_LOGGER = 40046;
constexpr std::uint32_t IDS_BAD_PERIOD = 40350;
constexpr std::uint32_t IDS_LOADING_ARCHIVE = 40351;
constexpr std::uint32_t IDS_LOADING_EVENTS = 40352;
constexpr std::uint32_t IDS_PARAMETER_ABANDONED = 46555;
constexpr std::uint32_t IDS_EVENTS_ABANDONED = 46556;
constexpr std::uint32_t IDS_PERIOD_INCOMPLETE = 46557;
constexpr std::uint32_t IDS_THE_EVENT_LOG = 46558;
constexpr std::uint32_t IDS_LOADED_INCOMPLETELY = 46559;
constexpr std::uint32_t IDS_EVENT_LOAD_ABORTED = 46562;
constexpr std::uint32_t IDS_READS_FAILED = 46560;
constexpr std::uint32_t IDS_CONNECTION_LOST = 46561;
constexpr std::uint32_t IDS_LOAD_LINKS_FAILED = 45049;
constexpr std::uint32_t IDS_LOAD_LABELS_FAILED = 45050;
constexpr std::uint32_t IDS_LOAD_DEVICES_FAILED = 45051;
constexpr std::uint32_t IDS_LOG_PASSWORD_NOT_CHANGED = 45060;

// Menu and command texts of the frame.
constexpr std::uint32_t IDS_MENU_FILE = 47400;
// Titles of the top-level menus that BuildMenus creates, one per popup.
constexpr std::uint32_t IDS_MENU_USER = 47405;
constexpr std::uint32_t IDS_MENU_VIEW = 47409;
constexpr std::uint32_t IDS_MENU_TOOLS = 47417;
constexpr std::uint32_t IDS_MENU_SETTINGS = 47423;
constexpr std::uint32_t IDS_MENU_HELP = 47428;

// The text of each command, and the commands that change the document, the connection, the language, users or
// rights, or start a search or load.
struct CommandText {
    // The command number: MakeAction keys the action by it and stores it as the action's data.
    int command;
    // Resource id of the action's text; 0 makes SetActionTexts skip the entry, as for the two
    // status indicators, which are only triggered by double-clicks on their panes.
    std::uint32_t text;
    // Passed to MakeAction, which marks such actions through CBusyState::MarkChanging.
    bool changing;
};
// Each entry becomes one action in the constructor, in this order; SetActionTexts walks the table
// again after every language change.
constexpr CommandText kCommandTexts[] = {
    {CMainFrame::kCommandPrint, 47401, false},
    {CMainFrame::kCommandPrintPreview, 47402, false},
    {CMainFrame::kCommandPrintSetup, 47403, false},
    {CMainFrame::kCommandExit, 47404, false},
    {CMainFrame::kCommandLogin, 47406, true},
    {CMainFrame::kCommandLogout, 47407, true},
    {CMainFrame::kCommandChangePassword, 47408, true},
    {CMainFrame::kCommandPaneList, 47410, false},
    {CMainFrame::kCommandViewGraph, 47411, false},
    {CMainFrame::kCommandViewTable, 47412, false},
    {CMainFrame::kCommandViewDeviceLog, 47413, false},
    {CMainFrame::kCommandViewReport, 47414, false},
    {CMainFrame::kCommandStatusBar, 47415, false},
    {CMainFrame::kCommandUserEventLog, 47418, false},
    {CMainFrame::kCommandSearch, 47419, true},
    {CMainFrame::kCommandDatabase, 47424, true},
    {CMainFrame::kCommandUserRights, 47425, true},
    {CMainFrame::kCommandDeviceTypes, 47426, true},
    {CMainFrame::kCommandLanguageMenu, 47427, false},
    {CMainFrame::kCommandAbout, 47429, false},
    {CMainFrame::kCommandDownload, 47430, true},
    {CMainFrame::kCommandLoggerSettings, 47432, true},
    {CMainFrame::kCommandTimeSynchronization, 47433, true},
    {CMainFrame::kCommandBatteryReplacement, 47434, true},
    {CMainFrame::kCommandClockCalibration, 47435, true},
    {CMainFrame::kCommandChannelCalibration, 47436, true},
    {CMainFrame::kCommandDatabaseIndicator, 0, true},
    {CMainFrame::kCommandLoggersIndicator, 0, false},
};

// Shorthand for ShellText, used for every resource text the frame shows by id.
QString Text(std::uint32_t id)
{
    return ShellText(id);
}

// The profile's values holding the window's geometry and its toolbar and pane layout.
const QString kGeometryKey = QStringLiteral("MainFrameGeometry");
// closeEvent writes both keys on every close and RestoreLayout reads them back in the constructor.
const QString kLayoutKey = QStringLiteral("MainFrameLayout");
// Stamped into saveState and checked by restoreState; a kept layout of another version is not
// applied.
constexpr int kLayoutVersion = 1;
// A load reads the archive in slices of two hours and the events in slices of twelve, each slice tried up to five
// times; the bounds keep one result small and the event loop never waits long.
constexpr CTime kArchiveSliceSeconds = 7200;
// For a full day this makes 12 archive slices per parameter and 2 event slices.
constexpr CTime kEventSliceSeconds = 43200;
// ReadSliceWithRetries makes at most this many reads of one slice, stopping early once the
// connection is seen lost.
constexpr int kSliceAttempts = 5;
// The archive's slices are read ahead on attachments of their own while this thread feeds the views; the slices
// waiting to be fed stay few. Two attachments keep the engine busy; more only contend in it, through a server too.
// Through a server much of a slice's time is the round trips of its query, so each query there reads a day of
// slices, whose rows then come in full fetches. While a slice is awaited the event loop is served this often.
constexpr int kReadingAttachments = 2;
// Used only when a server name is set; 12 slices of two hours make the day of slices one query
// reads.
constexpr std::size_t kServerSlicesPerQuery = 12;
// The bound on slices read ahead of the one being fed.
constexpr std::size_t kSlicesAhead = 64;
// The interval at which ReadArchSlice lets the event loop run while it waits for a slice.
constexpr std::chrono::milliseconds kSliceWaitServed{20};

// The number of slices from `from` while a slice's start is before `to`; the last may be shorter.
int SliceCount(CTime from, CTime to, CTime slice)
{
    // Rounds up: from 0 to 86401 with 7200-second slices gives (86401 + 7199) / 7200 = 13, the
    // last one a single second. An empty or reversed period gives 0.
    return to > from ? static_cast<int>((to - from + slice - 1) / slice) : 0;
}

// The program log's form of a moment, whatever the language of the texts.
std::wstring LocalText(CTime time)
{
    // Used only in program log lines, such as a slice or parameter that was given up.
    return FormatLocalDateTime(time).toStdWString();
}

// Blanks, tabs, carriage returns and line feeds.
bool IsTrimmed(wchar_t c)
{
    // OnLogLine strips these from both ends of a line; other whitespace stays in place.
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

}

// Makes the actions before the menus, toolbar and status bar that show them, and before
// ShowLoginState, which enables them. The switch pane is made after the docking panes, and its
// action lambdas read m_switchPane only when triggered. AttachPaneViews runs once the pane views
// exist. RestoreLayout comes last, once the toolbar and panes it places exist.
CMainFrame::CMainFrame(CKelvaroApp& app) : m_app(app), m_searchLimit(CLoggerSleuthhound::kDefaultSearchLimit)
{
    setWindowTitle(Text(IDS_APPLICATION_TITLE));
    resize(1024, 700);

    for (const CommandText& entry : kCommandTexts)
        MakeAction(entry.command, entry.changing);
    SetActionTexts();
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    BuildDockingPanes();
    SetPaneCaptions();

    m_switchPane = new CSwitchPane(m_app.GetCurrentDocument(), this);
    m_switchPane->setObjectName(QStringLiteral("59648"));
    setCentralWidget(m_switchPane);
    m_switchPane->CreateViews();

    AttachPaneViews();
    // From here the application reports status through this frame; the destructor removes the
    // registration.
    m_app.SetStatusView(this);
    UpdateLoginCommands();
    UpdateLoggerCommands();
    RestoreLayout();
}

// Stops the application reaching the frame through its status view before the child widgets are
// destroyed.
CMainFrame::~CMainFrame()
{
    // From here on no line or state reaches the panes being destroyed.
    m_closing = true;
    m_app.SetStatusView(nullptr);
}

// On a first start both values are empty, and Qt keeps the size and layout set in the constructor.
void CMainFrame::RestoreLayout()
{
    const std::unique_ptr<QSettings> profile = OpenUserProfile();
    restoreGeometry(profile->value(kGeometryKey).toByteArray());
    // Qt checks the kept bytes; anything it cannot read leaves the built layout as it is.
    restoreState(profile->value(kLayoutKey).toByteArray(), kLayoutVersion);
}

// Saves the geometry and layout on every close, whether or not closing work is pending.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    const std::unique_ptr<QSettings> profile = OpenUserProfile();
    profile->setValue(kGeometryKey, saveGeometry());
    profile->setValue(kLayoutKey, saveState(kLayoutVersion));
    if (m_closingWork) {
        // The close is the user's (the close box, Alt+F4, File > Exit, a termination request): as after a press, the
        // closing work's first database check of a lost connection attaches anew.
        m_app.GetDatabase()->GetConnection().RequestAttach();
        // The work is taken out and emptied before it runs, so a second close, or one reached from
        // inside the work, never runs it again.
        std::exchange(m_closingWork, {})();
    }
    // The base class accepts the event, so the window closes after the work.
    QMainWindow::closeEvent(event);
}

// Connects the document's hints to the frame and the two pane views. Qt::UniqueConnection keeps a
// repeated call from adding a second connection, and without a document nothing is connected.
void CMainFrame::AttachPaneViews()
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    if (document == nullptr)
        return;
    connect(document, &CKelvaroDoc::UpdateHint, this, &CMainFrame::OnUpdateHint, Qt::UniqueConnection);
    if (m_serialNoView != nullptr)
        connect(document, &CKelvaroDoc::UpdateHint, m_serialNoView, &CSerialNoView::OnUpdate, Qt::UniqueConnection);
    if (m_labelView != nullptr)
        connect(document, &CKelvaroDoc::UpdateHint, m_labelView, &CLabelView::OnUpdate, Qt::UniqueConnection);
}

// The action belongs to the frame, and its data holds the command number, read back by OnViewMode.
// Commands with no case here, the pane list and the language menu, only lend their text to a
// submenu.
QAction* CMainFrame::MakeAction(int command, bool changing)
{
    auto* action = new QAction(this);
    action->setData(command);
    action->setIcon(FrameCommandIcon(command));
    m_actions[command] = action;
    if (changing)
        CBusyState::Instance().MarkChanging(action);

    switch (command) {
    case kCommandPrint:
        action->setShortcut(QKeySequence::Print);
        // m_switchPane is still null while the constructor makes the actions; the lambda reads it
        // only when the action is triggered.
        connect(action, &QAction::triggered, this, [this] { m_switchPane->Print(); });
        break;
    case kCommandPrintPreview:
        connect(action, &QAction::triggered, this, [this] { m_switchPane->PrintPreview(); });
        break;
    case kCommandPrintSetup:
        // Print setup runs on a single shared CPrintSetup instance with the frame as parent.
        connect(action, &QAction::triggered, this, [this] { CPrintSetup::Instance().Run(this); });
        break;
    case kCommandExit:
        // Exit closes the window and so goes through closeEvent and its closing work.
        connect(action, &QAction::triggered, this, &QWidget::close);
        break;
    case kCommandLogin:
        connect(action, &QAction::triggered, this, [this] {
            // The login runs only when CBusyState does not refuse the change.
            if (!CBusyState::Instance().RefuseChange(QStringLiteral("Login")))
                m_app.OnUserLogin();
        });
        break;
    case kCommandLogout:
        connect(action, &QAction::triggered, this, [this] {
            if (!CBusyState::Instance().RefuseChange(QStringLiteral("Logout")))
                m_app.OnUserLogout();
        });
        break;
    case kCommandDatabase:
        connect(action, &QAction::triggered, this, [this] {
            if (!CBusyState::Instance().RefuseChange(QStringLiteral("Database")))
                m_app.OnDatabaseSettings();
        });
        break;
    case kCommandChangePassword:
        connect(action, &QAction::triggered, this, &CMainFrame::OnChangePassword);
        break;
    case kCommandUserRights:
        connect(action, &QAction::triggered, this, &CMainFrame::OnUserRights);
        break;
    case kCommandUserEventLog:
        connect(action, &QAction::triggered, this, &CMainFrame::OnUserEventLog);
        break;
    case kCommandDeviceTypes:
        connect(action, &QAction::triggered, this, &CMainFrame::OnDeviceTypes);
        break;
    case kCommandDatabaseIndicator:
        connect(action, &QAction::triggered, this, &CMainFrame::OnDatabaseIndicator);
        break;
    case kCommandLoggersIndicator:
        connect(action, &QAction::triggered, this, &CMainFrame::OnLoggersIndicator);
        break;
    case kCommandAbout:
        connect(action, &QAction::triggered, this, [this] { m_app.OnAppAbout(); });
        break;
    case kCommandStatusBar:
        // The status bar starts shown; unchecking the action hides it.
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::toggled, this, [this](bool shown) { statusBar()->setVisible(shown); });
        break;
    case kCommandSearch:
        connect(action, &QAction::triggered, this, &CMainFrame::OnSearchDevices);
        break;
    case kCommandDownload:
    case kCommandLoggerSettings:
    case kCommandTimeSynchronization:
    case kCommandBatteryReplacement:
    case kCommandClockCalibration:
    case kCommandChannelCalibration:
        // All six logger commands share one handler, told apart by the captured command number.
        connect(action, &QAction::triggered, this, [this, command] { RunLoggerCommand(command); });
        break;
    case kCommandViewGraph:
    case kCommandViewTable:
    case kCommandViewDeviceLog:
    case kCommandViewReport: {
        // The first view action creates the group. QActionGroup is exclusive by default, so only
        // one view action is checked at a time.
        if (m_viewGroup == nullptr)
            m_viewGroup = new QActionGroup(this);
        m_viewGroup->addAction(action);
        action->setCheckable(true);
        // Any view command that is not graph, table or device log maps to the report mode.
        const ViewMode mode = command == kCommandViewGraph   ? ModeGraph
                              : command == kCommandViewTable ? ModeTable
                              : command == kCommandViewDeviceLog ? ModeDeviceLog
                                                                 : ModeReport;
        // The initial check follows m_viewMode as it stands when the action is made.
        action->setChecked(mode == m_viewMode);
        connect(action, &QAction::triggered, this, [this, mode] { OnViewMode(mode); });
        break;
    }
    default:
        break;
    }
    return action;
}

// After a language change this runs before BuildMenus, whose submenu titles read these texts.
void CMainFrame::SetActionTexts()
{
    for (const CommandText& entry : kCommandTexts) {
        // Entries with no text id, the two indicators, keep an empty text.
        if (entry.text == 0)
            continue;
        QString text = Text(entry.text);
        // "Text\tShortcut": the shortcut is the action's, shown by the menu.
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            text.truncate(tab);
        Command(entry.command).setText(text);
    }
}

// Runs in the constructor and again in ApplyLanguage, rebuilding every top-level menu from the
// current action texts.
void CMainFrame::BuildMenus()
{
    QMenuBar* bar = menuBar();
    // A rebuild may be asked from one of these menus' own commands: they go once that command has returned.
    for (QAction* entry : bar->actions()) {
        if (QMenu* menu = entry->menu())
            menu->deleteLater();
    }
    // clear removes the menus' entries from the bar; the menus themselves are deleted later, as
    // above.
    bar->clear();
    auto popup = [bar](std::uint32_t title) {
        QMenu* menu = bar->addMenu(Text(title));
        return menu;
    };

    QMenu* file = popup(IDS_MENU_FILE);
    file->addAction(&Command(kCommandPrint));
    file->addAction(&Command(kCommandPrintPreview));
    file->addAction(&Command(kCommandPrintSetup));
    file->addSeparator();
    file->addAction(&Command(kCommandExit));

    QMenu* user = popup(IDS_MENU_USER);
    user->addAction(&Command(kCommandLogin));
    user->addAction(&Command(kCommandLogout));
    user->addSeparator();
    user->addAction(&Command(kCommandChangePassword));

    QMenu* view = popup(IDS_MENU_VIEW);
    // The submenu takes its title from the pane list action's text. The data puts the command
    // number on its menu action, like the other actions.
    m_paneListMenu = view->addMenu(Command(kCommandPaneList).text());
    m_paneListMenu->setObjectName(QString::number(kCommandPaneList));
    m_paneListMenu->menuAction()->setData(kCommandPaneList);
    // Filled when the panes exist and again whenever it opens.
    connect(m_paneListMenu, &QMenu::aboutToShow, this, [this] {
        // Rebuilt on each opening from the toggle actions Qt keeps per toolbar and dock; each
        // shows the title set by SetPaneCaptions.
        m_paneListMenu->clear();
        if (m_toolBar != nullptr)
            m_paneListMenu->addAction(m_toolBar->toggleViewAction());
        // data() unwraps the Output pane's pointer so the list has one element type. A pane that
        // is already gone fails the null test and is skipped.
        for (QDockWidget* pane : {m_serialNoPane, m_labelPane, static_cast<QDockWidget*>(m_outputPane.data())}) {
            if (pane != nullptr)
                m_paneListMenu->addAction(pane->toggleViewAction());
        }
    });
    view->addSeparator();
    view->addAction(&Command(kCommandViewGraph));
    view->addAction(&Command(kCommandViewTable));
    view->addAction(&Command(kCommandViewDeviceLog));
    view->addAction(&Command(kCommandViewReport));
    view->addSeparator();
    view->addAction(&Command(kCommandStatusBar));

    BuildConnectedDevicesMenu();

    QMenu* tools = popup(IDS_MENU_TOOLS);
    tools->addAction(&Command(kCommandUserEventLog));
    tools->addAction(&Command(kCommandSearch));

    QMenu* settings = popup(IDS_MENU_SETTINGS);
    settings->addAction(&Command(kCommandDatabase));
    settings->addAction(&Command(kCommandUserRights));
    settings->addAction(&Command(kCommandDeviceTypes));
    m_languageMenu = settings->addMenu(Command(kCommandLanguageMenu).text());
    m_languageMenu->setObjectName(QString::number(kCommandLanguageMenu));
    m_languageMenu->menuAction()->setData(kCommandLanguageMenu);
    // Fills the list once now, so it exists before the Settings menu is first opened.
    BuildLanguageMenu();
    // The list follows the files beside the program whenever the Settings menu opens.
    connect(settings, &QMenu::aboutToShow, this, &CMainFrame::BuildLanguageMenu);

    QMenu* help = popup(IDS_MENU_HELP);
    help->addAction(&Command(kCommandAbout));
}

// Each action's data holds a command number, which OnLanguage turns into an index into the
// language list.
void CMainFrame::BuildLanguageMenu()
{
    // The language manager builds the entries into m_languageMenu and returns the actions it made.
    for (QAction* action : m_app.GetLanguageManager().BuildLanguageMenu(*m_languageMenu)) {
        CBusyState::Instance().MarkChanging(action);
        const int command = action->data().toInt();
        connect(action, &QAction::triggered, this, [this, command] { OnLanguage(command); });
    }
}

// The title stays empty until SetPaneCaptions gives it one.
void CMainFrame::BuildToolBar()
{
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName(QStringLiteral("128"));
    // A 0 in this list places a separator; every other number is a command whose action must
    // already exist.
    const int buttons[] = {kCommandPrint, 0, kCommandLogin, kCommandLogout, 0, kCommandSearch, kCommandDownload, 0,
                           kCommandViewGraph, kCommandViewTable, kCommandViewDeviceLog, kCommandViewReport, 0,
                           kCommandAbout};
    for (int command : buttons) {
        if (command == 0)
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(&Command(command));
    }
}

// The five panes are: 0 for status text, 1 for the progress bar, 2 for the login, 3 for the
// database indicator and 4 for the logger indicator. The width of 1 is only a minimum for the two
// icon panes.
void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    const int widths[] = {150, 150, 200, 1, 1};
    const int numbers[] = {0, kProgressPane, 0, kCommandDatabaseIndicator, kCommandLoggersIndicator};
    // StatusPane and the event filter reach the panes by their index in m_statusPanes, so this
    // order must hold.
    for (int i = 0; i < 5; ++i) {
        auto* pane = new QLabel(bar);
        pane->setMinimumWidth(widths[i]);
        if (numbers[i] != 0)
            pane->setObjectName(QString::number(numbers[i]));
        m_statusPanes.push_back(pane);
    }
    // The progress bar is a child of pane 1, and both get the same fixed width so the bar fills
    // it. It starts disabled at 0 of 100.
    m_progress = new QProgressBar(m_statusPanes[1]);
    m_progress->setTextVisible(true);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setEnabled(false);
    m_progress->setFixedWidth(widths[1]);
    m_statusPanes[1]->setFixedWidth(widths[1]);

    // Only the text pane stretches, at the left; the other four are permanent panes at the right.
    bar->addWidget(m_statusPanes[0], 1);
    for (int i = 1; i < 5; ++i)
        bar->addPermanentWidget(m_statusPanes[static_cast<std::size_t>(i)]);
    // eventFilter turns double-clicks on these two panes into their indicator commands.
    m_statusPanes[3]->installEventFilter(this);
    m_statusPanes[4]->installEventFilter(this);

    // The panes start logged out, disconnected and with no logger. ShowLoginState also enables the
    // login actions, which already exist.
    ShowLoginState(nullptr);
    ShowDatabaseDisconnected();
    ShowLoggerCount(0);
}

// The serial-number and label panes share the left area as tabs, with the serial-number pane in
// front. The Output pane sits at the bottom and starts hidden.
void CMainFrame::BuildDockingPanes()
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    auto* serialNoPane = new CSerialNoViewFrame(document, this);
    auto* labelPane = new CLabelViewFrame(document, this);
    m_serialNoPane = serialNoPane;
    m_labelPane = labelPane;
    m_serialNoView = serialNoPane->SerialNoView();
    m_labelView = labelPane->LabelView();
    // The pane views send these message numbers through the sink, and OnLoggerCommandMessage takes
    // them as the frame's own; the assert stops the build if the two sets drift apart.
    static_assert(CLoggerPaneView::kMessageSettings == kMessageLoggerSettings
                  && CLoggerPaneView::kMessageChannelCalibration == kMessageChannelCalibration);
    const std::vector<CLoggerPaneView*> views = {m_serialNoView, m_labelView};
    for (CLoggerPaneView* view : views) {
        // A view that a pane frame did not provide gets no sink.
        if (view != nullptr)
            view->SetLoggerCommandSink(
                [this](int message, CDetectedDevice* logger) { OnLoggerCommandMessage(message, logger); });
    }
    addDockWidget(Qt::LeftDockWidgetArea, m_serialNoPane);
    tabifyDockWidget(m_serialNoPane, m_labelPane);
    m_serialNoPane->raise();

    m_outputPane = new COutputWnd(this);
    m_outputPane->setWindowIcon(FrameCommandIcon(kOutputPane));
    addDockWidget(Qt::BottomDockWidgetArea, m_outputPane);
    m_outputPane->hide();
    // Gives the left dock area a width of 280 pixels; a restored layout applied later replaces it.
    resizeDocks({m_serialNoPane}, {280}, Qt::Horizontal);
}

// Runs at construction and again in ApplyLanguage. The toggle actions in the pane list take their
// text from these titles.
void CMainFrame::SetPaneCaptions()
{
    m_toolBar->setWindowTitle(Text(IDS_TOOLBAR_STANDARD));
    m_labelPane->setWindowTitle(Text(IDS_LABEL_PANE));
    m_serialNoPane->setWindowTitle(Text(IDS_SERIAL_NO_PANE));
    m_outputPane->setWindowTitle(Text(IDS_OUTPUT_PANE));
}

// Only double-clicks on the two indicator panes are consumed; every other event goes to the base
// class.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_statusPanes[3]) {
            Command(kCommandDatabaseIndicator).trigger();
            return true;
        }
        if (watched == m_statusPanes[4]) {
            Command(kCommandLoggersIndicator).trigger();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Shows the connected icon and a tooltip naming the server and database. The "connected" property
// records the state on the pane.
void CMainFrame::ShowDatabaseConnected()
{
    QLabel& pane = StatusPane(3);
    pane.setPixmap(FrameStatusPixmap(FrameStatusIcon::Connected));
    pane.setToolTip(QString::fromStdWString(FormatResourceString(IDS_DATABASE_CONNECTED,
                                                                 CharacterSetConvertTool::ToWide(m_app.GetServer()),
                                                                 CharacterSetConvertTool::ToWide(m_app.GetDatabaseName()))));
    pane.setProperty("connected", true);
}

// Mirrors ShowDatabaseConnected with the disconnected icon, text and property.
void CMainFrame::ShowDatabaseDisconnected()
{
    QLabel& pane = StatusPane(3);
    pane.setPixmap(FrameStatusPixmap(FrameStatusIcon::Disconnected));
    pane.setToolTip(QString::fromStdWString(FormatResourceString(IDS_DATABASE_DISCONNECTED,
                                                                 CharacterSetConvertTool::ToWide(m_app.GetServer()),
                                                                 CharacterSetConvertTool::ToWide(m_app.GetDatabaseName()))));
    pane.setProperty("connected", false);
}

// While a period load holds pane 0, the ready text is suppressed.
void CMainFrame::ShowReady()
{
    // What a period load says of itself (its end too) stays while the load holds the pane.
    if (!m_loadHoldsStatus)
        ShowStatusText(Text(IDS_READY));
}

// Only the first of nested waits saves the pane's text, so after Begin(A), Begin(B) and one End,
// the text from before A returns. A second End then does nothing.
void CMainFrame::BeginWaitText(const std::wstring& text)
{
    QLabel& pane = StatusPane(0);
    if (!m_textAfterWait)
        m_textAfterWait = pane.text();
    pane.setText(QString::fromStdWString(text));
    // The thread waits without handling events: the text must be on the screen before.
    pane.repaint();
}

// Restores the text saved by BeginWaitText, or does nothing when no wait is open.
void CMainFrame::EndWaitText()
{
    if (!m_textAfterWait)
        return;
    StatusPane(0).setText(*m_textAfterWait);
    m_textAfterWait.reset();
}

// During a wait, new text replaces the saved text, so it shows once EndWaitText restores it.
void CMainFrame::ShowStatusText(const QString& text)
{
    if (m_textAfterWait)
        *m_textAfterWait = text;
    else
        StatusPane(0).setText(text);
}

// A null name means logged out. Both cases also update the login commands.
void CMainFrame::ShowLoginState(const std::wstring* fullName)
{
    QLabel& pane = StatusPane(2);
    if (fullName != nullptr) {
        pane.setText(QString::fromStdWString(FormatResourceString(IDS_LOGGED_IN_AS, *fullName)));
        pane.setToolTip(QString::fromStdWString(*fullName));
    } else {
        pane.setText(Text(IDS_NOT_LOGGED_IN));
        pane.setToolTip(Text(IDS_NOT_LOGGED_IN));
    }
    UpdateLoginCommands();
}

// Login follows the application's own rule; logout and password change need a current user.
void CMainFrame::UpdateLoginCommands()
{
    const bool loggedIn = m_app.GetCurrentUser() != nullptr;
    Command(kCommandLogin).setEnabled(m_app.OnUpdateUserLogin());
    Command(kCommandLogout).setEnabled(loggedIn);
    Command(kCommandChangePassword).setEnabled(loggedIn);
}

// 0, 1 and more loggers each get their own icon and tooltip.
void CMainFrame::ShowLoggerCount(std::size_t count)
{
    QLabel& pane = StatusPane(4);
    const FrameStatusIcon icon = count == 0   ? FrameStatusIcon::NoLogger
                                 : count == 1 ? FrameStatusIcon::OneLogger
                                              : FrameStatusIcon::SeveralLoggers;
    const std::uint32_t tip = count == 0 ? IDS_NO_LOGGER : count == 1 ? IDS_ONE_LOGGER : IDS_SEVERAL_LOGGERS;
    pane.setPixmap(FrameStatusPixmap(icon));
    pane.setToolTip(Text(tip));
    // The property is capped at 2: five loggers store 2, the same as two.
    pane.setProperty("loggers", static_cast<int>(std::min<std::size_t>(count, 2)));
}

// Hints for the connected list refresh the logger indicator and its menu. Link, unlink, removal
// and reset hints refresh the logger commands, and all other hints are ignored.
void CMainFrame::OnUpdateHint(const CUpdateHint& hint)
{
    switch (hint.Number()) {
    case CKelvaroDoc::kHintConnectedCleared:
        // Counts every clear of the connected list.
        ++m_connectedClears;
        // The loggers are still listed but on their way out.
        m_connectedClearing = true;
        // The count is shown as 0 at once, whatever the list still holds.
        ShowLoggerCount(0);
        RebuildConnectedDevicesMenu();
        m_connectedClearing = false;
        break;
    case CKelvaroDoc::kHintConnectedAdded:
        ShowLoggerCount(m_app.GetCurrentDocument()->GetConnected().size());
        RebuildConnectedDevicesMenu();
        break;
    case CKelvaroDoc::kHintDeviceLinked:
    case CKelvaroDoc::kHintDeviceUnlinked:
    case CKelvaroDoc::kHintDeviceRemoved:
    case CKelvaroDoc::kHintCurrentDataReset:
        UpdateLoggerCommands();
        break;
    default:
        break;
    }
}

// Rebuilds every status pane from the application's current state, as after a language change.
// Pane 0 becomes ready text unless a load holds it.
void CMainFrame::RefreshStatusBar()
{
    const CKelvaroDoc* document = m_app.GetCurrentDocument();
    ShowLoggerCount(document != nullptr ? document->GetConnected().size() : 0);
    if (m_app.GetDatabase()->GetConnection().IsConnected(false))
        ShowDatabaseConnected();
    else
        ShowDatabaseDisconnected();
    if (const CDBUserDescr* user = m_app.GetCurrentUser()) {
        const std::wstring name = user->GetFullName();
        ShowLoginState(&name);
    } else {
        ShowLoginState(nullptr);
    }
    m_progress->setEnabled(false);
    ShowReady();
}

// Lines arriving once the destructor has begun are dropped.
void CMainFrame::OnLogLine(const std::wstring& line)
{
    if (m_closing)
        return;
    std::size_t first = 0;
    std::size_t last = line.size();
    // Trims blanks, tabs, carriage returns and line feeds from both ends. For "
    // Saved\nDetails\r\n" the status pane gets "Saved" and the Output pane gets "Saved\nDetails".
    while (first < last && IsTrimmed(line[first]))
        ++first;
    while (last > first && IsTrimmed(line[last - 1]))
        --last;
    const QString text = QString::fromStdWString(line.substr(first, last - first));
    // The status bar has room for one line: a text of several shows its first, whole; the Output pane has them all.
    if (!m_loadHoldsStatus)
        ShowStatusText(text.section(QLatin1Char('\n'), 0, 0).trimmed());
    if (m_outputPane)
        m_outputPane->AddLine(text);
}

// Acts only while a load phase runs. Setting m_periodLoading to 0 makes the phase's next step
// stop, and the text names the phase that was aborted.
void CMainFrame::OnAbortLoad()
{
    if (m_periodLoading == 0)
        return;
    StatusPane(0).setText(Text(m_loadPhase == LoadPhase::Events ? IDS_EVENT_LOAD_ABORTED : IDS_LOAD_ABORTED));
    m_periodLoading = 0;
}

// Gives null when the switch pane's toolbar is not a CToolbarView; every caller tests for it.
CToolbarView* CMainFrame::ArchiveToolbar() const
{
    return qobject_cast<CToolbarView*>(m_switchPane->ArchiveToolbar());
}

// Returns false only for a null request. While a load runs, its nested event loop can deliver new
// requests here; those are queued and loaded in order by the loop below.
bool CMainFrame::OnLoadArchData(std::unique_ptr<MsgParamLoadArchData> param)
{
    if (param == nullptr)
        return false;
    m_pendingLoads.emplace_back(param->m_from, param->m_to);
    param.reset();
    // Reached between the slices of a running load: that load takes this period once it has ended.
    if (m_loadRunning)
        return true;
    m_loadRunning = true;
    // Status pane 0 tells how the load goes, not the log lines written meanwhile; they reach the pane through
    // queued calls, so it is let go by one queued after them.
    m_loadHoldsStatus = true;
    // The queue is read again after each period, so periods added during a load are also loaded.
    while (!m_pendingLoads.empty()) {
        const auto [from, to] = m_pendingLoads.front();
        m_pendingLoads.pop_front();
        // The archive toolbar shows the period being loaded.
        if (CToolbarView* toolbar = ArchiveToolbar())
            toolbar->SetPeriod(from, to);
        LoadPeriod(from, to);
    }
    m_loadRunning = false;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A load started before this queued call runs keeps the pane held.
            if (!m_loadRunning)
                m_loadHoldsStatus = false;
        },
        Qt::QueuedConnection);
    return true;
}

// Loads one period for the document's current device: the logging period first, then the archive,
// then the events. BeginPeriod and EndPeriod bracket the views' part, and any shortfall ends in
// one warning box.
void CMainFrame::LoadPeriod(CTime from, CTime to)
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    if (document == nullptr || document->GetCurrentDevice() == nullptr) {
        ShellMessage(this, Text(IDS_NO_DATA_LOGGER), QMessageBox::NoIcon);
        return;
    }
    if (from >= to) {
        ShellMessage(this, Text(IDS_BAD_PERIOD), QMessageBox::NoIcon);
        return;
    }
    // The guard is held until the function returns, through both phases and the final box.
    const CBusyState::Guard busy;
    // Each load starts with an empty shortfall, so only this period's losses are reported.
    m_shortfall = LoadShortfall{};
    // The views first read what they need of the logger (its logging period) on this thread, which handles no event
    // meanwhile: the status tells the load from here on, painted at once.
    ShowLoadStatus(IDS_LOADING_ARCHIVE, document->GetCurrentDevice()->m_serialNo, from - 1, to);
    StatusPane(0).repaint();
    // The bar starts from 0% with it: the previous load's progress stays neither meanwhile nor after a load that
    // never began a phase.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->repaint();
    // BeginPeriod runs before the logging period is read; EndPeriod below runs on both branches.
    m_switchPane->BeginPeriod(from, to);
    // A logging period that could not be read ends the load with the read's box: the views stay empty rather than
    // draw the values with a step of their own, as if values were missing.
    if (const std::optional<std::int32_t> loggingPeriod = ReadLoggingPeriod(*document->GetCurrentDevice(), from)) {
        m_switchPane->SetLoggingPeriod(*loggingPeriod);
        LoadArchivePeriod(from, to);
        LoadEventPeriod(from, to);
    } else {
        ShowLoadEnd(IDS_PERIOD_NOT_LOADED);
    }
    m_switchPane->EndPeriod();
    // A phase that could not begin left the status of the one before: the load's end is said before its box.
    if (!m_shortfall.parameters.empty() || m_shortfall.events) {
        ShowLoadEnd(IDS_LOADED_INCOMPLETELY);
        ShowLoadShortfall();
    }
}

// Gives no value when the read fails; in that case the callback shows the load's end before the
// read's own box.
std::optional<std::int32_t> CMainFrame::ReadLoggingPeriod(const CDevice& device, CTime time)
{
    // The wait cursor stays for the whole read.
    const CDatabaseWaitCursor wait;
    // The load has ended when the read fails: the status says so before the read's box and the reporter's retest.
    return CDeviceSynchronizeTool().ReadLoggingPeriod(device, time, [this] { ShowLoadEnd(IDS_PERIOD_NOT_LOADED); });
}

// Writes straight to pane 0, past ShowStatusText and any text saved by a wait.
void CMainFrame::ShowLoadEnd(std::uint32_t textId)
{
    QLabel& pane = StatusPane(0);
    pane.setText(Text(textId));
    // The thread may go on waiting on the database without handling events: the text must be on the screen before.
    pane.repaint();
}

// During the archive phase the slice reader supplies the slice, serving the event loop while it
// waits. Read and failure are taken as they come; NotRead, or no reader outside the phase, falls
// back to a direct read on the application's database.
bool CMainFrame::ReadArchSlice(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records)
{
    if (m_sliceReader) {
        const CArchSliceReader::Outcome outcome = m_sliceReader->Take(
            {paramId, from, to}, records, [] { QCoreApplication::processEvents(); }, kSliceWaitServed);
        if (outcome != CArchSliceReader::Outcome::NotRead)
            return outcome == CArchSliceReader::Outcome::Read;
    }
    return m_app.GetDatabase()->GetArchRecords(paramId, from, to, records);
}

// Event slices are always read directly, without read-ahead.
bool CMainFrame::ReadEventSlice(std::int32_t deviceId, CTime from, CTime to, CDBRowList<CDBDeviceEventRecord>& events)
{
    return m_app.GetDatabase()->GetDeviceEvents(deviceId, from, to, events);
}

// Runs step on a zero-interval timer inside a local event loop until step returns false. Events
// are handled between steps, which lets aborts and new load requests arrive. step must eventually
// return false or the loop never ends.
void CMainFrame::RunStepwise(const std::function<bool()>& step)
{
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        if (!step()) {
            timer.stop();
            loop.quit();
        }
    });
    timer.start();
    loop.exec();
}

bool CMainFrame::IsDatabaseAlive()
{
    return m_app.GetDatabase()->GetConnection().IsConnected(false);
}

// With the connection down, the reporter gets one chance to restore it before the phase is given
// up.
bool CMainFrame::CheckDatabaseBeforePhase()
{
    if (IsDatabaseAlive())
        return true;
    m_app.ReportDatabaseError(true);
    return IsDatabaseAlive();
}

// Fills the text's placeholders with the serial number and both moments in display form.
void CMainFrame::ShowLoadStatus(std::uint32_t textId, const std::wstring& serialNo, CTime from, CTime to)
{
    StatusPane(0).setText(QString::fromStdWString(FormatResourceString(
        textId, serialNo, FormatDisplayDateTime(from).toStdWString(), FormatDisplayDateTime(to).toStdWString())));
}

// Marks the phase as running, disables the toolbar's load, and sets the bar to count steps. For a
// day plus the extra second with three archival parameters, 13 slices × 3 = 39 steps.
void CMainFrame::BeginLoadPhase(LoadPhase phase, std::uint32_t textId, const std::wstring& serialNo, CTime from,
                                CTime to, int range)
{
    m_loadPhase = phase;
    // OnAbortLoad and the phase's steps read this flag.
    m_periodLoading = 1;
    m_phaseAbandoned = false;
    if (CToolbarView* toolbar = ArchiveToolbar())
        toolbar->EnableLoad(false);
    ShowLoadStatus(textId, serialNo, from, to);
    m_progress->setEnabled(true);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_progress->setRange(0, range);
    m_progress->setValue(0);
}

// The end text goes by precedence: losses first, then an event abort, then an archive abort, then
// ready. Flags set in the archive phase stay in m_shortfall while the event phase runs, so the
// event phase's end can still report them.
void CMainFrame::EndLoadPhase()
{
    m_progress->setEnabled(false);
    // What the load leaves behind is said as soon as it ends, also while the reporter below waits on the database.
    if (!m_shortfall.parameters.empty() || m_shortfall.events)
        ShowLoadEnd(IDS_LOADED_INCOMPLETELY);
    else if (m_shortfall.eventsAborted)
        ShowLoadEnd(IDS_EVENT_LOAD_ABORTED);
    else if (m_shortfall.archiveAborted)
        ShowLoadEnd(IDS_LOAD_ABORTED);
    else
        ShowLoadEnd(IDS_READY);
    // A slice given up on is a failed database call: the reporter retests the connection and shows its state.
    if (!IsDatabaseAlive() || m_phaseAbandoned)
        m_app.ReportDatabaseError(true);
    // Cleared after the reporter, then the toolbar's load is enabled again.
    m_periodLoading = 0;
    m_loadPhase = LoadPhase::None;
    if (CToolbarView* toolbar = ArchiveToolbar())
        toolbar->EnableLoad(true);
}

// Tests the connection before each attempt. For example, three failed reads followed by a lost
// connection stop at the fourth test with the connection-lost reason. reason is set only when the
// function returns false.
bool CMainFrame::ReadSliceWithRetries(const std::function<bool()>& read, std::wstring& reason)
{
    for (int attempt = 0; attempt < kSliceAttempts; ++attempt) {
        if (!IsDatabaseAlive()) {
            reason = LoadResourceString(IDS_CONNECTION_LOST);
            return false;
        }
        if (read())
            return true;
    }
    // All attempts failed: the reason depends on whether the connection is still up.
    reason = LoadResourceString(IsDatabaseAlive() ? IDS_READS_FAILED : IDS_CONNECTION_LOST);
    return false;
}

// Sends each record to the graph, table, report and summary strip; any of them can be missing.
// Only records with state 0 are plotted. The graph channel is looked up again only when the
// parameter id changes, and -1 means the parameter has no channel.
void CMainFrame::FeedArchiveSlice(const CDBArchRecordList& records)
{
    if (records.IsEmpty())
        return;
    // Views are never made again while the program is busy, so the slice's targets hold for all its values.
    CGraphicView* graph = m_switchPane->GraphView();
    auto* table = qobject_cast<CTableView*>(m_switchPane->TableView());
    auto* summary = qobject_cast<CToolbarMinmaxView*>(m_switchPane->SummaryStrip());
    CDocumentReport* report = m_app.GetCurrentDocument() != nullptr ? m_app.GetCurrentDocument()->GetReport() : nullptr;
    std::int32_t mappedId = records.begin()->m_paramId;
    int channel = graph != nullptr ? graph->ChannelOf(mappedId) : -1;
    for (const CDBArchRecord& record : records) {
        if (record.m_paramId != mappedId) {
            mappedId = record.m_paramId;
            channel = graph != nullptr ? graph->ChannelOf(mappedId) : -1;
        }
        if (channel != -1 && record.m_state == 0)
            graph->Graph().addNextPoint(channel, static_cast<float>(record.m_data), record.m_dateTime);
        if (table != nullptr)
            table->AddRecord(record);
        if (report != nullptr)
            report->AddArchRecord(record);
        if (summary != nullptr)
            summary->AddValue(record);
    }
}

// Reads the archive of every archival parameter of the current device, slice by slice, parameter
// after parameter, feeding each slice to the views as it arrives.
void CMainFrame::LoadArchivePeriod(CTime from, CTime to)
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    CDevice* device = document != nullptr ? document->GetCurrentDevice() : nullptr;
    if (device == nullptr)
        return;
    // Runs before m_logic is read, so the parameter list below comes from it.
    CDeviceSynchronizeTool().LoadDeviceLogic(*device);
    std::vector<CDeviceLogic> parameters;
    for (const CDeviceLogic& logic : device->m_logic) {
        if (logic.m_archival != 0)
            parameters.push_back(logic);
    }
    const std::wstring serialNo = device->m_serialNo;
    // The reads exclude their lower bound: one second earlier takes a value stamped exactly at the start.
    const CTime start = from - 1;
    // With no connection, every parameter is logged and listed as lost, and no phase begins, so
    // the progress bar is left as it was.
    if (!CheckDatabaseBeforePhase()) {
        const std::wstring reason = LoadResourceString(IDS_CONNECTION_LOST);
        for (const CDeviceLogic& parameter : parameters) {
            m_app.GetProgramLog()->Log(2, FormatResourceString(IDS_PARAMETER_ABANDONED, parameter.m_showText,
                                                               parameter.m_id, serialNo, LocalText(start), reason));
            m_shortfall.parameters.push_back(parameter.m_showText);
        }
        return;
    }

    const CDatabaseWaitCursor wait;
    const int slices = SliceCount(start, to, kArchiveSliceSeconds);
    BeginLoadPhase(LoadPhase::Archive, IDS_LOADING_ARCHIVE, serialNo, start, to,
                   slices * static_cast<int>(parameters.size()));
    // The plan holds the same slices, in the same order, that the steps below ask for, so the
    // reader can read them ahead.
    std::vector<CArchSliceReader::Slice> plan;
    for (const CDeviceLogic& parameter : parameters) {
        for (CTime sliceStart = start; sliceStart < to; sliceStart += kArchiveSliceSeconds)
            plan.push_back({parameter.m_id, sliceStart, std::min(sliceStart + kArchiveSliceSeconds, to)});
    }
    const CdbLoggers& database = *m_app.GetDatabase();
    // An empty server name gives one slice per query.
    const bool server = !database.GetServer().empty();
    m_sliceReader = std::make_unique<CArchSliceReader>(
        CArchSliceReader::Settings{database.GetServer(), database.GetDatabase(), m_app.GetProgramLog()},
        std::move(plan), kReadingAttachments, kSlicesAhead,
        server ? kServerSlicesPerQuery : 1);
    std::size_t index = 0;
    CTime sliceStart = start;
    CDBArchRecordList records;
    RunStepwise([&] {
        // The loop only skips past finished parameters; each step reads at most one slice.
        while (index < parameters.size()) {
            if (sliceStart >= to) {
                ++index;
                sliceStart = start;
                continue;
            }
            // An abort after the last slice leaves nothing unread: the load ends as it would have.
            if (m_periodLoading == 0) {
                m_shortfall.archiveAborted = true;
                return false;
            }
            const CDeviceLogic& parameter = parameters[index];
            const CTime sliceEnd = std::min(sliceStart + kArchiveSliceSeconds, to);
            // Each attempt also clears the list, so rows from a failed read never reach the views.
            records.RemoveAll();
            std::wstring reason;
            if (!ReadSliceWithRetries(
                    [&] {
                        records.RemoveAll();
                        return ReadArchSlice(parameter.m_id, sliceStart, sliceEnd, records);
                    },
                    reason)) {
                m_app.GetProgramLog()->Log(2, FormatResourceString(IDS_PARAMETER_ABANDONED, parameter.m_showText,
                                                                   parameter.m_id, serialNo, LocalText(sliceStart),
                                                                   reason));
                // A parameter given up skips its remaining slices. Progress does not count those
                // slices, so the bar may stop short of its end.
                m_shortfall.parameters.push_back(parameter.m_showText);
                m_phaseAbandoned = true;
                ++index;
                sliceStart = start;
                return true;
            }
            FeedArchiveSlice(records);
            sliceStart = sliceEnd;
            m_progress->setValue(m_progress->value() + 1);
            return true;
        }
        return false;
    });
    // The reader is dropped before EndLoadPhase, so the reporter there never runs while it is
    // still alive.
    m_sliceReader.reset();
    EndLoadPhase();
}

// Loads the current device's events for the period into the switch pane, either from what a
// download kept for exactly this period or slice by slice from the database.
void CMainFrame::LoadEventPeriod(CTime from, CTime to)
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    CDevice* device = document != nullptr ? document->GetCurrentDevice() : nullptr;
    if (device == nullptr)
        return;
    const std::wstring serialNo = device->m_serialNo;
    const CTime start = from - 1;

    // The events the download has just read and stored for this logger and exactly this period, taken once.
    CDetectedDevice* detected = device->GetDetectedDevice();
    // A kept start of 0 means nothing is kept. The kept events must match from and to exactly, not
    // the start shifted by one second.
    if (detected != nullptr && !detected->m_eventRecords.empty() && detected->m_eventRecordsFrom != 0
        && detected->m_eventRecordsFrom == from && detected->m_eventRecordsTo == to) {
        for (const CDBDeviceEventRecord& event : detected->m_eventRecords)
            m_switchPane->AddEvent(event);
        // The kept events are used once: the list and its bounds are cleared, and no phase or
        // progress begins.
        detected->m_eventRecords.clear();
        detected->m_eventRecordsFrom = 0;
        detected->m_eventRecordsTo = 0;
        return;
    }

    // With no connection, the events are logged and marked as lost, and no phase begins.
    if (!CheckDatabaseBeforePhase()) {
        m_app.GetProgramLog()->Log(2, FormatResourceString(IDS_EVENTS_ABANDONED, serialNo, LocalText(start),
                                                           LoadResourceString(IDS_CONNECTION_LOST)));
        m_shortfall.events = true;
        return;
    }
    const CDatabaseWaitCursor wait;
    BeginLoadPhase(LoadPhase::Events, IDS_LOADING_EVENTS, serialNo, start, to,
                   SliceCount(start, to, kEventSliceSeconds));
    const std::int32_t deviceId = device->m_id;
    CTime sliceStart = start;
    CDBRowList<CDBDeviceEventRecord> events;
    // One slice per step. Unlike a parameter in the archive phase, a failed event slice ends the
    // whole event phase.
    RunStepwise([&] {
        if (sliceStart >= to)
            return false;
        if (m_periodLoading == 0) {
            m_shortfall.eventsAborted = true;
            return false;
        }
        const CTime sliceEnd = std::min(sliceStart + kEventSliceSeconds, to);
        std::wstring reason;
        if (!ReadSliceWithRetries(
                [&] {
                    events.RemoveAll();
                    return ReadEventSlice(deviceId, sliceStart, sliceEnd, events);
                },
                reason)) {
            m_app.GetProgramLog()->Log(2, FormatResourceString(IDS_EVENTS_ABANDONED, serialNo, LocalText(sliceStart),
                                                               reason));
            m_shortfall.events = true;
            m_phaseAbandoned = true;
            return false;
        }
        for (const CDBDeviceEventRecord& event : events)
            m_switchPane->AddEvent(event);
        sliceStart = sliceEnd;
        m_progress->setValue(m_progress->value() + 1);
        return true;
    });
    EndLoadPhase();
}

// Lists the lost parameters, and the event log if it was lost, each on a line of its own, inside
// one warning. Parameters "T1" and "T2" plus the events give "\nT1\nT2\n" followed by the event
// log's name.
void CMainFrame::ShowLoadShortfall()
{
    std::wstring names;
    for (const std::wstring& name : m_shortfall.parameters)
        names += L"\n" + name;
    if (m_shortfall.events)
        names += L"\n" + LoadResourceString(IDS_THE_EVENT_LOG);
    ShellMessage(this, DatabaseFailureBox(FormatResourceString(IDS_PERIOD_INCOMPLETE, names)), QMessageBox::Warning);
}

// Switching fails when RunViewCommand returns null, and m_viewMode then stays. The checks are set
// again from m_viewMode in either case, undoing the group's check of the clicked action. The
// signal is emitted only on a real change.
void CMainFrame::OnViewMode(ViewMode mode)
{
    if (mode == m_viewMode)
        return;
    CWaitCursor wait;
    if (m_switchPane->RunViewCommand(CSwitchPane::CommandOfMode(mode)) != nullptr)
        m_viewMode = mode;
    for (QAction* action : m_viewGroup->actions()) {
        const int command = action->data().toInt();
        const int actionMode = command == kCommandViewGraph   ? ModeGraph
                               : command == kCommandViewTable ? ModeTable
                               : command == kCommandViewDeviceLog ? ModeDeviceLog
                                                                  : ModeReport;
        action->setChecked(actionMode == m_viewMode);
    }
    if (m_viewMode == mode)
        emit ViewModeChanged(mode);
}

void CMainFrame::OnChangePassword()
{
    const CDBUserDescr* current = m_app.GetCurrentUser();
    // Refused with no user logged in, or when CBusyState refuses the change.
    if (current == nullptr || CBusyState::Instance().RefuseChange(QStringLiteral("Change Password")))
        return;
    // The dialogs work on a copy, so the current user is not touched until the database has
    // changed.
    CDBUserDescr user = *current;
    DialogRequest request;
    request.parent = this;
    request.user = &user;
    // The user must first confirm the login, then give the new password; cancelling either leaves
    // everything unchanged.
    if (CDialogOpeners::Open(ShellDialog::ConfirmLogin, request) != QDialog::Accepted)
        return;
    std::wstring passwordCode;
    request.passwordCode = &passwordCode;
    if (CDialogOpeners::Open(ShellDialog::ChangePassword, request) != QDialog::Accepted)
        return;

    CdbLoggers& db = *m_app.GetDatabase();
    // The update of a row deleted meanwhile changes nothing, so the stored code is read back.
    int stored = -1;
    // Success needs the update, a check of the new code and a stored result of 0; anything else is
    // logged, boxed and reported.
    if (db.SetUserPassword(user.m_id, passwordCode) && db.CheckUserPassword(user, passwordCode, stored)
        && stored == 0) {
        ShellMessage(this, Text(IDS_PASSWORD_CHANGED), QMessageBox::Information);
        return;
    }
    const std::wstring name = user.GetFullName();
    m_app.GetProgramLog()->Log(3, FormatResourceString(IDS_LOG_PASSWORD_NOT_CHANGED, name));
    ShellMessage(this, DatabaseFailureBox(FormatResourceString(IDS_PASSWORD_NOT_CHANGED, name)),
                 QMessageBox::Critical);
    m_app.ReportDatabaseError(true);
}

// A reconnection that succeeds reloads all labels and devices.
void CMainFrame::OnDatabaseIndicator()
{
    if (CBusyState::Instance().RefuseChange(QStringLiteral("Database indicator")))
        return;
    if (m_app.ConnectDatabase())
        LoadDatabaseContent();
}

// Not checked with CBusyState: the list dialog opens even during a load.
void CMainFrame::OnLoggersIndicator()
{
    DialogRequest request;
    request.parent = this;
    CDialogOpeners::Open(ShellDialog::ConnectedLoggers, request);
    // The list may have made another logger current.
    UpdateLoggerCommands();
}

// Checks busy state first, then the user-configuration right; either one stops the dialog.
void CMainFrame::OnUserRights()
{
    if (CBusyState::Instance().RefuseChange(QStringLiteral("User Rights"))
        || !m_app.IsActionAllowed(ActionKey::kUserConfig, false))
        return;
    DialogRequest request;
    request.parent = this;
    CDialogOpeners::Open(ShellDialog::Rights, request);
}

// Browsing the user event log needs only the right, not an idle program.
void CMainFrame::OnUserEventLog()
{
    if (!m_app.IsActionAllowed(ActionKey::kUserLogBrowse, false))
        return;
    DialogRequest request;
    request.parent = this;
    CDialogOpeners::Open(ShellDialog::EventLog, request);
}

void CMainFrame::OnDeviceTypes()
{
    if (CBusyState::Instance().RefuseChange(QStringLiteral("Supported Device Types"))
        || !m_app.IsActionAllowed(ActionKey::kDbConfig, false))
        return;
    DialogRequest request;
    request.parent = this;
    CDialogOpeners::Open(ShellDialog::DeviceTypes, request);
}

// The index is the command less kCommandFirstLanguage, so kCommandFirstLanguage + 2 picks the
// third language. An index outside the list is ignored.
void CMainFrame::OnLanguage(int command)
{
    if (CBusyState::Instance().RefuseChange(QStringLiteral("Language")))
        return;
    CLanguageManager& languages = m_app.GetLanguageManager();
    const int index = command - kCommandFirstLanguage;
    if (index < 0 || static_cast<std::size_t>(index) >= languages.Languages().size())
        return;
    const CDatabaseWaitCursor wait;
    // The choice is stored and selected before the texts are rebuilt. The views are made again
    // last, after every text has changed.
    CLanguageManager::StoreChoice(languages.Languages()[static_cast<std::size_t>(index)]);
    languages.SelectLanguage();
    m_app.BuildActionCatalogue();
    ApplyLanguage();
    m_switchPane->RecreateViews();
}

// Action texts come before BuildMenus, whose submenu titles read them. The status panes, graph
// library and document views then follow the new language.
void CMainFrame::ApplyLanguage()
{
    SetActionTexts();
    BuildMenus();
    RebuildConnectedDevicesMenu();
    SetPaneCaptions();
    m_outputPane->UpdateTabCaption();
    RefreshStatusBar();
    switchLanguageOfGraphLibrary();
    if (CKelvaroDoc* document = m_app.GetCurrentDocument())
        document->UpdateAllViews(CUpdateHint(CKelvaroDoc::kHintLanguageChanged));
}

// Empties the document's devices, labels and connected loggers, and shows no loggers on the
// indicator and its menu.
void CMainFrame::ClearDocumentContent()
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    if (document == nullptr)
        return;
    document->RemoveAllDevices();
    document->RemoveAllLabels();
    document->RemoveAllConnected();
    ShowLoggerCount(0);
    RebuildConnectedDevicesMenu();
}

// Logs the text at level 3, shows it in a critical box, and lets the reporter retest the
// connection.
void CMainFrame::ReportLoadFailure(std::uint32_t textId)
{
    const std::wstring text = LoadResourceString(textId);
    m_app.GetProgramLog()->Log(3, text);
    ShellMessage(this, DatabaseFailureBox(text), QMessageBox::Critical);
    m_app.ReportDatabaseError(true);
}

bool CMainFrame::ReadLabels(CDBLabelDescrList& labels)
{
    return m_app.GetDatabase()->GetLabels(labels);
}

// Replaces the document's content with the labels, devices and device-label links read from the
// database. A failed read is reported, and loading goes on with whatever that read returned.
void CMainFrame::LoadDatabaseContent()
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    if (document == nullptr || CBusyState::Instance().RefuseChange(QStringLiteral("Load database content")))
        return;
    ClearDocumentContent();
    document->UpdateAllViews(CUpdateHint(CKelvaroDoc::kHintReloadBegins));
    CdbLoggers& db = *m_app.GetDatabase();

    CDBLabelDescrList labels;
    bool read = false;
    {
        const CDatabaseWaitCursor wait;
        read = ReadLabels(labels);
    }
    if (!read)
        ReportLoadFailure(IDS_LOAD_LABELS_FAILED);
    // Labels are added last row first, so the devices below can find them by id.
    for (auto row = std::make_reverse_iterator(labels.end()); row != std::make_reverse_iterator(labels.begin()); ++row)
        document->AddLabel(std::make_unique<CLabel>(*row), false);

    CDBRowList<CDBDeviceDescr> devices;
    {
        const CDatabaseWaitCursor wait;
        read = db.GetDevices(devices);
    }
    if (!read)
        ReportLoadFailure(IDS_LOAD_DEVICES_FAILED);

    CDBRowList<CDBDeviceLabelDescr> links;
    {
        const CDatabaseWaitCursor wait;
        read = db.GetDeviceLabelsByState(links);
    }
    if (!read)
        ReportLoadFailure(IDS_LOAD_LINKS_FAILED);

    // Each link found is erased, so it serves only one device. A device with several links gets
    // only the first, and links left over are dropped.
    std::list<CDBDeviceLabelDescr> unmatched(links.begin(), links.end());
    for (auto row = std::make_reverse_iterator(devices.end()); row != std::make_reverse_iterator(devices.begin());
         ++row) {
        auto device = std::make_unique<CDevice>(*row);
        const auto link = std::find_if(unmatched.begin(), unmatched.end(),
                                       [&](const CDBDeviceLabelDescr& l) { return l.m_deviceId == device->m_id; });
        if (link != unmatched.end()) {
            // A link whose label is missing is still used up, and the device is added unlinked.
            if (CLabel* label = document->FindLabel(link->m_labelId)) {
                device->m_labelLink = label;
                label->m_deviceLink = device.get();
            }
            unmatched.erase(link);
        }
        document->AddDevice(std::move(device), false);
    }
    // The views learn that the reload is complete only after every label and device is in place.
    document->UpdateAllViews(CUpdateHint(CKelvaroDoc::kHintReloadComplete));
}
