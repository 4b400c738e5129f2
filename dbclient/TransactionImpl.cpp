// Starting and ending one Firebird transaction over its databases.
#include "dbclient/TransactionImpl_p.h"

#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/GDS_p.h"
#include "dbclient/LinkLists_p.h"
#include "dbclient/values/LogicExceptionImpl.h"
#include "dbclient/SQLExceptionImpl_p.h"
#include "dbclient/StatusVector_p.h"

#include <algorithm>
#include <limits>

namespace fbc_internals {

namespace {

// One entry of isc_start_multiple's block: the database's attachment handle and its parameter buffer.
struct TransactionBlockEntry {
  // Points at the handle stored inside the DatabaseImpl, not at a copy.
  isc_db_handle* database;
  long parameterBytes;
  const char* parameters;
};

// Assumes every bound FBC::Database holds a DatabaseImpl.
DatabaseImpl* ToImpl(const FBC::Database& database) { return static_cast<DatabaseImpl*>(database.get()); }

// Runs `call` watched by every database from `index` on: a call of the transaction waits on each of its
// attachments.
template <class Database, class Call>
void RunWatchedOn(const std::vector<Database>& databases, size_t index, StatusVector& status, Call& call) {
  // Each level wraps the next one. With two databases the nesting is RunWatched(db0,
  // RunWatched(db1, call)), and `call` runs once, at the innermost level.
  if (index == databases.size()) {
    call();
    return;
  }
  DatabaseImpl::RunWatched(databases[index].database, status,
                           [&] { RunWatchedOn(databases, index + 1, status, call); });
}

// If access is 1 the transaction is read-only; any other value makes it writable. Isolation 1 and
// 2 give read committed with and without record versions, 3 gives consistency, and anything else
// gives concurrency. A lockResolution of 1 means nowait. Flag bits 1, 2 and 4 add items. Example:
// (0, 1, 0, 3) gives write, read_committed, rec_version, wait, ignore_limbo, autocommit.
TPB BuildParameters(int32_t access, int32_t isolation, int32_t lockResolution, int32_t flags) {
  TPB tpb;
  tpb.Insert(access == 1 ? isc_tpb_read : isc_tpb_write);
  switch (isolation) {
    case 1:
      tpb.Insert(isc_tpb_read_committed);
      tpb.Insert(isc_tpb_rec_version);
      break;
    case 2:
      tpb.Insert(isc_tpb_read_committed);
      tpb.Insert(isc_tpb_no_rec_version);
      break;
    case 3:
      tpb.Insert(isc_tpb_consistency);
      break;
    default:
      tpb.Insert(isc_tpb_concurrency);
      break;
  }
  tpb.Insert(lockResolution == 1 ? isc_tpb_nowait : isc_tpb_wait);
  if ((flags & 1) != 0) {
    tpb.Insert(isc_tpb_ignore_limbo);
  }
  if ((flags & 2) != 0) {
    tpb.Insert(isc_tpb_autocommit);
  }
  if ((flags & 4) != 0) {
    tpb.Insert(isc_tpb_no_auto_undo);
  }
  return tpb;
}

}  // namespace

TransactionImpl::TransactionImpl(DatabaseImpl* database, int32_t access, int32_t isolation, int32_t lockResolution,
                                 int32_t flags) {
  // A null database throws here, so no object is built.
  AttachDatabaseImpl(database, access, isolation, lockResolution, flags);
}

TransactionImpl::~TransactionImpl() {
  try {
    // The rollback runs first, while m_databases still lists every attachment that RunWatchedOn
    // must watch.
    Rollback();
  } catch (...) {
    // An uncommitted transaction that dies is undone; a failure of that has nobody to go to.
  }
  try {
    // The order is blobs, then statements, then databases. Each loop ends because the Detach call
    // removes the back entry.
    while (!m_blobs.empty()) {
      BlobLink* blob = m_blobs.back();
      DetachBlob(blob);
      blob->ClearTransactionLink();
    }
    while (!m_statements.empty()) {
      StatementLink* statement = m_statements.back();
      // The statement is closed while its transaction link still stands, and is unlinked only
      // afterwards.
      statement->EndUse();
      DetachStatement(statement);
      statement->ClearTransactionLink();
    }
    while (!m_databases.empty()) {
      DetachDatabaseImpl(m_databases.back().database);
    }
  } catch (...) {
    // What could not be ended in order is unlinked below, so nothing keeps a pointer to this object.
  }
  // Whatever is left after a throw is unlinked with no engine call.
  for (BlobLink* blob : m_blobs) {
    blob->ClearTransactionLink();
  }
  for (StatementLink* statement : m_statements) {
    statement->ClearTransactionLink();
  }
  for (const AttachedDatabase& attached : m_databases) {
    // Tells each remaining database to drop its pointer back to this transaction.
    attached.database->DetachTransaction(this);
  }
}

void TransactionImpl::AttachDatabase(FBC::Database database, int32_t access, int32_t isolation,
                                     int32_t lockResolution, int32_t flags) {
  if (!database) {
    throw LogicExceptionImpl("Transaction::AttachDatabase", "Can't attach an unbound Database.");
  }
  AttachDatabaseImpl(ToImpl(database), access, isolation, lockResolution, flags);
}

void TransactionImpl::DetachDatabase(FBC::Database database) {
  if (!database) {
    throw LogicExceptionImpl("Transaction::DetachDatabase", "Can't detach an unbound Database.");
  }
  DetachDatabaseImpl(ToImpl(database));
}

void TransactionImpl::AttachDatabaseImpl(DatabaseImpl* database, int32_t access, int32_t isolation,
                                         int32_t lockResolution, int32_t flags) {
  static constexpr const char* kContext = "Transaction::AttachDatabase";
  // Each database's parameter buffer is fixed once the transaction starts.
  if (IsStarted()) {
    throw LogicExceptionImpl(kContext, "Can't attach a Database if Transaction started.");
  }
  if (database == nullptr) {
    throw LogicExceptionImpl(kContext, "Can't attach a null Database.");
  }
  // Nothing checks for duplicates; attaching the same database twice adds two entries, each with
  // its own parameter buffer.
  m_databases.push_back({database, BuildParameters(access, isolation, lockResolution, flags)});
  database->AttachTransaction(this);
}

void TransactionImpl::DetachDatabaseImpl(DatabaseImpl* database) {
  static constexpr const char* kContext = "Transaction::DetachDatabase";
  if (IsStarted()) {
    throw LogicExceptionImpl(kContext, "Can't detach a Database if Transaction started.");
  }
  if (database == nullptr) {
    throw LogicExceptionImpl(kContext, "Can't detach a null Database.");
  }
  auto found = std::find_if(m_databases.begin(), m_databases.end(),
                            [database](const AttachedDatabase& attached) { return attached.database == database; });
  // A database that is not listed is still told to detach.
  if (found != m_databases.end()) {
    m_databases.erase(found);
  }
  database->DetachTransaction(this);
}

void TransactionImpl::ForgetDatabase(DatabaseImpl* database) {
  // Removes every entry for the database without calling it back, unlike DetachDatabaseImpl.
  std::erase_if(m_databases, [database](const AttachedDatabase& attached) { return attached.database == database; });
}

void TransactionImpl::AddReservation(FBC::Database database, const std::string& table, FBC::TTR mode) {
  static constexpr const char* kContext = "Transaction::AddReservation";
  if (IsStarted()) {
    throw LogicExceptionImpl(kContext, "Can't add table reservation if Transaction started.");
  }
  if (!database) {
    throw LogicExceptionImpl(kContext, "Can't add table reservation on an unbound Database.");
  }
  // The reservation goes only into the parameter buffer of the matching database.
  auto found = std::find_if(m_databases.begin(), m_databases.end(), [&database](const AttachedDatabase& attached) {
    return attached.database == ToImpl(database);
  });
  if (found == m_databases.end()) {
    throw LogicExceptionImpl(kContext, "The database connection you specified is not attached to this transaction.");
  }
  uint8_t lockTag = 0;
  uint8_t shareTag = 0;
  switch (mode) {
    case FBC::TTR::SharedWrite:
      lockTag = isc_tpb_lock_write;
      shareTag = isc_tpb_shared;
      break;
    case FBC::TTR::SharedRead:
      lockTag = isc_tpb_lock_read;
      shareTag = isc_tpb_shared;
      break;
    case FBC::TTR::ProtectedWrite:
      lockTag = isc_tpb_lock_write;
      shareTag = isc_tpb_protected;
      break;
    case FBC::TTR::ProtectedRead:
      lockTag = isc_tpb_lock_read;
      shareTag = isc_tpb_protected;
      break;
    default:
      throw LogicExceptionImpl(kContext, "Illegal TTR value detected.");
  }
  // A table name longer than 255 bytes throws and leaves this buffer unchanged.
  found->parameters.InsertReservation(lockTag, table, shareTag);
}

void TransactionImpl::Start() {
  static constexpr const char* kContext = "Transaction::Start";
  if (IsStarted()) {
    // Starting an already started transaction does nothing.
    return;
  }
  if (m_databases.empty()) {
    throw LogicExceptionImpl(kContext, "No Database is attached.");
  }
  // The count is passed to the engine as a short, so at most 32767 databases can take part.
  if (m_databases.size() > static_cast<size_t>(std::numeric_limits<short>::max())) {
    throw LogicExceptionImpl(kContext, "%zu databases in one transaction are too many", m_databases.size());
  }
  std::vector<TransactionBlockEntry> block;
  block.reserve(m_databases.size());
  for (AttachedDatabase& attached : m_databases) {
    // A handle of 0 means that database is not connected.
    if (attached.database->EngineHandle() == 0) {
      throw LogicExceptionImpl(kContext, "All attached Database should have been connected.");
    }
    // The block points into the entries of m_databases, so that vector must not change until the
    // start call returns.
    block.push_back({&attached.database->EngineHandle(), static_cast<long>(attached.parameters.Size()),
                     attached.parameters.Data()});
  }
  StatusVector status;
  auto start = [&] {
    GDS::Call().isc_start_multiple(status.Words(), &m_handle, static_cast<short>(block.size()), block.data());
  };
  RunWatchedOn(m_databases, 0, status, start);
  if (status.HasError()) {
    // Cleared so that a failed start leaves the transaction not started.
    m_handle = 0;
    throw SQLExceptionImpl(status, kContext, nullptr);
  }
}

template <class Call>
void TransactionImpl::EndOrRetain(const char* context, Call call) {
  // Commit and the two retaining calls throw when there is no transaction, whereas Rollback
  // returns quietly.
  if (!IsStarted()) {
    throw LogicExceptionImpl(context, "Transaction is not started.");
  }
  StatusVector status;
  // The engine call runs once, watched by every attachment of the transaction.
  auto watched = [&] { call(GDS::Call(), status.Words()); };
  RunWatchedOn(m_databases, 0, status, watched);
  if (status.HasError()) {
    throw SQLExceptionImpl(status, context, nullptr);
  }
}

void TransactionImpl::Commit() {
  // The engine clears the handle only when the commit succeeds, so a refused commit stays started and can
  // still be rolled back.
  EndOrRetain("Transaction::Commit",
              [this](GDS& gds, ISC_STATUS* status) { gds.isc_commit_transaction(status, &m_handle); });
}

void TransactionImpl::CommitRetain() {
  // A retaining commit keeps the handle, so the transaction stays started afterwards.
  EndOrRetain("Transaction::CommitRetain",
              [this](GDS& gds, ISC_STATUS* status) { gds.isc_commit_retaining(status, &m_handle); });
}

void TransactionImpl::RollbackRetain() {
  EndOrRetain("Transaction::RollbackRetain",
              [this](GDS& gds, ISC_STATUS* status) { gds.isc_rollback_retaining(status, &m_handle); });
}

void TransactionImpl::Rollback() {
  // Rolling back a transaction that was not started is not an error; the destructor relies on
  // this.
  if (!IsStarted()) {
    return;
  }
  StatusVector status;
  auto rollback = [&] { GDS::Call().isc_rollback_transaction(status.Words(), &m_handle); };
  RunWatchedOn(m_databases, 0, status, rollback);
  // A transaction whose rollback fails is over all the same: its attachment is gone or it was ended already.
  m_handle = 0;
  if (status.HasError()) {
    throw SQLExceptionImpl(status, "Transaction::Rollback", nullptr);
  }
}

void TransactionImpl::AttachStatement(StatementLink* statement) {
  // Statements and blobs are only listed here; the destructor tells each one to drop its link.
  AttachTo(m_statements, statement, "Transaction::AttachStatement", "Can't attach a 0 Statement object.");
}

void TransactionImpl::DetachStatement(StatementLink* statement) {
  DetachFrom(m_statements, statement, "Transaction::DetachStatement", "Can't detach a 0 Statement object.");
}

void TransactionImpl::AttachBlob(BlobLink* blob) {
  AttachTo(m_blobs, blob, "Transaction::AttachBlob", "Can't attach a 0 BlobImpl object.");
}

void TransactionImpl::DetachBlob(BlobLink* blob) {
  DetachFrom(m_blobs, blob, "Transaction::DetachBlob", "Can't detach a 0 BlobImpl object.");
}

}  // namespace fbc_internals
