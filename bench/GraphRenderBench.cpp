// Repainting the graph window at 1600 x 900: many channels of many points shown whole, one noisy channel zoomed in,
// and the steps of a drag that pans it.
#include "graphlib/CQuorGraphWnd.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr CTime kStart = 1'700'000'000;
constexpr int kStepSeconds = 2;

// Uniform noise in [-0.5, 0.5), the same sequence on every run.
class Noise
{
public:
    explicit Noise(std::uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    float Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }

private:
    std::uint32_t m_state;
};

// A 1600 x 900 window with `channels` channels of `points` points, one every kStepSeconds: temperatures and
// humidities that drift over the day with sensor noise, all shown.
std::unique_ptr<CQuorGraphWnd> MakeWindow(int channels, std::int64_t points)
{
    auto window = std::make_unique<CQuorGraphWnd>();
    window->resize(1600, 900);
    const int span = static_cast<int>(points * kStepSeconds);
    window->setHoldTimeInterval(span);
    window->setShowTimeInterval(span);
    window->setStartShowTime(kStart);
    window->prepareData();
    for (int c = 0; c < channels; ++c) {
        const bool humidity = c % 2 != 0;
        const int id = window->addChannel(QStringLiteral("%1%2 room").arg(humidity ? "RH" : "T").arg(c), c < 2);
        window->setChannelStepTimeInterval(id, kStepSeconds);
        if (c >= 2)
            window->assignAxisToChannel(id, humidity ? 1 : 0);
        Noise noise(static_cast<std::uint32_t>(c));
        const double base = humidity ? 45 + 3 * c : 18 + c;
        for (std::int64_t i = 0; i < points; ++i) {
            const double day = static_cast<double>(i * kStepSeconds) / 86400.0;
            const double value = base + (humidity ? 10 : 3) * std::sin(day * 6.283 + c) + noise.Next();
            window->addNextPoint(id, static_cast<float>(value), kStart + i * kStepSeconds);
        }
    }
    window->dataReady();
    window->show();
    return window;
}

void Paint(benchmark::State& state, CQuorGraphWnd& window)
{
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&frame);
    for (auto _ : state) {
        window.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

// Everything shown: channels x points.
void BM_FullPaint(benchmark::State& state)
{
    const auto window = MakeWindow(static_cast<int>(state.range(0)), state.range(1));
    Paint(state, *window);
}
BENCHMARK(BM_FullPaint)
    ->Args({8, 1'000'000})
    ->Args({1, 1'000'000})
    ->Args({8, 10'000'000})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// One channel of 1,000,000 one-second points of noise (+-0.5 around 20), zoomed to the given number of seconds in
// its middle: columns of one to a few points that zigzag over the whole plot height.
void BM_ZoomedNoise(benchmark::State& state)
{
    CQuorGraphWnd window;
    window.resize(1600, 900);
    constexpr std::int64_t kPoints = 1'000'000;
    window.setHoldTimeInterval(static_cast<int>(kPoints));
    window.prepareData();
    const int id = window.addChannel(QStringLiteral("T1 noise"), true);
    Noise noise(7);
    for (std::int64_t i = 0; i < kPoints; ++i)
        window.addNextPoint(id, 20.0f + noise.Next(), kStart + i);
    window.dataReady();
    window.setShowTimeInterval(static_cast<int>(state.range(0)));
    window.setStartShowTime(kStart + kPoints / 2);
    window.show();
    Paint(state, window);
}
BENCHMARK(BM_ZoomedNoise)->Arg(3600)->Arg(600)->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr CTime kMonthStep = 10;
constexpr CTime kMonth = 31 * 86400;

// The graph of a loaded month: eight channels of ten-second values on one axis, every 97th value missing (a gap of
// two steps, so a gap marker), shown whole.
std::unique_ptr<CQuorGraphWnd> MakeMonthWindow()
{
    auto window = std::make_unique<CQuorGraphWnd>();
    window->resize(1600, 900);
    window->setHoldTimeInterval(static_cast<int>(kMonth));
    window->setShowTimeInterval(static_cast<int>(kMonth));
    window->setStartShowTime(kStart);
    window->prepareData();
    const int axis = window->addAxis(QStringLiteral("°C"));
    for (int c = 0; c < 8; ++c) {
        const int id = window->addChannel(QStringLiteral("T%1").arg(c + 1), false);
        window->assignAxisToChannel(id, axis);
        window->setChannelStepTimeInterval(id, kMonthStep);
        for (CTime t = kStart + kMonthStep; t <= kStart + kMonth; t += kMonthStep) {
            if ((t / kMonthStep) % 97 != 0)
                window->addNextPoint(id, 15.0f + static_cast<float>((t / kMonthStep) % 1000) * 0.01f + c, t);
        }
    }
    window->dataReady();
    return window;
}

// The month repainted as it is shown whole (range 0), a day (1) or an hour (2) in the middle of the month.
void BM_MonthWithGaps(benchmark::State& state)
{
    const auto window = MakeMonthWindow();
    static const CTime kShown[] = {kMonth, 86400, 3600};
    const CTime shown = kShown[state.range(0)];
    if (shown != kMonth) {
        window->setShowTimeInterval(static_cast<int>(shown));
        window->setStartShowTime(kStart + kMonth / 2);
    }
    window->show();
    Paint(state, *window);
}
BENCHMARK(BM_MonthWithGaps)->DenseRange(0, 2)->ArgNames({"zoom"})->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The month shown whole, each paint after a change of the grid's colour: what a paint costs when nothing drawn
// before can be used (the first paint after a load, a change of data, window, range or size).
void BM_MonthRedrawn(benchmark::State& state)
{
    const auto window = MakeMonthWindow();
    window->show();
    QImage frame(window->size(), QImage::Format_ARGB32_Premultiplied);
    window->render(&frame);
    bool alternate = false;
    for (auto _ : state) {
        alternate = !alternate;
        window->setGridColor(alternate ? 0x00C0C0C0 : 0x00A0A0A0);
        window->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_MonthRedrawn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A right-button drag in the plot: every step moves the window by a few seconds and repaints.
void BM_PanSteps(benchmark::State& state)
{
    const auto window = MakeWindow(1, 1'000'000);
    QImage frame(window->size(), QImage::Format_ARGB32_Premultiplied);
    const QPoint start(800, 450);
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

// The application ends before the exit handlers run: Qt's input devices, made by the pan's mouse events, are gone
// by then.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
