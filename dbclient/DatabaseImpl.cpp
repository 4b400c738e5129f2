// Attaching, creating, dropping and querying one Firebird database.
#include "dbclient/DatabaseImpl_p.h"

#include "dbclient/DPB_p.h"
#include "dbclient/FBCEscapeSqlText.h"
#include "dbclient/FBCLockFolder.h"
#include "dbclient/FBCServerWait.h"
#include "dbclient/FileHold_p.h"
#include "dbclient/GDS_p.h"
#include "dbclient/LinkLists_p.h"
#include "dbclient/values/LogicExceptionImpl.h"
#include "dbclient/RB_p.h"
#include "dbclient/SQLExceptionImpl_p.h"
#include "dbclient/StatusVector_p.h"
#include "dbclient/TerminationHandlers_p.h"
#include "dbclient/TransactionImpl_p.h"

#include <algorithm>
#include <limits>

namespace fbc_internals {

namespace {

// Database parameter and information items of the client library.
constexpr uint8_t kDpbUserName = isc_dpb_user_name;
constexpr uint8_t kDpbPassword = isc_dpb_password;
constexpr uint8_t kDpbRole = isc_dpb_sql_role_name;
constexpr uint8_t kDpbCharset = isc_dpb_lc_ctype;
constexpr int32_t kOldestOds = 10;
constexpr size_t kConnectInfoBytes = 100;
// isc_info_db_id: a count and two strings of at most 255 bytes each.
constexpr size_t kDatabaseIdBytes = 600;

// The engine's own error for a lock folder it cannot use, with the reason as a line of its own: callers tell it from
// the other failures of an attach by its code, as they tell the engine's, and word the reason it carries.
[[noreturn]] void ThrowLockFolderError(const char* context, const std::string& folder,
                                       const FBC::LockFolderRefusal& refusal) {
  // The status words below point into `reason` and `folder`, so both must stay alive until the
  // exception has been built from them.
  const std::string reason = refusal.Text();
  StatusVector status;
  // Two engine codes, each followed by a string argument, ended by isc_arg_end: the first code,
  // isc_lock_dir_access with the folder, is the code callers test; the second carries the reason
  // as a line of its own.
  const ISC_STATUS words[] = {
      isc_arg_gds, isc_lock_dir_access, isc_arg_string, reinterpret_cast<ISC_STATUS>(folder.c_str()),
      isc_arg_gds, isc_random,          isc_arg_string, reinterpret_cast<ISC_STATUS>(reason.c_str()),
      isc_arg_end};
  // The nine words are written over the start of the fresh status vector, and isc_arg_end ends it.
  std::copy(std::begin(words), std::end(words), status.Words());
  SQLExceptionImpl error(status, context, "the lock folder %s cannot be used", folder.c_str());
  // The structured refusal travels with the exception, so callers can word the reason themselves
  // instead of parsing the text.
  error.SetLockFolderRefusal(refusal);
  throw error;
}

// A lock folder that cannot be used stops every embedded attach or creation before the engine starts: the engine
// would otherwise take a folder FIREBIRD_LOCK names as it stands, or fall back from an own folder to its common
// folder, which this user may not use or which it would make for itself alone.
void RequireUsableLockFolder(const char* context) {
  // The check runs before any engine call, so a refused folder never reaches the engine at all.
  const FBC::LockFolder& folder = FBC::LockFolder::Engine();
  if (folder.Refusal().Refused()) {
    ThrowLockFolderError(context, folder.Path(), folder.Refusal());
  }
}

// The database file's full name from the answer to isc_info_db_id: a count, then counted strings, the file first.
std::string DatabaseFileName(const RB& result) {
  // An answer without the item, with a count below one, or with a file name longer than the bytes
  // present gives an empty name, which RequireExclusiveFile reports as FileNotNamed.
  std::string value;
  result.GetString(isc_info_db_id, value);
  if (value.size() < 2 || static_cast<uint8_t>(value[0]) < 1 ||
      static_cast<size_t>(static_cast<uint8_t>(value[1])) + 2 > value.size()) {
    return {};
  }
  // For example, bytes 2, 5, 'a', 'b', 'c', 'd', 'e', … give count 2 and length 5; since 5 + 2 ≤
  // size, the result is "abcde".
  return value.substr(2, static_cast<uint8_t>(value[1]));
}

// Writes the converted value only through a non-null pointer, so callers of Info, Statistics and
// Counts may pass null for the values they do not want.
template <class Out, class Value>
void Store(Out* out, Value value) {
  if (out != nullptr) {
    *out = static_cast<Out>(value);
  }
}

}  // namespace

// A non-empty server makes the attachment remote and watched: the watch gets the same
// "server:database" target that Connect attaches to, with the same account, so its probes reach
// the same place. Embedded attachments have no watch, and every m_watch test below skips them.
DatabaseImpl::DatabaseImpl(std::string server, std::string database, std::string user, std::string password,
                           std::string role, std::string charset, std::string createParams)
    : m_server(std::move(server)),
      m_database(std::move(database)),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_role(std::move(role)),
      m_charset(std::move(charset)),
      m_createParams(std::move(createParams)) {
  if (!m_server.empty()) {
    m_watch = std::make_unique<AttachmentWatch>(m_server + ":" + m_database, m_user, m_password, m_role);
  }
}

// A null wait, or an embedded attachment, leaves the watch as it is.
void DatabaseImpl::SetServerWait(std::shared_ptr<FBC::ServerWait> wait) {
  if (m_watch && wait) {
    m_watch->SetWait(std::move(wait));
  }
}

// Disconnect ends the dependents and detaches; its errors are swallowed here, and UnlinkAll then
// clears whatever links remain, whether or not Disconnect succeeded.
DatabaseImpl::~DatabaseImpl() {
  try {
    if (Connected()) {
      Disconnect();
    }
  } catch (...) {
    // A destructor cannot report; the attachment is dropped either way.
  }
  UnlinkAll();
}

void DatabaseImpl::UnlinkAll() {
  // Whatever is still listed (the object was never attached, its probe failed, or an unbinding step threw)
  // would otherwise keep a link to freed memory.
  while (!m_transactions.empty()) {
    // The transaction forgets this database before it is taken off the back of the list, so the
    // list shrinks by one on each pass.
    m_transactions.back()->ForgetDatabase(this);
    RemoveFirst(m_transactions, m_transactions.back());
  }
  for (StatementLink* statement : m_statements) {
    statement->ClearDatabaseLink();
  }
  for (BlobLink* blob : m_blobs) {
    blob->ClearDatabaseLink();
  }
  for (EventsLink* events : m_events) {
    events->ClearDatabaseLink();
  }
  m_statements.clear();
  m_blobs.clear();
  m_events.clear();
}

// Only the handle is checked here; unlike Connected, this method asks the server nothing and does
// not look at cancels.
void DatabaseImpl::RequireAttached(const char* context) const {
  if (m_handle == 0) {
    throw LogicExceptionImpl(context, "Database is not connected.");
  }
}

// The info call runs through RunWatched with this object; any error in the status becomes an
// SQLExceptionImpl carrying the caller's context.
void DatabaseImpl::QueryInfo(const char* context, const std::vector<char>& items, RB& result) {
  StatusVector status;
  RunWatched(this, status, [&] {
    GDS::Call().isc_database_info(status.Words(), &m_handle, static_cast<short>(items.size()), items.data(),
                                  result.Size(), result.Buffer());
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, context, "isc_database_info failed");
  }
}

// Used after another failure: errors of the detach are ignored so that the first exception is the
// one thrown, and the object ends unattached.
void DatabaseImpl::DropAttachment() {
  StatusVector ignored;
  DetachHandle(ignored);
}

void DatabaseImpl::DetachHandle(StatusVector& status) {
  // After a cancel the engine releases the handle without asking the server.
  auto detach = [&] { GDS::Call().isc_detach_database(status.Words(), &m_handle); };
  if (m_watch) {
    m_watch->RunReleasing(status, detach);
  } else {
    detach();
  }
  // Cleared whatever the status says, so a failed detach still leaves the object unattached.
  m_handle = 0;
}

void DatabaseImpl::Connect() {
  static constexpr const char* kContext = "Database::Connect";
  // An attached object returns at once, without the checks below or a new attach.
  if (m_handle != 0) {
    return;
  }
  if (m_database.empty()) {
    throw LogicExceptionImpl(kContext, "Unspecified database name.");
  }
  if (m_user.empty()) {
    throw LogicExceptionImpl(kContext, "Unspecified user name.");
  }
  DPB dpb;
  dpb.Insert(kDpbUserName, m_user);
  dpb.Insert(kDpbPassword, m_password);
  if (!m_role.empty()) {
    dpb.Insert(kDpbRole, m_role);
  }
  if (!m_charset.empty()) {
    dpb.Insert(kDpbCharset, m_charset);
  }
  if (m_watch) {
    // A server that does not take the connection within the probe time does not answer: the attach fails as
    // "connection rejected by remote interface".
    dpb.InsertNumber(isc_dpb_connect_timeout, static_cast<uint32_t>(m_watch->ConnectSeconds()));
  }
  const std::string target = m_server.empty() ? m_database : m_server + ":" + m_database;
  // The client library takes both lengths as short, so neither may exceed 32767 bytes.
  constexpr size_t kMaxShort = std::numeric_limits<short>::max();
  if (target.size() > kMaxShort || dpb.Size() > kMaxShort) {
    throw LogicExceptionImpl(kContext, "connection text of %zu bytes is too long", target.size());
  }
  // Only embedded attachments use the engine's lock folder, so only they are checked against it.
  if (m_server.empty()) {
    RequireUsableLockFolder(kContext);
  }

  StatusVector status;
  // Checked after the parameter buffer is built but before the engine is called, so no attachment
  // exists when this is refused.
  if (m_watch && CallWatchdog::HasEnded()) {
    // The process's waits have ended: an attachment made now would be cancelled at once.
    status.Replace(isc_connect_reject, "the program is ending: no attachment to the database " + target + " is made");
    throw SQLExceptionImpl(status, kContext, "isc_attach_database failed");
  }
  {
    const KeepTerminationHandlers keepHandlers;
    GDS::Call().isc_attach_database(status.Words(), static_cast<short>(target.size()), target.c_str(), &m_handle,
                                    static_cast<short>(dpb.Size()), dpb.Data());
  }
  if (status.HasError()) {
    // Set back to 0 so a failed attach never counts as attached.
    m_handle = 0;
    throw SQLExceptionImpl(status, kContext, "isc_attach_database failed");
  }
  if (m_watch) {
    // The watch learns the handle only after a successful attach, so it only judges calls on a
    // real attachment.
    m_watch->SetHandle(m_handle);
  }

  const std::vector<char> items = {isc_info_ods_version, isc_info_db_sql_dialect, isc_info_end};
  RB result(kConnectInfoBytes);
  int64_t odsVersion = 0;
  int64_t dialect = 0;
  // Any failure while reading the ODS version or the dialect drops the new attachment before
  // rethrowing, so the object is never left attached but unchecked.
  try {
    QueryInfo(kContext, items, result);
    odsVersion = result.GetValue(isc_info_ods_version);
    dialect = result.GetValue(isc_info_db_sql_dialect);
  } catch (...) {
    DropAttachment();
    throw;
  }
  // An ODS major version of 9, for example, is detached and refused; 10 and above pass.
  if (odsVersion < kOldestOds) {
    DropAttachment();
    throw LogicExceptionImpl(kContext, "Unsupported Server : wrong ODS version (%d), at least '10' required.",
                             static_cast<int>(odsVersion));
  }
  // Dialect 2, or any other value, is refused the same way; only 1 and 3 are kept in m_dialect.
  if (dialect != 1 && dialect != 3) {
    DropAttachment();
    throw LogicExceptionImpl(kContext, "Dialect 1 or 3 required");
  }
  m_dialect = static_cast<int32_t>(dialect);
  // With a private engine lock folder, the database file must also be held by this process alone.
  if (m_server.empty() && FBC::LockFolder::Engine().IsPrivate()) {
    RequireExclusiveFile(kContext);
  }
  // Starts the interval during which Connected trusts the attachment without asking the server.
  m_lastContact = std::chrono::steady_clock::now();
}

void DatabaseImpl::RequireExclusiveFile(const char* context) {
  // The engine names the file it opened: the name given may be relative, or an alias of databases.conf.
  std::string file;
  try {
    const std::vector<char> items = {isc_info_db_id, isc_info_end};
    RB result(kDatabaseIdBytes);
    QueryInfo(context, items, result);
    file = DatabaseFileName(result);
  } catch (...) {
    DropAttachment();
    throw;
  }
  int systemError = 0;
  // IsHeldExclusively fills systemError when it cannot examine the file; an empty name skips the
  // test entirely.
  if (!file.empty() && IsHeldExclusively(file, systemError)) {
    return;
  }
  DropAttachment();
  FBC::LockFolderRefusal refusal;
  refusal.path = file;
  refusal.systemError = systemError;
  // Empty name → FileNotNamed; a system error → FileCannotExamine; otherwise the file was examined
  // and is held by someone else → FileShared.
  if (file.empty()) {
    refusal.kind = FBC::LockFolderRefusal::Kind::FileNotNamed;
  } else if (systemError != 0) {
    refusal.kind = FBC::LockFolderRefusal::Kind::FileCannotExamine;
  } else {
    refusal.kind = FBC::LockFolderRefusal::Kind::FileShared;
  }
  ThrowLockFolderError(context, FBC::LockFolder::Engine().Path(), refusal);
}

bool DatabaseImpl::Connected() {
  if (m_handle == 0) {
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  // A cancelled call closed the attachment's client end: it is dead, whatever the probe interval.
  if (m_watch && m_watch->WasCancelled()) {
    DropAttachment();
    return false;
  }
  // Within the probe interval, no server call is made.
  if (now - m_lastContact < m_probeInterval) {
    return true;
  }
  // Two bytes, so sizeof gives the item count passed to the engine.
  const char items[] = {isc_info_ods_version, isc_info_end};
  RB result(kConnectInfoBytes);
  StatusVector status;
  RunWatched(this, status, [&] {
    GDS::Call().isc_database_info(status.Words(), &m_handle, sizeof items, items, result.Size(), result.Buffer());
  });
  if (status.HasError()) {
    // The attachment is dead; its transactions and statements stay listed until they are ended or rebound.
    DropAttachment();
    return false;
  }
  m_lastContact = now;
  return true;
}

void DatabaseImpl::Create(int32_t dialect) {
  static constexpr const char* kContext = "Database::Create";
  // Unlike Connect, an attached object is an error here, not a no-op.
  if (m_handle != 0) {
    throw LogicExceptionImpl(kContext, "Database is already connected.");
  }
  if (m_database.empty()) {
    throw LogicExceptionImpl(kContext, "Unspecified database name.");
  }
  if (m_user.empty()) {
    throw LogicExceptionImpl(kContext, "Unspecified user name.");
  }
  if (dialect != 1 && dialect != 3) {
    throw LogicExceptionImpl(kContext, "Only dialects 1 and 3 are supported.");
  }
  if (m_server.empty()) {
    RequireUsableLockFolder(kContext);
  }
  // The server, database, user and password are quoted through EscapeSqlText; m_createParams is
  // appended as given.
  std::string sql = "CREATE DATABASE '";
  if (!m_server.empty()) {
    sql += FBC::EscapeSqlText(m_server) + ":";
  }
  sql += FBC::EscapeSqlText(m_database) + "' USER '" + FBC::EscapeSqlText(m_user) + "' ";
  if (!m_password.empty()) {
    sql += "PASSWORD '" + FBC::EscapeSqlText(m_password) + "' ";
  }
  sql += m_createParams;
  // The statement length is passed as unsigned short, so at most 65535 bytes.
  if (sql.size() > std::numeric_limits<unsigned short>::max()) {
    throw LogicExceptionImpl(kContext, "statement of %zu bytes is too long", sql.size());
  }

  StatusVector status;
  // CREATE DATABASE runs with a zero attachment handle and no transaction; the engine writes the
  // new attachment into m_handle.
  isc_tr_handle noTransaction = 0;
  {
    const KeepTerminationHandlers keepHandlers;
    GDS::Call().isc_dsql_execute_immediate(status.Words(), &m_handle, &noTransaction,
                                           static_cast<unsigned short>(sql.size()), sql.c_str(),
                                           static_cast<unsigned short>(dialect), nullptr);
  }
  if (status.HasError()) {
    m_handle = 0;
    throw SQLExceptionImpl(status, kContext, "isc_dsql_execute_immediate failed");
  }
  // The engine leaves the new database attached without the checks and the dialect of Connect; detach, so that
  // Connect attaches it properly.
  StatusVector detachStatus;
  GDS::Call().isc_detach_database(detachStatus.Words(), &m_handle);
  // The handle is cleared before the status is checked, so even a failed detach leaves the object
  // unattached.
  m_handle = 0;
  if (detachStatus.HasError()) {
    throw SQLExceptionImpl(detachStatus, kContext, "isc_detach_database failed");
  }
}

// Order matters: started transactions are rolled back first, events stop being used, then blobs,
// statements, transactions and events are unlinked. Each while loop ends only because the call
// inside it removes the back element of its list.
void DatabaseImpl::DetachDependents() {
  if (m_handle == 0) {
    return;
  }
  // The loop runs over a copy, so it is unaffected if a rollback changes m_transactions.
  for (TransactionImpl* transaction : std::vector<TransactionImpl*>(m_transactions)) {
    try {
      if (transaction->IsStarted()) {
        transaction->Rollback();
      }
    } catch (...) {
      // The attachment is being ended; a transaction that cannot roll back ends with it.
    }
  }
  for (EventsLink* events : std::vector<EventsLink*>(m_events)) {
    events->EndUse();
  }
  while (!m_blobs.empty()) {
    BlobLink* blob = m_blobs.back();
    DetachBlob(blob);
    blob->ClearDatabaseLink();
  }
  while (!m_statements.empty()) {
    StatementLink* statement = m_statements.back();
    statement->EndUse();
    DetachStatement(statement);
    statement->ClearDatabaseLink();
  }
  while (!m_transactions.empty()) {
    m_transactions.back()->DetachDatabaseImpl(this);
  }
  while (!m_events.empty()) {
    EventsLink* events = m_events.back();
    DetachEventsImpl(events);
    events->ClearDatabaseLink();
  }
}

void DatabaseImpl::Disconnect() {
  if (m_handle == 0) {
    return;
  }
  // Dependents end while the handle is still valid; the detach comes after them.
  DetachDependents();
  StatusVector status;
  DetachHandle(status);
  if (status.HasError()) {
    // By this point DetachHandle has already cleared the handle, so the object is unattached even
    // when this throws.
    throw SQLExceptionImpl(status, "Database::Disconnect", "isc_detach_database failed");
  }
}

void DatabaseImpl::Drop() {
  if (m_handle == 0) {
    throw LogicExceptionImpl("Database::Drop", "Database must be connected.");
  }
  DetachDependents();
  StatusVector status;
  // The drop works on a copy, so m_handle still holds the attachment if the drop is refused.
  isc_db_handle handle = m_handle;
  auto drop = [&] { GDS::Call().isc_drop_database(status.Words(), &handle); };
  if (m_watch) {
    m_watch->RunReleasing(status, drop);
  } else {
    drop();
  }
  if (status.HasError()) {
    // A refused drop leaves the attachment as it was, watched again.
    if (m_watch) {
      // The watch is given the handle again, because the releasing run let it go.
      m_watch->SetHandle(m_handle);
    }
    throw SQLExceptionImpl(status, "Database::Drop", "isc_drop_database failed");
  }
  // Cleared only after a successful drop.
  m_handle = 0;
}

void DatabaseImpl::Info(int32_t* odsVersion, int32_t* odsMinorVersion, int32_t* pageSize, int32_t* pages,
                        int32_t* buffers, int32_t* sweepInterval, bool* forcedWrites, bool* reserve) {
  static constexpr const char* kContext = "Database::Info";
  RequireAttached(kContext);
  const std::vector<char> items = {isc_info_ods_version, isc_info_ods_minor_version, isc_info_page_size,
                                   isc_info_allocation,  isc_info_num_buffers,       isc_info_sweep_interval,
                                   isc_info_forced_writes, isc_info_no_reserve,      isc_info_end};
  // 256 bytes hold the answers to the eight items.
  RB result(256);
  QueryInfo(kContext, items, result);
  Store(odsVersion, result.GetValue(isc_info_ods_version));
  Store(odsMinorVersion, result.GetValue(isc_info_ods_minor_version));
  Store(pageSize, result.GetValue(isc_info_page_size));
  Store(pages, result.GetValue(isc_info_allocation));
  Store(buffers, result.GetValue(isc_info_num_buffers));
  Store(sweepInterval, result.GetValue(isc_info_sweep_interval));
  // forcedWrites is true only for the value 1; reserve is the inverse of isc_info_no_reserve, so
  // an answer of 1 gives false.
  Store(forcedWrites, result.GetValue(isc_info_forced_writes) == 1);
  Store(reserve, result.GetValue(isc_info_no_reserve) != 1);
}

void DatabaseImpl::Statistics(int64_t* fetches, int64_t* marks, int64_t* reads, int64_t* writes) {
  static constexpr const char* kContext = "Database::Statistics";
  RequireAttached(kContext);
  const std::vector<char> items = {isc_info_fetches, isc_info_marks, isc_info_reads, isc_info_writes,
                                   isc_info_end};
  RB result(128);
  QueryInfo(kContext, items, result);
  Store(fetches, result.GetValue(isc_info_fetches));
  Store(marks, result.GetValue(isc_info_marks));
  Store(reads, result.GetValue(isc_info_reads));
  Store(writes, result.GetValue(isc_info_writes));
}

void DatabaseImpl::Counts(int64_t* inserts, int64_t* updates, int64_t* deletes, int64_t* readIdx,
                          int64_t* readSeq) {
  static constexpr const char* kContext = "Database::Counts";
  RequireAttached(kContext);
  const std::vector<char> items = {isc_info_insert_count,   isc_info_update_count,   isc_info_delete_count,
                                   isc_info_read_idx_count, isc_info_read_seq_count, isc_info_end};
  // The per-item count answers are read with GetCountValue into a 1 KiB buffer, larger than the
  // buffers of the other queries.
  RB result(1024);
  QueryInfo(kContext, items, result);
  Store(inserts, result.GetCountValue(isc_info_insert_count));
  Store(updates, result.GetCountValue(isc_info_update_count));
  Store(deletes, result.GetCountValue(isc_info_delete_count));
  Store(readIdx, result.GetCountValue(isc_info_read_idx_count));
  Store(readSeq, result.GetCountValue(isc_info_read_seq_count));
}

void DatabaseImpl::Users(std::vector<std::string>& users) {
  static constexpr const char* kContext = "Database::Users";
  RequireAttached(kContext);
  RB result(8000);
  QueryInfo(kContext, {isc_info_user_names, isc_info_end}, result);
  // The output is cleared only after the query succeeds, so a failed query leaves the caller's
  // vector as it was.
  users.clear();
  for (const std::string& record : result.GetStrings(isc_info_user_names)) {
    // Each record: a name-length byte, then the name.
    const size_t nameBytes = record.empty() ? 0 : static_cast<uint8_t>(record[0]);
    if (nameBytes + 1 > record.size()) {
      throw LogicExceptionImpl(kContext, "user name of %zu bytes in a record of %zu bytes", nameBytes,
                               record.size());
    }
    if (nameBytes != 0) {
      users.push_back(record.substr(1, nameBytes));
    }
  }
}

void DatabaseImpl::AttachTransaction(TransactionImpl* transaction) {
  // Each Attach/Detach pair below goes through AttachTo or DetachFrom on its own list, with the
  // context and the message used for a null object.
  AttachTo(m_transactions, transaction, "Database::AttachTransaction", "Transaction object is null.");
}

void DatabaseImpl::DetachTransaction(TransactionImpl* transaction) {
  DetachFrom(m_transactions, transaction, "Database::DetachTransaction", "ITransaction object is null.");
}

void DatabaseImpl::AttachStatement(StatementLink* statement) {
  AttachTo(m_statements, statement, "Database::AttachStatement", "Can't attach a null Statement object.");
}

void DatabaseImpl::DetachStatement(StatementLink* statement) {
  DetachFrom(m_statements, statement, "Database::DetachStatement", "Can't detach a null Statement object.");
}

void DatabaseImpl::AttachBlob(BlobLink* blob) {
  AttachTo(m_blobs, blob, "Database::AttachBlob", "Can't attach a null Blob object.");
}

void DatabaseImpl::DetachBlob(BlobLink* blob) {
  DetachFrom(m_blobs, blob, "Database::DetachBlob", "Can't detach a null Blob object.");
}

void DatabaseImpl::AttachEventsImpl(EventsLink* events) {
  AttachTo(m_events, events, "Database::AttachEventsImpl", "Can't attach a null Events object.");
}

void DatabaseImpl::DetachEventsImpl(EventsLink* events) {
  DetachFrom(m_events, events, "Database::DetachEventsImpl", "Can't detach a null Events object.");
}

}  // namespace fbc_internals
