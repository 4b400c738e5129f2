// The user event log browser on a year of events in EVENTLOG on the embedded engine (1,000,000 rows from 20 users,
// 5 hosts and 12 actions, texts of 0 to 80 characters): the database read alone, "All" loaded and shown with the
// longest pause of the event loop meanwhile, a heading click sorting every row, and a repaint of the grid after
// scrolling it by a page.
//
// The database is filled once and kept under the build folder; a run whose database does not hold exactly the
// planned events (an interrupted fill, a changed plan) throws it away and fills a new one.
#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellServices.h"
#include "database/CDBActionDescr.h"
#include "database/CDBHostDescr.h"
#include "database/CDBUserDescr.h"
#include "database/CdbLoggers.h"
#include "database/CoFBC.h"
#include "dbclient/FBCIStatement.h"
#include "dbclient/values/TimestampConversions.h"
#include "foundation/ModulePath.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "users/CDialogUserLogBrowse.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kEvents = 1'000'000;
constexpr std::size_t kUsers = 20;
constexpr std::size_t kHosts = 5;
constexpr std::size_t kActions = 12;
// 01.01.2025 00:00:00 UTC; the events spread evenly over the 365 days from there.
constexpr CTime kYearStart = 1'735'689'600;
constexpr CTime kYear = 365 * 86400;
// Rows per transaction of the fill.
constexpr int kFillBatch = 100'000;
// The database holds the catalogue's ten actions; these make up the twelve the events use.
constexpr std::array<const wchar_t*, 2> kExtraActions = {L"BENCH_EXPORT", L"BENCH_IMPORT"};

std::filesystem::path DataFolder()
{
    return std::filesystem::path(KELVARO_BENCH_DATA_DIR) / "UserLogBrowseBench";
}

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The process's peak resident set ("VmHWM:" of /proc/self/status) in bytes; 0 when the kernel does not tell.
std::size_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = "VmHWM:";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return static_cast<std::size_t>(std::stoull(line.substr(key.size()))) * 1024;
    }
    return 0;
}

std::wstring UserName(std::size_t i)
{
    return L"Bench" + std::to_wstring(i + 1);
}

std::wstring HostName(std::size_t i)
{
    return L"bench-host-" + std::to_wstring(i + 1);
}

// The ids the events refer to.
struct EventNames {
    std::vector<std::int32_t> users;
    std::vector<std::int32_t> hosts;
    std::vector<std::int32_t> actions;
};

// Calls visit(time, userId, hostId, actionId, text) for every planned event, in time order; the same plan each
// time.
template <typename Visit>
void ForEachEvent(const EventNames& names, Visit visit)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789.,";
    std::mt19937 random(81);
    std::string text;
    for (int i = 0; i < kEvents; ++i) {
        const CTime time = kYearStart + static_cast<CTime>(i) * kYear / kEvents;
        const std::int32_t user = names.users[random() % kUsers];
        const std::int32_t host = names.hosts[random() % kHosts];
        const std::int32_t action = names.actions[random() % kActions];
        text.resize(random() % 81);
        for (char& c : text)
            c = kLetters[random() % (sizeof kLetters - 1)];
        visit(time, user, host, action, text);
    }
}

// What identifies EVENTLOG's content well enough to tell a stale or half-filled table.
struct Fingerprint {
    std::int64_t count = 0;
    std::int64_t userSum = 0;
    std::int64_t hostSum = 0;
    std::int64_t actionSum = 0;
    std::int64_t textBytes = 0;
    CTime first = 0;
    CTime last = 0;

    bool operator==(const Fingerprint&) const = default;
};

Fingerprint PlannedFingerprint(const EventNames& names)
{
    Fingerprint planned;
    ForEachEvent(names, [&planned](CTime time, std::int32_t user, std::int32_t host, std::int32_t action,
                                   const std::string& text) {
        if (planned.count++ == 0)
            planned.first = time;
        planned.last = time;
        planned.userSum += user;
        planned.hostSum += host;
        planned.actionSum += action;
        planned.textBytes += static_cast<std::int64_t>(text.size());
    });
    return planned;
}

