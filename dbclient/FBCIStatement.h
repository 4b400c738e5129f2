// FBC::IStatement, one prepared SQL statement of a Firebird database, and its handle FBC::Statement.
#pragma once

#include <cstdint>
#include <string>

#include "dbclient/FBCIDatabase.h"
#include "dbclient/FBCIRow.h"
#include "dbclient/FBCITransaction.h"
#include "dbclient/FBCPtr.h"

namespace FBC {

// The kind of a prepared statement.
enum class StatementType : int32_t {
  Unknown = 0,  // nothing prepared
  Unsupported = 1,
  Select = 2,
  Insert = 3,
  Update = 4,
  Delete = 5,
  Ddl = 6,
  ExecProcedure = 7,
  SelectForUpdate = 8,
  SetGenerator = 9,
  Savepoint = 10,
};

// Made by StatementFactory on a database and a transaction, held through FBC::Statement handles. Prepare
// describes the parameters ("?") and the result columns; Execute runs the statement, opening a result set for
// a select or a procedure with output values, which Fetch walks row by row. Parameters and columns are
// numbered from 1 and converted as IRow describes; Set writes a parameter, Get reads a column of the last
// fetched row. The database must be attached and the transaction started for Prepare and Execute. When the
// transaction or the database goes away the statement is closed and its checks report the missing owner.
// One thread at a time. Every failure throws an FBC::Exception: misuse an FBC::LogicException that changes
// nothing, an engine error an FBC::SQLException (a failed prepare or fetch leaves the statement closed, a
// failed execute leaves it prepared).
class IStatement {
 public:
  // Drops what was prepared before and prepares `sql`. An empty text or a missing owner is refused and keeps
  // the previous statement; an engine error or a statement of an unsupported kind (COMMIT, for one) leaves
  // the statement unprepared.
  virtual void Prepare(const std::string& sql) = 0;
  // Prepares a non-empty `sql` first. Refused while a parameter was never set (set NULL counts as set); values
  // set before are kept for later executions. Closes a result set still open.
  virtual void Execute(const std::string& sql) = 0;
  virtual void Execute() = 0;
  // Runs `sql` once without preparing it; the statement is unprepared afterwards and Sql is unchanged.
  virtual void ExecuteImmediate(const std::string& sql) = 0;
  // Opens a SELECT ... FOR UPDATE result set under the name `cursor` (refused when empty) for positioned
  // updates; prepares a non-empty `sql` first.
  virtual void CursorExecute(const std::string& cursor, const std::string& sql) = 0;
  virtual void CursorExecute(const std::string& cursor) = 0;
  // Fetches the next row into a new row object that replaces what `row` held. At the end of the result set
  // answers false and leaves `row` null; a further Fetch is refused until the next Execute.
  virtual bool Fetch(Row& row) = 0;
  // Fetches the next row into the statement's own result columns, read with Get.
  virtual bool Fetch() = 0;
  // Rows selected, inserted, updated or deleted by the last execution; 0 for every other kind.
  virtual int32_t AffectedRows() = 0;
  // Frees the engine statement and the rows; does nothing when nothing is prepared.
  virtual void Close() = 0;
  // The text last given to Prepare.
  virtual const std::string& Sql() const = 0;
  virtual StatementType Type() const = 0;

  // Writes of parameters; refused when nothing is prepared or the statement takes no parameters.
  virtual void SetNull(int param) = 0;
  virtual void Set(int param, Blob value) = 0;
  virtual void Set(int param, const DBKey& value) = 0;
  virtual void Set(int param, const Time& value) = 0;
  virtual void Set(int param, const Date& value) = 0;
  virtual void Set(int param, const Timestamp& value) = 0;
  virtual void Set(int param, double value) = 0;
  virtual void Set(int param, float value) = 0;
  virtual void Set(int param, int64_t value) = 0;
  virtual void Set(int param, int32_t value) = 0;
  virtual void Set(int param, int16_t value) = 0;
  virtual void Set(int param, const std::string& value) = 0;
  virtual void Set(int param, const char* value) = 0;
  virtual void Set(int param, const void* value, int length) = 0;
  virtual void Set(int param, bool value) = 0;

