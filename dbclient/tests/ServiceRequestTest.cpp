// The service manager's requests and answers against a scripted client library: the bytes of every request, the
// refusals that send nothing, the users answer and the attachment's states.
#include "dbclient/FBCServiceFactory.h"
#include "dbclient/FBCSQLException.h"
#include "dbclient/ServiceImpl_p.h"
#include "dbclient/tests/EngineAccess.h"
#include "dbclient/tests/ErrorText.h"
#include "dbclient/values/FBCLogicException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using fbc_internals::GDS;
using Bytes = std::vector<uint8_t>;

namespace {

// Handle value the fake attach writes and every other fake checks with EXPECT_EQ. It is nonzero,
// so the fake detach setting it to 0 shows up as a change.
constexpr isc_svc_handle kFakeHandle = 77;

// What the scripted library was asked, and what it answers.
struct Script {
  // Copied with the byte count FakeAttach is given, so the test sees exactly the bytes sent.
  // Nothing here relies on a terminating zero.
  std::string attachName;
  Bytes attachBuffer;
  // Makes FakeAttach return a network error, but only after it has recorded the call and written
  // kFakeHandle. This lets a test check that a refused attach still leaves no attachment.
  bool attachFails = false;
  bool startFails = false;
  // Number of coming starts to answer with isc_svc_in_use. Each busy answer takes one off, and
  // once it reaches 0 the starts succeed again.
  int busyStarts = 0;
  bool detachFails = false;
  int detachCalls = 0;
  // Every start buffer in call order, including starts that failed or were answered busy. Tests
  // count retries from its size.
  std::vector<Bytes> starts;
  // The one item of each query in call order. A test counts the isc_info_svc_line entries to tell
  // whether a request waited for output.
  std::vector<uint8_t> queryItems;
  // Users answer pieces, handed out front first, one per users query.
  std::deque<Bytes> usersChunks;
  std::deque<std::string> lines;
};

// A global, because the fakes are plain function pointers with nowhere to carry state. SetUp
// replaces it with a fresh Script before each test.
Script g_script;

// Fills the three status slots for success: the gds argument marker, error code 0, then the end
// marker.
void ClearStatus(ISC_STATUS* status) {
  status[0] = isc_arg_gds;
  status[1] = 0;
  status[2] = isc_arg_end;
}

// Records the name and parameter buffer and writes the handle before looking at attachFails. A
// refused attach therefore still leaves kFakeHandle in the caller's handle.
ISC_STATUS FakeAttach(ISC_STATUS* status, unsigned short nameBytes, const ISC_SCHAR* name, isc_svc_handle* handle,
                      unsigned short spbBytes, const ISC_SCHAR* spb) {
  g_script.attachName.assign(name, nameBytes);
  g_script.attachBuffer.assign(spb, spb + spbBytes);
  *handle = kFakeHandle;
  if (g_script.attachFails) {
    return FailAsNetworkError(status);
  }
  ClearStatus(status);
  return 0;
}

// Counts every call, failing ones too. On failure the handle keeps kFakeHandle, and only a
// successful detach zeroes it.
ISC_STATUS FakeDetach(ISC_STATUS* status, isc_svc_handle* handle) {
  ++g_script.detachCalls;
  EXPECT_EQ(*handle, kFakeHandle);
  if (g_script.detachFails) {
    return FailAsNetworkError(status);
  }
  *handle = 0;
  ClearStatus(status);
  return 0;
}

// The buffer is recorded before either failure is checked, so failed and busy starts are counted
// too. startFails is checked first, so a network error is reported even while busyStarts is still
// above 0.
ISC_STATUS FakeStart(ISC_STATUS* status, isc_svc_handle* handle, isc_resv_handle*, unsigned short bytes,
                     const ISC_SCHAR* request) {
  EXPECT_EQ(*handle, kFakeHandle);
  g_script.starts.emplace_back(request, request + bytes);
  if (g_script.startFails) {
    return FailAsNetworkError(status);
  }
  if (g_script.busyStarts > 0) {
    --g_script.busyStarts;
    status[0] = isc_arg_gds;
    status[1] = isc_svc_in_use;
    status[2] = isc_arg_end;
    // Returns the same code it put in status[1], as a failing library call does.
    return status[1];
  }
  ClearStatus(status);
  return 0;
}

// Answers the users item with the next scripted piece (an empty piece once they run out) and the line item with
// the next scripted line (an empty line once they run out).
ISC_STATUS FakeQuery(ISC_STATUS* status, isc_svc_handle* handle, isc_resv_handle*, unsigned short, const ISC_SCHAR*,
                     unsigned short itemBytes, const ISC_SCHAR* items, unsigned short answerBytes,
                     ISC_SCHAR* answer) {
  EXPECT_EQ(*handle, kFakeHandle);
  // The service asks for exactly one item per query, which is why only items[0] is read.
  EXPECT_EQ(itemBytes, 1);
  const auto item = static_cast<uint8_t>(items[0]);
  g_script.queryItems.push_back(item);
  Bytes reply;
  if (item == isc_info_svc_get_users && !g_script.usersChunks.empty()) {
    reply = g_script.usersChunks.front();
    g_script.usersChunks.pop_front();
  } else {
    std::string value;
    if (item == isc_info_svc_line && !g_script.lines.empty()) {
      value = g_script.lines.front();
      g_script.lines.pop_front();
    } else if (item == isc_info_svc_server_version) {
      value = "LI-V3.0 scripted";
    }
    // Layout: item tag, a two-byte length with the low byte first, the value, then the end tag.
    // For example, the line "one" gives item, 3, 0, 'o', 'n', 'e', end.
    reply = {item, static_cast<uint8_t>(value.size()), static_cast<uint8_t>(value.size() >> 8)};
    reply.insert(reply.end(), value.begin(), value.end());
    reply.push_back(isc_info_end);
  }
  // The reply must fit the caller's buffer. The copy is clamped to answerBytes, so the failed
  // expectation is reported and the copy stays within the buffer.
  EXPECT_LE(reply.size(), answerBytes);
  std::memcpy(answer, reply.data(), std::min<size_t>(reply.size(), answerBytes));
  ClearStatus(status);
  return 0;
}

// A users answer piece: the item, its two-byte length, the bytes, the end tag.
Bytes UsersChunk(const Bytes& data) {
  // Same layout as the line replies in FakeQuery. An empty piece is item, 0, 0, end, which the
  // service reads as the end of the users answer.
  Bytes chunk{isc_info_svc_get_users, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)};
  chunk.insert(chunk.end(), data.begin(), data.end());
  chunk.push_back(isc_info_end);
  return chunk;
}

