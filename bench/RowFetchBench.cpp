// Speed of walking a result set and reading its columns, and the heap use per fetched row and per get.
#include "bench/AllocationCount.h"
#include "dbclient/FBCIStatement.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kRows = 1000;
constexpr const char* kSelect = "SELECT ID, AMOUNT, NAME, STAMP FROM R";

// A temporary database whose table R holds kRows rows, and a started read transaction on it.
class RowTable {
 public:
  RowTable() {
    FBC::Transaction write = FBC::TransactionFactory(m_database.Database(), 0, 1, 1, 0);
    write->Start();
    FBC::StatementFactory(m_database.Database(), write)
        ->ExecuteImmediate("CREATE TABLE R (ID INTEGER NOT NULL, AMOUNT NUMERIC(12,3), NAME VARCHAR(40), "
                           "STAMP TIMESTAMP)");
    write->Commit();
    write->Start();
    FBC::Statement insert = FBC::StatementFactory(m_database.Database(), write,
                                                  "INSERT INTO R VALUES (?, ?, ?, CURRENT_TIMESTAMP)");
    for (int32_t id = 0; id < kRows; ++id) {
      insert->Set(1, id);
      insert->Set(2, id * 1.125);
      insert->Set(3, "row " + std::to_string(id));
      insert->Execute();
    }
    write->Commit();
    m_read->Start();
  }

  FBC::Statement Select() { return FBC::StatementFactory(m_database.Database(), m_read, kSelect); }

 private:
  TemporaryDatabase m_database;
  FBC::Transaction m_read = FBC::TransactionFactory(m_database.Database(), 1, 1, 1, 0);
};

// Number, scaled number and timestamp gets of one fetched row, by column number or by name.
// Reported: allocations per get (the goal is none).
void GetNumbers(benchmark::State& state) {
  const bool byName = state.range(0) != 0;
  RowTable table;
  FBC::Statement select = table.Select();
  select->Execute();
  select->Fetch();
  int32_t id = 0;
  double amount = 0;
  FBC::Timestamp stamp;
  const std::string idName = "ID";
  const std::string amountName = "amount";
  const std::string stampName = "Stamp";

  const std::size_t before = AllocationCount();
  for (auto _ : state) {
    if (byName) {
      select->Get(idName, id);
      select->Get(amountName, amount);
      select->Get(stampName, stamp);
    } else {
      select->Get(1, id);
      select->Get(2, amount);
      select->Get(4, stamp);
    }
    benchmark::DoNotOptimize(amount);
  }
  state.counters["allocations_per_get"] = benchmark::Counter(
      static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations() * 3));
}
BENCHMARK(GetNumbers)->Arg(0)->Arg(1)->ArgNames({"by_name"});

// Execute, then every row fetched into the statement's own row (0) or into a row handle (1) with its
// columns read. Reported: rows per second and allocations per row, the engine's own included.
void FetchAll(benchmark::State& state) {
  const bool intoHandle = state.range(0) != 0;
  RowTable table;
  FBC::Statement select = table.Select();
  int32_t id = 0;
  double amount = 0;
  std::string name;

  const std::size_t before = AllocationCount();
  for (auto _ : state) {
    select->Execute();
    if (intoHandle) {
      FBC::Row row;
      while (select->Fetch(row)) {
        row->Get(1, id);
        row->Get(2, amount);
        row->Get(3, name);
      }
    } else {
      while (select->Fetch()) {
        select->Get(1, id);
        select->Get(2, amount);
        select->Get(3, name);
      }
    }
    benchmark::DoNotOptimize(amount);
  }
  const double rows = static_cast<double>(state.iterations()) * kRows;
  state.counters["rows_per_second"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
  state.counters["allocations_per_row"] = benchmark::Counter(static_cast<double>(AllocationCount() - before) / rows);
}
BENCHMARK(FetchAll)->Arg(0)->Arg(1)->ArgNames({"into_handle"});

}  // namespace
