// Filling a tree list as a pane does (sorted insertion under many parents) and sorting it by a column.
#include "toolkit/CTkTreeCtrl.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "TreeListBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

constexpr int kNodes = 10000;

// 10,000 nodes inserted with TVI_SORT under 500 parents (collapsed, or expanded as the panes leave them), then the
// whole tree sorted by column 1. The target is at most 1 s for both. One parent shows the cost of long sibling lists.
void BM_SortedFillAndSort(benchmark::State& state)
{
    App();
    const bool expanded = state.range(0) != 0;
    const int kParents = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        CTkTreeCtrl tree;
        tree.resize(400, 600);
        tree.InsertColumn(1, "Serial number", LVCFMT_LEFT, 120);
        std::mt19937 random(7);
        std::vector<HTREEITEM> parents;
        for (int i = 0; i < kParents; ++i)
            parents.push_back(tree.InsertItem(QString("Label %1").arg(random() % 100000), TVI_ROOT, TVI_SORT));
        if (expanded) {
            for (HTREEITEM parent : parents)
                tree.Expand(parent, TVE_EXPAND);
        }
        state.ResumeTiming();

        for (int i = 0; i < kNodes; ++i) {
            HTREEITEM parent = parents[static_cast<std::size_t>(random() % kParents)];
            const QString serial = QString::number(100000 + random() % 900000);
            HTREEITEM node = tree.InsertItem(serial, parent, TVI_SORT);
            tree.SetSubItem(node, 1, TKSUB_TEXT, serial, 0, nullptr, 0, 0);
        }
        tree.SortChildren(TVI_ROOT, 1, true);
        benchmark::DoNotOptimize(tree.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_SortedFillAndSort)
    ->Args({0, 500})
    ->Args({1, 500})
    ->Args({1, 1})
    ->ArgNames({"expanded", "parents"})
    ->Unit(benchmark::kMillisecond);

} // namespace