// Unlike UsersChunk, it adds no end tag, so several items can be joined into one answer.
// TextItem(7, "ANN") is the 6 bytes 7, 3, 0, 'A', 'N', 'N'.
Bytes TextItem(uint8_t tag, const std::string& text) {
  Bytes item{tag, static_cast<uint8_t>(text.size()), static_cast<uint8_t>(text.size() >> 8)};
  item.insert(item.end(), text.begin(), text.end());
  return item;
}

// A number item has no length bytes: the tag, then four value bytes with the low byte first. For
// example, 300 gives tag, 44, 1, 0, 0, and 0xFFFFFFFE gives tag, 0xFE, 0xFF, 0xFF, 0xFF.
Bytes NumberItem(uint8_t tag, uint32_t value) {
  return {tag, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// The four hooks pair the attach, detach, start and query entry points of GDS with the fakes
// above. Every test in this file sees the service's library calls only through g_script.
class ScriptedService : public ::testing::Test {
 protected:
  void SetUp() override { g_script = Script(); }

  // Clears queryItems after Connect so that later counts hold only the queries of the request
  // under test. attachName, attachBuffer and starts are left as they are, and callers clear them
  // as needed.
  FBC::Service Attached(const std::string& server = "db.example") {
    FBC::Service service = FBC::ServiceFactory(server, "SYSDBA", "pondlarix");
    service->Connect();
    g_script.queryItems.clear();
    return service;
  }

  // Declared before the hooks, so it is already bound when their initializers read its entry
  // points.
  GDS& m_gds = GDS::Call();
  EntryPointHook<decltype(GDS::isc_service_attach)> m_attach{m_gds.isc_service_attach, &FakeAttach};
  EntryPointHook<decltype(GDS::isc_service_detach)> m_detach{m_gds.isc_service_detach, &FakeDetach};
  EntryPointHook<decltype(GDS::isc_service_start)> m_start{m_gds.isc_service_start, &FakeStart};
  EntryPointHook<decltype(GDS::isc_service_query)> m_query{m_gds.isc_service_query, &FakeQuery};
};

FBC::User MakeUser(std::string name, std::string password, std::string first, std::string middle, std::string last,
                   int32_t userId, int32_t groupId) {
  FBC::User user;
  user.userName = std::move(name);
  user.password = std::move(password);
  user.firstName = std::move(first);
  user.middleName = std::move(middle);
  user.lastName = std::move(last);
  user.userId = userId;
  user.groupId = groupId;
  return user;
}

// One request to check. call runs against a freshly attached service. expected is the exact start
// buffer. waits says whether the request reads output lines (queries isc_info_svc_line) before
// returning.
struct RequestCase {
  const char* name;
  std::function<void(FBC::IService&)> call;
  Bytes expected;
  bool waits;
};

// dbFile "db" as it goes into every database request: item 106, length 2, the name.
#define DB_ITEM 106, 2, 0, 'd', 'b'

// Numbers in the buffers go out as four bytes with the low byte first. Group id 258 becomes 2, 1,
// 0, 0, page buffers 0x10203 become 3, 2, 1, 0, and a 300 s timeout becomes 44, 1, 0, 0. Empty
// names, empty passwords and zero user or group ids are left out. A zero sweep interval is still
// sent. An unknown shutdown mode sends only the database item. When several of the main repair
// flags are given, only one bit reaches the options.
const RequestCase kRequestCases[] = {
    {"AddUserAllFields",
     [](FBC::IService& s) { s.AddUser(MakeUser("ANN", "pw", "Ann", "B", "Cole", 5, 258)); },
     {4, 7, 3, 0, 'A', 'N', 'N', 8, 2, 0, 'p', 'w', 10, 3, 0, 'A', 'n', 'n', 11, 1, 0, 'B', 12, 4, 0, 'C', 'o', 'l',
      'e', 5, 5, 0, 0, 0, 6, 2, 1, 0, 0},
     true},
    {"AddUserLeavesOutEmptyNamesAndZeroIds",
     [](FBC::IService& s) { s.AddUser(MakeUser("ANN", "pw", "", "", "Cole", 0, 0)); },
     {4, 7, 3, 0, 'A', 'N', 'N', 8, 2, 0, 'p', 'w', 12, 4, 0, 'C', 'o', 'l', 'e'},
     true},
    {"ModifyUserWithoutPassword",
     [](FBC::IService& s) { s.ModifyUser(MakeUser("ANN", "", "Jo", "", "", 0, 3)); },
     {6, 7, 3, 0, 'A', 'N', 'N', 10, 2, 0, 'J', 'o', 6, 3, 0, 0, 0},
     true},
    {"ModifyUserPassword",
     [](FBC::IService& s) { s.ModifyUser(MakeUser("ANN", "new", "", "", "", 0, 0)); },
     {6, 7, 3, 0, 'A', 'N', 'N', 8, 3, 0, 'n', 'e', 'w'},
     true},
    {"RemoveUser", [](FBC::IService& s) { s.RemoveUser("ANN"); }, {5, 7, 3, 0, 'A', 'N', 'N'}, true},
    {"GetUser",
     [](FBC::IService& s) {
       // GetUser sends the user name item after the action byte and does not wait. Its answer
       // comes through a users query instead.
       FBC::User user;
       user.userName = "ANN";
       s.GetUser(user);
     },
     {7, 7, 3, 0, 'A', 'N', 'N'},
     false},
    {"GetUsers",
     [](FBC::IService& s) {
       // GetUsers sends the bare action byte with no name item.
       std::vector<FBC::User> users;
       s.GetUsers(users);
     },
     {7},
     false},
    {"SetPageBuffers", [](FBC::IService& s) { s.SetPageBuffers("db", 0x10203); }, {8, DB_ITEM, 5, 3, 2, 1, 0}, true},
    {"SetSweepInterval", [](FBC::IService& s) { s.SetSweepInterval("db", 0); }, {8, DB_ITEM, 6, 0, 0, 0, 0}, true},
    {"SetSyncWriteOn", [](FBC::IService& s) { s.SetSyncWrite("db", true); }, {8, DB_ITEM, 12, 38}, true},
    {"SetSyncWriteOff", [](FBC::IService& s) { s.SetSyncWrite("db", false); }, {8, DB_ITEM, 12, 37}, true},
    {"SetReadOnly", [](FBC::IService& s) { s.SetReadOnly("db", true); }, {8, DB_ITEM, 13, 39}, true},
    {"SetReadWrite", [](FBC::IService& s) { s.SetReadOnly("db", false); }, {8, DB_ITEM, 13, 40}, true},
    {"SetReserveSpace", [](FBC::IService& s) { s.SetReserveSpace("db", true); }, {8, DB_ITEM, 11, 36}, true},
    {"SetUseFullSpace", [](FBC::IService& s) { s.SetReserveSpace("db", false); }, {8, DB_ITEM, 11, 35}, true},
    {"ShutdownForced", [](FBC::IService& s) { s.Shutdown("db", FBC::smForced, 30); }, {8, DB_ITEM, 7, 30, 0, 0, 0},
     true},
    {"ShutdownDenyTransactions", [](FBC::IService& s) { s.Shutdown("db", FBC::smDenyTransactions, 5); },
     {8, DB_ITEM, 10, 5, 0, 0, 0}, true},
    {"ShutdownDenyAttachments", [](FBC::IService& s) { s.Shutdown("db", FBC::smDenyAttachments, 300); },
     {8, DB_ITEM, 9, 44, 1, 0, 0}, true},
    {"ShutdownUnknownMode", [](FBC::IService& s) { s.Shutdown("db", 7, 30); }, {8, DB_ITEM}, true},
    {"Restart", [](FBC::IService& s) { s.Restart("db"); }, {8, DB_ITEM, 108, 0, 2, 0, 0}, true},
    {"Sweep", [](FBC::IService& s) { s.Sweep("db"); }, {3, DB_ITEM, 108, 2, 0, 0, 0}, true},
    {"RepairFullWinsOverPages", [](FBC::IService& s) { s.Repair("db", FBC::rpValidatePages | FBC::rpValidateFull); },
     {3, DB_ITEM, 108, 129, 0, 0, 0}, true},
    {"RepairPagesWinsOverMend",
     [](FBC::IService& s) { s.Repair("db", FBC::rpMendRecords | FBC::rpValidatePages | FBC::rpCheckDatabase); },
     {3, DB_ITEM, 108, 1 | 16, 0, 0, 0}, true},
    {"RepairMendWithExtras",
     [](FBC::IService& s) { s.Repair("db", FBC::rpMendRecords | FBC::rpIgnoreChecksums | FBC::rpKillShadows); },
     {3, DB_ITEM, 108, 4 | 32 | 64, 0, 0, 0}, true},
    {"BackupPlain", [](FBC::IService& s) { s.Backup("db", "b.fbk", 0); },
     {1, DB_ITEM, 5, 5, 0, 'b', '.', 'f', 'b', 'k'}, false},
    {"BackupVerboseWithOptions",
     [](FBC::IService& s) {
       // The seven flags give the 107 item plus one options item. With brVerbose alone (next case)
       // the options item is left out entirely.
       s.Backup("db", "b", FBC::brVerbose | FBC::brIgnoreChecksums | FBC::brIgnoreLimbo | FBC::brMetadataOnly |
                               FBC::brNoGarbageCollect | FBC::brNonTransportable | FBC::brConvertExtTables);
     },
     {1, DB_ITEM, 5, 1, 0, 'b', 107, 108, 1 | 2 | 4 | 8 | 32 | 64, 0, 0, 0}, false},
    {"BackupVerboseOnlySendsNoOptions", [](FBC::IService& s) { s.Backup("db", "b", FBC::brVerbose); },
     {1, DB_ITEM, 5, 1, 0, 'b', 107}, false},
    {"RestoreCreates", [](FBC::IService& s) { s.Restore("b", "db", 0, 0); },
     {2, 5, 1, 0, 'b', DB_ITEM, 108, 0x00, 0x20, 0, 0}, false},
    {"RestoreReplacesWithPageSize",
     [](FBC::IService& s) { s.Restore("b", "db", 4096, FBC::brReplace | FBC::brVerbose); },
     {2, 5, 1, 0, 'b', DB_ITEM, 107, 10, 0x00, 0x10, 0, 0, 108, 0x00, 0x10, 0, 0}, false},
    {"RestoreOptions",
     [](FBC::IService& s) {
       // Without brReplace the restore options carry 0x20. The case before it, with brReplace,
       // carries 0x10 there instead and puts page size 4096 as 0x00, 0x10, 0, 0 under item 10.
       s.Restore("b", "db", 0, FBC::brDeactivateIndexes | FBC::brNoShadow | FBC::brNoValidity | FBC::brPerTableCommit |
                                   FBC::brUseAllSpace);
     },
     {2, 5, 1, 0, 'b', DB_ITEM, 108, 0x00, 0x20 | 0x01 | 0x02 | 0x04 | 0x08 | 0x40, 0, 0}, false},
};

#undef DB_ITEM

}  // namespace

TEST_F(ScriptedService, AttachBufferAndServiceName) {
  FBC::Service remote = Attached("db.example");
  // A named server is joined to the service manager name with a colon.
  EXPECT_EQ(g_script.attachName, "db.example:service_mgr");
  // The server gets the probe time of the 15 s bound (2 s) to take the connection.
  EXPECT_EQ(g_script.attachBuffer, (Bytes{2, 2, 28, 6, 'S', 'Y', 'S', 'D', 'B', 'A', 29, 9, 'p', 'o', 'n', 'd', 'l',
                                          'a', 'r', 'i', 'x', 57, 4, 2, 0, 0, 0}));
  EXPECT_TRUE(remote->IsAttached());

  // An empty server name attaches locally. The name has no host prefix, and the buffer ends after
  // the password without the 57 item the remote attach carries. Each account item has a one-byte
  // length: 6 for SYSDBA, 9 for the password.
  FBC::Service local = Attached("");
  EXPECT_EQ(g_script.attachName, "service_mgr");
  EXPECT_EQ(g_script.attachBuffer, (Bytes{2, 2, 28, 6, 'S', 'Y', 'S', 'D', 'B', 'A', 29, 9, 'p', 'o', 'n', 'd', 'l',
                                          'a', 'r', 'i', 'x'}));
}

TEST_F(ScriptedService, RequestBuffers) {
  // Each case gets its own attachment. Reassigning service releases the previous one, and starts
  // is cleared because Attached does not clear it.
  for (const RequestCase& request : kRequestCases) {
    SCOPED_TRACE(request.name);
    FBC::Service service = Attached();
    g_script.starts.clear();
    request.call(*service.get());
    ASSERT_EQ(g_script.starts.size(), 1u);
    EXPECT_EQ(g_script.starts[0], request.expected);
    // A request counts as having waited if any line query was made. The fake's empty line ends
    // that wait.
    const bool waited = std::count(g_script.queryItems.begin(), g_script.queryItems.end(), isc_info_svc_line) > 0;
    EXPECT_EQ(waited, request.waits);
  }
}

TEST_F(ScriptedService, WaitReadsLinesUntilTheServiceHasNoMore) {
  FBC::Service service = Attached();
  g_script.lines = {"one", "two", "three"};
  // The three scripted lines are read and then the fake's empty line ends the wait, so four line
  // queries are made in all.
  service->SetSweepInterval("db", 1);
  EXPECT_TRUE(g_script.lines.empty());
  EXPECT_EQ(std::count(g_script.queryItems.begin(), g_script.queryItems.end(), isc_info_svc_line), 4);

  g_script.lines = {"gbak: line 1", "gbak: line 2"};
  // Backup does not wait, so both lines stay queued for NextOutputLine. After the empty line it
  // returns nullptr.
  service->Backup("db", "b", FBC::brVerbose);
  EXPECT_STREQ(service->NextOutputLine(), "gbak: line 1");
  EXPECT_STREQ(service->NextOutputLine(), "gbak: line 2");
  EXPECT_EQ(service->NextOutputLine(), nullptr);

  std::string version;
  // Answered from the fake's fixed isc_info_svc_server_version value.
  service->GetVersion(version);
  EXPECT_EQ(version, "LI-V3.0 scripted");
}

TEST_F(ScriptedService, RefusedArgumentsSendNothing) {
  using Call = std::function<void(FBC::IService&)>;
  // Backup checks the database file before the backup file, and Restore checks them in the
  // opposite order. A repair needs one of the three main flags, so rpCheckDatabase and
  // rpKillShadows alone are refused.
  const char* const noUser = "Username required.";
  const char* const noFile = "Main database file must be specified.";
  const char* const noBackup = "Backup file must be specified.";
  const char* const noRepair = "One of rpMendRecords, rpValidatePages, rpValidateFull is required.";
  const struct {
    const char* context;
    const char* message;
    Call call;
  } cases[] = {
      {"Service::AddUser", noUser, [](FBC::IService& s) { s.AddUser(MakeUser("", "pw", "", "", "", 0, 0)); }},
      {"Service::AddUser", "Password required.",
       [](FBC::IService& s) { s.AddUser(MakeUser("A", "", "", "", "", 0, 0)); }},
      {"Service::ModifyUser", noUser, [](FBC::IService& s) { s.ModifyUser(FBC::User()); }},
      {"Service::RemoveUser", noUser, [](FBC::IService& s) { s.RemoveUser(""); }},
      {"Service::GetUser", noUser,
       [](FBC::IService& s) {
         FBC::User user;
         s.GetUser(user);
       }},
      {"Service::SetPageBuffers", noFile, [](FBC::IService& s) { s.SetPageBuffers("", 1); }},
      {"Service::SetSweepInterval", noFile, [](FBC::IService& s) { s.SetSweepInterval("", 1); }},
      {"Service::SetSyncWrite", noFile, [](FBC::IService& s) { s.SetSyncWrite("", true); }},
      {"Service::SetReadOnly", noFile, [](FBC::IService& s) { s.SetReadOnly("", true); }},
      {"Service::SetReserveSpace", noFile, [](FBC::IService& s) { s.SetReserveSpace("", true); }},
      {"Service::Shutdown", noFile, [](FBC::IService& s) { s.Shutdown("", 0, 0); }},
      {"Service::Restart", noFile, [](FBC::IService& s) { s.Restart(""); }},
      {"Service::Sweep", noFile, [](FBC::IService& s) { s.Sweep(""); }},
      {"Service::Repair", noFile, [](FBC::IService& s) { s.Repair("", FBC::rpValidateFull); }},
      {"Service::Repair", noRepair, [](FBC::IService& s) { s.Repair("db", 0); }},
      {"Service::Repair", noRepair,
       [](FBC::IService& s) { s.Repair("db", FBC::rpCheckDatabase | FBC::rpKillShadows); }},
      {"Service::Backup", noFile, [](FBC::IService& s) { s.Backup("", "b", 0); }},
      {"Service::Backup", noBackup, [](FBC::IService& s) { s.Backup("db", "", 0); }},
      {"Service::Restore", noBackup, [](FBC::IService& s) { s.Restore("", "db", 0, 0); }},
      {"Service::Restore", noFile, [](FBC::IService& s) { s.Restore("b", "", 0, 0); }},
  };
  FBC::Service service = Attached();
  for (const auto& refused : cases) {
    SCOPED_TRACE(std::string(refused.context) + " " + refused.message);
    // Compares the error text with the expected logic message for that context. Each call runs on
    // the same attached service.
    EXPECT_EQ(ErrorOf([&] { refused.call(*service.get()); }), LogicText(refused.context, refused.message));
  }
  // No start and no query was made, so each refusal happened before anything reached the library.
  // The attachment also survives all of them.
  EXPECT_TRUE(g_script.starts.empty());
  EXPECT_TRUE(g_script.queryItems.empty());
  EXPECT_TRUE(service->IsAttached());
}

TEST_F(ScriptedService, EveryRequestNeedsTheAttachment) {
  const struct {
    const char* context;
    std::function<void(FBC::IService&)> call;
  } cases[] = {
      {"Service::GetVersion",
       [](FBC::IService& s) {
         std::string version;
         s.GetVersion(version);
       }},
      {"Service::AddUser", [](FBC::IService& s) { s.AddUser(MakeUser("A", "pw", "", "", "", 0, 0)); }},
      {"Service::GetUser",
       [](FBC::IService& s) {
         FBC::User user;
         user.userName = "A";
         s.GetUser(user);
       }},
      {"Service::GetUsers",
       [](FBC::IService& s) {
         std::vector<FBC::User> users;
         s.GetUsers(users);
       }},
      {"Service::ModifyUser", [](FBC::IService& s) { s.ModifyUser(MakeUser("A", "", "", "", "", 0, 0)); }},
      {"Service::RemoveUser", [](FBC::IService& s) { s.RemoveUser("A"); }},
      {"Service::SetPageBuffers", [](FBC::IService& s) { s.SetPageBuffers("db", 1); }},
      {"Service::SetSweepInterval", [](FBC::IService& s) { s.SetSweepInterval("db", 1); }},
      {"Service::SetSyncWrite", [](FBC::IService& s) { s.SetSyncWrite("db", true); }},
      {"Service::SetReadOnly", [](FBC::IService& s) { s.SetReadOnly("db", true); }},
      {"Service::SetReserveSpace", [](FBC::IService& s) { s.SetReserveSpace("db", true); }},
      {"Service::Shutdown", [](FBC::IService& s) { s.Shutdown("db", 0, 0); }},
      {"Service::Restart", [](FBC::IService& s) { s.Restart("db"); }},
      {"Service::Sweep", [](FBC::IService& s) { s.Sweep("db"); }},
      {"Service::Repair", [](FBC::IService& s) { s.Repair("db", FBC::rpValidateFull); }},
      {"Service::Backup", [](FBC::IService& s) { s.Backup("db", "b", 0); }},
      {"Service::Restore", [](FBC::IService& s) { s.Restore("b", "db", 0, 0); }},
      {"ServiceImpl::Wait", [](FBC::IService& s) { s.Wait(); }},
      {"ServiceImpl::Wait", [](FBC::IService& s) { s.NextOutputLine(); }},
  };
  // Never connected, so every request must be refused. Wait and NextOutputLine both report under
  // the ServiceImpl::Wait context.
  FBC::Service service = FBC::ServiceFactory("db.example", "SYSDBA", "pondlarix");
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.context);
    EXPECT_EQ(ErrorOf([&] { refused.call(*service.get()); }), LogicText(refused.context, "Service is not connected."));
  }
  EXPECT_TRUE(g_script.starts.empty());
  EXPECT_TRUE(g_script.queryItems.empty());
}

