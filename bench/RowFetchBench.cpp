// Speed of walking a result set and reading its columns, and the heap use per fetched row and per get; and the
// floor of a period load: a month of an archive table read slice by slice, by one attachment or several at once.
#include "bench/AllocationCount.h"
#include "dbclient/FBCIStatement.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/values/TimestampConversions.h"
#include "testing/firebird/TemporaryDatabase.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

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

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A table shaped as ARCHDATA holding a month of ten-second values of eight parameters (2,142,720 rows), in a
// database of the embedded engine (TemporaryDatabase) or of the test server (TemporaryServerDatabase).
template <typename Database>
class ArchiveMonth {
 public:
  static constexpr int kParameters = 8;
  static constexpr int kSteps = 31 * 8640;
  static constexpr int kSliceSteps = 720;

  ArchiveMonth() {
    FBC::Transaction write = FBC::TransactionFactory(m_database.Database(), 0, 1, 1, 0);
    write->Start();
    FBC::StatementFactory(m_database.Database(), write)
        ->ExecuteImmediate("CREATE TABLE ARCHDATA (PARAM_ID INTEGER NOT NULL, DATETIME TIMESTAMP NOT NULL, "
                           "STATE SMALLINT, DATA DOUBLE PRECISION, CONSTRAINT PK_ARCHDATA PRIMARY KEY "
                           "(PARAM_ID, DATETIME))");
    write->Commit();
    write->Start();
    for (int p = 1; p <= kParameters; ++p) {
      FBC::StatementFactory(m_database.Database(), write)
          ->ExecuteImmediate("INSERT INTO ARCHDATA WITH RECURSIVE R (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL "
                             "SELECT N + 1 FROM R WHERE N < 999), K (K) AS (SELECT A.N * 1000 + B.N FROM R A "
                             "CROSS JOIN R B) SELECT " + std::to_string(p) +
                             ", DATEADD(SECOND, 10 * K, TIMESTAMP '2025-01-01 00:00:00'), MOD(K, 97), "
                             "K * 1e-2 FROM K WHERE K BETWEEN 1 AND " + std::to_string(kSteps));
    }
    write->Commit();
  }

  // Reads every slice numbered `first`, `first` + `stride`, ... on an attachment of its own; the rows read.
  std::int64_t ReadSlices(int first, int stride) const {
    FBC::Database database = m_database.NewConnection();
    database->Connect();
    FBC::Transaction read = FBC::TransactionFactory(database, 1, 1, 1, 0);
    read->Start();
    FBC::Statement select = FBC::StatementFactory(
        database, read,
        "SELECT PARAM_ID, DATETIME, STATE, DATA FROM ARCHDATA WHERE PARAM_ID = ? AND DATETIME > ? AND "
        "DATETIME <= ? ORDER BY DATETIME");
    const int slicesPerParameter = kSteps / kSliceSteps;
    std::int64_t rows = 0;
    int32_t id = 0;
    FBC::Timestamp time;
    int16_t state = 0;
    double data = 0;
    for (int n = first; n < kParameters * slicesPerParameter; n += stride) {
      const int parameter = n / slicesPerParameter + 1;
      const int step = (n % slicesPerParameter) * kSliceSteps;
      // 01.01.2025 00:00:00 UTC and ten seconds a step.
      const CTime from = 1'735'689'600 + static_cast<CTime>(step) * 10;
      select->Set(1, static_cast<int32_t>(parameter));
      select->Set(2, CTimeToTimestamp(from));
      select->Set(3, CTimeToTimestamp(from + kSliceSteps * 10));
      select->Execute();
      while (select->Fetch()) {
        select->Get(1, id);
        select->Get(2, time);
        select->Get(3, state);
        select->Get(4, data);
        ++rows;
      }
    }
    benchmark::DoNotOptimize(data);
    read->Commit();
    database->Disconnect();
    return rows;
  }

 private:
  Database m_database;
};

// The month read in slices of two hours of one parameter, parameter after parameter, on 1 to 4 attachments
// that share the slices, on the embedded engine or through the server that KELVARO_FB_SERVER names. Reported: rows
// per second (the floor a period load comes near) and the processor time of this process, all threads together.
template <typename Database>
void ArchiveMonthSlices(benchmark::State& state) {
  static const ArchiveMonth<Database> kMonth;
  const ArchiveMonth<Database>& month = kMonth;
  const int attachments = static_cast<int>(state.range(0));
  std::int64_t rows = 0;
  double cpuSeconds = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const double cpuBefore = ProcessCpuSeconds();
    std::atomic<std::int64_t> read{0};
    std::vector<std::thread> readers;
    for (int k = 0; k < attachments; ++k)
      readers.emplace_back([&month, &read, k, attachments] { read += month.ReadSlices(k, attachments); });
    for (std::thread& reader : readers)
      reader.join();
    rows = read;
    cpuSeconds += ProcessCpuSeconds() - cpuBefore;
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["cpu_s"] = cpuSeconds / static_cast<double>(state.iterations());
  state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}
BENCHMARK(ArchiveMonthSlices<TemporaryDatabase>)->Name("ArchiveMonthSlicesEmbedded")->DenseRange(1, 4)
    ->ArgNames({"attachments"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void ArchiveMonthSlicesServer(benchmark::State& state) {
  if (std::getenv("KELVARO_FB_SERVER") == nullptr) {
    state.SkipWithError("KELVARO_FB_SERVER names no server");
    return;
  }
  ArchiveMonthSlices<TemporaryServerDatabase>(state);
}
BENCHMARK(ArchiveMonthSlicesServer)->DenseRange(1, 4)->ArgNames({"attachments"})->Unit(benchmark::kMillisecond)
    ->Iterations(3)->UseManualTime();

}  // namespace
