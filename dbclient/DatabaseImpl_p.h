// fbc_internals::DatabaseImpl, the attachment behind FBC::IDatabase.
#pragma once

#include <ibase.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbclient/AttachmentWatch_p.h"
#include "dbclient/DependentLink_p.h"
#include "dbclient/FBCIDatabase.h"
#include "dbclient/RefCounted_p.h"

namespace fbc_internals {

class RB;
class StatusVector;
class TransactionImpl;

// Keeps the connection texts, the engine attachment and non-owning lists of the transactions, statements, blobs
// and event sets that use it. Those objects register themselves with the Attach... operations and leave with the
// Detach... ones; whatever is still listed when this object dies is unbound, so nothing keeps a dangling link.
// Through a server it owns the watch of its calls; every engine call on the attachment or its dependents runs
// through RunWatched.
class DatabaseImpl : public RefCounted<FBC::IDatabase> {
 public:
  static constexpr std::chrono::milliseconds kDefaultProbeInterval{2000};

  DatabaseImpl(std::string server, std::string database, std::string user, std::string password,
               std::string role, std::string charset, std::string createParams);
  ~DatabaseImpl() override;

  const std::string& GetServer() const override { return m_server; }
  const std::string& GetDatabase() const override { return m_database; }
  const std::string& GetUser() const override { return m_user; }
  const std::string& GetPassword() const override { return m_password; }
  const std::string& GetRole() const override { return m_role; }
  const std::string& GetCharset() const override { return m_charset; }
  const std::string& GetCreateParams() const override { return m_createParams; }

  void Info(int32_t* odsVersion, int32_t* odsMinorVersion, int32_t* pageSize, int32_t* pages, int32_t* buffers,
            int32_t* sweepInterval, bool* forcedWrites, bool* reserve) override;
  void Statistics(int64_t* fetches, int64_t* marks, int64_t* reads, int64_t* writes) override;
  void Counts(int64_t* inserts, int64_t* updates, int64_t* deletes, int64_t* readIdx, int64_t* readSeq) override;
  void Users(std::vector<std::string>& users) override;
  int32_t GetDialect() const override { return m_dialect; }

  void Create(int32_t dialect) override;
  void Connect() override;
  bool Connected() override;
  void DetachDependents() override;
  void Disconnect() override;
  void Drop() override;

  // The engine attachment, 0 when detached; the other implementation classes pass its address to the engine.
  isc_db_handle& EngineHandle() { return m_handle; }

  void SetProbeInterval(std::chrono::milliseconds interval) override { m_probeInterval = interval; }
  void SetServerWait(std::shared_ptr<FBC::ServerWait> wait) override;

  // Runs `call`, one engine call on this attachment or its dependents that fills `status`, watched when the
  // attachment goes through a server; `database` may be null (a dependent whose database went), then unwatched.
  template <class Call>
  static void RunWatched(DatabaseImpl* database, StatusVector& status, Call&& call) {
    if (database != nullptr && database->m_watch) {
      database->m_watch->Run(status, std::forward<Call>(call));
    } else {
      call();
    }
  }

  // The blobs bound to it, in the order they came (tests).
  const std::vector<BlobLink*>& Blobs() const { return m_blobs; }

  // Null throws FBC::LogicException; they do not look at the attachment.
  void AttachTransaction(TransactionImpl* transaction);
  void DetachTransaction(TransactionImpl* transaction);
  void AttachStatement(StatementLink* statement);
  void DetachStatement(StatementLink* statement);
  void AttachBlob(BlobLink* blob);
  void DetachBlob(BlobLink* blob);
  void AttachEventsImpl(EventsLink* events);
  void DetachEventsImpl(EventsLink* events);

 private:
  // One information request; `context` names the failing operation.
  void QueryInfo(const char* context, const std::vector<char>& items, RB& result);
  void RequireAttached(const char* context) const;
  // Detaches after a failed step of Connect, or from a dead attachment; the detach's own outcome does not matter.
  void DropAttachment();
  // The engine's detach of the attachment, watched; the handle is 0 afterwards whatever the outcome.
  void DetachHandle(StatusVector& status);
  // With a lock folder other than the common one, the engine must hold the attached file for this process alone
  // (its Super mode); otherwise the attachment is dropped and the lock-folder error thrown.
  void RequireExclusiveFile(const char* context);
  void UnlinkAll();

  isc_db_handle m_handle = 0;
  std::chrono::steady_clock::time_point m_lastContact;
  std::chrono::milliseconds m_probeInterval = kDefaultProbeInterval;
  const std::string m_server;
  const std::string m_database;
  const std::string m_user;
  const std::string m_password;
  const std::string m_role;
  const std::string m_charset;
  const std::string m_createParams;
  int32_t m_dialect = 3;
  std::vector<TransactionImpl*> m_transactions;
  std::vector<StatementLink*> m_statements;
  std::vector<BlobLink*> m_blobs;
  std::vector<EventsLink*> m_events;
  // Only through a server.
  std::unique_ptr<AttachmentWatch> m_watch;
};

}  // namespace fbc_internals
