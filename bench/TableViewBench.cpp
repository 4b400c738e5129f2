// The table view with a month of ten-second values of eight channels (267,840 rows): the time of FillGrid, the
// bytes the view holds per value afterwards, and a repaint after a page-down near the last row.
#include "app/views/CTableView.h"
#include "database/CDBArchRecord.h"
#include "devices/CDevice.h"
#include "grid/CDGGrid.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr std::int32_t kRows = 267'840;
constexpr int kChannels = 8;
constexpr CTime kStart = 1'735'689'600;
constexpr std::int64_t kStep = 10;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "TableViewBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// A data logger with eight archival channels whose logic counts as loaded.
std::unique_ptr<CDevice> MakeLogger()
{
    CDBDeviceDescr row;
    row.m_id = 1;
    row.m_serialNo = L"SN-1";
    auto device = std::make_unique<CDevice>(row);
    for (int i = 0; i < kChannels; ++i) {
        CDeviceLogic logic;
        logic.m_id = 100 + i;
        logic.m_archival = 1;
        logic.m_measUnitId = 0;
        logic.m_showText = L"Channel " + std::to_wstring(i + 1);
        device->m_logic.push_back(logic);
    }
    device->m_logicLoaded = true;
    return device;
}

// The values as a period load hands them over: parameter by parameter, each in ascending time.
void Feed(CTableView& view)
{
    view.BeginPeriod(kStart, kStart + kRows * kStep);
    CDBArchRecord value;
    for (int channel = 0; channel < kChannels; ++channel) {
        value.m_paramId = 100 + channel;
        for (std::int32_t row = 0; row < kRows; ++row) {
            value.m_dateTime = kStart + row * kStep;
            value.m_state = row % 97 == 0 ? 11 : 0;
            value.m_data = 15.0 + (row % 1000) * 0.01 + channel;
            view.AddRecord(value);
        }
    }
}

void BM_TableFillGridMonth(benchmark::State& state)
{
    App();
    std::unique_ptr<CDevice> logger = MakeLogger();
    CTableView view(nullptr);
    view.resize(1280, 640);
    view.InitialUpdate();
    view.BuildColumns(logger.get());
    for (auto _ : state) {
        state.PauseTiming();
        Feed(view);
        state.ResumeTiming();
        view.EndPeriod();
    }
    if (view.Grid().GetRowCount() != kRows)
        state.SkipWithError("not every row was shown");
    const double values = static_cast<double>(kRows) * kChannels;
    state.counters["bytes/value"] = static_cast<double>(view.Grid().Rows().BytesHeld()) / values;
}
BENCHMARK(BM_TableFillGridMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TablePageDownAtTheEnd(benchmark::State& state)
{
    App();
    std::unique_ptr<CDevice> logger = MakeLogger();
    QWidget window;
    window.resize(1280, 640);
    CTableView view(nullptr, &window);
    view.resize(1280, 640);
    view.InitialUpdate();
    view.BuildColumns(logger.get());
    Feed(view);
    view.EndPeriod();
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    CTableGrid& grid = view.Grid();
    grid.GotoRow(kRows - 1);
    QApplication::processEvents();
    const std::int32_t last = grid.GetTopRow();
    const std::int32_t page = grid.GetBottomRow() - grid.GetTopRow();
    bool down = false;
    long long cells = 0;
    for (auto _ : state) {
        // Page-down onto the last page and back, each followed by its repaint.
        grid.SetTopRow(down ? last : last - page);
        grid.repaint();
        QApplication::processEvents();
        cells += grid.GetCellArea()->GetLastPaintCellCount();
        down = !down;
    }
    state.counters["rows/page"] = page;
    state.counters["cells/paint"] = benchmark::Counter(static_cast<double>(cells) / state.iterations());
}
BENCHMARK(BM_TablePageDownAtTheEnd)->Unit(benchmark::kMillisecond);

}
