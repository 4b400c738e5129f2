// The user event log grid with a year of events in memory: sorting by a heading, hiding and showing one action.
#include "users/MyDgUserLog.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "UserLogGridBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

constexpr int kEvents = 1'000'000;

// 1,000,000 events over a year from 20 users, 5 hosts and 12 actions with texts of 0 to 80 characters, in time
// order as a load gives them; action 3 holds a fifth of them (200,000).
std::vector<std::unique_ptr<MyDgUserLogRecord>> MakeEvents()
{
    std::mt19937 random(5);
    std::vector<std::unique_ptr<MyDgUserLogRecord>> events;
    events.reserve(kEvents);
    const CTime start = 1'767'225'600;
    for (int i = 0; i < kEvents; ++i) {
        const std::int32_t action = i % 5 == 0 ? 3 : static_cast<std::int32_t>(random() % 11) + 4;
        auto record = std::make_unique<MyDgUserLogRecord>(
            CDBEventRecord(start + static_cast<CTime>(i) * 31, static_cast<std::int32_t>(random() % 20),
                           static_cast<std::int32_t>(random() % 5), action));
        record->m_userText = QStringLiteral("User %1").arg(record->m_userId);
        record->m_hostText = QStringLiteral("host-%1 [10.0.0.%1]").arg(record->m_hostId);
        record->m_actionText = QStringLiteral("Action %1").arg(action);
        record->m_descriptionText = QString(static_cast<int>(random() % 81), QLatin1Char('a' + random() % 26));
        events.push_back(std::move(record));
    }
    return events;
}

std::vector<MyDgUserLogRecord*> Pointers(const std::vector<std::unique_ptr<MyDgUserLogRecord>>& events)
{
    std::vector<MyDgUserLogRecord*> pointers;
    pointers.reserve(events.size());
    for (const auto& event : events)
        pointers.push_back(event.get());
    return pointers;
}

// A heading click on "User" (then on it again, reversing): a stable sort of every row. Target at most 1.5 s.
void BM_HeadingClickSortsAllRows(benchmark::State& state)
{
    App();
    const auto events = MakeEvents();
    QWidget host;
    MyDgUserLog grid;
    grid.CreateGrid({0, 0, 900, 600}, &host, 1036);
    grid.SetRecords(Pointers(events));
    for (auto _ : state)
        grid.OnTopHeadingClicked(MyDgUserLog::ColumnUser, -1, false, nullptr, nullptr, 0);
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_HeadingClickSortsAllRows)->Unit(benchmark::kMillisecond)->Iterations(4);

// Clearing the box of the action with 200,000 rows (target at most 0.5 s), then ticking it again (at most 1 s),
// as the browser does it: one removal pass, one merge pass.
void BM_HideAndShowOneAction(benchmark::State& state)
{
    App();
    const auto events = MakeEvents();
    std::vector<MyDgUserLogRecord*> ofAction;
    for (const auto& event : events) {
        if (event->m_actionId == 3)
            ofAction.push_back(event.get());
    }
    QWidget host;
    MyDgUserLog grid;
    grid.CreateGrid({0, 0, 900, 600}, &host, 1036);
    grid.SetRecords(Pointers(events));
    const bool show = state.range(0) != 0;
    for (auto _ : state) {
        if (show) {
            state.PauseTiming();
            grid.RemoveRecordsIf([](const MyDgUserLogRecord* record) { return record->m_actionId == 3; });
            state.ResumeTiming();
            grid.MergeRecords(ofAction);
            grid.FitColumns();
        } else {
            grid.RemoveRecordsIf([](const MyDgUserLogRecord* record) { return record->m_actionId == 3; });
            grid.FitColumns();
            state.PauseTiming();
            grid.MergeRecords(ofAction);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ofAction.size()));
}
BENCHMARK(BM_HideAndShowOneAction)->Arg(0)->Arg(1)->ArgName("show")->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
