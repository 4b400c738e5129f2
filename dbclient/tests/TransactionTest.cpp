// Transaction parameters, reservations, start, commit and rollback on the embedded engine.
#include "dbclient/FBCDatabaseFactory.h"
#include "dbclient/FBCSQLException.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/tests/EngineAccess.h"
#include "dbclient/tests/ErrorText.h"
#include "dbclient/values/FBCLogicException.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using fbc_internals::GDS;
using Bytes = std::vector<uint8_t>;

namespace {

// A handle that is never connected here, so these tests can build parameter buffers and check
// refused calls without touching the engine.
FBC::Database Unattached() { return FBC::DatabaseFactory("", "unattached.fdb", "SYSDBA", "", "", "", ""); }

// Commits one piece of SQL (DDL or data) on its own transaction.
void Commit(const FBC::Database& db, const std::string& sql) {
  // The SQL runs on a transaction of its own that is committed at once, so the table or rows are
  // in place before the test starts its own transaction.
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 0, 0, 0);
  tr->Start();
  ExecuteSql(db, tr, sql);
  tr->Commit();
}

// The number of rows in table T, counted by deleting them on a fresh attachment and rolling back.
int64_t RowsOfT(const TemporaryDatabase& temporary) {
  // A fresh attachment and transaction, so the count never runs inside the test's own transaction.
  FBC::Database db = temporary.NewConnection();
  db->Connect();
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 0, 0, 0);
  tr->Start();
  ExecuteSql(db, tr, "DELETE FROM T");
  int64_t deletes = -1;
  // Counts reports what this attachment has done; only the delete count is asked for, and it stays
  // -1 if nothing fills it.
  db->Counts(nullptr, nullptr, &deletes, nullptr, nullptr);
  // Rolling the delete back leaves T as it was, so a test may count several times.
  tr->Rollback();
  return deletes;
}

class TransactionOnDatabase : public ::testing::Test {
 protected:
  // Each test on this fixture starts with an empty, committed table T.
  void SetUp() override { Commit(m_temporary.Database(), "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"); }

  TemporaryDatabase m_temporary;
  // Declared after m_temporary, and members initialize in declaration order, so the temporary
  // database exists before its handle is taken.
  FBC::Database m_db = m_temporary.Database();
};

// The engine's own start entry, saved before the hook replaces it, so CountingStart can forward to
// it.
decltype(GDS::isc_start_multiple) g_realStart = nullptr;
int g_startCalls = 0;

// Counts each call that reaches the engine's start entry, so a test can tell how often Start went
// down to the engine.
ISC_STATUS CountingStart(ISC_STATUS* status, isc_tr_handle* handle, short count, void* block) {
  ++g_startCalls;
  return g_realStart(status, handle, count, block);
}

decltype(GDS::isc_rollback_transaction) g_realRollback = nullptr;

// Rolls back for real, then reports a lost connection.
ISC_STATUS RollbackThenFail(ISC_STATUS* status, isc_tr_handle* handle) {
  // The real rollback runs first, so the engine's transaction does end; only the returned status
  // claims a lost connection.
  g_realRollback(status, handle);
  return FailAsNetworkError(status);
}

}  // namespace

