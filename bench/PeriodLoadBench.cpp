// A period of ten-second values of eight archival parameters and 5,000 events of one logger loaded into every view a
// load feeds (graph, table, summary, device log and the report with its table, graph and event log): a month
// (2,142,720 values) and a week, on the embedded engine and, when KELVARO_FB_SERVER names a server, through it.
// Reported per case: the median, least and greatest time of three loads after a first one, the longest pause of the
// event loop during them, and the peak resident memory of a load. A last benchmark repaints the graph view at
// 1600 x 900 after the month's load, the whole month and zoomed.
#include "app/views/CGraphicView.h"
#include "app/shell/CKelvaroApp.h"
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/views/CShellGraphWnd.h"
#include "app/shell/CShellServices.h"
#include "app/frame/CSwitchPane.h"
#include "database/CDBArchPeriodDescr.h"
#include "database/CDBDeviceEventRecord.h"
#include "database/CdbLoggers.h"
#include "database/CoFBC.h"
#include "database/EnsureDatabaseFile.h"
#include "devices/CDevice.h"
#include "foundation/ModulePath.h"
#include "reports/RegisterReportOpeners.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kParameters = 8;
// 01.01.2025 00:00:00 UTC.
constexpr CTime kStart = 1'735'689'600;
constexpr CTime kMonth = 31 * 86400;
constexpr CTime kWeek = 7 * 86400;
constexpr CTime kStep = 10;
constexpr int kEvents = 5000;
constexpr int kTimedLoads = 3;

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A size line of /proc/self/status ("VmHWM:", "VmRSS:") in bytes; 0 when the kernel does not tell.
std::size_t StatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return static_cast<std::size_t>(std::stoull(line.substr(key.size()))) * 1024;
    }
    return 0;
}

// The process's peak resident set since the last ResetPeakResident.
std::size_t PeakResident()
{
    return StatusBytes("VmHWM:");
}

