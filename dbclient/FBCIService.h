// FBC::IService, a session with a Firebird server's service manager, and its handle FBC::Service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbclient/FBCPtr.h"
#include "dbclient/values/FBCUser.h"

namespace FBC {

// Flags of IService::Repair: one of the first three is required; rpValidateFull wins over rpValidatePages, which
// wins over rpMendRecords.
inline constexpr int32_t rpMendRecords = 1;
inline constexpr int32_t rpValidatePages = 2;
inline constexpr int32_t rpValidateFull = 4;
inline constexpr int32_t rpCheckDatabase = 256;
inline constexpr int32_t rpIgnoreChecksums = 512;
inline constexpr int32_t rpKillShadows = 1024;

// Flags of IService::Backup and IService::Restore.
inline constexpr int32_t brVerbose = 1;
inline constexpr int32_t brIgnoreChecksums = 256;
inline constexpr int32_t brIgnoreLimbo = 512;
inline constexpr int32_t brMetadataOnly = 1024;
inline constexpr int32_t brNoGarbageCollect = 2048;
inline constexpr int32_t brNonTransportable = 4096;
inline constexpr int32_t brConvertExtTables = 8192;
// Restore only; without brReplace the restore creates the database and fails when the file exists.
inline constexpr int32_t brReplace = 65536;
inline constexpr int32_t brDeactivateIndexes = 131072;
inline constexpr int32_t brNoShadow = 262144;
inline constexpr int32_t brNoValidity = 524288;
inline constexpr int32_t brPerTableCommit = 1048576;
inline constexpr int32_t brUseAllSpace = 2097152;

// Modes of IService::Shutdown.
inline constexpr int32_t smForced = 0;
inline constexpr int32_t smDenyTransactions = 1;
inline constexpr int32_t smDenyAttachments = 2;

// Made by ServiceFactory and held through FBC::Service handles. Connect attaches to the service manager of the
// server (an empty server name means the local one) with the stored administrator account; every other operation
// needs the attachment and throws FBC::LogicException "Service is not connected." without it. A refused argument
// throws FBC::LogicException before anything is sent; an engine refusal throws FBC::SQLException and leaves the
// session attached. A request that fails on the server after it has started is reported by the call that waits
// for it (the operations that return once the server has finished, Wait, NextOutputLine). Right after a failure
// the server calls the session busy for a moment; a request is started again for about a second before that
// is reported. Database files are named as the server sees them. One thread at a time.
class IService {
 public:
  // Does nothing when attached. An empty user name or password, or one of more than 255 bytes, is refused; a
  // refused attachment leaves the object not attached.
  virtual void Connect() = 0;
  virtual bool IsAttached() const = 0;
  // Does nothing when not attached. The object is not attached afterwards even when the server reports an error,
  // which is then thrown.
  virtual void Disconnect() = 0;

  // The server's version text.
  virtual void GetVersion(std::string& version) = 0;

  // Creates the account; user name and password are required, empty names and zero ids are left out. Returns
  // once the server has finished.
  virtual void AddUser(const User& user) = 0;
  // Reads the account named by user.userName into `user`. An unknown name gives an empty record (empty texts,
  // ids 0), not an error. The password stays empty.
  virtual void GetUser(User& user) = 0;
  // Replaces `users` with every account, in the server's order.
  virtual void GetUsers(std::vector<User>& users) = 0;
  // Changes the account named by user.userName: an empty password keeps the old one; empty names and zero ids
  // are left as they are. Returns once the server has finished.
  virtual void ModifyUser(const User& user) = 0;
  // Deletes the account; returns once the server has finished.
  virtual void RemoveUser(const std::string& userName) = 0;

  // Database settings; each returns once the server has finished. An empty file name is refused.
  virtual void SetPageBuffers(const std::string& dbFile, int32_t buffers) = 0;
  virtual void SetSweepInterval(const std::string& dbFile, int32_t interval) = 0;
  // true: forced (synchronous) writes.
  virtual void SetSyncWrite(const std::string& dbFile, bool sync) = 0;
  virtual void SetReadOnly(const std::string& dbFile, bool readOnly) = 0;
  // true: space is reserved on each page for record versions.
  virtual void SetReserveSpace(const std::string& dbFile, bool reserve) = 0;

  // Takes the database offline: smForced ends every attachment after `seconds`; smDenyTransactions and
  // smDenyAttachments fail unless the users have left within `seconds`. Any other mode sends no shutdown item.
  virtual void Shutdown(const std::string& dbFile, int32_t mode, int32_t seconds) = 0;
  // Brings a shut-down database back online.
  virtual void Restart(const std::string& dbFile) = 0;
  virtual void Sweep(const std::string& dbFile) = 0;
  // `flags` of rp... values; without rpMendRecords, rpValidatePages or rpValidateFull it is refused.
  virtual void Repair(const std::string& dbFile, int32_t flags) = 0;

  // Starts a backup of `dbFile` into `backupFile` with br... flags and returns while the server works on it; its
  // output lines (brVerbose) come from NextOutputLine, and Wait returns once it has finished.
  virtual void Backup(const std::string& dbFile, const std::string& backupFile, int32_t flags) = 0;
  // Starts a restore of `backupFile` into `dbFile` (pageSize 0: the backup's own) and returns while the server
  // works on it, as Backup.
  virtual void Restore(const std::string& backupFile, const std::string& dbFile, int32_t pageSize,
                       int32_t flags) = 0;
  // The next output line of the running backup or restore, blocking until the server has one; null once the
  // service has no more output. The text stays valid until the next call.
  virtual const char* NextOutputLine() = 0;
  // Blocks until the started request has no more output, which is when it has finished; drops the lines.
  virtual void Wait() = 0;

  virtual IService* AddRef() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~IService() = default;
};

using Service = Ptr<IService>;

}  // namespace FBC
