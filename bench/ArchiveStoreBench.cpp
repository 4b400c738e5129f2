// Speed of storing archive values through the data-access object, beside a plain prepared insert of the same rows,
// on the embedded engine and through the server on 127.0.0.1.
#include "database/CSqlScriptSplitter.h"
#include "database/CdbLoggers.h"
#include "dbclient/FBCIStatement.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/values/TimestampConversions.h"
#include "foundation/ModulePath.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryDatabase.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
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