// With `trim`, the heap first gives back what it can: a load into a fresh process's memory.
void ResetPeakResident(bool trim)
{
    if (trim)
        malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Where the database lives: the embedded engine, or the server named by KELVARO_FB_SERVER.
enum class Engine { Embedded, Server };

std::string ServerName()
{
    const char* server = std::getenv("KELVARO_FB_SERVER");
    return server != nullptr ? server : "";
}

// A program folder with the update scripts and a database filled with a month of values and the events, the
// application started on it, a main frame with every view (the report's included) and the logger made current.
class LoadedLogger
{
public:
    explicit LoadedLogger(Engine engine)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        // The server's own user writes the database file.
        chmod(m_folder.c_str(), 0777);
        std::filesystem::create_directories(m_folder / "Update" / "ConfDB");
        std::filesystem::copy(KELVARO_CONFDB_SOURCE_DIR, m_folder / "Update" / "ConfDB",
                              std::filesystem::copy_options::recursive);
        const std::string database = (m_folder / "Kelvaro.fdb").string();
        const std::string server = engine == Engine::Server ? ServerName() : std::string();
        if (engine == Engine::Server) {
            std::string error;
            if (EnsureDatabaseFile(server, database, "SYSDBA", "pondlarix", error) != DatabaseFileState::Created)
                throw std::runtime_error("the server did not create the database: " + error);
        }
        std::ofstream(m_folder / "settings.ini", std::ios::binary)
            << "[MainDB]\nserver=" << server << "\ndatabase=" << database << "\n";
        SetProgramFolder(m_folder.wstring() + L'/');
        const std::filesystem::path config = m_folder / "config";
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.string()));

        RegisterReportOpeners();
        m_services = std::make_unique<CShellServices>();
        m_app = std::make_unique<CKelvaroApp>();
        m_app->InitInstance();
        if (!m_app->IsConnected())
            throw std::runtime_error("the application did not connect to the bench database");
        Fill();
        m_frame = std::make_unique<CMainFrame>(*m_app);
        m_frame->resize(1920, 1080);
        m_frame->show();
        CKelvaroDoc& document = *m_app->GetCurrentDocument();
        CDevice* device = document.AddDevice(std::make_unique<CDevice>(m_device), false);
        document.SetCurrentDevice(device);
        document.UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));
    }

    ~LoadedLogger()
    {
        m_frame.reset();
        m_app->ExitInstance();
        m_app.reset();
        m_services.reset();
        SetProgramFolder(L"");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    LoadedLogger(const LoadedLogger&) = delete;
    LoadedLogger& operator=(const LoadedLogger&) = delete;

    CMainFrame& Frame() { return *m_frame; }

    void Load(CTime length)
    {
        auto param = std::make_unique<MsgParamLoadArchData>();
        param->m_from = kStart;
        param->m_to = kStart + length;
        m_frame->OnLoadArchData(std::move(param));
    }

    static constexpr std::int64_t Values(CTime length) { return kParameters * length / kStep; }

private:
    // The values by one statement per parameter on the engine's side: stamped every ten seconds from the start's
    // second to the end's, every 97th marked as not measured.
    void Fill()
    {
        CdbLoggers& db = *m_app->GetDatabase();
        m_device = CDBDeviceDescr(0, 1, L"SN-BENCH", 0, 1);
        m_device.m_id = db.AddDevice(m_device);
        std::int32_t ids[kParameters];
        for (int i = 0; i < kParameters; ++i)
            ids[i] = db.AddDevLogic(CDBDevLogicDescr(0, m_device.m_id, 0, 0, L"T" + std::to_wstring(i + 1), 1, 0), true);
        CDBArchPeriodDescr period;
        period.m_deviceId = m_device.m_id;
        period.m_dateTime = kStart - 86400;
        period.m_period = 2 * kStep;
        db.AddArchPeriod(period);
        const std::wstring steps = std::to_wstring(kMonth / kStep);
        const std::wstring first = std::to_wstring(kStart / kStep);
        for (int i = 0; i < kParameters; ++i) {
            const std::wstring fill =
                L"insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) "
                L"with recursive R (N) as (select 0 from RDB$DATABASE union all select N + 1 from R where N < 999), "
                L"K (K) as (select A.N * 1000 + B.N from R A cross join R B) "
                L"select " + std::to_wstring(ids[i]) + L", dateadd(second, 10 * K, timestamp '2025-01-01 00:00:00'), "
                L"case when mod(" + first + L" + K, 97) = 0 then 11 else 0 end, "
                L"15e0 + mod(" + first + L" + K, 1000) * 1e-2 + " + std::to_wstring(i) + L" "
                L"from K where K between 1 and " + steps;
            if (!db.GetConnection().Execute(fill, true))
                throw std::runtime_error("filling ARCHDATA failed");
        }
        for (int e = 0; e < kEvents; ++e) {
            CDBDeviceEventRecord event;
            event.m_deviceId = m_device.m_id;
            event.m_dateTime = kStart + 1 + e * (kMonth / kEvents);
            event.m_number = e;
            event.m_text = L"Event " + std::to_wstring(e);
            if (!db.AddDeviceEvent(event))
                throw std::runtime_error("adding an event failed");
        }
        if (!db.GetConnection().Commit())
            throw std::runtime_error("committing the events failed");
    }

    std::filesystem::path m_folder;
    std::unique_ptr<CShellServices> m_services;
    std::unique_ptr<CKelvaroApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    CDBDeviceDescr m_device;
};

// One load into views emptied first: its time, its longest event-loop pause and where that pause ended (seconds
// after the start), the heap it left in use per value, and the process's resident set before it and at its peak.
// `cold`: the heap's free memory goes back to the system first, so the load meets fresh pages.
struct LoadFigures {
    double seconds = 0;
    double longestGapMs = 0;
    double gapEndSeconds = 0;
    double bytesPerValue = 0;
    double residentBeforeMb = 0;
    double peakResidentMb = 0;
};

