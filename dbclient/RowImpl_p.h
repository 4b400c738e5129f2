// fbc_internals::RowImpl, the descriptor area and value buffers behind FBC::IRow.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dbclient/FBCIRow.h"
#include "dbclient/RefCounted_p.h"
#include "dbclient/ValueKind_p.h"

namespace fbc_internals {

class DatabaseImpl;
class TransactionImpl;

// Owns the client library's descriptor area (XSQLDA) of one side of a statement and one value buffer and NULL
// indicator per column, into which the engine reads parameters and writes fetched columns. A statement owns its
// two rows and keeps them only while it is bound, so their database and transaction links stay valid; a copy
// handed to a caller holds references on both instead, for the blob columns it may still read.
class RowImpl : public RefCounted<FBC::IRow> {
 public:
  // An area of `slots` entries for the engine to describe into.
  RowImpl(int slots, int dialect, DatabaseImpl* database, TransactionImpl* transaction);
  // Same columns, values and NULL states; no column marked updated.
  RowImpl(const RowImpl& other);
  RowImpl& operator=(const RowImpl&) = delete;
  ~RowImpl() override = default;

  void SetNull(int col) override;
  void Set(int col, FBC::Blob value) override;
  void Set(int col, const FBC::DBKey& value) override;
  void Set(int col, const FBC::Time& value) override;
  void Set(int col, const FBC::Date& value) override;
  void Set(int col, const FBC::Timestamp& value) override;
  void Set(int col, double value) override;
  void Set(int col, float value) override;
  void Set(int col, int64_t value) override;
  void Set(int col, int32_t value) override;
  void Set(int col, int16_t value) override;
  void Set(int col, const std::string& value) override;
  void Set(int col, const char* value) override;
  void Set(int col, const void* value, int length) override;
  void Set(int col, bool value) override;

  bool IsNull(const std::string& name) override;
  bool IsNull(int col) override;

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
  bool ColumnUpdated(int col) override;
  bool AnyUpdated() override;

  FBC::Database DatabasePtr() override;
  FBC::Transaction TransactionPtr() override;
  FBC::Row Copy() override;

  // The area the engine describes into, reads parameters from and fetches into.
  XSQLDA* Descriptor() { return m_descriptor.get(); }
  // Entries allocated, and columns the engine described (which may exceed them until SetColumnCount).
  int Slots() const;
  int Described() const;
  // Drops everything and makes a fresh area of `slots` entries (at least 1, at most 32767).
  void SetColumnCount(int slots);
  // Sets the nullable bit of every described column, so each parameter accepts SetNull.
  void MakeNullable();
  // Gives every described column its value buffer (NULL when nullable); throws "Found an unknown sqltype !"
  // for a type the row does not handle, or for a length the engine reported below zero.
  void AllocVariables();
  // True while a described column was never set nor set NULL.
  bool HasUnsetColumns() const;

 private:
  struct FreeDeleter {
    void operator()(XSQLDA* area) const { std::free(area); }
  };

  void RequireInitialized(const char* context) const;
  // The described, allocated column `col`; "Variable index out of range." otherwise.
  XSQLVAR& Column(const char* context, int col);
  // Column for a read: null when the column is NULL.
  const XSQLVAR* ValueOf(int col);
  // After a successful store: the column has a value and counts as set.
  void MarkSet(XSQLVAR& var, int col);
  void AllocFrom(const RowImpl* source);

  void SetInteger(int col, int64_t value, ValueKind kind);
  void SetFloating(int col, double value, ValueKind kind);
  void SetText(int col, const char* data, size_t length, ValueKind kind);
  void SetBool(int col, bool value);
  void SetTimestamp(int col, const FBC::Timestamp& value);
  void SetDate(int col, const FBC::Date& value);
  void SetTime(int col, const FBC::Time& value);
  void SetDBKey(int col, const FBC::DBKey& value);
  void SetBlob(int col, FBC::IBlob& blob);

  template <class Integer>
  bool GetInteger(int col, Integer& value, ValueKind kind);
  template <class Floating>
  bool GetFloating(int col, Floating& value, ValueKind kind);
  // The bytes of a CHAR or VARCHAR column (kind Int8); false when NULL.
  bool GetBytes(int col, const char*& data, int& length);

  template <class Value>
  bool GetByName(const char* context, const std::string& name, Value& value);

  std::unique_ptr<XSQLDA, FreeDeleter> m_descriptor;
  std::vector<std::vector<char>> m_values;
  std::vector<ISC_SHORT> m_indicators;
  std::vector<bool> m_updated;
  int m_dialect = 0;
  DatabaseImpl* m_database = nullptr;
  TransactionImpl* m_transaction = nullptr;
  // Held by copies only: they may outlive the statement that made them.
  FBC::Database m_keptDatabase;
  FBC::Transaction m_keptTransaction;
};

}  // namespace fbc_internals
