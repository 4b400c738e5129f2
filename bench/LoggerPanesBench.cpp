// Filling the label pane and the serial-number pane through a content load: 10,000 loggers under 500 labels.
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CLabelView.h"
#include "app/frame/CSerialNoView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "LoggerPanesBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

constexpr int kLabels = 500;
constexpr int kLoggers = 10000;

// The document as a content load leaves it (labels and devices in descending order, one logger in 20 without a
// label), then hints 10000 and 10001 to both views, shown as the main frame shows them. The target is at most
// 1 s for the fill of both panes.
void BM_ContentLoadFillsBothPanes(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        state.PauseTiming();
        CKelvaroDoc document;
        std::mt19937 random(11);
        std::vector<CLabel*> labels;
        for (int i = kLabels; i > 0; --i)
            labels.push_back(document.AddLabel(
                std::make_unique<CLabel>(CDBLabelDescr(i, L"Label " + std::to_wstring(100000 + i * 7))), false));
        for (int i = kLoggers; i > 0; --i) {
            CDBDeviceDescr row;
            row.m_id = i;
            row.m_serialNo = std::to_wstring(1000000 + i);
            auto device = std::make_unique<CDevice>(row);
            if (i % 20 != 0)
                device->m_labelLink = labels[random() % kLabels];
            document.AddDevice(std::move(device), false);
        }
        QWidget host;
        host.resize(300, 700);
        auto* labelView = new CLabelView(document, &host);
        auto* serialView = new CSerialNoView(document, &host);
        labelView->resize(300, 700);
        serialView->resize(300, 700);
        QObject::connect(&document, &CKelvaroDoc::UpdateHint, labelView, &CLabelView::OnUpdate);
        QObject::connect(&document, &CKelvaroDoc::UpdateHint, serialView, &CSerialNoView::OnUpdate);
        host.show();
        QApplication::processEvents();
        state.ResumeTiming();

        document.UpdateAllViews(CUpdateHint(CKelvaroDoc::kHintReloadBegins));
        document.UpdateAllViews(CUpdateHint(CKelvaroDoc::kHintReloadComplete));
        QApplication::processEvents();
        benchmark::DoNotOptimize(labelView->Tree().GetCount() + serialView->Tree().GetCount());

        state.PauseTiming();
        // The document goes before the views: they drop nothing more.
        QObject::disconnect(&document, nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLoggers);
}
BENCHMARK(BM_ContentLoadFillsBothPanes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
