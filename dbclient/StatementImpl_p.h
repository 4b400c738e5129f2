// fbc_internals::StatementImpl, the engine statement behind FBC::IStatement.
#pragma once

#include <ibase.h>

#include <memory>
#include <string>

#include "dbclient/DependentLink_p.h"
#include "dbclient/FBCIStatement.h"
#include "dbclient/RefCounted_p.h"
#include "dbclient/RowImpl_p.h"

namespace fbc_internals {

class DatabaseImpl;
class RB;
class TransactionImpl;

// Holds the engine statement handle and the two rows (parameters and result columns) it owns, and registers
// with its database and transaction, which close it and clear the link when they go first.
class StatementImpl : public RefCounted<FBC::IStatement>, public StatementLink {
 public:
  // Attaches `database` (null throws) and, unless null, `transaction`; prepares a non-empty `sql`. A failure
  // leaves nothing registered.
  StatementImpl(DatabaseImpl* database, TransactionImpl* transaction, const std::string& sql);
  ~StatementImpl() override;

  void Prepare(const std::string& sql) override;
  void Execute(const std::string& sql) override;
  void Execute() override;
  void ExecuteImmediate(const std::string& sql) override;
  void CursorExecute(const std::string& cursor, const std::string& sql) override;
  void CursorExecute(const std::string& cursor) override;
  bool Fetch(FBC::Row& row) override;
  bool Fetch() override;
  int32_t AffectedRows() override;
  void Close() override;
  const std::string& Sql() const override { return m_sql; }
  FBC::StatementType Type() const override { return m_type; }

  void SetNull(int param) override;
  void Set(int param, FBC::Blob value) override;
  void Set(int param, const FBC::DBKey& value) override;
  void Set(int param, const FBC::Time& value) override;
  void Set(int param, const FBC::Date& value) override;
  void Set(int param, const FBC::Timestamp& value) override;
  void Set(int param, double value) override;
  void Set(int param, float value) override;
  void Set(int param, int64_t value) override;
  void Set(int param, int32_t value) override;
  void Set(int param, int16_t value) override;
  void Set(int param, const std::string& value) override;
  void Set(int param, const char* value) override;
  void Set(int param, const void* value, int length) override;
  void Set(int param, bool value) override;

  bool IsNull(const std::string& name) override;
  bool IsNull(int col) override;

  bool Get(const std::string& name, double* value) override;
  bool Get(int col, double* value) override;
  bool Get(const std::string& name, float* value) override;
  bool Get(int col, float* value) override;
  bool Get(const std::string& name, int64_t* value) override;
  bool Get(int col, int64_t* value) override;
  bool Get(const std::string& name, int32_t* value) override;
  bool Get(int col, int32_t* value) override;
  bool Get(const std::string& name, int16_t* value) override;
  bool Get(int col, int16_t* value) override;
  bool Get(const std::string& name, bool* value) override;
  bool Get(int col, bool* value) override;

  bool Get(const std::string& name, FBC::Blob& value) override;
  bool Get(const std::string& name, FBC::DBKey& value) override;
  bool Get(const std::string& name, FBC::Time& value) override;
  bool Get(const std::string& name, FBC::Date& value) override;
  bool Get(const std::string& name, FBC::Timestamp& value) override;
  bool Get(const std::string& name, double& value) override;
  bool Get(const std::string& name, float& value) override;
  bool Get(const std::string& name, int64_t& value) override;
  bool Get(const std::string& name, int32_t& value) override;
  bool Get(const std::string& name, int16_t& value) override;
  bool Get(const std::string& name, std::string& value) override;
  bool Get(const std::string& name, void* buffer, int& length) override;
  bool Get(const std::string& name, bool& value) override;

  bool Get(int col, FBC::Blob& value) override;
  bool Get(int col, FBC::DBKey& value) override;
  bool Get(int col, FBC::Time& value) override;
  bool Get(int col, FBC::Date& value) override;
  bool Get(int col, FBC::Timestamp& value) override;
  bool Get(int col, double& value) override;
  bool Get(int col, float& value) override;
  bool Get(int col, int64_t& value) override;
  bool Get(int col, int32_t& value) override;
  bool Get(int col, int16_t& value) override;
  bool Get(int col, std::string& value) override;
  bool Get(int col, void* buffer, int& length) override;
  bool Get(int col, bool& value) override;

  int ColumnNum(const std::string& name) override;
  std::string ColumnName(int col) override;
  std::string ColumnAlias(int col) override;
  std::string ColumnTable(int col) override;
  FBC::SqlDataType ColumnType(int col) override;
  int ColumnSubtype(int col) override;
  int ColumnSize(int col) override;
  int ColumnScale(int col) override;
  int Columns() override;
  FBC::SqlDataType ParameterType(int param) override;
  int ParameterSubtype(int param) override;
  int ParameterSize(int param) override;
  int ParameterScale(int param) override;
  int Parameters() override;
  std::string Plan() override;

  FBC::Database DatabasePtr() override;
  FBC::Transaction TransactionPtr() override;

  // Leave the previous owner and register with this one; null is refused.
  void AttachDatabase(DatabaseImpl* database);
  void AttachTransaction(TransactionImpl* transaction);
  // Closes an open cursor; the statement stays prepared.
  void CursorFree();

  // The owner is going away: close, and keep quiet about a failure, since the owner cannot act on it.
  void EndUse() override;

 private:
  // The checks of Prepare and ExecuteImmediate: database connected, transaction started, text not empty.
  void RequireReady(const char* context, const std::string& sql) const;
  void RequirePrepared(const char* context) const;
  void RequireParameters(const char* context, const char* message) const;
  void RequireResults(const char* context, const char* message) const;
  // The checks of AffectedRows and Plan: prepared, and the database attached.
  void RequireInfoReady(const char* context) const;
  // Prepares the allocated engine statement and describes both sides.
  void PrepareAllocated();
  void Describe(bool bind, RowImpl& row, const char* failure);
  void ReadStatementType();
  // isc_dsql_sql_info into `reply`.
  void QueryInfo(const char* context, char item, RB& reply);
  // Prepares a non-empty text, then refuses an unprepared statement or one with a parameter never set.
  void RequireExecutable(const char* context, const std::string& sql);
  void DetachOwners();
  // One row of the open result set into `row`; false at its end, which closes the cursor.
  bool FetchInto(const char* context, RowImpl& row);

  template <class... Args>
  void SetParameter(const char* context, int param, Args&&... args);
  template <class Column, class... Out>
  bool GetColumn(const char* context, const Column& column, Out&&... out);
  // The pointer forms of Get: a null pointer is refused.
  template <class Column, class Value>
  bool GetInto(const Column& column, Value* value);

  isc_stmt_handle m_handle = 0;
  std::unique_ptr<RowImpl> m_inputRow;
  std::unique_ptr<RowImpl> m_outputRow;
  bool m_resultSet = false;
  bool m_cursor = false;
  // An executed procedure's output values wait in the output row for the first Fetch.
  bool m_pendingRow = false;
  FBC::StatementType m_type = FBC::StatementType::Unknown;
  std::string m_sql;
};

}  // namespace fbc_internals