TEST_F(ScriptedService, ConnectRefusesMissingOrOversizedAccountBeforeSending) {
  const struct {
    std::string user;
    std::string password;
    std::string expected;
  } cases[] = {
      {"", "pondlarix", LogicText("Service::Connect", "Unspecified user name.")},
      {"SYSDBA", "", LogicText("Service::Connect", "Unspecified user password.")},
      {"SYSDBA", std::string(256, 'p'),
       LogicText("Service::Connect", "user name of 6 bytes and password of 256 bytes: at most 255 bytes each")},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.expected);
    FBC::Service service = FBC::ServiceFactory("db.example", refused.user, refused.password);
    EXPECT_EQ(ErrorOf([&] { service->Connect(); }), refused.expected);
    EXPECT_FALSE(service->IsAttached());
  }
  // attachName stays empty only if FakeAttach was never called, so all three refusals happen
  // before attaching.
  EXPECT_TRUE(g_script.attachName.empty());
}

TEST_F(ScriptedService, AttachmentStates) {
  // A second Connect does nothing.
  FBC::Service service = Attached();
  g_script.attachName.clear();
  service->Connect();
  EXPECT_TRUE(g_script.attachName.empty());

  // A failed start keeps the attachment.
  g_script.startFails = true;
  try {
    // FakeStart reports a network error here, not isc_svc_in_use, so the service makes only one
    // start.
    service->Sweep("db");
    FAIL() << "the failed start was not reported";
  } catch (const FBC::SQLException& error) {
    EXPECT_STREQ(error.Context(), "Service::Sweep");
    EXPECT_EQ(error.EngineCode(), isc_network_error);
  }
  EXPECT_EQ(g_script.starts.size(), 1u) << "only a busy session is asked again";
  EXPECT_TRUE(service->IsAttached());

  // A failed detach still leaves the object not attached, so a second Disconnect sends nothing.
  g_script.detachFails = true;
  // The failed detach is reported, yet the object counts as not attached. The second Disconnect
  // therefore never reaches FakeDetach, and the count stays at 1.
  EXPECT_THROW(service->Disconnect(), FBC::SQLException);
  EXPECT_FALSE(service->IsAttached());
  service->Disconnect();
  EXPECT_EQ(g_script.detachCalls, 1);

  // A refused attach drops the handle the library wrote.
  g_script.attachFails = true;
  FBC::Service refused = FBC::ServiceFactory("db.example", "SYSDBA", "pondlarix");
  // FakeAttach wrote kFakeHandle before failing, so IsAttached being false shows the written
  // handle was dropped.
  EXPECT_THROW(refused->Connect(), FBC::SQLException);
  EXPECT_FALSE(refused->IsAttached());
}

