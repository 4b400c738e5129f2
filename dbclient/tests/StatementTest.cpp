// Preparing, executing and fetching statements on the embedded engine.
#include "dbclient/FBCSQLException.h"
#include "dbclient/StatementImpl_p.h"
#include "dbclient/tests/ErrorText.h"
#include "dbclient/tests/StatementTestDatabase.h"
#include "dbclient/values/FBCLogicException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using fbc_internals::GDS;

namespace {

// Holds the engine's real describe entry point so that CountingDescribe can forward to it. It must
// be set before the hook replaces the entry.
decltype(GDS::isc_dsql_describe) g_realDescribe = nullptr;
// Reset to 0 before each statement whose describe calls are counted.
int g_describeCalls = 0;

ISC_STATUS CountingDescribe(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short version, XSQLDA* area) {
  ++g_describeCalls;
  return g_realDescribe(status, statement, version, area);
}

// Ignores its arguments and fills the status as a network error, so the statement sees a failed
// fetch.
ISC_STATUS FailingFetch(ISC_STATUS* status, isc_stmt_handle*, unsigned short, const XSQLDA*) {
  return FailAsNetworkError(status);
}

// Makes freeing the statement fail in the same way, which makes Close throw.
ISC_STATUS FailingFreeStatement(ISC_STATUS* status, isc_stmt_handle*, unsigned short) {
  return FailAsNetworkError(status);
}

// Gives every test table T with ids 1 to 3 named n1 to n3 and empty X and Y, plus procedure TWICE,
// which doubles its argument.
class StatementOnTable : public StatementTestDatabase {
 protected:
  // The schema and rows are committed first, and the base SetUp is called last.
  void SetUp() override {
    CommitSql(m_db, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), X INTEGER, Y INTEGER)");
    CommitSql(m_db, "CREATE PROCEDURE TWICE (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = A * 2; END");
    for (int id = 1; id <= 3; ++id) {
      CommitSql(m_db, "INSERT INTO T (ID, NAME) VALUES (" + std::to_string(id) + ", 'n" + std::to_string(id) + "')");
    }
    StatementTestDatabase::SetUp();
  }

  // The ids of T in order, read by a select of its own.
  std::vector<int32_t> Ids() {
    // Reads through a statement of its own, so the statement under test is left untouched.
    FBC::Statement st = NewStatement("SELECT ID FROM T ORDER BY ID");
    st->Execute();
    std::vector<int32_t> ids;
    while (st->Fetch()) {
      int32_t id = 0;
      st->Get(1, id);
      ids.push_back(id);
    }
    return ids;
  }
};

TEST_F(StatementOnTable, ResultRowsAreSizedFromTheTextAndGrowWhenTooSmall) {
  GDS& gds = GDS::Call();
  g_realDescribe = gds.isc_dsql_describe;
  // Swaps describe for the counting version so the test can see when the row area is described a
  // second time.
  EntryPointHook hook(gds.isc_dsql_describe, &CountingDescribe);

  g_describeCalls = 0;
  // With * the text gives no column count. Exactly one describe call follows, and the count comes
  // out as the four columns of T.
  FBC::Statement star = NewStatement("SELECT * FROM T");
  EXPECT_EQ(g_describeCalls, 1);
  EXPECT_EQ(star->Columns(), 4);
  EXPECT_EQ(static_cast<fbc_internals::StatementImpl*>(star.get())->Type(), FBC::StatementType::Select);

  g_describeCalls = 0;
  // Two listed columns give the right row size from the text, so no describe call is made.
  FBC::Statement listed = NewStatement("SELECT ID, NAME FROM T WHERE ID IN (1, 2)");
  EXPECT_EQ(g_describeCalls, 0);
  EXPECT_EQ(listed->Columns(), 2);

  star->Execute();
  int rows = 0;
  while (star->Fetch()) {
    ++rows;
  }
  EXPECT_EQ(rows, 3);
}

TEST_F(StatementOnTable, AQuestionMarkInALiteralIsNoParameter) {
  // The quoted ? is part of a literal, so the statement has no parameters. Both Parameters and Set
  // then raise logic errors.
  FBC::Statement st = NewStatement("SELECT ID FROM T WHERE NAME = '?'");
  EXPECT_EQ(ErrorOf([&] { st->Parameters(); }),
            LogicText("Statement::Parameters", "The statement uses no parameters."));
  EXPECT_EQ(ErrorOf([&] { st->Set(1, int32_t{1}); }),
            LogicText("Statement::Set[int32_t]", "The statement does not take parameters."));
  st->Execute();
  EXPECT_FALSE(st->Fetch());

  // The text has three ? characters. One of them is quoted, which leaves 2 parameters.
  FBC::Statement two = NewStatement("SELECT ID FROM T WHERE NAME = '?' OR ID = ? OR X = ?");
  EXPECT_EQ(two->Parameters(), 2);
  EXPECT_EQ(two->ParameterType(1), FBC::SqlDataType::Integer);
}

