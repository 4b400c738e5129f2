// Test helpers that reach the engine below the binding: SQL run directly, and entry points replaced for a while.
#pragma once

#include <string>
#include <utility>

#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/FBCIDatabase.h"
#include "dbclient/FBCITransaction.h"
#include "dbclient/GDS_p.h"
#include "dbclient/SQLExceptionImpl_p.h"
#include "dbclient/StatusVector_p.h"
#include "dbclient/TransactionImpl_p.h"

inline fbc_internals::DatabaseImpl* Impl(const FBC::Database& database) {
  return static_cast<fbc_internals::DatabaseImpl*>(database.get());
}

inline fbc_internals::TransactionImpl* Impl(const FBC::Transaction& transaction) {
  return static_cast<fbc_internals::TransactionImpl*>(transaction.get());
}

// Runs one SQL text without a result set on a started transaction; an engine error throws FBC::SQLException.
inline void ExecuteSql(const FBC::Database& database, const FBC::Transaction& transaction, const std::string& sql) {
  fbc_internals::StatusVector status;
  fbc_internals::GDS::Call().isc_dsql_execute_immediate(status.Words(), &Impl(database)->EngineHandle(),
                                                        &Impl(transaction)->EngineHandle(), 0, sql.c_str(), 3,
                                                        nullptr);
  if (status.HasError()) {
    throw fbc_internals::SQLExceptionImpl(status, "ExecuteSql", "%s", sql.c_str());
  }
}

// Puts `replacement` in place of one entry point of the process-wide loader and restores the original when it
// goes out of scope.
template <class EntryPoint>
class EntryPointHook {
 public:
  EntryPointHook(EntryPoint& entryPoint, EntryPoint replacement)
      : m_entryPoint(entryPoint), m_original(std::exchange(entryPoint, replacement)) {}
  ~EntryPointHook() { m_entryPoint = m_original; }
  EntryPointHook(const EntryPointHook&) = delete;
  EntryPointHook& operator=(const EntryPointHook&) = delete;

 private:
  EntryPoint& m_entryPoint;
  EntryPoint m_original;
};

// Fills a status as the client library does for a lost connection.
inline ISC_STATUS FailAsNetworkError(ISC_STATUS* status) {
  status[0] = isc_arg_gds;
  status[1] = isc_network_error;
  status[2] = isc_arg_end;
  return status[1];
}
