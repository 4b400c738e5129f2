// Test fixture for statements and rows: a temporary database with a started write transaction.
#pragma once

#include <string>

#include "dbclient/FBCIStatement.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/tests/EngineAccess.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

// Commits one piece of SQL (DDL or data) on its own transaction.
inline void CommitSql(const FBC::Database& db, const std::string& sql) {
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 0, 0, 0);
  tr->Start();
  ExecuteSql(db, tr, sql);
  tr->Commit();
}

class StatementTestDatabase : public ::testing::Test {
 protected:
  void SetUp() override { m_tr->Start(); }

  // A statement on the test's database and transaction, prepared unless `sql` is empty.
  FBC::Statement NewStatement(const std::string& sql = std::string()) {
    return FBC::StatementFactory(m_db, m_tr, sql);
  }

  // The first column of the first row of a query, as text.
  std::string QueryText(const std::string& sql) {
    FBC::Statement st = NewStatement(sql);
    st->Execute();
    std::string text;
    if (!st->Fetch() || st->Get(1, text)) {
      return "<none>";
    }
    return text;
  }

  TemporaryDatabase m_temporary;
  FBC::Database m_db = m_temporary.Database();
  FBC::Transaction m_tr = FBC::TransactionFactory(m_db, 0, 1, 1, 0);
};
