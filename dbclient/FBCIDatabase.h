// FBC::IDatabase, one attachment to one Firebird database, and its handle FBC::Database.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbclient/FBCPtr.h"

namespace FBC {

class ServerWait;

// Made by DatabaseFactory and held through FBC::Database handles. Connect attaches, Disconnect ends the
// transactions, statements, blobs and event sets that use the attachment and detaches. One thread at a time.
// Every failure throws an FBC::Exception. Through a server every call's wait is bounded (FBC::ServerWait): a call
// that the server leaves unanswered past the bound fails as a lost connection, and so does every later call until
// Disconnect; the attach gives the server the wait's probe time to take the connection.
class IDatabase {
 public:
  virtual const std::string& GetServer() const = 0;
  virtual const std::string& GetDatabase() const = 0;
  virtual const std::string& GetUser() const = 0;
  virtual const std::string& GetPassword() const = 0;
  virtual const std::string& GetRole() const = 0;
  virtual const std::string& GetCharset() const = 0;
  virtual const std::string& GetCreateParams() const = 0;

  // General information; every out-value may be null. forcedWrites is true for synchronous writes, reserve true
  // when space is reserved for record versions. Throws when not attached or when the engine refuses.
  virtual void Info(int32_t* odsVersion, int32_t* odsMinorVersion, int32_t* pageSize, int32_t* pages,
                    int32_t* buffers, int32_t* sweepInterval, bool* forcedWrites, bool* reserve) = 0;
  // Page I/O of this attachment; out-values may be null.
  virtual void Statistics(int64_t* fetches, int64_t* marks, int64_t* reads, int64_t* writes) = 0;
  // Record operations of this attachment summed over all tables; out-values may be null.
  virtual void Counts(int64_t* inserts, int64_t* updates, int64_t* deletes, int64_t* readIdx,
                      int64_t* readSeq) = 0;
  // Replaces `users` with the user names of the database's attachments.
  virtual void Users(std::vector<std::string>& users) = 0;
  // 3 until Connect reads the database's dialect.
  virtual int32_t GetDialect() const = 0;

  // Creates the database file with the stored name, user and password (dialect 1 or 3) and leaves this object
  // detached; Connect attaches it.
  virtual void Create(int32_t dialect) = 0;
  // Attaches; does nothing when attached. A refused attachment leaves the object detached.
  virtual void Connect() = 0;
  // True while attached and alive. Asks the server at most once per probe interval; a failed probe
  // detaches silently and answers false. Never throws.
  virtual bool Connected() = 0;
  // The time within which Connected answers from memory, 2 s unless set; tests set it to decide when it asks.
  virtual void SetProbeInterval(std::chrono::milliseconds interval) = 0;
  // The waits of this object's calls through a server, from now on (also for a call waiting now); until set, a wait
  // of the process's bound of its own. No effect on the embedded engine.
  virtual void SetServerWait(std::shared_ptr<ServerWait> wait) = 0;
  // Rolls back the started transactions and unbinds everything that uses the attachment.
  virtual void DetachDependents() = 0;
  // Does nothing when detached; otherwise DetachDependents and detaches. The object is detached afterwards
  // even when the engine reports an error, which is then thrown.
  virtual void Disconnect() = 0;
  // Deletes the attached database; throws when detached. A refused drop stays attached.
  virtual void Drop() = 0;

  virtual IDatabase* AddRef() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~IDatabase() = default;
};

using Database = Ptr<IDatabase>;

}  // namespace FBC
