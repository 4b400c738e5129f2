// Appending points to a graph channel: time per point and heap bytes per stored point.
#include "graphlib/CGraphPointList.h"
#include "graphlib/CQuorGraphWnd.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// Ten million points, stamped kStart, kStart + 1, and so on. The same count is passed as Append's
// last argument and as the window's hold interval.
constexpr std::int64_t kPoints = 10'000'000;
constexpr CTime kStart = 1'700'000'000;

// Bytes in allocated chunks as glibc's mallinfo2 reports them. A reading taken before a run is
// subtracted from one taken after it to give the growth of the heap.
std::size_t HeapBytes()
{
    return mallinfo2().uordblks;
}

// Unlike the other benchmarks, this always forces the offscreen platform, before the application
// is constructed. The window benchmark needs it; the list benchmark never calls it.
QApplication& Application()
{
    static int argc = 1;
    static char name[] = "GraphPointsBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void BM_AppendPointsToList(benchmark::State& state)
{
    for (auto _ : state) {
        const std::size_t before = HeapBytes();
        CGraphPointList list;
        // Values cycle through 0 to 999.
        for (std::int64_t i = 0; i < kPoints; ++i)
            list.Append(kStart + i, static_cast<float>(i % 1000), 1.0f, true, kPoints);
        benchmark::DoNotOptimize(list.Size());
        // Measured while the list is still alive, so the bytes it holds are counted. For example,
        // 160 MB of growth over 10,000,000 points reads as 16 bytes per point.
        state.counters["bytes_per_point"] = static_cast<double>(HeapBytes() - before) / static_cast<double>(kPoints);
        // kIsIterationInvariantRate multiplies the count by the iterations and divides by the
        // elapsed time; kInvert turns that into time per point.
        state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(kPoints),
                                                            benchmark::Counter::kIsIterationInvariantRate
                                                                | benchmark::Counter::kInvert);
    }
}
BENCHMARK(BM_AppendPointsToList)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AppendPointsToWindow(benchmark::State& state)
{
    Application();
    // With a nonzero argument, the appends are bracketed by prepareData and dataReady; with zero,
    // each point goes straight to the window.
    const bool batch = state.range(0) != 0;
    for (auto _ : state) {
        const std::size_t before = HeapBytes();
        CQuorGraphWnd window;
        window.resize(1200, 600);
        const int channel = window.addChannel(QStringLiteral("bench"), true);
        window.setHoldTimeInterval(static_cast<int>(kPoints));
        if (batch)
            window.prepareData();
        for (std::int64_t i = 0; i < kPoints; ++i)
            window.addNextPoint(channel, static_cast<float>(i % 1000), kStart + i);
        if (batch)
            window.dataReady();
        // The heap growth here includes the window and its channel, not only the points.
        state.counters["bytes_per_point"] = static_cast<double>(HeapBytes() - before) / static_cast<double>(kPoints);
    }
    state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(kPoints),
                                                        benchmark::Counter::kIsIterationInvariantRate
                                                            | benchmark::Counter::kInvert);
}
// Runs the bracketed case first, then the direct one, each exactly once.
BENCHMARK(BM_AppendPointsToWindow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}