TEST_F(StatementOnTable, CountsBeyondSixteenBitsStillSizeTheRows) {
  // 65536 question marks and as many commas, all but one inside a comment: a 16-bit count would read 0.
  const std::string comment = "/* " + std::string(65535, '?') + std::string(65536, ',') + " */";
  // The text holds 65536 question marks and 65537 commas in all, and 65536 wraps to 0 in 16 bits.
  // Parameters and Columns still give 1 and 2.
  FBC::Statement st = NewStatement("SELECT ID, NAME " + comment + " FROM T WHERE ID = ?");
  EXPECT_EQ(st->Parameters(), 1);
  EXPECT_EQ(st->Columns(), 2);
  st->Set(1, int32_t{2});
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  std::string name;
  st->Get("NAME", name);
  EXPECT_EQ(name, "n2");
}

TEST_F(StatementOnTable, EveryParameterMustBeGivenOnceAndKeepsItsValue) {
  FBC::Statement insert = NewStatement("INSERT INTO T (ID, NAME) VALUES (?, ?)");
  insert->Set(1, int32_t{10});
  // Execute is refused while parameter 2 is unset. SetNull counts as giving it a value.
  EXPECT_EQ(ErrorOf([&] { insert->Execute(); }),
            LogicText("Statement::Execute", "All parameters must be specified."));
  insert->SetNull(2);
  insert->Execute();
  EXPECT_EQ(insert->AffectedRows(), 1);
  // The values carry over to the next execution.
  insert->Set(1, int32_t{11});
  insert->Execute();
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3, 10, 11}));
  // Rows 10 and 11 both kept the null NAME. The CAST lets QueryText return the count as text.
  EXPECT_EQ(QueryText("SELECT CAST(COUNT(*) AS VARCHAR(9)) FROM T WHERE NAME IS NULL"), "2");
}

TEST_F(StatementOnTable, FetchEndsTheResultSetUntilTheNextExecute) {
  FBC::Statement st = NewStatement("SELECT ID FROM T WHERE ID < 3 ORDER BY ID");
  // Fetching before any Execute is a logic error. After Fetch has returned false, a further Fetch
  // gives the same error until Execute runs again.
  EXPECT_EQ(ErrorOf([&] { st->Fetch(); }),
            LogicText("Statement::Fetch", "No statement has been executed or no result set available."));
  st->Execute();
  EXPECT_TRUE(st->Fetch());
  EXPECT_TRUE(st->Fetch());
  EXPECT_FALSE(st->Fetch());
  EXPECT_EQ(ErrorOf([&] { st->Fetch(); }),
            LogicText("Statement::Fetch", "No statement has been executed or no result set available."));
  st->Execute();
  FBC::Row row;
  EXPECT_TRUE(st->Fetch(row));
  int32_t id = 0;
  row->Get(1, id);
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(st->Fetch(row));
  EXPECT_FALSE(st->Fetch(row));
  // The Fetch(row) call that returns false also empties the row handle.
  EXPECT_FALSE(row);
  EXPECT_EQ(ErrorOf([&] { st->Fetch(row); }),
            LogicText("Statement::Fetch(row)", "No statement has been executed or no result set available."));
}

TEST_F(StatementOnTable, AnOpenResultSetSurvivesReexecutionAndCommit) {
  FBC::Statement st = NewStatement("SELECT ID FROM T ORDER BY ID");
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  // Executing again while rows remain restarts the result from its first row.
  st->Execute();
  int32_t id = 0;
  ASSERT_TRUE(st->Fetch());
  st->Get(1, id);
  EXPECT_EQ(id, 1);

  // After Commit and a new Start, the same statement executes again without being prepared anew.
  m_tr->Commit();
  m_tr->Start();
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  st->Get(1, id);
  EXPECT_EQ(id, 1);
}

