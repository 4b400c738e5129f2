// The device-type catalogue grids with 5,000 rows each: setting the list (goal: at most 50 ms) and the repaint
// after a page scroll (goal: at most 16 ms).
#include "app/grids/MyDgDeviceLogic.h"
#include "app/grids/MyDgDeviceTemplate.h"
#include "app/grids/MyDgDeviceType.h"
#include "app/grids/MyDgDeviceVars.h"

#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGSideHdg.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Row count of every generated list: Types, Variables and Parameters each build exactly this many
// entries.
constexpr int kRows = 5000;

// Creates the one QApplication on the first call and returns it after that. The offscreen platform
// is set only when the environment names none, so a run can still choose a real display. The
// platform must be set before the application is constructed. argc and argv are static because the
// application keeps using them for as long as it lives.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "CatalogueGridsBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// Fields cycle with i so rows differ. For example, i = 33 gives the arguments 34, 7, VAR_33, 3, 2,
// 132, 1 and the text "Variable number 33".
CDBDevVarDescr Variable(int i)
{
    CDBDevVarDescr variable(i + 1, 7, L"VAR_" + std::to_wstring(i), i % 10, 1 + i % 32, i * 4, i % 2);
    variable.m_showText = L"Variable number " + std::to_wstring(i);
    return variable;
}

// Serves any row type that has these members; here that is CDeviceLogicTemplate and CDeviceLogic.
// The embedded variable is Variable(i) for the same i, so the row's m_devVarId matches that
// variable's first constructor argument.
template <typename Row>
Row Parameter(int i)
{
    Row row;
    row.m_id = i + 1;
    row.m_devVarId = i + 1;
    row.m_devVarIndex = i % 16;
    row.m_showText = L"Channel " + std::to_wstring(i);
    row.m_archival = i % 2;
    row.m_measUnitId = i % 12;
    row.m_variable = Variable(i);
    return row;
}

// The vector starts with kRows default entries, and each entry is then overwritten by assignment.
// Each type gets 256 bytes written into its mem file, so every copy of the list carries that
// payload.
std::vector<CDBDeviceTypeDescr> Types()
{
    std::vector<CDBDeviceTypeDescr> list(kRows);
    const std::string data(256, 'x');
    for (int i = 0; i < kRows; ++i) {
        CDBDeviceTypeDescr type(i + 1, 3, L"KX" + std::to_wstring(i), L"1." + std::to_wstring(i % 10), i % 2,
                                i % 3);
        type.GetMemFile().Write(data.data(), data.size());
        list[static_cast<std::size_t>(i)] = type;
    }
    return list;
}

std::vector<CDBDevVarDescr> Variables()
{
    std::vector<CDBDevVarDescr> list;
    for (int i = 0; i < kRows; ++i)
        list.push_back(Variable(i));
    return list;
}

template <typename Row>
std::vector<Row> Parameters()
{
    std::vector<Row> list;
    for (int i = 0; i < kRows; ++i)
        list.push_back(Parameter<Row>(i));
    return list;
}

// Each grid with the way its host sets its list.
struct TypeGrid {
    // Each fixture owns its grid and a list built by a default member initializer when the fixture
    // is constructed, so building the list happens before any timed loop. Set hands the stored
    // list to the grid, and Clear hands it an empty vector.
    MyDgDeviceType grid;
    std::vector<CDBDeviceTypeDescr> list = Types();
    void Set() { grid.SetDeviceTypeList(list); }
    void Clear() { grid.SetDeviceTypeList(std::vector<CDBDeviceTypeDescr>{}); }
};
struct VarsGrid {
    MyDgDeviceVars grid;
    std::vector<CDBDevVarDescr> list = Variables();
    void Set() { grid.SetVariableList(list); }
    void Clear() { grid.SetVariableList(std::vector<CDBDevVarDescr>{}); }
};
struct TemplateGrid {
    MyDgDeviceTemplate grid;
    std::vector<CDeviceLogicTemplate> list = Parameters<CDeviceLogicTemplate>();
    void Set() { grid.SetTemplateList(list); }
    void Clear() { grid.SetTemplateList(std::vector<CDeviceLogicTemplate>{}); }
};
struct LogicGrid {
    MyDgDeviceLogic grid;
    std::vector<CDeviceLogic> list = Parameters<CDeviceLogic>();
    void Set() { grid.SetDeviceLogicList(list); }
    void Clear() { grid.SetDeviceLogicList(std::vector<CDeviceLogic>{}); }
};