TEST_F(ScriptedService, BusySessionIsAskedAgainForAWhile) {
  FBC::Service service = Attached();
  // Three retries allow four starts in all: the first try plus three more.
  static_cast<fbc_internals::ServiceImpl*>(service.get())->SetBusyRetries(3);

  // Busy for a moment, as after a failed request: the request goes through.
  g_script.busyStarts = 3;
  service->Sweep("db");
  // Three busy answers use up busyStarts, and the fourth start succeeds. Every retry resends the
  // same buffer.
  ASSERT_EQ(g_script.starts.size(), 4u);
  EXPECT_EQ(g_script.starts.front(), g_script.starts.back());

  // Busy for good: the server's refusal comes out.
  g_script.starts.clear();
  g_script.busyStarts = 100;
  try {
    service->Sweep("db");
    FAIL() << "the busy session was not reported";
  } catch (const FBC::SQLException& error) {
    EXPECT_STREQ(error.Context(), "Service::Sweep");
    EXPECT_EQ(error.EngineCode(), isc_svc_in_use);
  }
  // With 100 busy answers queued the service stops after four starts. It reports the
  // isc_svc_in_use code FakeStart put in the status, and the attachment is kept.
  EXPECT_EQ(g_script.starts.size(), 4u);
  EXPECT_TRUE(service->IsAttached());
}

