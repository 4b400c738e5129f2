// Paging through a grid: the cost of a page must not depend on the number of rows, since painting reads only the
// visible cells (fed here by OnGetCell).
#include "grid/CDGCell.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "GridScrollBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// Cells come from the grid itself, as the program's grids supply their row arrays.
class FedGrid : public CDGCtrl
{
public:
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override
    {
        if (col == 0)
            cell->SetNumber(row);
        else
            cell->SetText(QStringLiteral("cell %1/%2").arg(col).arg(row));
    }
};

void BM_ScrollPage(benchmark::State& state)
{
    App();
    QWidget host;
    host.resize(800, 600);
    FedGrid grid;
    grid.CreateGrid({0, 0, 800, 600}, &host, 1);
    grid.SetColumnCount(8);
    grid.SetRowCount(static_cast<std::int32_t>(state.range(0)));
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    QApplication::processEvents();
    const std::int32_t page = grid.GetGridInfo()->m_gridHeight / grid.GetGridInfo()->m_defaultRowHeight;
    const std::int32_t maxTop = grid.GetGridInfo()->m_maxTopRow;
    std::int32_t top = 0;
    long long cells = 0;
    for (auto _ : state) {
        top += page;
        if (top > maxTop)
            top = 0;
        grid.SetTopRow(top);
        QApplication::processEvents();
        cells += grid.GetCellArea()->GetLastPaintCellCount();
    }
    state.counters["cells/page"] = benchmark::Counter(static_cast<double>(cells) / state.iterations());
}
BENCHMARK(BM_ScrollPage)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
