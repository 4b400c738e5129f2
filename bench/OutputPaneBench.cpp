// Appending program-log lines to the Output pane once it holds its 300 lines.
#include "app/frame/COutputWnd.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// 100,000 lines of 120 characters, shown pane, each line a little different.
void BM_OutputPaneAppend(benchmark::State& state)
{
    COutputWnd pane;
    pane.resize(900, 200);
    pane.show();
    for (int i = 0; i < COutputList::kMaxLines; ++i)
        pane.AddLine(QString(120, QLatin1Char('x')));
    QCoreApplication::processEvents();
    const QString base(112, QLatin1Char('m'));
    std::int64_t lines = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100'000; ++i) {
            pane.AddLine(base + QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
            // The event loop runs now and then, as it does between a download's blocks.
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        lines += 100'000;
    }
    state.counters["per_line"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OutputPaneAppend)->Unit(benchmark::kMillisecond)->Iterations(1);

}

// The application lives on main's stack, so it goes before the program's statics.
int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