// Places the grid over the whole 800 x 600 host and then selects unit mode 1 and builds the unit
// choice list. The template and logic fixtures use this version, and the two specializations below
// leave out the unit setup.
template <typename Fixture>
void Prepare(QWidget& host, Fixture& f)
{
    host.resize(800, 600);
    f.grid.CreateGrid({0, 0, 800, 600}, &host, 1);
    f.grid.m_unitMode = 1;
    f.grid.BuildUnitChoiceList();
}

template <>
void Prepare(QWidget& host, TypeGrid& f)
{
    host.resize(800, 600);
    f.grid.CreateGrid({0, 0, 800, 600}, &host, 1);
}

template <>
void Prepare(QWidget& host, VarsGrid& f)
{
    host.resize(800, 600);
    f.grid.CreateGrid({0, 0, 800, 600}, &host, 1);
}

// The host is shown and exposed before the loop, so every Set works on a visible grid. Only Set is
// timed: Clear runs while timing is paused, so each measured Set starts from a grid with no rows.
template <typename Fixture>
void BM_SetList(benchmark::State& state)
{
    App();
    QWidget host;
    Fixture f;
    Prepare(host, f);
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    // Each time into a grid that holds no rows, as a host's first list.
    for (auto _ : state) {
        state.PauseTiming();
        f.Clear();
        state.ResumeTiming();
        f.Set();
    }
    // Reports the row count the grid holds after the last timed Set.
    state.counters["rows"] = f.grid.GetRowCount();
}

template <typename Fixture>
void BM_PageScrollRepaint(benchmark::State& state)
{
    App();
    QWidget host;
    Fixture f;
    Prepare(host, f);
    // The list is set before the window is shown, and the pending events are processed so the grid
    // info holds its final geometry before it is read.
    f.Set();
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    QApplication::processEvents();
    const CDGGridInfo& info = *f.grid.GetGridInfo();
    // Number of whole default-height rows that fit in the grid. Integer division drops any partial
    // row, so a height of 590 with 20-pixel rows gives 29.
    const std::int32_t page = info.m_gridHeight / info.m_defaultRowHeight;
    std::int32_t top = 0;
    long long cells = 0;
    for (auto _ : state) {
        top += page;
        // Past the last possible top row the scroll wraps to the top, so any number of iterations
        // keeps paging.
        if (top > info.m_maxTopRow)
            top = 0;
        f.grid.SetTopRow(top);
        // repaint() paints at once rather than queueing a paint, so the painting falls inside the
        // timed iteration. The side heading is repainted as well because it scrolls with the rows.
        f.grid.GetCellArea()->repaint();
        f.grid.GetSideHeading()->repaint();
        cells += f.grid.GetCellArea()->GetLastPaintCellCount();
    }
    // Average number of cells painted per page.
    state.counters["cells/page"] = benchmark::Counter(static_cast<double>(cells) / state.iterations());
}

BENCHMARK(BM_SetList<TypeGrid>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetList<VarsGrid>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetList<TemplateGrid>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetList<LogicGrid>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageScrollRepaint<TypeGrid>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageScrollRepaint<VarsGrid>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageScrollRepaint<TemplateGrid>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageScrollRepaint<LogicGrid>)->Unit(benchmark::kMillisecond);

} // namespace
