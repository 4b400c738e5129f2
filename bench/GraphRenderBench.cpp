// Repainting the graph window: a 1200 x 600 plot of many points, still and while a drag pans it.
#include "graphlib/CQuorGraphWnd.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr CTime kStart = 1'700'000'000;

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "GraphRenderBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// A window whose plot is about 1200 x 600, showing `points` one-second points on each of `channels` channels.
std::unique_ptr<CQuorGraphWnd> MakeWindow(int channels, std::int64_t points)
{
    Application();
    auto window = std::make_unique<CQuorGraphWnd>();
    window->resize(1400, 700);
    window->setLegendShow(false);
    window->setHoldTimeInterval(static_cast<int>(points));
    window->setShowTimeInterval(static_cast<int>(points));
    window->setStartShowTime(kStart);
    window->prepareData();
    for (int c = 0; c < channels; ++c) {
        const int id = window->addChannel(QStringLiteral("channel %1").arg(c), c == 0);
        if (c > 0)
            window->assignAxisToChannel(id, 0);
        for (std::int64_t i = 0; i < points; ++i) {
            const double phase = static_cast<double>(i) / 5000.0 + c;
            window->addNextPoint(id, static_cast<float>(std::sin(phase) * 100 + (i % 17)), kStart + i);
        }
    }
    window->dataReady();
    window->show();
    return window;
}

void BM_RepaintPlot(benchmark::State& state)
{
    const auto window = MakeWindow(static_cast<int>(state.range(0)), state.range(1));
    QImage frame(window->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        window->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_RepaintPlot)->Args({8, 1'000'000})->Args({1, 100'000})->Args({1, 1'000'000})->Unit(benchmark::kMillisecond);

// A right-button drag in the plot: every step moves the window by a few seconds and repaints.
void BM_PanSteps(benchmark::State& state)
{
    const auto window = MakeWindow(1, 1'000'000);
    QImage frame(window->size(), QImage::Format_ARGB32_Premultiplied);
    const QPoint start(700, 350);
    constexpr int kSteps = 100;
    for (auto _ : state) {
        QTest::mousePress(window.get(), Qt::RightButton, Qt::NoModifier, start);
        for (int step = 1; step <= kSteps; ++step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(start.x() - step * 3, start.y() + (step % 5)),
                             window->mapToGlobal(QPointF(start.x() - step * 3, start.y())), Qt::NoButton,
                             Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &move);
            window->render(&frame);
        }
        QTest::mouseRelease(window.get(), Qt::RightButton, Qt::NoModifier, QPoint(start.x() - kSteps * 3, start.y()));
        benchmark::DoNotOptimize(frame.constBits());
    }
    // Milliseconds a step.
    state.counters["ms_per_step"] = benchmark::Counter(static_cast<double>(kSteps) / 1000.0,
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PanSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

}
