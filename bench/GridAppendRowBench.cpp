// Appending rows to a grid one at a time: the cost per append must not grow with the row count.
#include "grid/CDGCtrl.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "GridAppendRowBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// Times the appends of rows [start, start + 100000) in a grid that already holds start rows.
void BM_AppendRow(benchmark::State& state)
{
    App();
    const std::int32_t start = static_cast<std::int32_t>(state.range(0));
    constexpr int kSegment = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        CDGCtrl grid;
        grid.SetColumnCount(5);
        grid.SetRowCount(start);
        state.ResumeTiming();
        for (int i = 0; i < kSegment; ++i)
            grid.AppendRow();
        benchmark::DoNotOptimize(grid.GetRowCount());
    }
    state.SetItemsProcessed(state.iterations() * kSegment);
}
BENCHMARK(BM_AppendRow)->Arg(0)->Arg(900000)->Unit(benchmark::kMillisecond);

// The first 64000 rows keep a height each: appends within them.
void BM_AppendRowPerRowHeights(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        state.PauseTiming();
        CDGCtrl grid;
        grid.SetColumnCount(5);
        state.ResumeTiming();
        for (int i = 0; i < 64000; ++i)
            grid.AppendRow();
        benchmark::DoNotOptimize(grid.GetRowCount());
    }
    state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_AppendRowPerRowHeights)->Unit(benchmark::kMillisecond);

} // namespace
