// A month of ten-second values of eight archival parameters (2,142,720 values in ARCHDATA) and 2,000 events loaded
// from the embedded engine into the graph, table, summary and device log: the time of the whole load, the longest
// pause of the event loop during it, and the bytes the views hold per value afterwards.
#include "app/CKelvaroApp.h"
#include "app/CKelvaroDoc.h"
#include "app/CMainFrame.h"
#include "app/CShellServices.h"
#include "app/CSwitchPane.h"
#include "database/CDBArchPeriodDescr.h"
#include "database/CDBArchRecord.h"
#include "database/CDBDeviceEventRecord.h"
#include "database/CdbLoggers.h"
#include "devices/CDevice.h"
#include "foundation/ModulePath.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kParameters = 8;
constexpr CTime kStart = 1'735'689'600;
constexpr CTime kDays = 31;
constexpr CTime kStep = 10;
constexpr int kEvents = 2000;

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A program folder with the update scripts and an embedded database, the application started on it and one logger
// with a month of values and its events, made current.
class LoadedMonth
{
public:
    LoadedMonth()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        std::filesystem::create_directories(m_folder / "Update" / "ConfDB");
        std::filesystem::copy(KELVARO_CONFDB_SOURCE_DIR, m_folder / "Update" / "ConfDB",
                              std::filesystem::copy_options::recursive);
        std::ofstream(m_folder / "settings.ini", std::ios::binary)
            << "[MainDB]\nserver=\ndatabase=" << (m_folder / "Kelvaro.fdb").string() << "\n";
        SetProgramFolder(m_folder.wstring() + L'/');
        const std::filesystem::path config = m_folder / "config";
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.string()));

        m_services = std::make_unique<CShellServices>();
        m_app = std::make_unique<CKelvaroApp>();
        m_app->InitInstance();
        Fill();
        m_frame = std::make_unique<CMainFrame>(*m_app);
        m_frame->resize(1280, 800);
        m_frame->show();
        CKelvaroDoc& document = *m_app->GetCurrentDocument();
        CDevice* device = document.AddDevice(std::make_unique<CDevice>(m_device), false);
        document.SetCurrentDevice(device);
        document.UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));
    }

    ~LoadedMonth()
    {
        m_frame.reset();
        m_app->ExitInstance();
        m_app.reset();
        m_services.reset();
        SetProgramFolder(L"");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    CMainFrame& Frame() { return *m_frame; }

    void Load()
    {
        auto param = std::make_unique<MsgParamLoadArchData>();
        param->m_from = kStart;
        param->m_to = kStart + kDays * 86400;
        m_frame->OnLoadArchData(std::move(param));
    }

    static constexpr std::int64_t Values() { return kParameters * kDays * 86400 / kStep; }

private:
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
        CDBArchRecord record;
        std::int64_t count = 0;
        for (int i = 0; i < kParameters; ++i) {
            record.m_paramId = ids[i];
            // Stamped from the start's second to the end's, so the period's bounds take exactly a month of values.
            for (CTime t = kStart + kStep; t <= kStart + kDays * 86400; t += kStep) {
                record.m_dateTime = t;
                record.m_state = (t / kStep) % 97 == 0 ? 11 : 0;
                record.m_data = 15.0 + static_cast<double>((t / kStep) % 1000) * 0.01 + i;
                db.AddArchRecord(record);
                if (++count % 20000 == 0)
                    db.GetConnection().Commit();
            }
        }
        db.GetConnection().Commit();
        for (int e = 0; e < kEvents; ++e) {
            CDBDeviceEventRecord event;
            event.m_deviceId = m_device.m_id;
            event.m_dateTime = kStart + 1 + e * (kDays * 86400 / kEvents);
            event.m_number = e;
            event.m_text = L"Event " + std::to_wstring(e);
            db.AddDeviceEvent(event);
        }
        db.GetConnection().Commit();
    }

    std::filesystem::path m_folder;
    std::unique_ptr<CShellServices> m_services;
    std::unique_ptr<CKelvaroApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    CDBDeviceDescr m_device;
};

// One load of the month into views emptied first: its time, its longest event-loop pause and where that pause
// ended (seconds after the start), and the heap it left in use per value.
struct LoadFigures {
    double seconds = 0;
    double longestGapMs = 0;
    double gapEndSeconds = 0;
    double bytesPerValue = 0;
};

LoadFigures MeasureLoad(LoadedMonth& month)
{
    month.Frame().SwitchPane().BeginPeriod(kStart, kStart + 1);
    month.Frame().SwitchPane().EndPeriod();
    const std::size_t before = HeapInUse();
    LoadFigures figures;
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
    month.Load();
    ticker.stop();
    tick();
    figures.seconds = static_cast<double>(sinceStart.nsecsElapsed()) / 1e9;
    figures.bytesPerValue = static_cast<double>(HeapInUse() - before) / static_cast<double>(LoadedMonth::Values());
    return figures;
}

// The first load meets the engine's cold cache; the second is timed.
void BM_PeriodLoadMonth(benchmark::State& state)
{
    LoadedMonth month;
    LoadFigures first;
    LoadFigures second;
    for (auto _ : state) {
        first = MeasureLoad(month);
        second = MeasureLoad(month);
        state.SetIterationTime(second.seconds);
    }
    state.counters["values"] = static_cast<double>(LoadedMonth::Values());
    state.counters["first_s"] = first.seconds;
    state.counters["first_gap_ms"] = first.longestGapMs;
    state.counters["first_gap_end_s"] = first.gapEndSeconds;
    state.counters["gap_ms"] = second.longestGapMs;
    state.counters["gap_end_s"] = second.gapEndSeconds;
    state.counters["bytes/value"] = second.bytesPerValue;
}
BENCHMARK(BM_PeriodLoadMonth)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}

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
