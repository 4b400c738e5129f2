// Attaching, creating, querying and dropping databases on the embedded engine.
#include "dbclient/FBCDatabaseFactory.h"
#include "dbclient/FBCSQLException.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/tests/EngineAccess.h"
#include "dbclient/tests/ErrorText.h"
#include "dbclient/values/FBCLogicException.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using fbc_internals::GDS;

namespace {

// Holds the real entry point that CountingDatabaseInfo forwards to; it must be read from the
// loader before the hook replaces it, as the counting test does, or the forward would call null.
decltype(GDS::isc_database_info) g_realDatabaseInfo = nullptr;
int g_databaseInfoCalls = 0;

// Counts each call and then forwards all arguments unchanged, so the attachment behaves normally
// while the test sees how often the engine was asked.
ISC_STATUS CountingDatabaseInfo(ISC_STATUS* status, isc_db_handle* handle, short itemBytes, const ISC_SCHAR* items,
                                short resultBytes, ISC_SCHAR* result) {
  ++g_databaseInfoCalls;
  return g_realDatabaseInfo(status, handle, itemBytes, items, resultBytes, result);
}

// Makes every info request look like a lost connection; a liveness probe through it fails.
ISC_STATUS FailingDatabaseInfo(ISC_STATUS* status, isc_db_handle*, short, const ISC_SCHAR*, short, ISC_SCHAR*) {
  return FailAsNetworkError(status);
}

// The answer ScriptedDatabaseInfo returns, set by the test before the call it scripts.
std::vector<uint8_t> g_infoAnswer;

// Ignores the requested items and copies the scripted answer into the result, cut to the caller's
// buffer size, then reports success with an empty status.
ISC_STATUS ScriptedDatabaseInfo(ISC_STATUS* status, isc_db_handle*, short, const ISC_SCHAR*, short resultBytes,
                                ISC_SCHAR* result) {
  std::memcpy(result, g_infoAnswer.data(), std::min<size_t>(g_infoAnswer.size(), resultBytes));
  status[0] = 1;
  status[1] = 0;
  status[2] = 0;
  return 0;
}

std::string g_attachTarget;
std::vector<uint8_t> g_attachDpb;

// Keeps the connection text and parameter block exactly as the binding sent them, then fails, so
// Connect throws and no real attachment is made.
ISC_STATUS RecordingAttach(ISC_STATUS* status, short targetBytes, const ISC_SCHAR* target, isc_db_handle*,
                           short dpbBytes, const ISC_SCHAR* dpb) {
  g_attachTarget.assign(target, targetBytes);
  g_attachDpb.assign(dpb, dpb + dpbBytes);
  return FailAsNetworkError(status);
}

// A statement, blob or event set as a database sees it; records whether its use was ended.
template <class Link>
struct FakeDependent : Link {
  // Sets the link directly so the fake already points at the database before it is attached to it,
  // as a real dependent would.
  explicit FakeDependent(fbc_internals::DatabaseImpl* database) { this->m_linkedDatabase = database; }
  // Counts how often the database ended this dependent's use, so a test can check which kinds are
  // ended.
  void EndUse() override { ++ended; }
  int ended = 0;
};

using FakeStatement = FakeDependent<fbc_internals::StatementLink>;
using FakeBlob = FakeDependent<fbc_internals::BlobLink>;
using FakeEvents = FakeDependent<fbc_internals::EventsLink>;

}  // namespace

TEST(Database, CreateConnectAndReadInformation) {
  TemporaryDatabase temporary;
  FBC::Database db = temporary.Database();
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(db->GetDialect(), 3);

  int32_t ods = 0, odsMinor = -1, pageSize = 0, pages = 0, buffers = -1, sweep = -1;
  bool forcedWrites = false, reserve = false;
  db->Info(&ods, &odsMinor, &pageSize, &pages, &buffers, &sweep, &forcedWrites, &reserve);
  EXPECT_GE(ods, 12);
  EXPECT_GE(odsMinor, 0);
  EXPECT_TRUE(pageSize == 4096 || pageSize == 8192 || pageSize == 16384 || pageSize == 32768) << pageSize;
  EXPECT_GT(pages, 0);
  EXPECT_GE(buffers, 0);
  EXPECT_GE(sweep, 0);
  EXPECT_TRUE(reserve);
  // Passing null for every output but one shows that each output may be left out.
  db->Info(nullptr, nullptr, &pageSize, nullptr, nullptr, nullptr, nullptr, nullptr);

  int64_t fetches = 0, marks = -1, reads = -1, writes = -1;
  db->Statistics(&fetches, &marks, &reads, &writes);
  EXPECT_GT(fetches, 0);
  EXPECT_GE(marks, 0);

  // Pre-filled so the check proves Users replaces the list rather than appending to it.
  std::vector<std::string> users = {"left over"};
  db->Users(users);
  EXPECT_EQ(users, std::vector<std::string>{"SYSDBA"});
}

