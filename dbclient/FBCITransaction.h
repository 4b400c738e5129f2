// FBC::ITransaction, one Firebird transaction over one or more databases, and its handle FBC::Transaction.
#pragma once

#include <cstdint>
#include <string>

#include "dbclient/FBCIDatabase.h"
#include "dbclient/FBCPtr.h"

namespace FBC {

// Table reservation modes of AddReservation.
enum class TTR : int32_t {
  SharedWrite = 0,
  SharedRead = 1,
  ProtectedWrite = 2,
  ProtectedRead = 3,
};

// Made by TransactionFactory and held through FBC::Transaction handles. Databases join with their own access
// mode, isolation, lock resolution and flags before Start; Start begins it on all of them at once. Dying while
// started rolls it back. One thread at a time. Every failure throws an FBC::Exception.
class ITransaction {
 public:
  // access 1 read only, else read-write; isolation 1 read committed with record versions, 2 read committed
  // without, 3 consistency, else snapshot; lockResolution 1 no wait, else wait; flags bit 1 ignore limbo,
  // bit 2 auto-commit, bit 4 no automatic undo log. Refused while started.
  virtual void AttachDatabase(Database database, int32_t access, int32_t isolation, int32_t lockResolution,
                              int32_t flags) = 0;
  // Refused while started.
  virtual void DetachDatabase(Database database) = 0;
  // Reserves `table` on a database of this transaction; refused while started.
  virtual void AddReservation(Database database, const std::string& table, TTR mode) = 0;
  // Does nothing when started. Every database must be attached.
  virtual void Start() = 0;
  virtual bool IsStarted() const = 0;
  // Throws when not started; a commit the engine refuses leaves the transaction started.
  virtual void Commit() = 0;
  // Does nothing when not started; the transaction has ended afterwards even when the engine reports an error,
  // which is then thrown.
  virtual void Rollback() = 0;
  // Commits and goes on in the same context; throws when not started.
  virtual void CommitRetain() = 0;
  // Undoes and goes on in the same context; throws when not started.
  virtual void RollbackRetain() = 0;

  virtual ITransaction* AddRef() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~ITransaction() = default;
};

using Transaction = Ptr<ITransaction>;

}  // namespace FBC
