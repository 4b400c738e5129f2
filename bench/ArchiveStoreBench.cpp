// Speed of storing archive values through the data-access object and through the archive-save worker, beside a
// plain prepared insert of the same rows, on the embedded engine and through the server on 127.0.0.1.
#include "comm/CoDevArchRecord.h"
#include "database/CSqlScriptSplitter.h"
#include "database/CdbLoggers.h"
#include "dbclient/FBCIStatement.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/values/TimestampConversions.h"
#include "devices/CDevArchDataSaveTool.h"
#include "devices/CDevice.h"
#include "foundation/ModulePath.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryDatabase.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kValues = 100'000;
// 1 January 2026 00:00:00 UTC; the values are one second apart.
constexpr CTime kStart = 1'767'225'600;

std::string ReadSchemaScript() {
  std::ifstream in(KELVARO_CONFDB_SOURCE_DIR "/2026.12.12.sql", std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " KELVARO_CONFDB_SOURCE_DIR "/2026.12.12.sql");
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the schema script on the attachment, committing after metadata changes.
void CreateSchema(const FBC::Database& database) {
  std::vector<CSqlScriptStatement> statements;
  std::string error;
  if (!CSqlScriptSplitter().Split(ReadSchemaScript(), statements, error)) {
    throw std::runtime_error("schema script: " + error);
  }
  FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 1, 1, 0);
  for (const CSqlScriptStatement& statement : statements) {
    if (statement.kind == CSqlScriptStatement::Kind::ClientSetting) {
      continue;
    }
    transaction->Start();
    if (statement.kind == CSqlScriptStatement::Kind::Sql) {
      FBC::StatementFactory(database, transaction)->Execute(statement.text);
    }
    if (statement.kind != CSqlScriptStatement::Kind::Sql || statement.isDdl) {
      transaction->Commit();
    }
  }
  if (transaction->IsStarted()) {
    transaction->Commit();
  }
}

// A fresh database with the application schema: a local file on the embedded engine, or a file of the server.
// The program folder points into its temporary folder, so the data-access object's log settings land there.
class ArchiveDatabase {
 public:
  explicit ArchiveDatabase(bool throughServer) {
    if (throughServer) {
      m_server = std::make_unique<TemporaryServerDatabase>();
    } else {
      m_local = std::make_unique<TemporaryDatabase>();
    }
    CreateSchema(Database());
    const std::string folder = (m_server ? m_server->Folder() : m_local->Folder()).string();
    SetProgramFolder(std::wstring(folder.begin(), folder.end()));
  }
  ~ArchiveDatabase() { SetProgramFolder(L""); }

  FBC::Database Database() const { return m_server ? m_server->Database() : m_local->Database(); }
  std::string Server() const { return m_server ? LoopbackServer::Host() : ""; }
  const std::string& Path() const { return m_server ? m_server->Path() : m_local->Path(); }

 private:
  std::unique_ptr<TemporaryDatabase> m_local;
  std::unique_ptr<TemporaryServerDatabase> m_server;
};

// Value `index` of round `round`: each round writes its own parameter, so no value repeats.
CDBArchRecord Record(int round, int index) {
  CDBArchRecord record;
  record.m_paramId = round + 1;
  record.m_dateTime = kStart + index;
  record.m_state = 0;
  record.m_data = index * 0.001 + 1.5e-9;
  return record;
}

void ReportRate(benchmark::State& state) {
  state.counters["values_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kValues, benchmark::Counter::kIsRate);
}

// kValues values through CdbLoggers::AddArchRecord, committed once at the end as the archive save tool does.
// Argument: 0 embedded engine, 1 server on 127.0.0.1.
void AddArchRecordValues(benchmark::State& state) {
  try {
    ArchiveDatabase database(state.range(0) != 0);
    CdbLoggers dao;
    dao.SetServer(database.Server());
    dao.SetDatabase(database.Path());
    if (!dao.Connect()) {
      state.SkipWithError("the data-access object cannot connect");
      return;
    }
    int round = 0;
    for (auto _ : state) {
      for (int index = 0; index < kValues; ++index) {
        if (!dao.AddArchRecord(Record(round, index))) {
          state.SkipWithError("AddArchRecord failed");
          return;
        }
      }
      if (!dao.GetConnection().Commit()) {
        state.SkipWithError("the commit failed");
        return;
      }
      ++round;
    }
    ReportRate(state);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(AddArchRecordValues)->Arg(0)->Arg(1)->ArgNames({"server"})->Iterations(2)->UseRealTime()->Unit(
    benchmark::kMillisecond);

// The same rows as archive records through the archive-save worker, pushed into its list by a second thread as fast
// as the worker takes them; the time runs from the first push until the worker has committed and ended. The
// worker's connection is made before (a first record stored and committed). Argument: 0 embedded engine, 1 server.
void SaveToolValues(benchmark::State& state) {
  try {
    ArchiveDatabase database(state.range(0) != 0);
    // One logical parameter per round, on the channel of the round's number.
    CDevice device{CDBDeviceDescr()};
    for (std::int32_t round = 0; round < 8; ++round) {
      CDeviceLogic logic(CDBDevLogicDescr(round + 1, 1, 1, round, L"P", 1, 1));
      CDBDevVarDescr variable;
      variable.m_varName = L"V";
      logic.SetVariable(variable);
      device.m_logic.push_back(logic);
    }
    const auto toRecord = [](int round, const CDBArchRecord& row) {
      CoDevArchRecord record;
      record.m_address = 1;
      record.m_channel = static_cast<std::uint8_t>(round);
      record.m_name = "V";
      record.m_timestamp = CTimeToTimestamp(row.m_dateTime);
      record.m_value = row.m_data;
      return record;
    };
    int round = 0;
    for (auto _ : state) {
      if (round == 8) {
        state.SkipWithError("more rounds than logical parameters");
        return;
      }
      CDevArchDataSaveTool saver(&device, database.Server(), database.Path());
      CDBArchRecord first = Record(round, 0);
      first.m_dateTime -= 1;
      saver.RecordList.PushRecord(toRecord(round, first));
      if (!saver.Start()) {
        state.SkipWithError("the worker did not start");
        return;
      }
      // Polled with short sleeps, so that the waiting thread leaves the processors to the worker and the engine.
      while (saver.GetStoredCount() == 0 && saver.IsAlive()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      const auto start = std::chrono::steady_clock::now();
      std::thread producer([&] {
        for (int index = 0; index < kValues; ++index) {
          saver.RecordList.PushRecord(toRecord(round, Record(round, index)));
        }
      });
      producer.join();
      while (saver.RecordList.GetCount() != 0 && saver.IsAlive()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      saver.StopAndWait();
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (saver.GetResultCode() != 0 || saver.GetStoredCount() != kValues + 1) {
        state.SkipWithError(("the worker stored " + std::to_string(saver.GetStoredCount()) + " values with result " +
                             std::to_string(saver.GetResultCode()))
                                .c_str());
        return;
      }
      ++round;
    }
    ReportRate(state);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(SaveToolValues)->Arg(0)->Arg(1)->ArgNames({"server"})->Iterations(2)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// The same rows through one statement prepared once on a read-write transaction of the binding, committed once:
// what the engine does at best. Argument: 0 embedded engine, 1 server on 127.0.0.1.
void PreparedInsertValues(benchmark::State& state) {
  try {
    ArchiveDatabase database(state.range(0) != 0);
    FBC::Transaction transaction = FBC::TransactionFactory(database.Database(), 0, 1, 1, 0);
    transaction->Start();
    FBC::Statement insert = FBC::StatementFactory(
        database.Database(), transaction,
        "insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) values (?, ?, ?, ?)");
    int round = 0;
    for (auto _ : state) {
      for (int index = 0; index < kValues; ++index) {
        const CDBArchRecord record = Record(round, index);
        insert->Set(1, record.m_paramId);
        insert->Set(2, CTimeToTimestamp(record.m_dateTime));
        insert->Set(3, record.m_state);
        insert->Set(4, record.m_data);
        insert->Execute();
      }
      transaction->Commit();
      transaction->Start();
      ++round;
    }
    insert.clear();
    transaction->Commit();
    ReportRate(state);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(PreparedInsertValues)->Arg(0)->Arg(1)->ArgNames({"server"})->Iterations(2)->UseRealTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