TEST_F(StatementOnTable, AProcedureOrAReturningInsertGivesOneRow) {
  FBC::Statement st = NewStatement("EXECUTE PROCEDURE TWICE ?");
  EXPECT_EQ(st->Type(), FBC::StatementType::ExecProcedure);
  st->Set(1, int32_t{21});
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  int32_t b = 0;
  // Get returns false here while still filling the value with 42, which is twice 21.
  EXPECT_FALSE(st->Get("B", b));
  EXPECT_EQ(b, 42);
  EXPECT_FALSE(st->Fetch());

  st->Set(1, int32_t{5});
  st->Execute();
  FBC::Row row;
  ASSERT_TRUE(st->Fetch(row));
  row->Get(1, b);
  EXPECT_EQ(b, 10);
  EXPECT_FALSE(st->Fetch(row));

  // An insert that returns values gives them the same way.
  st->Execute("INSERT INTO T (ID, NAME) VALUES (9, 'nine') RETURNING ID, NAME");
  ASSERT_TRUE(st->Fetch());
  std::string name;
  st->Get("NAME", name);
  EXPECT_EQ(name, "nine");
  EXPECT_FALSE(st->Fetch());
}

TEST_F(StatementOnTable, AFetchErrorClosesTheStatementAndEmptiesTheRowHandle) {
  FBC::Statement st = NewStatement("SELECT ID FROM T");
  st->Execute();
  FBC::Row row;
  ASSERT_TRUE(st->Fetch(row));
  {
    EntryPointHook hook(GDS::Call().isc_dsql_fetch, &FailingFetch);
    try {
      // The hooked fetch fails on the second row. The exception carries the Fetch(row) context and
      // the engine's network-error code.
      st->Fetch(row);
      FAIL() << "no exception";
    } catch (const FBC::SQLException& e) {
      EXPECT_STREQ(e.Context(), "Statement::Fetch(row)");
      EXPECT_EQ(e.EngineCode(), isc_network_error);
    }
  }
  // After the failure the row handle is empty and the statement is unprepared, but it keeps its
  // SQL text.
  EXPECT_FALSE(row);
  EXPECT_EQ(st->Type(), FBC::StatementType::Unknown);
  EXPECT_EQ(st->Sql(), "SELECT ID FROM T");
}

TEST_F(StatementOnTable, AffectedRowsCountTheLastExecution) {
  FBC::Statement st = NewStatement("UPDATE T SET X = 1 WHERE ID >= ?");
  st->Set(1, int32_t{2});
  st->Execute();
  EXPECT_EQ(st->Type(), FBC::StatementType::Update);
  // Ids 2 and 3 match, giving 2. The delete removes id 1, giving 1. The insert copies the two
  // remaining rows, giving 2, and DDL counts 0.
  EXPECT_EQ(st->AffectedRows(), 2);
  st->Execute("DELETE FROM T WHERE ID = 1");
  EXPECT_EQ(st->AffectedRows(), 1);
  st->Execute("INSERT INTO T (ID) SELECT ID + 10 FROM T");
  EXPECT_EQ(st->AffectedRows(), 2);
  st->Execute("CREATE TABLE U (A INTEGER)");
  EXPECT_EQ(st->Type(), FBC::StatementType::Ddl);
  EXPECT_EQ(st->AffectedRows(), 0);
  // After Close, AffectedRows fails because nothing is prepared.
  st->Close();
  EXPECT_EQ(ErrorOf([&] { st->AffectedRows(); }),
            LogicText("Statement::AffectedRows", "No statement has been prepared."));
}

TEST_F(StatementOnTable, PlanHasNoLeadingLineFeed) {
  FBC::Statement st = NewStatement("SELECT NAME FROM T");
  EXPECT_EQ(st->Plan(), "PLAN (T NATURAL)");
  st->Prepare("SELECT NAME FROM T WHERE ID = 1");
  // The equality on the primary key makes the plan use that key's index instead of a natural scan.
  EXPECT_EQ(st->Plan(), "PLAN (T INDEX (RDB$PRIMARY1))");
}

TEST_F(StatementOnTable, CursorsUpdateTheirCurrentRow) {
  FBC::Statement st = NewStatement();
  // The empty cursor name is refused before the SQL text is looked at.
  EXPECT_EQ(ErrorOf([&] { st->CursorExecute("", "NOT SQL AT ALL"); }),
            LogicText("Statement::CursorExecute", "Cursor name can't be 0."));
  EXPECT_EQ(ErrorOf([&] { st->CursorExecute("C", "SELECT ID FROM T"); }),
            LogicText("Statement::CursorExecute", "Statement must be a SELECT FOR UPDATE."));

  st->CursorExecute("C", "SELECT ID FROM T WHERE ID = 2 FOR UPDATE");
  EXPECT_EQ(st->Type(), FBC::StatementType::SelectForUpdate);
  ASSERT_TRUE(st->Fetch());
  FBC::Statement update = NewStatement("UPDATE T SET NAME = 'changed' WHERE CURRENT OF C");
  update->Execute();
  EXPECT_EQ(update->AffectedRows(), 1);
  // The cursor query matches only id 2, so the next Fetch ends the set.
  EXPECT_FALSE(st->Fetch());
  EXPECT_EQ(QueryText("SELECT CAST(ID AS VARCHAR(9)) FROM T WHERE NAME = 'changed'"), "2");
}