TEST(Database, CountsSumTheOperationsOfThisAttachment) {
  TemporaryDatabase temporary;
  {
    FBC::Transaction ddl = FBC::TransactionFactory(temporary.Database(), 0, 0, 0, 0);
    ddl->Start();
    ExecuteSql(temporary.Database(), ddl, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    ddl->Commit();
  }
  // A fresh attachment counts only what this test does with it.
  FBC::Database db = temporary.NewConnection();
  db->Connect();
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 0, 0, 0);
  tr->Start();
  // Three inserts, one update and one delete on this attachment; the expected counts below follow
  // from this list.
  for (const char* sql : {"INSERT INTO T VALUES (1, 10)", "INSERT INTO T VALUES (2, 20)",
                          "INSERT INTO T VALUES (3, 30)", "UPDATE T SET V = 11 WHERE ID = 1",
                          "DELETE FROM T WHERE ID = 2"}) {
    ExecuteSql(db, tr, sql);
  }
  int64_t inserts = -1, updates = -1, deletes = -1, readIdx = -1, readSeq = -1;
  db->Counts(&inserts, &updates, &deletes, &readIdx, &readSeq);
  EXPECT_EQ(inserts, 3);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(deletes, 1);
  // The UPDATE and DELETE each select their row by the primary key, so at least two indexed reads
  // are expected.
  EXPECT_GE(readIdx, 2);
  EXPECT_GE(readSeq, 0);
  // Rolled back so the rows leave nothing behind in the temporary database.
  tr->Rollback();
}

