// The event log browser: the interval and its quick periods, the load on a worker with progress, the action filter.
#include "users/CDialogUserLogBrowse.h"

#include "app/shell/CBusyState.h"
#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/CDatabaseWaitCursor.h"
#include "app/shell/CWaitCursor.h"
#include "app/shell/DatabaseFailureBox.h"
#include "app/shell/DisplayDates.h"
#include "app/shell/ShellLocale.h"
#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"
#include "devices/CModalWait.h"
#include "devices/CUserInterface.h"
#include "devices/DatabaseAnswer.h"
#include "grid/CDGCell.h"
#include "users/CUserLogLoader.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <ctime>
#include <utility>

namespace {

// Resource string ids, turned into text by ShellText or LoadResourceString. The three failure ids
// head the boxes shown when reading users, hosts or events fails.
constexpr std::uint32_t IDS_USERS_FAILED = 40391;
constexpr std::uint32_t IDS_HOSTS_FAILED = 40395;
constexpr std::uint32_t IDS_EVENTS_FAILED = 40396;
constexpr std::uint32_t IDS_TITLE = 47581;
constexpr std::uint32_t IDS_LOAD = 47582;
constexpr std::uint32_t IDS_ALL = 47589;
constexpr std::uint32_t IDS_SELECT_ALL = 47590;
constexpr std::uint32_t IDS_DESELECT_ALL = 47591;
constexpr std::uint32_t IDS_DISPLAY_EVENTS = 47592;
constexpr std::uint32_t IDS_FROM = 47593;
constexpr std::uint32_t IDS_TO = 47594;
constexpr std::uint32_t IDS_START = 47595;
constexpr std::uint32_t IDS_CANCEL = 47596;
// How often the load's progress is shown.
constexpr int kProgressPeriodMs = 100;

// The period buttons 1040 to 1045: their texts and seconds.
struct PeriodButton {
    // Resource id of the button's caption.
    std::uint32_t text;
    // Length of the interval the button sets; GetEndTime adds it to the start time.
    std::int64_t seconds;
};
// Six entries, matched by index to button numbers kFirstPeriodButton + i in the constructor. For
// example, the fourth entry, 86400 s, puts the end one day after the start.
constexpr PeriodButton kPeriods[] = {{47583, 3600}, {47584, 28800}, {47585, 43200},
                                     {47586, 86400}, {47587, 259200}, {47588, 604800}};

// One clock shared by every dialog in the process, held in a function-local static. It stays an
// empty function until SetClock installs one.
CDialogUserLogBrowse::Clock& InstalledClock()
{
    static CDialogUserLogBrowse::Clock clock;
    return clock;
}

CTime Now()
{
    const CDialogUserLogBrowse::Clock& clock = InstalledClock();
    // An empty clock falls back to std::time, so the system clock is used unless SetClock has
    // installed another.
    return clock ? clock() : static_cast<CTime>(std::time(nullptr));
}

// The object name carries the control number so the button can be found by it. Auto-default is
// off, so a focused button never becomes the dialog's default button.
QPushButton* Button(std::uint32_t text, int number, QWidget* parent)
{
    auto* button = new QPushButton(ShellText(text), parent);
    button->setObjectName(QString::number(number));
    button->setAutoDefault(false);
    return button;
}

}

