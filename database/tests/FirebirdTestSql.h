// Test helpers that run SQL on a database object of the binding, apart from the connection under test.
#pragma once

#include "dbclient/FBCIDatabase.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"

#include <cstdint>
#include <string>
#include <vector>

// Runs `sql` on an attached database in a transaction of its own and commits.
inline void RunCommitted(const FBC::Database& database, const std::string& sql)
{
    FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 1, 1, 0);
    transaction->Start();
    FBC::Statement statement = FBC::StatementFactory(database, transaction, sql);
    statement->Execute();
    transaction->Commit();
}

// The first column of every row `sql` selects, as committed data.
inline std::vector<std::int32_t> SelectIntegers(const FBC::Database& database, const std::string& sql)
{
    FBC::Transaction transaction = FBC::TransactionFactory(database, 1, 1, 1, 0);
    transaction->Start();
    FBC::Statement statement = FBC::StatementFactory(database, transaction, sql);
    statement->Execute();
    std::vector<std::int32_t> values;
    while (statement->Fetch()) {
        std::int32_t value = 0;
        statement->Get(1, value);
        values.push_back(value);
    }
    return values;
}

// Ends every other attachment to the database, as a lost server or an administrator's kill would.
inline void KillOtherAttachments(const FBC::Database& database)
{
    RunCommitted(database, "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
}