  // Reads of result columns; refused when the statement returns no columns. Each Get answers true when the
  // column is NULL.
  virtual bool IsNull(const std::string& name) = 0;
  virtual bool IsNull(int col) = 0;

  // A null pointer is refused.
  virtual bool Get(const std::string& name, double* value) = 0;
  virtual bool Get(int col, double* value) = 0;
  virtual bool Get(const std::string& name, float* value) = 0;
  virtual bool Get(int col, float* value) = 0;
  virtual bool Get(const std::string& name, int64_t* value) = 0;
  virtual bool Get(int col, int64_t* value) = 0;
  virtual bool Get(const std::string& name, int32_t* value) = 0;
  virtual bool Get(int col, int32_t* value) = 0;
  virtual bool Get(const std::string& name, int16_t* value) = 0;
  virtual bool Get(int col, int16_t* value) = 0;
  virtual bool Get(const std::string& name, bool* value) = 0;
  virtual bool Get(int col, bool* value) = 0;

  virtual bool Get(const std::string& name, Blob& value) = 0;
  virtual bool Get(const std::string& name, DBKey& value) = 0;
  virtual bool Get(const std::string& name, Time& value) = 0;
  virtual bool Get(const std::string& name, Date& value) = 0;
  virtual bool Get(const std::string& name, Timestamp& value) = 0;
  virtual bool Get(const std::string& name, double& value) = 0;
  virtual bool Get(const std::string& name, float& value) = 0;
  virtual bool Get(const std::string& name, int64_t& value) = 0;
  virtual bool Get(const std::string& name, int32_t& value) = 0;
  virtual bool Get(const std::string& name, int16_t& value) = 0;
  virtual bool Get(const std::string& name, std::string& value) = 0;
  virtual bool Get(const std::string& name, void* buffer, int& length) = 0;
  virtual bool Get(const std::string& name, bool& value) = 0;

  virtual bool Get(int col, Blob& value) = 0;
  virtual bool Get(int col, DBKey& value) = 0;
  virtual bool Get(int col, Time& value) = 0;
  virtual bool Get(int col, Date& value) = 0;
  virtual bool Get(int col, Timestamp& value) = 0;
  virtual bool Get(int col, double& value) = 0;
  virtual bool Get(int col, float& value) = 0;
  virtual bool Get(int col, int64_t& value) = 0;
  virtual bool Get(int col, int32_t& value) = 0;
  virtual bool Get(int col, int16_t& value) = 0;
  virtual bool Get(int col, std::string& value) = 0;
  virtual bool Get(int col, void* buffer, int& length) = 0;
  virtual bool Get(int col, bool& value) = 0;

  // Descriptions of the result columns and of the parameters, as IRow gives them.
  virtual int ColumnNum(const std::string& name) = 0;
  virtual std::string ColumnName(int col) = 0;
  virtual std::string ColumnAlias(int col) = 0;
  virtual std::string ColumnTable(int col) = 0;
  virtual SqlDataType ColumnType(int col) = 0;
  virtual int ColumnSubtype(int col) = 0;
  virtual int ColumnSize(int col) = 0;
  virtual int ColumnScale(int col) = 0;
  virtual int Columns() = 0;
  virtual SqlDataType ParameterType(int param) = 0;
  virtual int ParameterSubtype(int param) = 0;
  virtual int ParameterSize(int param) = 0;
  virtual int ParameterScale(int param) = 0;
  virtual int Parameters() = 0;
  // The engine's access plan of the prepared statement, without its leading line feed.
  virtual std::string Plan() = 0;

  // Null handles when the owner has gone away.
  virtual Database DatabasePtr() = 0;
  virtual Transaction TransactionPtr() = 0;

  virtual IStatement* AddRef() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~IStatement() = default;
};

using Statement = Ptr<IStatement>;

}  // namespace FBC