// Builds the widgets, tags each with its control number as object name, wires the signals, sets
// the interval to today 00:00 for one day, and reads the names before handing the grid its opening
// texts. The filter list stays empty here; OnKickIdle fills it after the first show.
CDialogUserLogBrowse::CDialogUserLogBrowse(CKelvaroApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_TITLE));
    setMinimumSize(750, 500);
    setSizeGripEnabled(true);

    // An empty widget that holds the grid's place in the layout; AttachGrid finds it below by its
    // number kGrid.
    auto* gridPlace = new QWidget(this);
    gridPlace->setObjectName(QString::number(kGrid));
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QString::number(kCalendar));
    ShowInDisplayForm(*m_calendar);
    m_time = new QTimeEdit(this);
    m_time->setObjectName(QString::number(kTime));
    ShowInDisplayForm(*m_time);
    m_from = new QLineEdit(this);
    m_from->setObjectName(QString::number(kFrom));
    m_from->setReadOnly(true);
    m_to = new QLineEdit(this);
    m_to->setObjectName(QString::number(kTo));
    m_to->setReadOnly(true);
    auto* filterFrame = new QGroupBox(ShellText(IDS_DISPLAY_EVENTS), this);
    m_filter = new QTreeWidget(filterFrame);
    m_filter->setObjectName(QString::number(kFilter));
    m_filter->setHeaderHidden(true);
    m_filter->setRootIsDecorated(false);
    auto* selectAll = Button(IDS_SELECT_ALL, kSelectAll, filterFrame);
    auto* deselectAll = Button(IDS_DESELECT_ALL, kDeselectAll, filterFrame);
    auto* filterLayout = new QGridLayout(filterFrame);
    filterLayout->addWidget(m_filter, 0, 0, 1, 2);
    filterLayout->addWidget(selectAll, 1, 0);
    filterLayout->addWidget(deselectAll, 1, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(ShellText(IDS_START), this));
    side->addWidget(m_calendar);
    side->addWidget(m_time);
    auto* periods = new QGridLayout;
    // Six buttons in two rows of three: i / 3 is the row and i % 3 the column, so i = 4 lands at
    // row 1, column 1. Each lambda captures its own seconds.
    for (int i = 0; i < 6; ++i) {
        QPushButton* button = Button(kPeriods[i].text, kFirstPeriodButton + i, this);
        const std::int64_t seconds = kPeriods[i].seconds;
        connect(button, &QPushButton::clicked, this, [this, seconds] { OnPeriodButton(seconds); });
        periods->addWidget(button, i / 3, i % 3);
    }
    QPushButton* all = Button(IDS_ALL, kAll, this);
    connect(all, &QPushButton::clicked, this, &CDialogUserLogBrowse::OnPeriodAll);
    // All takes the third row, under the six period buttons.
    periods->addWidget(all, 2, 0);
    side->addLayout(periods);
    auto* interval = new QGridLayout;
    interval->addWidget(new QLabel(ShellText(IDS_FROM), this), 0, 0);
    interval->addWidget(m_from, 0, 1);
    interval->addWidget(new QLabel(ShellText(IDS_TO), this), 1, 0);
    interval->addWidget(m_to, 1, 1);
    side->addLayout(interval);
    QPushButton* load = Button(IDS_LOAD, kLoad, this);
    side->addWidget(load);
    m_loadProgress = new QProgressBar(this);
    m_loadProgress->setObjectName(QString::number(kLoadProgress));
    // OnLoad's timer sets loader.Progress() straight into the bar, so progress values are read
    // against this 0 to 1000 scale.
    m_loadProgress->setRange(0, 1000);
    m_loadProgress->setTextVisible(false);
    // Both the bar and Cancel stay hidden until OnLoad shows them for the length of one load.
    m_loadProgress->hide();
    m_cancelLoad = Button(IDS_CANCEL, kCancelLoad, this);
    m_cancelLoad->hide();
    // Clicked while the load holds the program busy.
    CBusyState::SetAllowed(m_cancelLoad);
    auto* loading = new QHBoxLayout;
    loading->addWidget(m_loadProgress, 1);
    loading->addWidget(m_cancelLoad);
    side->addLayout(loading);
    side->addWidget(filterFrame, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(gridPlace, 1);
    layout->addLayout(side);
    // Must follow the layout, since the grid is attached by the number of the placeholder widget
    // made above.
    m_grid.AttachGrid(this, kGrid);

    connect(load, &QPushButton::clicked, this, &CDialogUserLogBrowse::OnLoad);
    // m_loader is set only while OnLoad waits on a loader, so a click at any other time does
    // nothing.
    connect(m_cancelLoad, &QPushButton::clicked, this, [this] {
        if (m_loader != nullptr)
            m_loader->Cancel();
    });
    connect(selectAll, &QPushButton::clicked, this, &CDialogUserLogBrowse::OnSelectAll);
    connect(deselectAll, &QPushButton::clicked, this, &CDialogUserLogBrowse::OnDeselectAll);
    // A change of date or time only rewrites the From and To texts; nothing is reloaded until Load
    // is pressed.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &CDialogUserLogBrowse::OnDateTimeChange);
    connect(m_time, &QTimeEdit::timeChanged, this, &CDialogUserLogBrowse::OnDateTimeChange);
    // Every check-box change arrives here, including those made by code; OnFilterItemChanged drops
    // those while m_changingBoxes is set.
    connect(m_filter, &QTreeWidget::itemChanged, this, &CDialogUserLogBrowse::OnFilterItemChanged);

    // The local date at 00:00 local time.
    const auto now = static_cast<std::time_t>(Now());
    // If localtime_r fails, the calendar keeps the date it selected by itself.
    std::tm today{};
    if (::localtime_r(&now, &today) != nullptr)
        m_calendar->setSelectedDate(QDate(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday));
    m_time->setTime(QTime(0, 0, 0));
    m_period = 86400;
    m_periodSet = true;
    UpdatePeriodTexts();
    // Must run before the action list below is built, because it is what fills m_actions.
    ReadNames();
    QStringList actions;
    for (const CDBActionDescr& action : m_actions)
        actions << QString::fromStdWString(action.m_text);
    m_grid.SetOpeningTexts(m_names.UserTexts(), m_names.HostTexts(), actions);
    // If the window system does not maximize the dialog, OpenWideEnough grows it after the first
    // load.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void CDialogUserLogBrowse::SetClock(Clock clock)
{
    // Replaces the shared clock. An empty function makes Now use std::time again.
    InstalledClock() = std::move(clock);
}

CDialogUserLogBrowse::~CDialogUserLogBrowse()
{
    // The grid borrows the records: it lets them go first.
    m_grid.RemoveAllRecords();
}

// Fills m_actions with the actions the filter offers, and registers every action, user and host
// name in m_names. The root and support users get the reserved actions as well; anyone else gets
// the factory action only when allowed it. A failed user or host read shows its box, reports the
// error, and adds no names of that kind.
void CDialogUserLogBrowse::ReadNames()
{
    m_actions = m_app.GetActions();
    const CDBUserDescr* user = m_app.GetCurrentUser();
    // Id 0 is ruled out before the comparison, so a user with id 0 is never taken as root or
    // support.
    const bool builtIn = user != nullptr && user->m_id != 0
                         && (user->m_id == m_app.GetRootUserId() || user->m_id == m_app.GetSupportUserId());
    if (builtIn) {
        for (const CDBActionDescr& action : m_app.GetReservedActions())
            m_actions.AddTail(action);
    } else if (m_app.IsActionAllowed(ActionKey::kFactory, true)) {
        m_actions.AddTail(m_app.FindActionDescr(ActionKey::kFactory));
    }
    for (const CDBActionDescr& action : m_actions)
        m_names.AddAction(action.m_id, QString::fromStdWString(action.m_text));

    CdbLoggers& db = *m_app.GetDatabase();
    CDBUserDescrList users;
    if (db.GetUsers(users)) {
        for (const CDBUserDescr& entry : users)
            m_names.AddUser(entry.m_id, QString::fromStdWString(entry.GetFullName()));
    } else {
        ShellMessage(this, DatabaseFailureBox(ShellText(IDS_USERS_FAILED)), QMessageBox::Critical);
        // Reports with false, whereas a failed event load in OnLoad passes true.
        m_app.ReportDatabaseError(false);
    }
    CDBRowList<CDBHostDescr> hosts;
    if (db.GetHosts(hosts)) {
        for (const CDBHostDescr& host : hosts)
            m_names.AddHost(host.m_id, QStringLiteral("%1 [%2]").arg(QString::fromStdWString(host.m_text),
                                                                     QString::fromStdWString(host.m_ip)));
    } else {
        ShellMessage(this, DatabaseFailureBox(ShellText(IDS_HOSTS_FAILED)), QMessageBox::Critical);
        m_app.ReportDatabaseError(false);
    }
}

void CDialogUserLogBrowse::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The set-up is deferred to a zero-time timer, so it runs once the show has been handled. Each
    // show before set-up schedules one, and the check in OnKickIdle makes the extra runs return at
    // once.
    if (!m_setUp)
        QTimer::singleShot(0, this, &CDialogUserLogBrowse::OnKickIdle);
}

