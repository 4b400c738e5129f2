// The reads of a table broken off or held at chosen rows, by a computed column.
#include "testing/firebird/BrokenReads.h"

#include "dbclient/FBCIRow.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"

#include <atomic>
#include <string>
#include <thread>
#include <utility>

namespace {

// Every object names what it makes anew: what an earlier one could not remove (a statement of another attachment
// still held it) stays in the way of none.
std::string NextSuffix() {
  static std::atomic<int> made{0};
  return "_" + std::to_string(++made);
}

// Read-write, read committed (record versions), no wait; the fixture's own changes only.
FBC::Transaction WriteTransaction(const FBC::Database& database) {
  return FBC::TransactionFactory(database, 0, 1, 1, 0);
}

}  // namespace

BrokenReads::BrokenReads(FBC::Database database, std::string table, std::string column, std::string type)
    : BrokenReads(std::move(database), std::move(table), std::move(column), std::move(type), NextSuffix()) {}

BrokenReads::BrokenReads(FBC::Database database, std::string table, std::string column, std::string type,
                         const std::string& suffix)
    : m_database(std::move(database)),
      m_table(std::move(table)),
      m_column(std::move(column)),
      m_type(std::move(type)),
      m_stored(m_column + "_STORED" + suffix),
      m_hold("HOLD_READ" + suffix),
      m_held("HELD_READS" + suffix),
      m_holdFunction("HOLD_READ_AT_ROW" + suffix) {
  Run("create sequence " + m_hold);
  Run("create sequence " + m_held);
  // The wait looks at the sequence, which every transaction sees at once, whatever its isolation; the count goes up
  // in a read-only transaction too.
  Run("create function " + m_holdFunction + " returns integer as begin "
      "if (gen_id(" + m_hold + ", 0) = 0) then return 0; "
      "if (gen_id(" + m_held + ", 1) = 0) then return 0; "
      "while (gen_id(" + m_hold + ", 0) <> 0) do begin end "
      "return 0; end");
  // The program's own account reads the column too.
  Run("grant usage on sequence " + m_hold + " to public");
  Run("grant usage on sequence " + m_held + " to public");
  Run("grant execute on function " + m_holdFunction + " to public");
  Run("alter table " + m_table + " add " + m_stored + " " + m_type);
  Run("update " + m_table + " set " + m_stored + " = " + m_column);
  Run("alter table " + m_table + " drop " + m_column);
  Run("alter table " + m_table + " add " + m_column + " computed by (" + m_stored + ")");
}

BrokenReads::~BrokenReads() {
  try {
    Release();
    Run("alter table " + m_table + " drop " + m_column);
    Run("alter table " + m_table + " add " + m_column + " " + m_type);
    Run("update " + m_table + " set " + m_column + " = " + m_stored);
    Run("alter table " + m_table + " drop " + m_stored);
  } catch (...) {
    // The test's database goes with it.
  }
  for (const std::string& drop : {"drop function " + m_holdFunction, "drop sequence " + m_held,
                                  "drop sequence " + m_hold}) {
    try {
      Run(drop);
    } catch (...) {
      // Still held by a statement of another attachment: left to the database's end.
    }
  }
}

void BrokenReads::BreakAt(const std::string& condition) {
  Compute(condition, "");
}

void BrokenReads::HoldAt(const std::string& condition) {
  Run("alter sequence " + m_hold + " restart with 1");
  Compute("", condition);
}

void BrokenReads::Release() {
  Run("alter sequence " + m_hold + " restart with 0");
}

void BrokenReads::Mend() {
  Release();
  Compute("", "");
}

std::int64_t BrokenReads::HeldReads() const {
  FBC::Transaction transaction = FBC::TransactionFactory(m_database, 1, 1, 1, 0);
  transaction->Start();
  FBC::Statement statement = FBC::StatementFactory(m_database, transaction);
  statement->Execute("select gen_id(" + m_held + ", 0) from rdb$database");
  std::int64_t count = 0;
  for (FBC::Row row; statement->Fetch(row);) {
    row->Get(1, count);
  }
  statement.clear();
  transaction->Commit();
  return count;
}

bool BrokenReads::WaitUntilHeld(std::int64_t count, std::chrono::seconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (HeldReads() < count) {
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void BrokenReads::Compute(const std::string& breaking, const std::string& holding) {
  std::string value = m_stored;
  if (!holding.empty()) {
    // Nested, so that no row but the held ones calls the function, however the engine evaluates a condition.
    value = "iif(" + holding + ", iif(" + m_holdFunction + "() = 0, " + m_stored + ", " + m_stored + "), " +
            m_stored + ")";
  }
  if (!breaking.empty()) {
    value = "iif(" + breaking + ", cast(1 / 0 as " + m_type + "), " + value + ")";
  }
  Run("alter table " + m_table + " alter " + m_column + " computed by (" + value + ")");
}

void BrokenReads::Run(const std::string& sql) const {
  FBC::Transaction transaction = WriteTransaction(m_database);
  transaction->Start();
  FBC::StatementFactory(m_database, transaction)->Execute(sql);
  transaction->Commit();
}