std::optional<Fingerprint> StoredFingerprint(CdbLoggers& db)
{
    CoFBC& connection = db.GetConnection();
    std::lock_guard<std::recursive_mutex> lock(connection.GetLock());
    FBC::Statement statement = connection.NewStatement();
    FBC::Row row;
    if (!connection.ExecuteQuery(statement, L"select count(*), sum(USER_ID), sum(HOST_ID), sum(ACTION_ID), "
                                            L"sum(octet_length(TEXT)), min(DATETIME), max(DATETIME) from EVENTLOG")
        || connection.Fetch(statement, row) != CoFBC::FetchResult::Row)
        return std::nullopt;
    Fingerprint stored;
    row->Get(1, stored.count);
    row->Get(2, stored.userSum);
    row->Get(3, stored.hostSum);
    row->Get(4, stored.actionSum);
    row->Get(5, stored.textBytes);
    FBC::Timestamp first;
    FBC::Timestamp last;
    if (!row->Get(6, first))
        stored.first = TimestampToCTime(first);
    if (!row->Get(7, last))
        stored.last = TimestampToCTime(last);
    return stored;
}

// The bench's users, hosts and the twelve actions the application offers, when the database holds exactly them.
std::optional<EventNames> FindNames(CKelvaroApp& app)
{
    EventNames names;
    CDBUserDescrList users;
    CDBRowList<CDBHostDescr> hosts;
    if (!app.GetDatabase()->GetUsers(users) || !app.GetDatabase()->GetHosts(hosts))
        return std::nullopt;
    for (std::size_t i = 0; i < kUsers; ++i) {
        const auto found = std::find_if(users.begin(), users.end(), [i](const CDBUserDescr& user) {
            return user.GetFullName() == UserName(i);
        });
        if (found == users.end())
            return std::nullopt;
        names.users.push_back(found->m_id);
    }
    for (std::size_t i = 0; i < kHosts; ++i) {
        const auto found = std::find_if(hosts.begin(), hosts.end(),
                                        [i](const CDBHostDescr& host) { return host.m_text == HostName(i); });
        if (found == hosts.end())
            return std::nullopt;
        names.hosts.push_back(found->m_id);
    }
    for (const CDBActionDescr& action : app.GetActions())
        names.actions.push_back(action.m_id);
    if (names.actions.size() != kActions)
        return std::nullopt;
    return names;
}

// The users, hosts and extra actions of the plan in a new database; the application reads the actions anew only
// when it starts again.
void AddNames(CdbLoggers& db)
{
    for (std::size_t i = 0; i < kUsers; ++i) {
        if (db.AddUser(CDBUserDescr(UserName(i)), L"") == 0)
            throw std::runtime_error("adding a user failed");
    }
    for (std::size_t i = 0; i < kHosts; ++i) {
        if (db.AddHost(CDBHostDescr(0, HostName(i), L"10.0.0." + std::to_wstring(i + 1))) == 0)
            throw std::runtime_error("adding a host failed");
    }
    for (const wchar_t* name : kExtraActions) {
        if (db.AddAction(CDBActionDescr(0, name, name, 0)) == 0)
            throw std::runtime_error("adding an action failed");
    }
}