TEST_F(ScriptedService, ReleasingTheLastHandleDetaches) {
  FBC::Service service = Attached();
  // Releasing the only handle detaches without an explicit Disconnect.
  service.clear();
  EXPECT_EQ(g_script.detachCalls, 1);

  // A detach error in the destructor is swallowed.
  g_script.detachFails = true;
  service = Attached();
  // FakeDetach fails this time, yet clear() lets no exception out and the detach is still counted.
  service.clear();
  EXPECT_EQ(g_script.detachCalls, 2);
}

TEST_F(ScriptedService, UnknownUserEmptiesTheRecord) {
  FBC::Service service = Attached();
  // The empty piece is item, 0, 0, end. GetUser then clears every field of the record, the user
  // name included.
  g_script.usersChunks = {UsersChunk({})};
  FBC::User user = MakeUser("GHOST", "pw", "first", "middle", "last", 4, 5);
  service->GetUser(user);
  EXPECT_EQ(user.userName, "");
  EXPECT_EQ(user.password, "");
  EXPECT_EQ(user.firstName, "");
  EXPECT_EQ(user.middleName, "");
  EXPECT_EQ(user.lastName, "");
  EXPECT_EQ(user.userId, 0);
  EXPECT_EQ(user.groupId, 0);
}

TEST_F(ScriptedService, UsersAnswerSplitAcrossPiecesIsReadWhole) {
  // Two users: SYSDBA with an empty first name and zero ids, then ANN. The unread tag 9 text and
  // tag 13 number must not stop the parse. 0xFFFFFFFE read as a signed 32-bit id is -2.
  const Bytes answer = Concat({TextItem(7, "SYSDBA"), TextItem(10, ""), NumberItem(5, 0), NumberItem(6, 0),
                               TextItem(7, "ANN"), TextItem(8, "secret"), TextItem(10, "Ann"), TextItem(11, "B"),
                               TextItem(12, "Cole"), NumberItem(13, 1), TextItem(9, "skipped"),
                               NumberItem(5, 0xFFFFFFFE), NumberItem(6, 300)});
  // Pieces end inside a length, inside a text and inside a number, as the server cuts them.
  FBC::Service service = Attached();
  // The first cut at byte 2 falls between the two length bytes of SYSDBA. The last piece holds the
  // top three of the four bytes of 300. The trailing empty piece ends the answer, and an empty
  // queue afterwards shows every piece was read.
  g_script.usersChunks = {UsersChunk(Bytes(answer.begin(), answer.begin() + 2)),
                          UsersChunk(Bytes(answer.begin() + 2, answer.begin() + 24)),
                          UsersChunk(Bytes(answer.begin() + 24, answer.end() - 3)),
                          UsersChunk(Bytes(answer.end() - 3, answer.end())), UsersChunk({})};
  std::vector<FBC::User> users(2);
  service->GetUsers(users);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].userName, "SYSDBA");
  EXPECT_EQ(users[0].firstName, "");
  EXPECT_EQ(users[1].userName, "ANN");
  EXPECT_EQ(users[1].password, "secret");
  EXPECT_EQ(users[1].firstName, "Ann");
  EXPECT_EQ(users[1].middleName, "B");
  EXPECT_EQ(users[1].lastName, "Cole");
  EXPECT_EQ(users[1].userId, -2);
  EXPECT_EQ(users[1].groupId, 300);
  EXPECT_TRUE(g_script.usersChunks.empty());
}

