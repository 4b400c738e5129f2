// Cost of filling the archive table: per value in ascending time (the download order) and in random order.
#include "database/CArchTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kParameters = 8;

// `times` moments a minute apart, each with a value of every parameter.
std::vector<CDBArchRecord> Records(int times)
{
    std::vector<CDBArchRecord> records;
    records.reserve(static_cast<std::size_t>(times) * kParameters);
    for (int time = 0; time < times; ++time) {
        for (int parameter = 1; parameter <= kParameters; ++parameter) {
            CDBArchRecord record;
            record.m_paramId = parameter;
            record.m_dateTime = 1'700'000'000 + time * 60;
            record.m_data = time + parameter;
            records.push_back(record);
        }
    }
    return records;
}

void Fill(benchmark::State& state, const std::vector<CDBArchRecord>& records)
{
    for (auto _ : state) {
        CArchTable table;
        for (const CDBArchRecord& record : records)
            table.AddRecord(record);
        benchmark::DoNotOptimize(table.GetCount());
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(records.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(records.size()));
}

// Linear in the number of values: the search starts at the row touched last.
void BM_FillAscending(benchmark::State& state)
{
    Fill(state, Records(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FillAscending)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

// Random arrival walks the rows from the head, so this grows faster; it shows what the remembered row saves.
void BM_FillShuffled(benchmark::State& state)
{
    std::vector<CDBArchRecord> records = Records(static_cast<int>(state.range(0)));
    std::shuffle(records.begin(), records.end(), std::mt19937(7));
    Fill(state, records);
}
BENCHMARK(BM_FillShuffled)->RangeMultiplier(4)->Range(256, 4096);

}