// One prepared insert, committed every kFillBatch rows; an empty text stays NULL as the program stores it.
void FillEvents(CdbLoggers& db, const EventNames& names)
{
    CoFBC& connection = db.GetConnection();
    const std::wstring insert = L"insert into EVENTLOG (DATETIME, USER_ID, HOST_ID, ACTION_ID, TEXT) "
                                L"values (?, ?, ?, ?, cast(? as varchar(80)))";
    int pending = 0;
    ForEachEvent(names, [&](CTime time, std::int32_t user, std::int32_t host, std::int32_t action,
                            const std::string& text) {
        const bool added = connection.ExecuteWithParameters(
            insert,
            [&](FBC::IStatement& statement) {
                statement.Set(1, CTimeToTimestamp(time));
                statement.Set(2, user);
                statement.Set(3, host);
                statement.Set(4, action);
                if (text.empty())
                    statement.SetNull(5);
                else
                    statement.Set(5, text);
            },
            false);
        if (!added)
            throw std::runtime_error("filling EVENTLOG failed");
        if (++pending == kFillBatch) {
            pending = 0;
            if (!connection.Commit())
                throw std::runtime_error("committing EVENTLOG failed");
        }
    });
    if (!connection.Commit())
        throw std::runtime_error("committing EVENTLOG failed");
}

// The program folder under the build folder: the database file, its settings and the schema scripts as the
// sources hold them.
class ProgramFolder
{
public:
    ProgramFolder() { Prepare(); }

    ~ProgramFolder() { SetProgramFolder(L""); }

    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // Throws away the database and everything else of the folder.
    void Clear()
    {
        std::filesystem::remove_all(m_folder);
        Prepare();
    }

private:
    void Prepare()
    {
        std::filesystem::create_directories(m_folder / "Update" / "ConfDB");
        std::filesystem::copy(KELVARO_CONFDB_SOURCE_DIR, m_folder / "Update" / "ConfDB",
                              std::filesystem::copy_options::recursive
                                  | std::filesystem::copy_options::overwrite_existing);
        std::ofstream(m_folder / "settings.ini", std::ios::binary)
            << "[MainDB]\nserver=\ndatabase=" << (m_folder / "Kelvaro.fdb").string() << "\n";
        SetProgramFolder(m_folder.wstring() + L'/');
        const std::filesystem::path config = m_folder / "config";
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.string()));
    }

    std::filesystem::path m_folder = DataFolder();
};

// The application started on the year of events and the browser open on it, set up (the current day loaded).
class Browser
{
public:
    Browser()
    {
        if (!StartsOnThePlan()) {
            Stop();
            m_folder.Clear();
            Start();
            AddNames(*m_app->GetDatabase());
            Stop();
            Start();
            const std::optional<EventNames> names = FindNames(*m_app);
            if (!names)
                throw std::runtime_error("the new database lacks the bench's users, hosts or actions");
            FillEvents(*m_app->GetDatabase(), *names);
            if (!HoldsThePlan())
                throw std::runtime_error("the new database does not hold the planned events");
        }
        m_dialog = std::make_unique<CDialogUserLogBrowse>(*m_app);
        m_dialog->show();
        if (!QTest::qWaitForWindowExposed(m_dialog.get()) || !QTest::qWaitFor([this] { return m_dialog->IsSetUp(); }))
            throw std::runtime_error("the browser did not open");
        // The interval starts before the first event.
        Find<QCalendarWidget>(CDialogUserLogBrowse::kCalendar).setSelectedDate(QDate(2024, 12, 31));
    }

    ~Browser()
    {
        m_dialog.reset();
        Stop();
    }

    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    CDialogUserLogBrowse& Dialog() { return *m_dialog; }
    CKelvaroApp& App() { return *m_app; }

    // The one-hour period from the chosen start: an empty grid.
    void LoadNothing()
    {
        Find<QPushButton>(CDialogUserLogBrowse::kFirstPeriodButton).click();
        Find<QPushButton>(CDialogUserLogBrowse::kLoad).click();
        QApplication::processEvents();
    }

    // "All", then "Load", then the dialog painted: what the user waits for.
    void LoadAll()
    {
        Find<QPushButton>(CDialogUserLogBrowse::kAll).click();
        Find<QPushButton>(CDialogUserLogBrowse::kLoad).click();
        m_dialog->repaint();
    }

private:
    void Start()
    {
        m_services = std::make_unique<CShellServices>();
        m_app = std::make_unique<CKelvaroApp>();
        if (!m_app->InitInstance() || !m_app->IsConnected())
            throw std::runtime_error("the application did not start on the bench database");
    }