TEST(TransactionParameters, BytesFollowAccessIsolationLockResolutionAndFlags) {
  struct Case {
    const char* name;
    int32_t access, isolation, lockResolution, flags;
    Bytes bytes;
  };
  // Each case gives the four codes passed to the factory and the exact bytes of the first buffer.
  // The unknown codes give the same bytes as codes 0, 0, 0 in the every-flag case.
  const Case cases[] = {
      {"read transaction", 1, 1, 1, 0, {3, 8, 15, 17, 7}},
      {"write transaction", 0, 1, 1, 0, {3, 9, 15, 17, 7}},
      {"unknown codes: read-write, snapshot, wait", 2, 7, 5, 0, {3, 9, 2, 6}},
      {"read committed without record versions", 0, 2, 0, 0, {3, 9, 15, 18, 6}},
      {"consistency", 0, 3, 0, 0, {3, 9, 1, 6}},
      {"every flag", 0, 0, 0, 7, {3, 9, 2, 6, 14, 16, 20}},
      {"auto-commit only", 1, 0, 1, 2, {3, 8, 2, 7, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FBC::Database db = Unattached();
    FBC::Transaction tr = FBC::TransactionFactory(db, c.access, c.isolation, c.lockResolution, c.flags);
    // Buffer 0 belongs to the first database attached, the one given to the factory.
    EXPECT_EQ(Impl(tr)->ParameterBuffer(0).Bytes(), c.bytes);
  }
}

TEST(TransactionParameters, ReservationsAppendLockNameAndShareBytes) {
  FBC::Database db = Unattached();
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 1, 1, 0);
  tr->AddReservation(db, "T", FBC::TTR::ProtectedRead);
  tr->AddReservation(db, "AB", FBC::TTR::SharedWrite);
  tr->AddReservation(db, "C", FBC::TTR::SharedRead);
  tr->AddReservation(db, "D", FBC::TTR::ProtectedWrite);
  // The reservations are appended in call order after the base bytes, which equal the
  // write-transaction case above.
  EXPECT_EQ(Impl(tr)->ParameterBuffer(0).Bytes(),
            (Bytes{3, 9, 15, 17, 7, 10, 1, 'T', 4, 11, 2, 'A', 'B', 3, 10, 1, 'C', 3, 11, 1, 'D', 4}));

  // A snapshot, so the two refused calls below can be shown to leave the buffer as it was.
  const Bytes before = Impl(tr)->ParameterBuffer(0).Bytes();
  EXPECT_EQ(ErrorOf([&] { tr->AddReservation(db, "T", static_cast<FBC::TTR>(4)); }),
            LogicText("Transaction::AddReservation", "Illegal TTR value detected."));
  // A name of 256 characters is refused before anything is appended.
  EXPECT_THROW(tr->AddReservation(db, std::string(256, 'T'), FBC::TTR::SharedRead), FBC::LogicException);
  EXPECT_EQ(Impl(tr)->ParameterBuffer(0).Bytes(), before);
}

TEST(TransactionParameters, EachDatabaseHasItsOwnBuffer) {
  FBC::Database first = Unattached();
  FBC::Database second = Unattached();
  FBC::Transaction tr = FBC::TransactionFactory(first, 1, 1, 1, 0);
  // The second database gets a buffer of its own from its own codes; its base bytes equal the
  // consistency case.
  tr->AttachDatabase(second, 0, 3, 0, 0);
  tr->AddReservation(second, "T", FBC::TTR::SharedRead);
  EXPECT_EQ(Impl(tr)->ParameterBuffer(0).Bytes(), (Bytes{3, 8, 15, 17, 7}));
  // The reservation on `second` lands only in its buffer, index 1 in attach order.
  EXPECT_EQ(Impl(tr)->ParameterBuffer(1).Bytes(), (Bytes{3, 9, 1, 6, 10, 1, 'T', 3}));
  tr->DetachDatabase(first);
  // Detaching the first database moves the second's buffer down to index 0.
  EXPECT_EQ(Impl(tr)->ParameterBuffer(0).Bytes(), (Bytes{3, 9, 1, 6, 10, 1, 'T', 3}));
}

TEST(TransactionUsage, RefusedRequestsGiveTheirTexts) {
  FBC::Database db = Unattached();
  FBC::Database other = Unattached();
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 0, 0, 0);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string text;
  };
  // `tr` is never started and `db` never connected, so each call stops at a precondition check. No
  // case changes `tr`, so the cases do not depend on each other. A factory given a null handle
  // fails inside AttachDatabase, so the factory attaches its first database through that check.
  const Case cases[] = {
      {"factory without a database", [] { FBC::TransactionFactory(FBC::Database(), 0, 0, 0, 0); },
       LogicText("Transaction::AttachDatabase", "Can't attach a null Database.")},
      {"attach a null handle", [&] { tr->AttachDatabase(FBC::Database(), 0, 0, 0, 0); },
       LogicText("Transaction::AttachDatabase", "Can't attach an unbound Database.")},
      {"detach a null handle", [&] { tr->DetachDatabase(FBC::Database()); },
       LogicText("Transaction::DetachDatabase", "Can't detach an unbound Database.")},
      {"reserve on a null handle", [&] { tr->AddReservation(FBC::Database(), "T", FBC::TTR::SharedRead); },
       LogicText("Transaction::AddReservation", "Can't add table reservation on an unbound Database.")},
      {"reserve on another database", [&] { tr->AddReservation(other, "T", FBC::TTR::SharedRead); },
       LogicText("Transaction::AddReservation",
                 "The database connection you specified is not attached to this transaction.")},
      {"start on a detached database", [&] { tr->Start(); },
       LogicText("Transaction::Start", "All attached Database should have been connected.")},
      {"commit before start", [&] { tr->Commit(); }, LogicText("Transaction::Commit", "Transaction is not started.")},
      {"commit retaining before start", [&] { tr->CommitRetain(); },
       LogicText("Transaction::CommitRetain", "Transaction is not started.")},
      {"rollback retaining before start", [&] { tr->RollbackRetain(); },
       LogicText("Transaction::RollbackRetain", "Transaction is not started.")},
      {"rollback before start", [&] { tr->Rollback(); }, "no exception"},
      {"null statement", [&] { Impl(tr)->AttachStatement(nullptr); },
       LogicText("Transaction::AttachStatement", "Can't attach a 0 Statement object.")},
      {"null blob", [&] { Impl(tr)->DetachBlob(nullptr); },
       LogicText("Transaction::DetachBlob", "Can't detach a 0 BlobImpl object.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ErrorOf gives the thrown text, and "no exception" when the call returns, as in the rollback
    // case.
    EXPECT_EQ(ErrorOf(c.call), c.text);
  }
  tr->DetachDatabase(db);
  // With no database left attached, Start fails on the empty list, not on the unconnected database
  // as it did above.
  EXPECT_EQ(ErrorOf([&] { tr->Start(); }), LogicText("Transaction::Start", "No Database is attached."));
}

TEST_F(TransactionOnDatabase, StartedTransactionRefusesChangesAndStartsOnce) {
  GDS& gds = GDS::Call();
  // Read before the hook is installed, so CountingStart forwards to the real entry and not to
  // itself.
  g_realStart = gds.isc_start_multiple;
  g_startCalls = 0;
  // The hook replaces the entry only for this scope, so later tests call the engine directly.
  EntryPointHook hook(gds.isc_start_multiple, &CountingStart);

  FBC::Transaction tr = FBC::TransactionFactory(m_db, 0, 1, 1, 0);
  tr->Start();
  tr->Start();
  // The second Start on a started transaction never reaches the engine.
  EXPECT_EQ(g_startCalls, 1);
  EXPECT_TRUE(tr->IsStarted());
  // Once the transaction is started, attaching, detaching and reserving are all refused.
  EXPECT_EQ(ErrorOf([&] { tr->AttachDatabase(m_db, 0, 0, 0, 0); }),
            LogicText("Transaction::AttachDatabase", "Can't attach a Database if Transaction started."));
  EXPECT_EQ(ErrorOf([&] { tr->DetachDatabase(m_db); }),
            LogicText("Transaction::DetachDatabase", "Can't detach a Database if Transaction started."));
  EXPECT_EQ(ErrorOf([&] { tr->AddReservation(m_db, "T", FBC::TTR::SharedRead); }),
            LogicText("Transaction::AddReservation", "Can't add table reservation if Transaction started."));
  tr->Commit();
  EXPECT_FALSE(tr->IsStarted());
}

TEST_F(TransactionOnDatabase, CommitKeepsAndRollbackUndoesIncludingTheRetainingForms) {
  FBC::Transaction tr = FBC::TransactionFactory(m_db, 0, 1, 1, 0);
  tr->Start();
  ExecuteSql(m_db, tr, "INSERT INTO T VALUES (1)");
  // Trace: row 1 is kept by CommitRetain, row 2 is undone by RollbackRetain, and row 3 by
  // Rollback, which leaves one row. The retaining forms keep the transaction started.
  tr->CommitRetain();
  EXPECT_TRUE(tr->IsStarted());
  ExecuteSql(m_db, tr, "INSERT INTO T VALUES (2)");
  tr->RollbackRetain();
  EXPECT_TRUE(tr->IsStarted());
  ExecuteSql(m_db, tr, "INSERT INTO T VALUES (3)");
  tr->Rollback();
  EXPECT_FALSE(tr->IsStarted());
  EXPECT_EQ(RowsOfT(m_temporary), 1);

  // Started again with the same database and buffer.
  tr->Start();
  // The restarted transaction reuses the same database and buffer, and row 4 brings the count to
  // 2.
  ExecuteSql(m_db, tr, "INSERT INTO T VALUES (4)");
  tr->Commit();
  EXPECT_EQ(RowsOfT(m_temporary), 2);
}

TEST_F(TransactionOnDatabase, FailedCommitLeavesTheTransactionStarted) {
  Commit(m_db, "CREATE TABLE D (V INTEGER)");
  // Two equal values, so building the unique index at commit must fail.
  Commit(m_db, "INSERT INTO D VALUES (1)");
  Commit(m_db, "INSERT INTO D VALUES (1)");
  FBC::Transaction tr = FBC::TransactionFactory(m_db, 0, 0, 0, 0);
  tr->Start();
  // The index is built when the transaction commits, and the duplicate values make that fail.
  ExecuteSql(m_db, tr, "CREATE UNIQUE INDEX D_V ON D (V)");
  try {
    tr->Commit();
    FAIL() << "commit built a unique index over duplicates";
  } catch (const FBC::SQLException& e) {
    EXPECT_STREQ(e.Context(), "Transaction::Commit");
    // what() begins with the exception's header and the Commit context, then the engine's message.
    EXPECT_EQ(std::string(e.what()).rfind("*** FBC::SQLException ***\nContext: Transaction::Commit\n\nSQL Message : ", 0),
              0u)
        << e.what();
  }
  // A failed commit leaves the transaction started, so it still has to be rolled back, as here.
  EXPECT_TRUE(tr->IsStarted());
  tr->Rollback();
  EXPECT_FALSE(tr->IsStarted());
}

TEST_F(TransactionOnDatabase, FailedRollbackEndsTheTransactionAnyway) {
  FBC::Transaction tr = FBC::TransactionFactory(m_db, 0, 0, 0, 0);
  tr->Start();
  GDS& gds = GDS::Call();
  g_realRollback = gds.isc_rollback_transaction;
  {
    // Scoped so the hook is gone again once the failing rollback has been seen.
    EntryPointHook hook(gds.isc_rollback_transaction, &RollbackThenFail);
    try {
      tr->Rollback();
      FAIL() << "the failure was not reported";
    } catch (const FBC::SQLException& e) {
      EXPECT_STREQ(e.Context(), "Transaction::Rollback");
      EXPECT_EQ(e.EngineCode(), isc_network_error);
    }
  }
  // The transaction is marked ended even though the rollback reported a failure.
  EXPECT_FALSE(tr->IsStarted());
}

TEST_F(TransactionOnDatabase, DyingStartedTransactionRollsBack) {
  FBC::Transaction tr = FBC::TransactionFactory(m_db, 0, 0, 0, 0);
  tr->Start();
  ExecuteSql(m_db, tr, "INSERT INTO T VALUES (1)");
  // Dropping the last handle to a started transaction rolls it back, so row 1 is never stored.
  tr.clear();
  EXPECT_EQ(RowsOfT(m_temporary), 0);
  // No transaction is left on the attachment, so it detaches cleanly.
  EXPECT_NO_THROW(m_db->Disconnect());
}

TEST(TransactionOverTwoDatabases, CommitReachesBoth) {
  TemporaryDatabase first;
  TemporaryDatabase second;
  for (const TemporaryDatabase* temporary : {&first, &second}) {
    Commit(temporary->Database(), "CREATE TABLE T (ID INTEGER)");
  }
  FBC::Transaction tr = FBC::TransactionFactory(first.Database(), 0, 1, 1, 0);
  // One transaction spans both databases, each with its own buffer.
  tr->AttachDatabase(second.Database(), 0, 1, 1, 0);
  tr->Start();
  ExecuteSql(first.Database(), tr, "INSERT INTO T VALUES (1)");
  ExecuteSql(second.Database(), tr, "INSERT INTO T VALUES (2)");
  ExecuteSql(second.Database(), tr, "INSERT INTO T VALUES (3)");
  // One commit reaches both: 1 row in the first database, 2 in the second.
  tr->Commit();
  EXPECT_EQ(RowsOfT(first), 1);
  EXPECT_EQ(RowsOfT(second), 2);

  // Disconnecting one database rolls the shared transaction back on both.
  tr->Start();
  ExecuteSql(first.Database(), tr, "INSERT INTO T VALUES (4)");
  ExecuteSql(second.Database(), tr, "INSERT INTO T VALUES (5)");
  // Disconnecting the second database ends the shared transaction, so rows 4 and 5 are gone from
  // both and the counts stay 1 and 2.
  second.Database()->Disconnect();
  EXPECT_FALSE(tr->IsStarted());
  EXPECT_EQ(RowsOfT(first), 1);
  EXPECT_EQ(RowsOfT(second), 2);
}