void CDialogUserLogBrowse::OnKickIdle()
{
    if (m_setUp)
        return;
    // Keeps the setCheckState calls below from reaching OnFilterItemChanged.
    m_changingBoxes = true;
    for (const CDBActionDescr& action : m_actions) {
        auto* item = new QTreeWidgetItem(m_filter, QStringList{QString::fromStdWString(action.m_text)});
        // The action id is read back from this role by OnFilterItemChanged.
        item->setData(0, Qt::UserRole, action.m_id);
        item->setCheckState(0, Qt::Checked);
        // Every action starts ticked and in m_filterSet, so the first load shows them all.
        m_filterSet.insert(action.m_id);
    }
    m_filter->sortItems(0, Qt::AscendingOrder);
    // Whole action names, beside a vertical scroll bar whether or not one shows.
    const QAbstractItemView& list = *m_filter;
    m_filter->setMinimumWidth(list.sizeHintForColumn(0) + 2 * m_filter->frameWidth()
                              + m_filter->verticalScrollBar()->sizeHint().width());
    m_changingBoxes = false;
    m_setUp = true;
    // The load runs before OpenWideEnough, so the size hint already covers the columns of the
    // loaded rows.
    OnLoad();
    OpenWideEnough();
}

void CDialogUserLogBrowse::OpenWideEnough()
{
    // Where the window system has not maximized it (or cannot, on a small screen), the dialog takes the room its side
    // panel and every column of the first rows need, as far as the screen has it.
    const QSize frame = frameGeometry().size() - size();
    const QSize room = screen()->availableGeometry().size() - frame;
    const QSize wanted = sizeHint().boundedTo(room);
    if (wanted.width() > width() || wanted.height() > height())
        resize(size().expandedTo(wanted));
}