    void Stop()
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        m_services.reset();
    }

    // False, with the application stopped or not, when the cached database is missing, unusable or different.
    bool StartsOnThePlan()
    {
        try {
            Start();
        } catch (const std::runtime_error&) {
            return false;
        }
        return HoldsThePlan();
    }

    bool HoldsThePlan()
    {
        const std::optional<EventNames> names = FindNames(*m_app);
        if (!names)
            return false;
        const std::optional<Fingerprint> stored = StoredFingerprint(*m_app->GetDatabase());
        return stored && *stored == PlannedFingerprint(*names);
    }

    template <typename Widget>
    Widget& Find(int number)
    {
        auto* widget = m_dialog->findChild<Widget*>(QString::number(number));
        if (widget == nullptr)
            throw std::runtime_error("the browser lacks control " + std::to_string(number));
        return *widget;
    }

    ProgramFolder m_folder;
    std::unique_ptr<CShellServices> m_services;
    std::unique_ptr<CKelvaroApp> m_app;
    std::unique_ptr<CDialogUserLogBrowse> m_dialog;
};

// The longest time the event loop went without serving a timer of 1 ms while it runs, in milliseconds.
class PauseMeter
{
public:
    PauseMeter()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { Tick(); });
        m_sinceTick.start();
        m_ticker.start();
    }

    double LongestMs()
    {
        Tick();
        return m_longestMs;
    }

private:
    void Tick()
    {
        m_longestMs = std::max(m_longestMs, static_cast<double>(m_sinceTick.nsecsElapsed()) / 1e6);
        m_sinceTick.restart();
    }

    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
};

// One browser for every benchmark; it goes before the application in main.
std::unique_ptr<Browser>& SharedBrowser()
{
    static std::unique_ptr<Browser> browser;
    return browser;
}

Browser& OpenBrowser()
{
    if (!SharedBrowser())
        SharedBrowser() = std::make_unique<Browser>();
    return *SharedBrowser();
}