TEST_F(StatementOnTable, PreparationFailuresSayWhatIsLeft) {
  FBC::Statement st = NewStatement("SELECT ID FROM T");
  // An empty text is refused, and the earlier prepared statement stays as it was.
  EXPECT_EQ(ErrorOf([&] { st->Prepare(""); }), LogicText("Statement::Prepare", "SQL statement can't be 0."));
  EXPECT_EQ(st->Sql(), "SELECT ID FROM T");
  EXPECT_EQ(st->Type(), FBC::StatementType::Select);

  try {
    st->Prepare("SELEC ID FROM T");
    FAIL() << "no exception";
  } catch (const FBC::SQLException& e) {
    // The context repeats the failing SQL text, and -104 is the SQL code the engine reports for
    // this error.
    EXPECT_STREQ(e.Context(), "Statement::Prepare( SELEC ID FROM T )");
    EXPECT_EQ(e.SqlCode(), -104);
  }
  // A failed prepare leaves the statement unprepared, so Execute is refused.
  EXPECT_EQ(st->Type(), FBC::StatementType::Unknown);
  EXPECT_EQ(ErrorOf([&] { st->Execute(); }), LogicText("Statement::Execute", "No statement has been prepared."));

  EXPECT_EQ(ErrorOf([&] { st->Prepare("COMMIT"); }),
            LogicText("Statement::Prepare", "Unknown or unsupported statement type"));
  EXPECT_EQ(st->Type(), FBC::StatementType::Unknown);

  // ExecuteImmediate runs without preparing. The statement keeps the text "COMMIT" and stays
  // unprepared. X becomes 5 in all three rows, which sums to 15.
  st->ExecuteImmediate("UPDATE T SET X = 5");
  EXPECT_EQ(st->Sql(), "COMMIT");
  EXPECT_EQ(ErrorOf([&] { st->Execute(); }), LogicText("Statement::Execute", "No statement has been prepared."));
  EXPECT_EQ(QueryText("SELECT CAST(SUM(X) AS VARCHAR(9)) FROM T"), "15");
}