LoadFigures MeasureLoad(LoadedLogger& logger, CTime length, bool cold)
{
    logger.Frame().SwitchPane().BeginPeriod(kStart, kStart + 1);
    logger.Frame().SwitchPane().EndPeriod();
    ResetPeakResident(cold);
    const std::size_t before = HeapInUse();
    LoadFigures figures;
    figures.residentBeforeMb = static_cast<double>(StatusBytes("VmRSS:")) / (1024.0 * 1024.0);
    QElapsedTimer sinceStart;
    QElapsedTimer sinceTick;
    auto tick = [&] {
        const double gap = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
        if (gap > figures.longestGapMs) {
            figures.longestGapMs = gap;
            figures.gapEndSeconds = static_cast<double>(sinceStart.nsecsElapsed()) / 1e9;
        }
        sinceTick.restart();
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    sinceStart.start();
    sinceTick.start();
    ticker.start();
    logger.Load(length);
    ticker.stop();
    tick();
    figures.seconds = static_cast<double>(sinceStart.nsecsElapsed()) / 1e9;
    figures.bytesPerValue =
        static_cast<double>(HeapInUse() - before) / static_cast<double>(LoadedLogger::Values(length));
    figures.peakResidentMb = static_cast<double>(PeakResident()) / (1024.0 * 1024.0);
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The first load meets the engine's cold cache and fresh memory and is reported apart; three more are timed, each
// into the memory the one before gave up, as the program's later loads are.
void RunLoads(benchmark::State& state, Engine engine, CTime length)
{
    if (engine == Engine::Server && ServerName().empty()) {
        state.SkipWithError("KELVARO_FB_SERVER names no server");
        return;
    }
    LoadedLogger logger(engine);
    LoadFigures first;
    std::vector<LoadFigures> timed;
    for (auto _ : state) {
        first = MeasureLoad(logger, length, true);
        for (int i = 0; i < kTimedLoads; ++i)
            timed.push_back(MeasureLoad(logger, length, false));
        std::vector<double> seconds;
        for (const LoadFigures& figures : timed)
            seconds.push_back(figures.seconds);
        state.SetIterationTime(Median(seconds));
    }
    std::vector<double> seconds;
    std::vector<double> gaps;
    double longestGap = 0;
    double gapEnd = 0;
    double peak = 0;
    for (const LoadFigures& figures : timed) {
        seconds.push_back(figures.seconds);
        gaps.push_back(figures.longestGapMs);
        if (figures.longestGapMs > longestGap) {
            longestGap = figures.longestGapMs;
            gapEnd = figures.gapEndSeconds;
        }
        peak = std::max(peak, figures.peakResidentMb);
    }
    state.counters["values"] = static_cast<double>(LoadedLogger::Values(length));
    state.counters["median_s"] = Median(seconds);
    state.counters["min_s"] = *std::min_element(seconds.begin(), seconds.end());
    state.counters["max_s"] = *std::max_element(seconds.begin(), seconds.end());
    state.counters["first_s"] = first.seconds;
    state.counters["gap_median_ms"] = Median(gaps);
    state.counters["gap_max_ms"] = longestGap;
    state.counters["gap_end_s"] = gapEnd;
    state.counters["bytes/value"] = timed.back().bytesPerValue;
    state.counters["peak_rss_mb"] = peak;
    state.counters["first_peak_rss_mb"] = first.peakResidentMb;
    state.counters["first_rss_before_mb"] = first.residentBeforeMb;
}

void BM_PeriodLoadMonthEmbedded(benchmark::State& state)
{
    RunLoads(state, Engine::Embedded, kMonth);
}
BENCHMARK(BM_PeriodLoadMonthEmbedded)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_PeriodLoadWeekEmbedded(benchmark::State& state)
{
    RunLoads(state, Engine::Embedded, kWeek);
}
BENCHMARK(BM_PeriodLoadWeekEmbedded)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_PeriodLoadMonthServer(benchmark::State& state)
{
    RunLoads(state, Engine::Server, kMonth);
}
BENCHMARK(BM_PeriodLoadMonthServer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_PeriodLoadWeekServer(benchmark::State& state)
{
    RunLoads(state, Engine::Server, kWeek);
}
BENCHMARK(BM_PeriodLoadWeekServer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The graph view's window at 1600 x 900 after the month's load, painted into an image: the whole month (range 0),
// a day (1) and an hour (2) in the middle of it. Reported: the median and the slowest of the repaints, and the first
// paint after the load (and after the zoom).
void BM_GraphRepaintAfterMonth(benchmark::State& state)
{
    static const CTime kShown[] = {kMonth, 86400, 3600};
    const CTime shown = kShown[state.range(0)];
    LoadedLogger logger(Engine::Embedded);
    logger.Frame().OnViewMode(CMainFrame::ModeGraph);
    logger.Load(kMonth);
    CGraphicView& view = *logger.Frame().SwitchPane().GraphView();
    view.resize(1600, 900);
    CShellGraphWnd& graph = view.Graph();
    if (shown != kMonth) {
        graph.setShowTimeInterval(CTimeSpan{shown});
        graph.setStartShowTime(kStart + kMonth / 2);
    }
    QImage frame(graph.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer firstTimer;
    firstTimer.start();
    graph.render(&frame);
    const double first = static_cast<double>(firstTimer.nsecsElapsed()) / 1e9;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        graph.render(&frame);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["first_ms"] = first * 1e3;
    state.counters["median_ms"] = Median(times) * 1e3;
    state.counters["slowest_ms"] = *std::max_element(times.begin(), times.end()) * 1e3;
    state.counters["width"] = graph.width();
    state.counters["height"] = graph.height();
}
BENCHMARK(BM_GraphRepaintAfterMonth)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"zoom"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->UseManualTime();

} // namespace

// The application lives in main, so it goes after the benchmarks' windows and before the program's statics.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