// The rows of the whole year read from EVENTLOG by the data-access object alone, as the browser's "All" asks for
// them. Reported: events read and events a second.
void BM_GetEventsAll(benchmark::State& state)
{
    Browser& browser = OpenBrowser();
    CdbLoggers& db = *browser.App().GetDatabase();
    std::size_t events = 0;
    for (auto _ : state) {
        CDBRowList<CDBEventRecord> read;
        QElapsedTimer timer;
        timer.start();
        if (!db.GetEvents(kYearStart - 1, kYearStart + kYear, read))
            throw std::runtime_error("reading EVENTLOG failed");
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        events = read.GetCount();
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(events) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GetEventsAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// "All" loaded from EVENTLOG and shown, from an empty grid. Target at most 8 s, the event loop never held for
// more than 250 ms, at most 500 MB resident. Also reported: the rows shown, the first load's time (a fresh heap, the
// engine's cache cold: what the user meets), the mean of the later ones, the longest pause of the event loop, the
// heap the browser holds per event afterwards and the process's peak resident set.
void BM_LoadAllAndShow(benchmark::State& state)
{
    Browser& browser = OpenBrowser();
    double first = -1;
    double later = 0;
    double bytesPerEvent = 0;
    double longestPauseMs = 0;
    for (auto _ : state) {
        browser.LoadNothing();
        const std::size_t before = HeapInUse();
        PauseMeter pauses;
        QElapsedTimer timer;
        timer.start();
        browser.LoadAll();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        longestPauseMs = std::max(longestPauseMs, pauses.LongestMs());
        state.SetIterationTime(seconds);
        if (first < 0)
            first = seconds;
        else
            later += seconds;
        bytesPerEvent = static_cast<double>(HeapInUse() - before) / kEvents;
    }
    state.counters["rows"] = browser.Dialog().Grid().GetRowCount();
    state.counters["first_s"] = first;
    if (state.iterations() > 1)
        state.counters["later_s"] = later / static_cast<double>(state.iterations() - 1);
    state.counters["pause_ms"] = longestPauseMs;
    state.counters["bytes/event"] = bytesPerEvent;
    state.counters["peak_rss_mb"] = static_cast<double>(PeakResident()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadAllAndShow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// A click on a heading of the grid holding the year: the user (1), computer (2), action (3), description (4) or
// date (0) column, each sorted ascending from the date order. Target: the event loop never held for more than
// 250 ms. Reported: the longest pause.
void BM_SortByHeading(benchmark::State& state)
{
    Browser& browser = OpenBrowser();
    MyDgUserLog& grid = browser.Dialog().Grid();
    if (grid.GetRowCount() != kEvents)
        browser.LoadAll();
    const int column = static_cast<int>(state.range(0));
    double longestPauseMs = 0;
    for (auto _ : state) {
        // Back to the date order, ascending, then the heading under test.
        while (grid.GetSortColumn() != MyDgUserLog::ColumnDateTime || !grid.IsAscending())
            grid.OnTopHeadingClicked(MyDgUserLog::ColumnDateTime, -1, false, nullptr, nullptr, 0);
        PauseMeter pauses;
        QElapsedTimer timer;
        timer.start();
        if (column == MyDgUserLog::ColumnDateTime) {
            grid.OnTopHeadingClicked(column, -1, false, nullptr, nullptr, 0);
            grid.OnTopHeadingClicked(column, -1, false, nullptr, nullptr, 0);
        } else {
            grid.OnTopHeadingClicked(column, -1, false, nullptr, nullptr, 0);
        }
        grid.GetCellArea()->repaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        longestPauseMs = std::max(longestPauseMs, pauses.LongestMs());
    }
    state.counters["pause_ms"] = longestPauseMs;
    state.counters["rows"] = grid.GetRowCount();
}
BENCHMARK(BM_SortByHeading)
    ->DenseRange(0, 4)
    ->ArgNames({"column"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

// A page down over the year of events, then the grid's cells painted at once. Target at most 16 ms. Also
// reported: the slowest page and the cells a page paints.
void BM_RepaintAfterScroll(benchmark::State& state)
{
    Browser& browser = OpenBrowser();
    MyDgUserLog& grid = browser.Dialog().Grid();
    if (grid.GetRowCount() != kEvents)
        browser.LoadAll();
    grid.MoveTopRow(4);
    QApplication::processEvents();
    double slowest = 0;
    std::int64_t cells = 0;
    for (auto _ : state) {
        if (grid.GetGridInfo()->m_topRow >= grid.GetGridInfo()->m_maxTopRow)
            grid.MoveTopRow(4);
        QElapsedTimer timer;
        timer.start();
        grid.MoveTopRow(3);
        grid.GetCellArea()->repaint();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
        cells += grid.GetCellArea()->GetLastPaintCellCount();
    }
    state.counters["slowest_ms"] = slowest * 1e3;
    state.counters["cells/page"] = static_cast<double>(cells) / static_cast<double>(state.iterations());
    state.counters["rows"] = grid.GetRowCount();
}
BENCHMARK(BM_RepaintAfterScroll)->Unit(benchmark::kMillisecond)->UseManualTime();

// A full-HD screen for the maximised browser, unless the caller chose a platform.
void UseFullHdOffscreenScreen()
{
    const std::filesystem::path config = DataFolder() / "screen.json";
    std::filesystem::create_directories(config.parent_path());
    std::ofstream(config, std::ios::binary)
        << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    UseFullHdOffscreenScreen();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SharedBrowser().reset();
    return 0;
}
