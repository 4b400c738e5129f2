// fbc_internals::TransactionImpl, the transaction behind FBC::ITransaction.
#pragma once

#include <ibase.h>

#include <string>
#include <vector>

#include "dbclient/DependentLink_p.h"
#include "dbclient/FBCITransaction.h"
#include "dbclient/RefCounted_p.h"
#include "dbclient/TPB_p.h"

namespace fbc_internals {

class DatabaseImpl;

// Keeps its databases, each with its own parameter buffer, and non-owning lists of the statements and blobs that
// run in it. A database joins through AttachDatabase, which also registers the transaction with the database.
class TransactionImpl : public RefCounted<FBC::ITransaction> {
 public:
  // Attaches `database` with these parameters; null throws "Can't attach a null Database.".
  TransactionImpl(DatabaseImpl* database, int32_t access, int32_t isolation, int32_t lockResolution,
                  int32_t flags);
  ~TransactionImpl() override;

  void AttachDatabase(FBC::Database database, int32_t access, int32_t isolation, int32_t lockResolution,
                      int32_t flags) override;
  void DetachDatabase(FBC::Database database) override;
  void AddReservation(FBC::Database database, const std::string& table, FBC::TTR mode) override;
  void Start() override;
  bool IsStarted() const override { return m_handle != 0; }
  void Commit() override;
  void Rollback() override;
  void CommitRetain() override;
  void RollbackRetain() override;

  // The engine transaction, 0 when not started; statements and blobs pass its address to the engine.
  isc_tr_handle& EngineHandle() { return m_handle; }
  // The parameter bytes of the n-th attached database (tests).
  const TPB& ParameterBuffer(size_t index) const { return m_databases.at(index).parameters; }
  // The blobs bound to it, in the order they came (tests).
  const std::vector<BlobLink*>& Blobs() const { return m_blobs; }

  // Refused while started; a database attached twice is listed twice.
  void AttachDatabaseImpl(DatabaseImpl* database, int32_t access, int32_t isolation, int32_t lockResolution,
                          int32_t flags);
  // Refused while started; removes the database's first entry and always unregisters from the database.
  void DetachDatabaseImpl(DatabaseImpl* database);
  // Drops every entry of a database that is going away, without engine calls or checks.
  void ForgetDatabase(DatabaseImpl* database);

  // Null throws FBC::LogicException; they do not look at the started state.
  void AttachStatement(StatementLink* statement);
  void DetachStatement(StatementLink* statement);
  void AttachBlob(BlobLink* blob);
  void DetachBlob(BlobLink* blob);

 private:
  struct AttachedDatabase {
    DatabaseImpl* database;
    TPB parameters;
  };

  // Commit, commit retaining and rollback retaining: refused when not started, the handle kept on failure.
  template <class Call>
  void EndOrRetain(const char* context, Call call);

  isc_tr_handle m_handle = 0;
  std::vector<AttachedDatabase> m_databases;
  std::vector<StatementLink*> m_statements;
  std::vector<BlobLink*> m_blobs;
};

}  // namespace fbc_internals
