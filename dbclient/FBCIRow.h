// FBC::IRow, the typed values of one side of a prepared statement, and its handle FBC::Row.
#pragma once

#include <cstdint>
#include <string>

#include "dbclient/FBCIDatabase.h"
#include "dbclient/FBCITransaction.h"
#include "dbclient/FBCPtr.h"
#include "dbclient/values/FBCDBKey.h"
#include "dbclient/values/FBCDate.h"
#include "dbclient/values/FBCTime.h"
#include "dbclient/values/FBCTimestamp.h"

namespace FBC {

class IBlob;
using Blob = Ptr<IBlob>;

// The SQL type of a column as ColumnType reports it.
enum class SqlDataType : int32_t {
  Array = 0,
  Blob = 1,
  Date = 2,
  Time = 3,
  Timestamp = 4,
  String = 5,  // CHAR and VARCHAR
  Smallint = 6,
  Integer = 7,
  Bigint = 8,
  Float = 9,
  Double = 10,
};

// The parameters or the result columns of a statement, converted between each column's SQL type and program
// values. A statement owns one row per side; Fetch into a row handle gives the caller a copy of its own, which
// keeps its values for as long as a handle holds it. Columns are numbered from 1 and looked up by name
// case-insensitively, first among the column names, then among the aliases.
//
// Every Get answers true when the column is NULL and leaves the value untouched then. Every Set of a nullable
// column clears its NULL state and marks the column updated. A refused conversion throws FBC::WrongType; a
// column number out of range, a value out of the column's range and a NULL for a column that cannot be NULL
// throw FBC::LogicException. A failed Set or Get changes nothing. Exact numerics (SMALLINT, INTEGER, BIGINT
// and scaled DOUBLE) are scaled by their decimal places when read or written as float or double, rounding
// halves upwards; integer values are stored unscaled. In dialect 1 a Date is a TIMESTAMP at midnight and Time
// is refused. Not thread-safe: one thread at a time.
class IRow {
 public:
  // Refused for a column that cannot be NULL.
  virtual void SetNull(int col) = 0;
  // A BLOB column takes the id of a blob that was written and closed on the row's database and transaction.
  virtual void Set(int col, Blob value) = 0;
  // Into a CHAR column whose length is the key's.
  virtual void Set(int col, const DBKey& value) = 0;
  virtual void Set(int col, const Time& value) = 0;
  virtual void Set(int col, const Date& value) = 0;
  virtual void Set(int col, const Timestamp& value) = 0;
  // Into FLOAT only as float and into DOUBLE only as double. Into an integer column the value is scaled and
  // rounded; a result outside the column's range, NaN and infinity are refused.
  virtual void Set(int col, double value) = 0;
  virtual void Set(int col, float value) = 0;
  // Into an integer column unscaled, refused outside the column's range; into CHAR or VARCHAR never.
  virtual void Set(int col, int64_t value) = 0;
  virtual void Set(int col, int32_t value) = 0;
  virtual void Set(int col, int16_t value) = 0;
  // Into CHAR padded with spaces and into VARCHAR, both cut at the column's length; into a BLOB column as a
  // new blob (an empty text gives an empty blob, not NULL).
  virtual void Set(int col, const std::string& value) = 0;
  // Bytes of a zero-terminated text into CHAR or VARCHAR; null is refused.
  virtual void Set(int col, const char* value) = 0;
  // `length` bytes verbatim into CHAR or VARCHAR, cut at the column's length; null or a negative length is
  // refused.
  virtual void Set(int col, const void* value, int length) = 0;
  // An integer column stores 1 or 0, CHAR and VARCHAR the letter "T" or "F".
  virtual void Set(int col, bool value) = 0;

  virtual bool IsNull(const std::string& name) = 0;
  virtual bool IsNull(int col) = 0;

  // The handle must hold a blob that is not open; it takes the column's id.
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
  // CHAR with its pad spaces, VARCHAR as stored, a BLOB column's whole contents.
  virtual bool Get(const std::string& name, std::string& value) = 0;
  // Copies at most `length` bytes of a CHAR or VARCHAR column into `buffer` and sets `length` to the number
  // copied; nothing is terminated.
  virtual bool Get(const std::string& name, void* buffer, int& length) = 0;
  // Numbers are true when not 0; texts when their first letter is one of t, T, y, Y, 1.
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

  // Throws when no column or alias has this name; upper and lower case letters match.
  virtual int ColumnNum(const std::string& name) = 0;
  virtual std::string ColumnName(int col) = 0;
  virtual std::string ColumnAlias(int col) = 0;
  virtual std::string ColumnTable(int col) = 0;
  virtual SqlDataType ColumnType(int col) = 0;
  virtual int ColumnSubtype(int col) = 0;
  // Bytes of the column's value (the declared length of CHAR and VARCHAR).
  virtual int ColumnSize(int col) = 0;
  // Decimal places, never negative.
  virtual int ColumnScale(int col) = 0;
  virtual int Columns() = 0;
  // True once the column was set or set NULL.
  virtual bool ColumnUpdated(int col) = 0;
  virtual bool AnyUpdated() = 0;

  // Null handles when the row's database or transaction has gone away.
  virtual Database DatabasePtr() = 0;
  virtual Transaction TransactionPtr() = 0;
  // A new row with the same columns, values and NULL states, and no column marked updated.
  virtual Ptr<IRow> Copy() = 0;

  virtual IRow* AddRef() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~IRow() = default;
};

using Row = Ptr<IRow>;

}  // namespace FBC