TEST_F(ScriptedService, MalformedUsersAnswerIsReportedAndKeepsTheCallersList) {
  const struct {
    const char* name;
    Bytes answer;
    std::string expected;
  } cases[] = {
      {"text past the end", Concat({TextItem(7, "ANN"), Bytes{10, 9, 0, 'A'}}),
       LogicText("Service::GetUsers", "users answer: item 10 at byte 6 claims 9 bytes, 1 left")},
      {"number cut short", Concat({TextItem(7, "ANN"), Bytes{5, 1, 0}}),
       LogicText("Service::GetUsers", "users answer: number item 5 at byte 6 has 2 of its 4 bytes")},
      {"length cut short", Bytes{7, 3},
       LogicText("Service::GetUsers", "users answer: item 7 at byte 0 ends before its length")},
  };
  FBC::Service service = Attached();
  for (const auto& malformed : cases) {
    SCOPED_TRACE(malformed.name);
    g_script.usersChunks = {UsersChunk(malformed.answer), UsersChunk({})};
    std::vector<FBC::User> users{MakeUser("KEPT", "", "", "", "", 0, 0)};
    // The parse fails before the caller's list is touched, so the single KEPT entry survives each
    // malformed answer.
    EXPECT_EQ(ErrorOf([&] { service->GetUsers(users); }), malformed.expected);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].userName, "KEPT");
  }

  // An answer that is not the users item at all.
  g_script.usersChunks = {Bytes{isc_info_svc_line, 0, 0, isc_info_end}};
  FBC::User user = MakeUser("KEPT", "", "", "", "", 0, 0);
  try {
    service->GetUser(user);
    FAIL() << "the unexpected answer was accepted";
  } catch (const FBC::SQLException& error) {
    EXPECT_STREQ(error.Context(), "Service::GetUser");
    EXPECT_NE(std::string(error.what()).find("isc_service_query returned unexpected answer"), std::string::npos);
  }
  EXPECT_EQ(user.userName, "KEPT");
}
