// Service-manager requests: attachment, users, database properties, maintenance, backup and restore.
#include "dbclient/ServiceImpl_p.h"

#include "dbclient/CallWatchdog_p.h"
#include "dbclient/FBCServerWait.h"
#include "dbclient/GDS_p.h"
#include "dbclient/IISPB_p.h"
#include "dbclient/RB_p.h"
#include "dbclient/SQLExceptionImpl_p.h"
#include "dbclient/StatusVector_p.h"
#include "dbclient/TerminationHandlers_p.h"
#include "dbclient/values/LogicExceptionImpl.h"

#include <chrono>
#include <limits>
#include <thread>

namespace fbc_internals {

namespace {

// User name and password go into the attach buffer with one-byte length prefixes (InsertString
// with width 1), so 255 bytes is the longest either can be.
constexpr size_t kMaxAttachTextBytes = 255;
// Request and name lengths are passed to the client calls as unsigned short, so 65535 bytes is the
// largest request or service name that can be sent.
constexpr size_t kMaxRequestBytes = std::numeric_limits<unsigned short>::max();
constexpr size_t kUsersAnswerBytes = 8000;
constexpr size_t kVersionAnswerBytes = 250;
constexpr size_t kLineAnswerBytes = 1024;
// Each piece of a users answer starts with one tag byte and a two-byte length, then that many
// bytes of items.
constexpr size_t kClusterHeaderBytes = 3;
// Numeric items in a users answer carry four little-endian bytes and no length prefix.
constexpr size_t kNumberBytes = 4;
// Text items in requests built here carry a two-byte length prefix.
constexpr int kTextLengthBytes = 2;

// A flag of the interface and the option bit it sets in a request.
struct FlagOption {
  int32_t flag;
  int32_t option;
};

// Repair options chosen by flag, and the extra options added to any of them.
constexpr int32_t kRepairValidateFull = isc_spb_rpr_validate_db | isc_spb_rpr_full;
// Extra option bits OR'd onto whichever repair mode Repair picks.
constexpr FlagOption kRepairExtras[] = {
    {FBC::rpCheckDatabase, isc_spb_rpr_check_db},
    {FBC::rpIgnoreChecksums, isc_spb_rpr_ignore_checksum},
    {FBC::rpKillShadows, isc_spb_rpr_kill_shadows},
};

// Backup flags mapped to option bits; brVerbose is sent as its own item, not as an option bit.
constexpr FlagOption kBackupOptions[] = {
    {FBC::brIgnoreChecksums, isc_spb_bkp_ignore_checksums},
    {FBC::brIgnoreLimbo, isc_spb_bkp_ignore_limbo},
    {FBC::brMetadataOnly, isc_spb_bkp_metadata_only},
    {FBC::brNoGarbageCollect, isc_spb_bkp_no_garbage_collect},
    {FBC::brNonTransportable, isc_spb_bkp_non_transportable},
    {FBC::brConvertExtTables, isc_spb_bkp_convert},
};

// Restore flags mapped to option bits; brVerbose and brReplace are handled separately in Restore.
constexpr FlagOption kRestoreOptions[] = {
    {FBC::brDeactivateIndexes, isc_spb_res_deactivate_idx},
    {FBC::brNoShadow, isc_spb_res_no_shadow},
    {FBC::brNoValidity, isc_spb_res_no_validity},
    {FBC::brPerTableCommit, isc_spb_res_one_at_a_time},
    {FBC::brUseAllSpace, isc_spb_res_use_all_space},
};

// ORs the option of every entry whose flag bit is set in `flags`; bits with no entry are ignored.
// For example, brMetadataOnly | brIgnoreLimbo in kBackupOptions gives isc_spb_bkp_ignore_limbo |
// isc_spb_bkp_metadata_only, and flags of 0 give 0.
template <size_t N>
int32_t OptionsOf(const FlagOption (&table)[N], int32_t flags) {
  int32_t options = 0;
  for (const FlagOption& entry : table) {
    if ((flags & entry.flag) != 0) {
      options |= entry.option;
    }
  }
  return options;
}

void RequireDbFile(const char* context, const std::string& dbFile) {
  if (dbFile.empty()) {
    throw LogicExceptionImpl(context, "Main database file must be specified.");
  }
}

void RequireUserName(const char* context, const std::string& userName) {
  if (userName.empty()) {
    throw LogicExceptionImpl(context, "Username required.");
  }
}

// An empty string is not sent at all, so the request never carries an empty text item for `tag`.
void InsertTextIfAny(IISPB& request, uint8_t tag, const std::string& text) {
  if (!text.empty()) {
    request.InsertString(tag, kTextLengthBytes, text);
  }
}

// Zero is not sent, so a user or group id of 0 cannot be put in a request through this helper.
void InsertNumberIfAny(IISPB& request, uint8_t tag, int32_t value) {
  if (value != 0) {
    request.InsertQuad(tag, value);
  }
}

// The names and ids of a user, as AddUser and ModifyUser send them.
void InsertUserDetails(IISPB& request, const FBC::User& user) {
  InsertTextIfAny(request, isc_spb_sec_firstname, user.firstName);
  InsertTextIfAny(request, isc_spb_sec_middlename, user.middleName);
  InsertTextIfAny(request, isc_spb_sec_lastname, user.lastName);
  InsertNumberIfAny(request, isc_spb_sec_userid, user.userId);
  InsertNumberIfAny(request, isc_spb_sec_groupid, user.groupId);
}

// Two bytes, low byte first: bytes 0x10, 0x01 give 0x0110 = 272. The caller must make sure both
// bytes are inside the answer.
size_t ReadLength(const uint8_t* bytes) { return static_cast<size_t>(bytes[0]) | (static_cast<size_t>(bytes[1]) << 8); }

int32_t ReadNumber(const uint8_t* bytes) {
  // The bytes are combined as uint32_t before the conversion, so a set top bit gives a negative
  // int32_t instead of shifting into a signed int's sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                              (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

// The users of a display answer, in answer order. A user-name item starts the next user; items whose user has no
// name are dropped. Every length is checked against what is left of the answer.
std::vector<FBC::User> ParseUsers(const char* context, const std::vector<uint8_t>& answer) {
  std::vector<FBC::User> users;
  FBC::User current;
  // Keeps the user gathered so far only when it has a name, then clears it for the next one.
  auto flush = [&] {
    if (!current.userName.empty()) {
      users.push_back(current);
    }
    current.clear();
  };
  size_t position = 0;
  // Parsing stops at the end of the collected bytes or at an isc_info_end byte, whichever comes
  // first.
  while (position < answer.size() && answer[position] != isc_info_end) {
    const uint8_t item = answer[position++];
    const size_t left = answer.size() - position;
    // These three items are four-byte numbers with no length; the admin value is read past but not
    // stored.
    if (item == isc_spb_sec_userid || item == isc_spb_sec_groupid || item == isc_spb_sec_admin) {
      if (left < kNumberBytes) {
        throw LogicExceptionImpl(context, "users answer: number item %u at byte %zu has %zu of its 4 bytes", item,
                                 position - 1, left);
      }
      const int32_t value = ReadNumber(&answer[position]);
      if (item == isc_spb_sec_userid) {
        current.userId = value;
      } else if (item == isc_spb_sec_groupid) {
        current.groupId = value;
      }
      position += kNumberBytes;
      continue;
    }
    // Every other item, known or not, is taken as text with a two-byte length, so unknown items
    // are skipped by their length.
    if (left < 2) {
      throw LogicExceptionImpl(context, "users answer: item %u at byte %zu ends before its length", item,
                               position - 1);
    }
    const size_t length = ReadLength(&answer[position]);
    position += 2;
    if (length > answer.size() - position) {
      throw LogicExceptionImpl(context, "users answer: item %u at byte %zu claims %zu bytes, %zu left", item,
                               position - 3, length, answer.size() - position);
    }
    const std::string text(reinterpret_cast<const char*>(&answer[position]), length);
    position += length;
    switch (item) {
      case isc_spb_sec_username:
        flush();
        current.userName = text;
        break;
      case isc_spb_sec_password:
        current.password = text;
        break;
      case isc_spb_sec_firstname:
        current.firstName = text;
        break;
      case isc_spb_sec_middlename:
        current.middleName = text;
        break;
      case isc_spb_sec_lastname:
        current.lastName = text;
        break;
      // Unknown text items have already been consumed above and are dropped here.
      default:
        break;
    }
  }
  // The last user has no following user-name item to flush it, so it is flushed after the loop.
  flush();
  return users;
}

}  // namespace

ServiceImpl::ServiceImpl(std::string server, std::string user, std::string password)
    : m_server(std::move(server)), m_user(std::move(user)), m_password(std::move(password)) {}

ServiceImpl::~ServiceImpl() {
  try {
    // Disconnect clears the handle even when the detach fails, so nothing is left attached after
    // this.
    Disconnect();
  } catch (...) {
    // A destructor cannot report; the handle is given up either way.
  }
}

std::string ServiceImpl::ServiceName() const {
  // An empty server names the local service manager, "service_mgr"; server "db1" gives
  // "db1:service_mgr".
  return m_server.empty() ? std::string("service_mgr") : m_server + ":service_mgr";
}

void ServiceImpl::Connect() {
  static constexpr const char* kContext = "Service::Connect";
  // An attached service returns at once, without re-checking the credentials.
  if (m_handle != 0) {
    return;
  }
  if (m_user.empty()) {
    throw LogicExceptionImpl(kContext, "Unspecified user name.");
  }
  if (m_password.empty()) {
    throw LogicExceptionImpl(kContext, "Unspecified user password.");
  }
  // The attach buffer carries one-byte lengths.
  if (m_user.size() > kMaxAttachTextBytes || m_password.size() > kMaxAttachTextBytes) {
    throw LogicExceptionImpl(kContext, "user name of %zu bytes and password of %zu bytes: at most %zu bytes each",
                             m_user.size(), m_password.size(), kMaxAttachTextBytes);
  }
  IISPB spb;
  spb.Insert(isc_spb_version);
  spb.Insert(isc_spb_current_version);
  spb.InsertString(isc_spb_user_name, 1, m_user);
  spb.InsertString(isc_spb_password, 1, m_password);
  // The connect timeout is sent only for a named server; a local attachment gets no timeout item.
  if (!m_server.empty()) {
    // A server that does not take the connection within the probe time does not answer (FBC::ServerWait); the
    // service's later calls are not watched.
    const auto seconds = FBC::ServerWait::ProbeTime(FBC::ServerWait::ProcessBound());
    spb.InsertCountedQuad(isc_spb_connect_timeout, static_cast<uint32_t>(seconds.count()));
  }
  const std::string name = ServiceName();
  if (name.size() > kMaxRequestBytes) {
    // The limit is checked on the full service name, though the message reports the server part's
    // length.
    throw LogicExceptionImpl(kContext, "server name of %zu bytes is too long", m_server.size());
  }

  StatusVector status;
  // Fails before calling the client library, with a status vector filled as a connection
  // rejection, so callers see the same SQLException type as a refused attach.
  if (!m_server.empty() && CallWatchdog::HasEnded()) {
    // The waits of the process have ended: the server would be given no time.
    status.Replace(isc_connect_reject, "the program is ending: no attachment to the service manager of " + m_server +
                                           " is made");
    throw SQLExceptionImpl(status, kContext, "isc_service_attach failed");
  }
  {
    // Held only for the span of the attach call.
    const KeepTerminationHandlers keepHandlers;
    GDS::Call().isc_service_attach(status.Words(), static_cast<unsigned short>(name.size()), name.c_str(), &m_handle,
                                   static_cast<unsigned short>(spb.Size()), spb.Data());
  }
  if (status.HasError()) {
    // Reset so a failed attach leaves the service unattached and a later Connect starts from
    // scratch.
    m_handle = 0;
    throw SQLExceptionImpl(status, kContext, "isc_service_attach failed");
  }
}

void ServiceImpl::Disconnect() {
  if (m_handle == 0) {
    return;
  }
  StatusVector status;
  GDS::Call().isc_service_detach(status.Words(), &m_handle);
  // The handle is of no use after a failed detach either.
  m_handle = 0;
  // The error is reported after the handle is cleared, so a caller catching it can Connect again.
  if (status.HasError()) {
    throw SQLExceptionImpl(status, "Service::Disconnect", "isc_service_detach failed");
  }
}

void ServiceImpl::RequireAttached(const char* context) const {
  if (m_handle == 0) {
    throw LogicExceptionImpl(context, "Service is not connected.");
  }
}

// Requests longer than an unsigned short can express are refused before the call, since the length
// would be truncated.
void ServiceImpl::Start(const char* context, const IISPB& request) {
  if (request.Size() > kMaxRequestBytes) {
    throw LogicExceptionImpl(context, "request of %zu bytes is too long, at most %zu fit", request.Size(),
                             kMaxRequestBytes);
  }
  // A busy session gets up to m_busyRetries further attempts, 1 ms apart: with m_busyRetries of 3
  // there are at most 4 calls. Any other error is thrown at once.
  for (int attempt = 0;; ++attempt) {
    StatusVector status;
    GDS::Call().isc_service_start(status.Words(), &m_handle, nullptr, static_cast<unsigned short>(request.Size()),
                                  request.Data());
    if (!status.HasError()) {
      return;
    }
    // After a request has failed the server still calls the session busy until that request's thread has
    // ended, which takes milliseconds; a request that really runs on stays busy past the retries.
    if (status.EngineCode() != isc_svc_in_use || attempt >= m_busyRetries) {
      throw SQLExceptionImpl(status, context, "isc_service_start failed");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Sends a one-item request and fills `answer` with the server's reply; the answer size is passed
// as unsigned short, which the buffer sizes used here fit.
void ServiceImpl::Query(const char* context, uint8_t item, RB& answer) {
  const char request = static_cast<char>(item);
  StatusVector status;
  GDS::Call().isc_service_query(status.Words(), &m_handle, nullptr, 0, nullptr, 1, &request,
                                static_cast<unsigned short>(answer.Size()), answer.Buffer());
  if (status.HasError()) {
    throw SQLExceptionImpl(status, context, "isc_service_query failed");
  }
}

void ServiceImpl::GetVersion(std::string& version) {
  static constexpr const char* kContext = "Service::GetVersion";
  RequireAttached(kContext);
  RB answer(kVersionAnswerBytes);
  Query(kContext, isc_info_svc_server_version, answer);
  // Reads the version string from the answer under its item tag.
  answer.GetString(isc_info_svc_server_version, version);
}

// Name and password are required; names and ids are sent only when non-empty or non-zero.
void ServiceImpl::AddUser(const FBC::User& user) {
  static constexpr const char* kContext = "Service::AddUser";
  RequireAttached(kContext);
  RequireUserName(kContext, user.userName);
  if (user.password.empty()) {
    throw LogicExceptionImpl(kContext, "Password required.");
  }
  IISPB request;
  request.Insert(isc_action_svc_add_user);
  request.InsertString(isc_spb_sec_username, kTextLengthBytes, user.userName);
  request.InsertString(isc_spb_sec_password, kTextLengthBytes, user.password);
  InsertUserDetails(request, user);
  Start(kContext, request);
  // Drains the service output so the request has finished before AddUser returns.
  Wait();
}

void ServiceImpl::ModifyUser(const FBC::User& user) {
  static constexpr const char* kContext = "Service::ModifyUser";
  RequireAttached(kContext);
  RequireUserName(kContext, user.userName);
  IISPB request;
  request.Insert(isc_action_svc_modify_user);
  request.InsertString(isc_spb_sec_username, kTextLengthBytes, user.userName);
  // An empty password is left out of the request rather than sent as empty text.
  InsertTextIfAny(request, isc_spb_sec_password, user.password);
  InsertUserDetails(request, user);
  Start(kContext, request);
  Wait();
}

void ServiceImpl::RemoveUser(const std::string& userName) {
  static constexpr const char* kContext = "Service::RemoveUser";
  RequireAttached(kContext);
  RequireUserName(kContext, userName);
  IISPB request;
  request.Insert(isc_action_svc_delete_user);
  request.InsertString(isc_spb_sec_username, kTextLengthBytes, userName);
  Start(kContext, request);
  Wait();
}

std::vector<uint8_t> ServiceImpl::ReadUsersAnswer(const char* context) {
  // The server hands the answer out in pieces that end anywhere, even inside an item; the next query continues
  // it and an empty piece ends it.
  std::vector<uint8_t> users;
  for (;;) {
    RB answer(kUsersAnswerBytes);
    Query(context, isc_info_svc_get_users, answer);
    const auto* bytes = reinterpret_cast<const uint8_t*>(answer.Buffer());
    // The first byte must echo the queried item; otherwise the answer is reported with a new
    // status vector rather than one from a failed call.
    if (bytes[0] != isc_info_svc_get_users) {
      StatusVector status;
      throw SQLExceptionImpl(status, context, "isc_service_query returned unexpected answer");
    }
    const size_t length = ReadLength(bytes + 1);
    // A piece cannot be longer than the buffer minus its header: 8000 - 3 = 7997 bytes.
    if (length > kUsersAnswerBytes - kClusterHeaderBytes) {
      throw LogicExceptionImpl(context, "users answer claims %zu bytes in a buffer of %zu", length,
                               kUsersAnswerBytes);
    }
    // An empty piece ends the answer.
    if (length == 0) {
      return users;
    }
    // Pieces are appended raw, without parsing, because an item may be split across two pieces;
    // ParseUsers reads the joined bytes.
    users.insert(users.end(), bytes + kClusterHeaderBytes, bytes + kClusterHeaderBytes + length);
  }
}

void ServiceImpl::GetUser(FBC::User& user) {
  static constexpr const char* kContext = "Service::GetUser";
  RequireAttached(kContext);
  RequireUserName(kContext, user.userName);
  IISPB request;
  request.Insert(isc_action_svc_display_user);
  request.InsertString(isc_spb_sec_username, kTextLengthBytes, user.userName);
  Start(kContext, request);
  // Reading the whole answer stands in for Wait here: the display request's output is its users
  // answer.
  const std::vector<FBC::User> users = ParseUsers(kContext, ReadUsersAnswer(kContext));
  // When no user came back, `user` is cleared, including the name it was asked for; otherwise it
  // takes the first user returned.
  if (users.empty()) {
    user.clear();
  } else {
    user = users.front();
  }
}

void ServiceImpl::GetUsers(std::vector<FBC::User>& users) {
  static constexpr const char* kContext = "Service::GetUsers";
  RequireAttached(kContext);
  IISPB request;
  // Without a user name the display request asks for every user.
  request.Insert(isc_action_svc_display_user);
  Start(kContext, request);
  users = ParseUsers(kContext, ReadUsersAnswer(kContext));
}

template <class AddItems>
void ServiceImpl::ChangeProperties(const char* context, const std::string& dbFile, AddItems addItems) {
  RequireAttached(context);
  RequireDbFile(context, dbFile);
  IISPB request;
  request.Insert(isc_action_svc_properties);
  request.InsertString(isc_spb_dbname, kTextLengthBytes, dbFile);
  addItems(request);
  Start(context, request);
  Wait();
}

void ServiceImpl::SetPageBuffers(const std::string& dbFile, int32_t buffers) {
  ChangeProperties("Service::SetPageBuffers", dbFile,
                   [&](IISPB& request) { request.InsertQuad(isc_spb_prp_page_buffers, buffers); });
}

void ServiceImpl::SetSweepInterval(const std::string& dbFile, int32_t interval) {
  ChangeProperties("Service::SetSweepInterval", dbFile,
                   [&](IISPB& request) { request.InsertQuad(isc_spb_prp_sweep_interval, interval); });
}

void ServiceImpl::SetSyncWrite(const std::string& dbFile, bool sync) {
  ChangeProperties("Service::SetSyncWrite", dbFile, [&](IISPB& request) {
    request.InsertByte(isc_spb_prp_write_mode, sync ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async);
  });
}

void ServiceImpl::SetReadOnly(const std::string& dbFile, bool readOnly) {
  ChangeProperties("Service::SetReadOnly", dbFile, [&](IISPB& request) {
    request.InsertByte(isc_spb_prp_access_mode, readOnly ? isc_spb_prp_am_readonly : isc_spb_prp_am_readwrite);
  });
}

void ServiceImpl::SetReserveSpace(const std::string& dbFile, bool reserve) {
  ChangeProperties("Service::SetReserveSpace", dbFile, [&](IISPB& request) {
    request.InsertByte(isc_spb_prp_reserve_space, reserve ? isc_spb_prp_res : isc_spb_prp_res_use_full);
  });
}

void ServiceImpl::Shutdown(const std::string& dbFile, int32_t mode, int32_t seconds) {
  ChangeProperties("Service::Shutdown", dbFile, [&](IISPB& request) {
    // Any other mode sends the request with no shutdown item.
    switch (mode) {
      case FBC::smForced:
        request.InsertQuad(isc_spb_prp_shutdown_db, seconds);
        break;
      case FBC::smDenyTransactions:
        request.InsertQuad(isc_spb_prp_deny_new_transactions, seconds);
        break;
      case FBC::smDenyAttachments:
        request.InsertQuad(isc_spb_prp_deny_new_attachments, seconds);
        break;
      default:
        break;
    }
  });
}

void ServiceImpl::Restart(const std::string& dbFile) {
  // Brings the database back online through the same properties request.
  ChangeProperties("Service::Restart", dbFile,
                   [](IISPB& request) { request.InsertQuad(isc_spb_options, isc_spb_prp_db_online); });
}

void ServiceImpl::Sweep(const std::string& dbFile) {
  static constexpr const char* kContext = "Service::Sweep";
  RequireAttached(kContext);
  RequireDbFile(kContext, dbFile);
  IISPB request;
  request.Insert(isc_action_svc_repair);
  request.InsertString(isc_spb_dbname, kTextLengthBytes, dbFile);
  // A sweep is a repair request whose only option is the sweep bit.
  request.InsertQuad(isc_spb_options, isc_spb_rpr_sweep_db);
  Start(kContext, request);
  Wait();
}

void ServiceImpl::Repair(const std::string& dbFile, int32_t flags) {
  static constexpr const char* kContext = "Service::Repair";
  RequireAttached(kContext);
  RequireDbFile(kContext, dbFile);
  // Only one mode is chosen, in this precedence: rpValidateFull, then rpValidatePages, then
  // rpMendRecords. rpValidatePages | rpMendRecords gives validation only; with none of the three
  // the call throws.
  int32_t options = 0;
  if ((flags & FBC::rpValidateFull) != 0) {
    options = kRepairValidateFull;
  } else if ((flags & FBC::rpValidatePages) != 0) {
    options = isc_spb_rpr_validate_db;
  } else if ((flags & FBC::rpMendRecords) != 0) {
    options = isc_spb_rpr_mend_db;
  } else {
    throw LogicExceptionImpl(kContext, "One of rpMendRecords, rpValidatePages, rpValidateFull is required.");
  }
  options |= OptionsOf(kRepairExtras, flags);
  IISPB request;
  request.Insert(isc_action_svc_repair);
  request.InsertString(isc_spb_dbname, kTextLengthBytes, dbFile);
  request.InsertQuad(isc_spb_options, options);
  Start(kContext, request);
  Wait();
}

// Starts the backup without waiting; its output is left for the caller to read through
// NextOutputLine or Wait.
void ServiceImpl::Backup(const std::string& dbFile, const std::string& backupFile, int32_t flags) {
  static constexpr const char* kContext = "Service::Backup";
  RequireAttached(kContext);
  RequireDbFile(kContext, dbFile);
  if (backupFile.empty()) {
    throw LogicExceptionImpl(kContext, "Backup file must be specified.");
  }
  IISPB request;
  request.Insert(isc_action_svc_backup);
  request.InsertString(isc_spb_dbname, kTextLengthBytes, dbFile);
  request.InsertString(isc_spb_bkp_file, kTextLengthBytes, backupFile);
  if ((flags & FBC::brVerbose) != 0) {
    request.Insert(isc_spb_verbose);
  }
  // The options item is left out when no flag maps to an option.
  InsertNumberIfAny(request, isc_spb_options, OptionsOf(kBackupOptions, flags));
  Start(kContext, request);
}

// Like Backup, starts the restore without waiting for its output.
void ServiceImpl::Restore(const std::string& backupFile, const std::string& dbFile, int32_t pageSize,
                          int32_t flags) {
  static constexpr const char* kContext = "Service::Restore";
  RequireAttached(kContext);
  if (backupFile.empty()) {
    throw LogicExceptionImpl(kContext, "Backup file must be specified.");
  }
  RequireDbFile(kContext, dbFile);
  IISPB request;
  request.Insert(isc_action_svc_restore);
  request.InsertString(isc_spb_bkp_file, kTextLengthBytes, backupFile);
  request.InsertString(isc_spb_dbname, kTextLengthBytes, dbFile);
  if ((flags & FBC::brVerbose) != 0) {
    request.Insert(isc_spb_verbose);
  }
  // A page size of 0 is not sent.
  InsertNumberIfAny(request, isc_spb_res_page_size, pageSize);
  // Exactly one of replace or create is always sent, so the options item is present even when
  // `flags` is 0.
  const int32_t mode = (flags & FBC::brReplace) != 0 ? isc_spb_res_replace : isc_spb_res_create;
  request.InsertQuad(isc_spb_options, mode | OptionsOf(kRestoreOptions, flags));
  Start(kContext, request);
}

// One line of the running request's output; an empty line means the output has ended.
void ServiceImpl::ReadLine(const char* context, std::string& line) {
  RB answer(kLineAnswerBytes);
  Query(context, isc_info_svc_line, answer);
  answer.GetString(isc_info_svc_line, line);
}

// Returns null once the output has ended; otherwise a pointer into m_outputLine, which the next
// call overwrites.
const char* ServiceImpl::NextOutputLine() {
  static constexpr const char* kContext = "ServiceImpl::Wait";
  RequireAttached(kContext);
  ReadLine(kContext, m_outputLine);
  return m_outputLine.empty() ? nullptr : m_outputLine.c_str();
}

// Reads and discards output lines until an empty one, pausing 1 ms before each query, so a started
// request has finished when this returns.
void ServiceImpl::Wait() {
  static constexpr const char* kContext = "ServiceImpl::Wait";
  RequireAttached(kContext);
  std::string line;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ReadLine(kContext, line);
  } while (!line.empty());
}

}  // namespace fbc_internals