TEST(Database, ConnectToAMissingFileGivesTheEngineText) {
  // The folder does not exist, so the engine fails to open the file rather than finding a damaged
  // one.
  const fs::path missing = fs::temp_directory_path() / "kelvaro-no-such-folder" / "missing.fdb";
  FBC::Database db = FBC::DatabaseFactory("", missing.string(), "SYSDBA", "pondlarix", "", "WIN1251", "");
  try {
    db->Connect();
    FAIL() << "attached a missing file";
  } catch (const FBC::SQLException& e) {
    EXPECT_STREQ(e.Context(), "Database::Connect");
    EXPECT_EQ(e.SqlCode(), -902);
    EXPECT_EQ(e.EngineCode(), isc_io_error);
    const std::string text = e.what();
    const std::string head =
        "*** FBC::SQLException ***\nContext: Database::Connect\nMessage: isc_attach_database failed\n\n"
        "SQL Message : -902\n";
    // The text starts with the binding's context and message, then the SQL code; the engine's own
    // text follows further down.
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    const std::string engine = "\n\nEngine Code    : 335544344\nEngine Message :\nI/O error during \"open\"";
    EXPECT_NE(text.find(engine), std::string::npos) << text;
    EXPECT_NE(text.find(missing.string()), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
  }
  EXPECT_FALSE(db->Connected());
}

TEST(Database, RequestsThatCannotBeMadeAreRefusedWithTheirTexts) {
  // Each object lacks one thing a request needs; the table below pairs each request with the exact
  // refusal text.
  FBC::Database noName = FBC::DatabaseFactory("", "", "SYSDBA", "", "", "", "");
  FBC::Database noUser = FBC::DatabaseFactory("", "/tmp/x.fdb", "", "", "", "", "");
  FBC::Database detached = FBC::DatabaseFactory("", "/tmp/x.fdb", "SYSDBA", "", "", "", "");
  TemporaryDatabase temporary;
  FBC::Database attached = temporary.Database();
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string text;
  };
  const Case cases[] = {
      {"connect without a name", [&] { noName->Connect(); }, LogicText("Database::Connect", "Unspecified database name.")},
      {"connect without a user", [&] { noUser->Connect(); }, LogicText("Database::Connect", "Unspecified user name.")},
      {"create without a name", [&] { noName->Create(3); }, LogicText("Database::Create", "Unspecified database name.")},
      {"create without a user", [&] { noUser->Create(3); }, LogicText("Database::Create", "Unspecified user name.")},
      {"create in dialect 2", [&] { detached->Create(2); }, LogicText("Database::Create", "Only dialects 1 and 3 are supported.")},
      {"create while attached", [&] { attached->Create(3); }, LogicText("Database::Create", "Database is already connected.")},
      {"drop while detached", [&] { noName->Drop(); }, LogicText("Database::Drop", "Database must be connected.")},
      {"info while detached", [&] { noName->Info(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       LogicText("Database::Info", "Database is not connected.")},
      {"statistics while detached", [&] { noName->Statistics(nullptr, nullptr, nullptr, nullptr); },
       LogicText("Database::Statistics", "Database is not connected.")},
      {"counts while detached", [&] { noName->Counts(nullptr, nullptr, nullptr, nullptr, nullptr); },
       LogicText("Database::Counts", "Database is not connected.")},
      {"users while detached", [&] { std::vector<std::string> users; noName->Users(users); },
       LogicText("Database::Users", "Database is not connected.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ErrorOf gives the whole exception text, so a wrong context or message fails the case named
    // by the trace.
    EXPECT_EQ(ErrorOf(c.call), c.text);
  }
  EXPECT_TRUE(attached->Connected());
  // Disconnecting an object that never attached does nothing and throws nothing.
  EXPECT_NO_THROW(noName->Disconnect());
}

TEST(Database, CreateOverAnExistingFileIsAnEngineError) {
  TemporaryDatabase temporary;
  FBC::Database again = temporary.NewConnection();
  // Creating runs a statement through isc_dsql_execute_immediate; an existing file makes that
  // statement fail, and the object stays detached.
  const std::string text = ErrorOf([&] { again->Create(3); });
  // rfind with position 0 checks only whether the text starts with this prefix.
  EXPECT_EQ(text.rfind("*** FBC::SQLException ***\nContext: Database::Create\nMessage: isc_dsql_execute_immediate failed\n\n", 0),
            0u)
      << text;
  EXPECT_FALSE(again->Connected());
}

TEST(Database, CreateQuotesNameUserAndPasswordAndLeavesTheObjectDetached) {
  TemporaryDatabase temporary;
  const std::string path = (temporary.Folder() / "o'brien.fdb").string();
  // Apostrophes in path, user and password show that Create quotes each value; the last argument
  // passes PAGE_SIZE through to the created file.
  FBC::Database db = FBC::DatabaseFactory("", path, "SYS'DBA", "pa'ss", "", "WIN1251", "PAGE_SIZE 8192");
  // Create leaves the object detached, so Connect is needed before Info or Drop.
  db->Create(1);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(db->Connected());
  db->Connect();
  EXPECT_EQ(db->GetDialect(), 1);
  int32_t pageSize = 0;
  db->Info(nullptr, nullptr, &pageSize, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(pageSize, 8192);
  // Drop removes the file and detaches the object.
  db->Drop();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(db->Connected());
}

TEST(Database, ConnectSendsTheConnectionTextAndParameters) {
  GDS& gds = GDS::Call();
  EntryPointHook hook(gds.isc_attach_database, &RecordingAttach);
  struct Case {
    const char* server;
    const char* role;
    const char* charset;
    std::string target;
    std::vector<uint8_t> dpb;
  };
  // Each parameter block is a version byte followed by entries of tag, length and value, for
  // example 2, 'm', 'e' carrying the two-byte user name; empty role and character set add no
  // entries.
  const Case cases[] = {
      {"", "", "", "/data/a.fdb", {1, 28, 2, 'm', 'e', 29, 2, 'p', 'w'}},
      // Through a server, the server gets the probe time of the 15 s bound (2 s) to take the connection.
      {"dbhost", "ADMIN", "WIN1251", "dbhost:/data/a.fdb",
       {1, 28, 2, 'm', 'e', 29, 2, 'p', 'w', 60, 5, 'A', 'D', 'M', 'I', 'N', 48, 7, 'W', 'I', 'N', '1', '2', '5', '1',
        57, 4, 2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    FBC::Database db = FBC::DatabaseFactory(c.server, "/data/a.fdb", "me", "pw", c.role, c.charset, "");
    // RecordingAttach fails, so Connect throws and the object must stay detached.
    EXPECT_THROW(db->Connect(), FBC::SQLException);
    EXPECT_EQ(g_attachTarget, c.target);
    EXPECT_EQ(g_attachDpb, c.dpb);
    EXPECT_FALSE(db->Connected());
  }
}

TEST(Database, UnsupportedOdsOrDialectDropsTheAttachment) {
  TemporaryDatabase temporary;
  struct Case {
    std::vector<uint8_t> answer;
    std::string text;
  };
  // Each answer lists items as a tag, a two-byte little-endian length and the value, ending with
  // 1; the first case reports ODS 9, the second dialect 2.
  const Case cases[] = {
      {{32, 1, 0, 9, 62, 1, 0, 3, 1},
       LogicText("Database::Connect", "Unsupported Server : wrong ODS version (9), at least '10' required.")},
      {{32, 1, 0, 12, 62, 1, 0, 2, 1}, LogicText("Database::Connect", "Dialect 1 or 3 required")},
      {{32, 1, 0, 12, 1}, LogicText("RB::GetValue", "Token not found.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FBC::Database db = temporary.NewConnection();
    g_infoAnswer = c.answer;
    // Hooked only after NewConnection and restored at the end of each pass, so only Connect sees
    // the scripted answer.
    EntryPointHook hook(GDS::Call().isc_database_info, &ScriptedDatabaseInfo);
    EXPECT_EQ(ErrorOf([&] { db->Connect(); }), c.text);
    // A refused ODS or dialect releases the attachment, leaving no engine handle.
    EXPECT_EQ(Impl(db)->EngineHandle(), 0u);
  }
}

TEST(Database, ConnectedAsksTheServerOnlyAfterTheProbeInterval) {
  TemporaryDatabase temporary;
  FBC::Database db = temporary.Database();
  GDS& gds = GDS::Call();
  // Read before the hook below replaces the entry point.
  g_realDatabaseInfo = gds.isc_database_info;
  g_databaseInfoCalls = 0;
  EntryPointHook hook(gds.isc_database_info, &CountingDatabaseInfo);

  const isc_db_handle handle = Impl(db)->EngineHandle();
  // Longer than the test can take, however slow the machine.
  db->SetProbeInterval(std::chrono::hours(1));
  // Connect on an attached object keeps the same engine handle.
  db->Connect();
  EXPECT_EQ(Impl(db)->EngineHandle(), handle);
  EXPECT_TRUE(db->Connected());
  EXPECT_TRUE(db->Connected());
  // Within the interval Connected answers without asking the engine, so no info call is made.
  EXPECT_EQ(g_databaseInfoCalls, 0);

  // With a zero interval the next Connected probes the engine once.
  Impl(db)->SetProbeInterval(std::chrono::milliseconds(0));
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(g_databaseInfoCalls, 1);
}

TEST(Database, FailedProbeDetachesButKeepsTheTransactionsAndConnectAttachesAgain) {
  TemporaryDatabase temporary;
  FBC::Database db = temporary.NewConnection();
  db->Connect();
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 1, 1, 0);
  Impl(db)->SetProbeInterval(std::chrono::milliseconds(0));
  {
    EntryPointHook hook(GDS::Call().isc_database_info, &FailingDatabaseInfo);
    // The probe fails, so Connected reports false and drops the attachment.
    EXPECT_FALSE(db->Connected());
  }
  EXPECT_EQ(Impl(db)->EngineHandle(), 0u);
  // The transaction is still linked to the database object, but starting it needs a live
  // attachment.
  EXPECT_EQ(ErrorOf([&] { tr->Start(); }),
            LogicText("Transaction::Start", "All attached Database should have been connected."));

  db->Connect();
  EXPECT_TRUE(db->Connected());
  // After Connect the same transaction starts, so the link survived the failed probe.
  tr->Start();
  EXPECT_TRUE(tr->IsStarted());
  tr->Commit();
}

TEST(Database, DisconnectRollsBackAndUnbindsEverythingThatUsesIt) {
  TemporaryDatabase temporary;
  FBC::Database db = temporary.NewConnection();
  db->Connect();
  fbc_internals::DatabaseImpl* impl = Impl(db);
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 1, 1, 0);
  tr->Start();
  // The fakes point at the database from the start; Disconnect must end their use and unlink them.
  FakeStatement statement(impl);
  FakeBlob blob(impl);
  FakeEvents events(impl);
  impl->AttachStatement(&statement);
  impl->AttachBlob(&blob);
  impl->AttachEventsImpl(&events);

  db->Disconnect();
  EXPECT_FALSE(db->Connected());
  // Disconnect rolls back the started transaction and unlinks it, so Start then finds no database.
  EXPECT_FALSE(tr->IsStarted());
  EXPECT_EQ(ErrorOf([&] { tr->Start(); }), LogicText("Transaction::Start", "No Database is attached."));
  EXPECT_EQ(statement.ended, 1);
  EXPECT_EQ(events.ended, 1);
  // Blobs are unlinked but their use is not ended; statements and event sets are ended once each.
  EXPECT_EQ(blob.ended, 0);
  EXPECT_EQ(statement.LinkedDatabase(), nullptr);
  EXPECT_EQ(blob.LinkedDatabase(), nullptr);
  EXPECT_EQ(events.LinkedDatabase(), nullptr);
  // A second Disconnect on a detached object does nothing.
  EXPECT_NO_THROW(db->Disconnect());
}

TEST(Database, NullDependentsAreRefused) {
  FBC::Database db = FBC::DatabaseFactory("", "x.fdb", "SYSDBA", "", "", "", "");
  fbc_internals::DatabaseImpl* impl = Impl(db);
  // Each attach or detach method checks for null first and refuses with its own text.
  EXPECT_EQ(ErrorOf([&] { impl->AttachTransaction(nullptr); }),
            LogicText("Database::AttachTransaction", "Transaction object is null."));
  EXPECT_EQ(ErrorOf([&] { impl->DetachTransaction(nullptr); }),
            LogicText("Database::DetachTransaction", "ITransaction object is null."));
  EXPECT_EQ(ErrorOf([&] { impl->AttachStatement(nullptr); }),
            LogicText("Database::AttachStatement", "Can't attach a null Statement object."));
  EXPECT_EQ(ErrorOf([&] { impl->DetachBlob(nullptr); }),
            LogicText("Database::DetachBlob", "Can't detach a null Blob object."));
  EXPECT_EQ(ErrorOf([&] { impl->AttachEventsImpl(nullptr); }),
            LogicText("Database::AttachEventsImpl", "Can't attach a null Events object."));
}

// Reproduces a use after free: a database object released while detached left its transactions pointing at it.
TEST(Database, DestroyingADetachedDatabaseUnlinksItsDependents) {
  FBC::Database db = FBC::DatabaseFactory("", "never-attached.fdb", "SYSDBA", "", "", "", "");
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 0, 0, 0);
  FakeStatement statement(Impl(db));
  Impl(db)->AttachStatement(&statement);
  // Releasing the last handle destroys the never-attached database, which must still unlink the
  // statement and the transaction.
  db.clear();
  EXPECT_EQ(statement.LinkedDatabase(), nullptr);
  EXPECT_EQ(ErrorOf([&] { tr->Start(); }), LogicText("Transaction::Start", "No Database is attached."));
  // The transaction is released after the database is gone, so its destruction must not touch the
  // freed object.
  tr.clear();
}

TEST(Database, DestroyingAnAttachedDatabaseRollsBackItsTransactions) {
  TemporaryDatabase temporary;
  {
    FBC::Transaction ddl = FBC::TransactionFactory(temporary.Database(), 0, 0, 0, 0);
    ddl->Start();
    ExecuteSql(temporary.Database(), ddl, "CREATE TABLE T (ID INTEGER)");
    ddl->Commit();
  }
  FBC::Database db = temporary.NewConnection();
  db->Connect();
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 0, 0, 0);
  tr->Start();
  ExecuteSql(db, tr, "INSERT INTO T VALUES (1)");
  // Destroying the attached database rolls back the transaction that inserted the row.
  db.clear();
  EXPECT_FALSE(tr->IsStarted());

  FBC::Transaction check = FBC::TransactionFactory(temporary.Database(), 0, 0, 0, 0);
  check->Start();
  // If the insert had survived, this DELETE would remove it and the count below would be 1.
  ExecuteSql(temporary.Database(), check, "DELETE FROM T");
  int64_t deletes = -1;
  // The count comes from the other attachment, which has made no other deletes.
  temporary.Database()->Counts(nullptr, nullptr, &deletes, nullptr, nullptr);
  EXPECT_EQ(deletes, 0);
  // Rolled back so the table is left as it was.
  check->Rollback();
}