CTime CDialogUserLogBrowse::GetStartTime() const
{
    // Reads the calendar date and the time edit as a local date and time.
    return LocalDateTimeToTime(m_calendar->selectedDate(), m_time->time());
}

CTime CDialogUserLogBrowse::GetEndTime() const
{
    // With period 3600 and a start at 00:00, the end is 01:00. Under All, the end is the clock
    // read anew at each call.
    return m_periodSet ? GetStartTime() + m_period : Now();
}

void CDialogUserLogBrowse::UpdatePeriodTexts()
{
    m_from->setText(MyDgUserLog::DateTimeText(GetStartTime()));
    m_to->setText(MyDgUserLog::DateTimeText(GetEndTime()));
}

void CDialogUserLogBrowse::OnPeriodButton(std::int64_t seconds)
{
    // Only the interval and its texts change; the grid keeps its rows until the next load.
    m_periodSet = true;
    m_period = seconds;
    UpdatePeriodTexts();
}

void CDialogUserLogBrowse::OnPeriodAll()
{
    // m_period is left as it is; only m_periodSet decides, so the end follows the clock until a
    // period button is pressed again.
    m_periodSet = false;
    UpdatePeriodTexts();
}

void CDialogUserLogBrowse::OnDateTimeChange()
{
    UpdatePeriodTexts();
}

QString CDialogUserLogBrowse::GetUserText(std::int32_t userId) const
{
    // m_names is mutable, so these const lookups may add texts for ids not read when the dialog
    // opened.
    return m_names.UserText(userId);
}

QString CDialogUserLogBrowse::GetHostText(std::int32_t hostId) const
{
    return m_names.HostText(hostId);
}

QString CDialogUserLogBrowse::GetActionText(std::int32_t actionId) const
{
    return m_names.ActionText(actionId);
}

// Does nothing while a load is already running. It empties the grid and moves the previous rows
// into the loader, which frees them. With no connection it only checks whether the database
// answers; otherwise a CUserLogLoader reads on a worker while the modal wait runs and the bar is
// updated every kProgressPeriodMs. Only a Loaded result fills the grid; Failed shows a box.
void CDialogUserLogBrowse::OnLoad()
{
    if (m_loader != nullptr)
        return;
    const CTime start = GetStartTime();
    const CTime end = GetEndTime();
    const CDatabaseWaitCursor wait;
    // The grid lets the records go; they are freed by the load that replaces them.
    m_grid.RemoveAllRecords();
    m_shownActions.clear();
    // m_loaded is left empty, so after any result other than Loaded, ShowAction and OnSelectAll
    // have nothing to bring back.
    CUserLogLoader::Rows previous = std::exchange(m_loaded, CUserLogLoader::Rows());
    CdbLoggers& db = *m_app.GetDatabase();
    // Starts as Failed, so the no-connection branch ends in the failure box.
    CUserLogLoader::Result result = CUserLogLoader::Result::Failed;
    // Whether the load failed on a database that does not answer: the loader's attachment, or the dialog's own.
    bool noAnswer = false;
    if (!db.GetConnection().IsConnected(false)) {
        noAnswer = DatabaseDoesNotAnswer(&db);
    } else {
        CUserLogLoader loader({db.GetServer(), db.GetDatabase(), m_app.GetProgramLog()}, m_names, start, end,
                              {m_filterSet, m_grid.GetSortColumn(), m_grid.IsAscending()}, std::move(previous));
        // Points at a stack object; it stays valid only until it is cleared below, before the
        // block ends.
        m_loader = &loader;
        m_loadProgress->setValue(0);
        m_loadProgress->show();
        m_cancelLoad->show();
        // The timer's lambda holds the loader by reference, so the timer is stopped before the
        // loader leaves scope.
        QTimer progress;
        connect(&progress, &QTimer::timeout, this, [this, &loader] { m_loadProgress->setValue(loader.Progress()); });
        progress.start(kProgressPeriodMs);
        CUserInterface::ModalWait().WaitForWorker(loader.End());
        progress.stop();
        m_loadProgress->hide();
        m_cancelLoad->hide();
        // Cleared before the loader is destroyed, so a later Cancel click cannot reach it.
        m_loader = nullptr;
        result = loader.GetResult();
        noAnswer = loader.DatabaseDidNotAnswer();
        if (result == CUserLogLoader::Result::Loaded)
            TakeRows(loader.TakeRows(), loader.GetView());
    }
    if (result == CUserLogLoader::Result::Failed) {
        const std::wstring text = LoadResourceString(IDS_EVENTS_FAILED);
        // When the database did not answer, WithNoAnswerLine adds to the text; otherwise the plain
        // resource text is shown.
        ShellMessage(this, QString::fromStdWString(noAnswer ? WithNoAnswerLine(text) : text), QMessageBox::Critical);
        m_app.ReportDatabaseError(true);
    }
}