TEST_F(StatementOnTable, AFailedExecutionLeavesTheStatementPrepared) {
  FBC::Statement insert = NewStatement("INSERT INTO T (ID) VALUES (?)");
  insert->Set(1, int32_t{2});
  try {
    // Id 2 already exists, so the execution fails. The context includes the prepared text with its
    // placeholder.
    insert->Execute();
    FAIL() << "no exception";
  } catch (const FBC::SQLException& e) {
    EXPECT_STREQ(e.Context(), "Statement::Execute( INSERT INTO T (ID) VALUES (?) )");
  }
  // The statement is still prepared, so only a new value is needed.
  insert->Set(1, int32_t{4});
  insert->Execute();
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(StatementOnTable, DescriptionsNeedTheirRow) {
  FBC::Statement st = NewStatement("DELETE FROM T WHERE ID = 0");
  // A delete has no result row. Each method reports this with its own context and message, and
  // ColumnName reports under "Statement::Columns".
  EXPECT_EQ(ErrorOf([&] { st->ColumnName(1); }), LogicText("Statement::Columns", "The row is not initialized."));
  EXPECT_EQ(ErrorOf([&] { st->ColumnType(1); }),
            LogicText("Statement::ColumnType", "The statement does not return results."));
  EXPECT_EQ(ErrorOf([&] { st->ColumnSize(1); }),
            LogicText("Statement::ColumnSize", "The row is not initialized."));
  int32_t value = 0;
  EXPECT_EQ(ErrorOf([&] { st->Get(1, value); }), LogicText("Statement::Get", "The row is not initialized."));

  FBC::Statement select = NewStatement("SELECT ID FROM T");
  select->Execute();
  select->Fetch();
  // A null output pointer is refused even though a row has been fetched.
  EXPECT_EQ(ErrorOf([&] { select->Get(1, static_cast<int32_t*>(nullptr)); }),
            LogicText("Statement::Get", "Null pointer detected"));
  // After Close, the missing preparation is reported before anything about parameters or columns.
  select->Close();
  EXPECT_EQ(ErrorOf([&] { select->ColumnScale(1); }),
            LogicText("Statement::ColumnScale", "No statement has been prepared."));
  EXPECT_EQ(ErrorOf([&] { select->Set(1, true); }),
            LogicText("Statement::Set[bool]", "No statement has been prepared."));
}

TEST_F(StatementOnTable, TheApplicationPathPreparesOnTheStatementsTransaction) {
  FBC::Transaction tr = FBC::TransactionFactory(m_db, 0, 1, 1, 0);
  FBC::Statement st = FBC::StatementFactory(m_db, tr);
  // The transaction was built but not started, so Prepare refuses it.
  EXPECT_EQ(ErrorOf([&] { st->Prepare("SELECT ID FROM T"); }),
            LogicText("Statement::Prepare", "ITransaction must be started."));
  FBC::Transaction own = st->TransactionPtr();
  // TransactionPtr gives back the very object passed to the factory.
  EXPECT_EQ(own.get(), tr.get());
  own->Start();
  const std::string sql = "SELECT NAME FROM T WHERE ID = 3";
  st->Prepare(sql);
  st->Execute();
  EXPECT_EQ(st->Sql(), sql);
  FBC::Row row;
  ASSERT_TRUE(st->Fetch(row));
  std::string name;
  row->Get("NAME", name);
  EXPECT_EQ(name, "n3");
  EXPECT_EQ(st->DatabasePtr().get(), m_db.get());
}

TEST_F(StatementOnTable, OwnersGoingAwayCloseTheStatement) {
  FBC::Transaction tr = FBC::TransactionFactory(m_db, 0, 1, 1, 0);
  tr->Start();
  FBC::Statement st = FBC::StatementFactory(m_db, tr, "SELECT ID FROM T");
  st->Execute();
  FBC::Row row;
  ASSERT_TRUE(st->Fetch(row));
  // Drops the test's own reference to the transaction.
  tr.clear();
  // The fetched row holds the transaction until it goes.
  int32_t id = 0;
  EXPECT_FALSE(row->Get(1, id));
  EXPECT_EQ(st->Type(), FBC::StatementType::Select);
  // Releasing the row lets the transaction go, which closes the statement and detaches it from the
  // transaction.
  row.clear();
  EXPECT_EQ(st->Type(), FBC::StatementType::Unknown);
  EXPECT_FALSE(st->TransactionPtr());
  EXPECT_EQ(ErrorOf([&] { st->Prepare("SELECT ID FROM T"); }),
            LogicText("Statement::Prepare", "An ITransaction must be attached."));

  FBC::Statement other = NewStatement("SELECT ID FROM T");
  // Disconnecting the database unprepares its statements and detaches them from it.
  m_db->Disconnect();
  EXPECT_EQ(other->Type(), FBC::StatementType::Unknown);
  EXPECT_FALSE(other->DatabasePtr());
  EXPECT_EQ(ErrorOf([&] { other->Prepare("SELECT ID FROM T"); }),
            LogicText("Statement::Prepare", "An IDatabase must be attached."));
}

TEST_F(StatementOnTable, AFailedFactoryPrepareLeavesNothingBehind) {
  // The factory throws when preparing fails.
  EXPECT_THROW(NewStatement("SELECT NOTHING FROM NOWHERE"), FBC::SQLException);
  // A null database is refused before anything is attached.
  EXPECT_EQ(ErrorOf([] { FBC::StatementFactory(FBC::Database(), FBC::Transaction()); }),
            LogicText("Statement::AttachDatabase", "Can't attach a 0 IDatabase object."));
  // Ending the owners walks their statement lists, which must hold nothing freed.
  m_tr->Commit();
  m_db->Disconnect();
}

TEST_F(StatementOnTable, ALastReleaseLeavesItsOwnersEvenWhenClosingFails) {
  FBC::Statement st = NewStatement("SELECT ID FROM T");
  {
    EntryPointHook hook(GDS::Call().isc_dsql_free_statement, &FailingFreeStatement);
    // Close throws when freeing fails, yet the statement is still marked unprepared.
    EXPECT_THROW(st->Close(), FBC::SQLException);
    EXPECT_EQ(st->Type(), FBC::StatementType::Unknown);
  }
  st->Prepare("SELECT ID FROM T");
  {
    EntryPointHook hook(GDS::Call().isc_dsql_free_statement, &FailingFreeStatement);
    // The last release runs while freeing fails. The Commit and Disconnect after it then walk the
    // owners' statement lists.
    st.clear();
  }
  m_tr->Commit();
  m_db->Disconnect();
}

}  // namespace
