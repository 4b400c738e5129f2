// Test helpers that run SQL on a database file over an attachment of their own, so only committed work shows.
#pragma once

#include "dbclient/FBCDatabaseFactory.h"
#include "dbclient/FBCIStatement.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"

#include <cstdint>
#include <string>
#include <vector>

// The first column of every row of `sql`, read as text; integers in decimal.
inline std::vector<std::string> QueryColumn(const std::string& path, const std::string& sql)
{
    FBC::Database database = FBC::DatabaseFactory("", path, "SYSDBA", "pondlarix", "", "WIN1251", "");
    database->Connect();
    std::vector<std::string> values;
    {
        FBC::Transaction transaction = FBC::TransactionFactory(database, 1, 1, 1, 0);
        transaction->Start();
        FBC::Statement statement = FBC::StatementFactory(database, transaction, sql);
        statement->Execute();
        const FBC::SqlDataType type = statement->ColumnType(1);
        const bool isInteger = type == FBC::SqlDataType::Smallint || type == FBC::SqlDataType::Integer
                               || type == FBC::SqlDataType::Bigint;
        while (statement->Fetch()) {
            std::string value;
            if (isInteger) {
                int64_t number = 0;
                statement->Get(1, number);
                value = std::to_string(number);
            } else {
                statement->Get(1, value);
            }
            values.push_back(value);
        }
        statement.clear();
        transaction->Commit();
    }
    database->Disconnect();
    return values;
}

// Runs each statement in one committed transaction; an engine error throws FBC::SQLException.
inline void ExecuteCommitted(const std::string& path, const std::vector<std::string>& statements)
{
    FBC::Database database = FBC::DatabaseFactory("", path, "SYSDBA", "pondlarix", "", "WIN1251", "");
    database->Connect();
    {
        FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 0, 1, 0);
        transaction->Start();
        for (const std::string& sql : statements)
            FBC::StatementFactory(database, transaction, sql)->Execute();
        transaction->Commit();
    }
    database->Disconnect();
}