void CDialogUserLogBrowse::TakeRows(CUserLogLoader::Rows rows, const CUserLogLoader::View& view)
{
    // m_loaded keeps the rows and the per-action lists. Its shown list is emptied as it moves to
    // the grid, which takes the loader's sort column and direction.
    m_loaded = std::move(rows);
    m_shownActions = view.shownActions;
    m_grid.SetSortedRecords(std::exchange(m_loaded.shown, {}), view.sortColumn, view.ascending);
}

void CDialogUserLogBrowse::HideAction(std::int32_t actionId)
{
    // Drops the action from both sets, then removes its records from the grid in one pass. The
    // database is not read, and m_loaded keeps the records for a later tick.
    m_filterSet.erase(actionId);
    m_shownActions.erase(actionId);
    m_grid.RemoveRecordsIf([actionId](const MyDgUserLogRecord* record) { return record->m_actionId == actionId; });
    m_grid.FitColumns();
}

void CDialogUserLogBrowse::ShowAction(std::int32_t actionId)
{
    m_filterSet.insert(actionId);
    // Merges only when the action was not already shown, so ticking twice adds no duplicate rows.
    // An action with no loaded records adds nothing until the next load.
    if (m_shownActions.insert(actionId).second) {
        const auto found = m_loaded.byAction.find(actionId);
        if (found != m_loaded.byAction.end() && !found->second.empty())
            m_grid.MergeRecords(found->second);
    }
    m_grid.FitColumns();
}

void CDialogUserLogBrowse::SetAllChecked(bool checked)
{
    // The flag keeps each setCheckState from reaching OnFilterItemChanged.
    m_changingBoxes = true;
    for (int i = 0; i < m_filter->topLevelItemCount(); ++i)
        m_filter->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    m_changingBoxes = false;
}

void CDialogUserLogBrowse::OnDeselectAll()
{
    CWaitCursor wait;
    // m_loaded is kept, so Select All and later ticks can bring the records back without a reload.
    m_grid.RemoveAllRecords();
    m_shownActions.clear();
    m_filterSet.clear();
    SetAllChecked(false);
}

void CDialogUserLogBrowse::OnSelectAll()
{
    // Starts from empty, so SetRecords below replaces the grid's rows instead of adding to them.
    // The wait cursor taken inside OnDeselectAll ends when it returns, so a second one is taken.
    OnDeselectAll();
    CWaitCursor wait;
    SetAllChecked(true);
    for (const CDBActionDescr& action : m_actions) {
        m_filterSet.insert(action.m_id);
        m_shownActions.insert(action.m_id);
    }
    // Records of actions that are not offered too.
    for (const auto& [actionId, records] : m_loaded.byAction)
        m_shownActions.insert(actionId);
    // Hands back every loaded record, including those of actions that have no box in the list.
    m_grid.SetRecords(m_loaded.records.All());
}

void CDialogUserLogBrowse::OnFilterItemChanged(QTreeWidgetItem* item)
{
    // Changes made by code while m_changingBoxes is set are ignored.
    if (m_changingBoxes || item == nullptr)
        return;
    const std::int32_t actionId = item->data(0, Qt::UserRole).toInt();
    const bool ticked = item->checkState(0) == Qt::Checked;
    // Nothing happens when the tick already matches m_filterSet. For example, unticking action 7
    // while 7 is in the set gives false against true, so HideAction(7) runs.
    if (ticked == (m_filterSet.count(actionId) != 0))
        return;
    // Makes the clicked row the current one.
    m_filter->setCurrentItem(item);
    CWaitCursor wait;
    if (ticked)
        ShowAction(actionId);
    else
        HideAction(actionId);
}
