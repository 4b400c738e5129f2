// BrokenReads, the reads of one table of a database broken off (or held) by the engine at chosen rows.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "dbclient/FBCIDatabase.h"

// Makes one column of a table a computed column over a copy of its values, so that every read of it stays as it was
// until the test picks rows: a query that reads the column then gets the rows before them in its own order and, at
// the first of them, the engine's error "Integer divide by zero" (BreakAt), or its fetch waits in the server until
// Release (HoldAt). Nothing is mocked: the engine breaks the rows off as it would for any error of a row, and a held
// read is a real one the test can cut or whose server it can kill. Works on the embedded engine and through a server.
// The column must be part of no key, index or dependency of a trigger or procedure; while the object lives the
// table takes no insert or update of it, so the table is filled first; the destructor makes it a stored column again,
// with its values (last in the table's order of columns). The attachment `database` (the administrator's or the
// owner's, of the test alone) makes every change and commits it at once. A statement that another attachment
// prepared before a change may go on reading the table as it was: the reads under test are prepared after it. One
// thread at a time.
class BrokenReads {
 public:
  // `type` is the column's SQL type ("double precision", "varchar(64) character set WIN1251"). Throws the client
  // library's FBC::Exception when the engine refuses a change.
  BrokenReads(FBC::Database database, std::string table, std::string column, std::string type);
  // Restores the column, and removes what the object made; a failure is ignored (another attachment may still hold
  // a statement on the table: the database goes with the test).
  ~BrokenReads();
  BrokenReads(const BrokenReads&) = delete;
  BrokenReads& operator=(const BrokenReads&) = delete;

  // From now on the rows for which the SQL condition `condition` (on the table's columns) holds fail when read.
  void BreakAt(const std::string& condition);
  // From now on a read that reaches a row for which `condition` holds waits in the engine until Release; every
  // such row is counted by HeldReads when it is reached.
  void HoldAt(const std::string& condition);
  // Lets every held read go on; the rows are read whole from now on.
  void Release();
  // Every row reads as stored again.
  void Mend();

  // How many times a read reached a held row since the object was made.
  std::int64_t HeldReads() const;
  // Until HeldReads reaches `count`; false when `limit` passed first.
  bool WaitUntilHeld(std::int64_t count, std::chrono::seconds limit) const;

 private:
  // `suffix` ends the names of what the object makes.
  BrokenReads(FBC::Database database, std::string table, std::string column, std::string type,
              const std::string& suffix);
  // The column's value at each row: an error where `breaking` holds, a wait where `holding` does.
  void Compute(const std::string& breaking, const std::string& holding);
  void Run(const std::string& sql) const;

  FBC::Database m_database;
  const std::string m_table;
  const std::string m_column;
  const std::string m_type;
  // The stored values, the sequences the held reads go by and the function that holds them.
  const std::string m_stored;
  const std::string m_hold;
  const std::string m_held;
  const std::string m_holdFunction;
};
