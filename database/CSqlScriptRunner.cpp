// Running SQL scripts over the runner's own attachment.
#include "database/CSqlScriptRunner.h"

#include "database/CSqlConnectionText.h"
#include "database/CSqlScriptSplitter.h"
#include "database/DatabaseFileRoom.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "dbclient/FBCIStatement.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/values/FBCException.h"

#include <exception>
#include <string>
#include <vector>

namespace {

// Read-write, snapshot, no wait: a lock held by another attachment fails the statement instead of hanging
// the start-up.
constexpr int kReadWrite = 0;
constexpr int kSnapshot = 0;
constexpr int kNoWait = 1;

std::string FirstLine(const std::string& text)
{
    // Without a '\n' find gives npos and substr keeps the whole text; a trailing '\r' from a CRLF
    // line is dropped.
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string DatabaseName(const CSqlConnectionText& settings)
{
    // Names the database as server:database, or the bare path for a local file; Connect puts this
    // into every attach error.
    return settings.server.empty() ? settings.database : settings.server + ":" + settings.database;
}

void Detach(FBC::Database& database)
{
    // An empty handle has nothing to detach, so the destructor and Connect may call this whether
    // or not an attachment exists.
    if (!database)
        return;
    try {
        database->Disconnect();
    } catch (const std::exception&) {
        // Disconnect leaves the object detached even when the engine complains; nothing is left to undo.
    }
    // Cleared even after a failed Disconnect, so the handle reads as detached afterwards.
    database.clear();
}

// Hands each row of an executed query to the progress callback, as isql would print it.
void ReportRows(FBC::IStatement& sql, int line, CSqlScriptRunner::ProgressCallback onProgress)
{
    int count = 0;
    while (sql.Fetch()) {
        std::string text;
        // Columns are numbered from 1; NULL shows as <null> and values are joined by one space, so
        // the row text "1 abc" comes from two columns.
        for (int col = 1; col <= sql.Columns(); ++col) {
            std::string value;
            if (sql.IsNull(col))
                value = "<null>";
            else
                sql.Get(col, value);
            if (col > 1)
                text += ' ';
            text += value;
        }
        const std::string position =
            "Row " + std::to_string(++count) + " of the statement at line " + std::to_string(line);
        onProgress(position.c_str(), text.c_str());
    }
}

}  // namespace

CSqlScriptRunner::~CSqlScriptRunner()
{
    Detach(m_database);
}

int CSqlScriptRunner::Connect(const char* connectionText, ConnectErrorCallback onError)
{
    auto fail = [onError](const std::string& message) {
        if (onError != nullptr)
            onError(message.c_str());
        return 1;
    };
    // The old attachment goes first, so a failed Connect leaves the runner with none and
    // ExecScriptText then refuses to run.
    Detach(m_database);

    CSqlConnectionText settings;
    std::string error;
    if (connectionText == nullptr)
        return fail("No connection text");
    if (!settings.Parse(connectionText, error))
        return fail(error);

    const std::string name = DatabaseName(settings);
    // Checked before any attach is tried; a limit that applies ends Connect with the message that
    // limit carries.
    if (const DatabaseOpenFailure limit = CheckEngineFileSizeLimit(settings.server);
        limit.kind != DatabaseOpenFailure::Kind::None)
        return fail("Can not attach database " + name + ": " + limit.engineMessage);
    try {
        FBC::Database database = FBC::DatabaseFactory(settings.server, settings.database, settings.user,
                                                      settings.password, "", settings.charset, "");
        database->Connect();
        // The attachment is made on a local handle and detached here on a dialect mismatch, so
        // m_database is only assigned a connection whose dialect matched.
        if (database->GetDialect() != settings.dialect) {
            const int dialect = database->GetDialect();
            Detach(database);
            return fail("Database " + name + " has SQL dialect " + std::to_string(dialect) + ", expected "
                        + std::to_string(settings.dialect));
        }
        m_database = std::move(database);
        return 0;
    } catch (const std::exception& e) {
        // Failures of the factory, of Connect and of the dialect query all end here, reported with
        // the database name and the exception text.
        return fail("Can not attach database " + name + ": " + e.what());
    }
}

int CSqlScriptRunner::ExecScriptText(const char* script, ExecErrorCallback onError, ProgressCallback onProgress,
                                     FinishCallback onFinish)
{
    auto finish = [onFinish](const std::string& summary, int status) {
        if (onFinish != nullptr)
            onFinish(summary.c_str(), status);
        return status;
    };
    auto reportError = [onError](const std::string& statement, const std::string& message) {
        if (onError != nullptr)
            onError(statement.c_str(), message.c_str());
    };

    if (!m_database) {
        reportError("", "No database is attached");
        return finish("Script not run", kStatusFailure);
    }
    std::vector<CSqlScriptStatement> statements;
    std::string error;
    // A null script counts as empty, which splits into no statements and ends as success.
    if (!CSqlScriptSplitter().Split(script != nullptr ? script : "", statements, error)) {
        reportError("", "The script can not be read: " + error);
        return finish("Script not run", kStatusFailure);
    }

    const std::string total = std::to_string(statements.size());
    FBC::Transaction transaction;
    // Kept outside the try so the handler knows which statement failed; equal to the count when
    // the failure came after the loop, at the final commit.
    std::size_t index = 0;
    try {
        transaction = FBC::TransactionFactory(m_database, kReadWrite, kSnapshot, kNoWait, 0);
        for (; index < statements.size(); ++index) {
            const CSqlScriptStatement& statement = statements[index];
            if (onProgress != nullptr) {
                const std::string position = "Statement " + std::to_string(index + 1) + " of " + total + ", line "
                                             + std::to_string(statement.line);
                onProgress(position.c_str(), FirstLine(statement.text).c_str());
            }
            switch (statement.kind) {
            case CSqlScriptStatement::Kind::Commit:
                // Commits only a started transaction, so COMMIT with no work since the last commit
                // does nothing.
                if (transaction->IsStarted())
                    transaction->Commit();
                break;
            case CSqlScriptStatement::Kind::Rollback:
                transaction->Rollback();
                break;
            case CSqlScriptStatement::Kind::ClientSetting:
                // Settings of the interactive tool; the connection text already fixed dialect and character set.
                break;
            case CSqlScriptStatement::Kind::Sql: {
                // Called before every Sql statement, including after a COMMIT, ROLLBACK or
                // metadata commit has ended the transaction.
                transaction->Start();
                FBC::Statement sql = FBC::StatementFactory(m_database, transaction, statement.text);
                // Metadata must be committed before later statements can use it.
                const bool changesMetadata = statement.isDdl || sql->Type() == FBC::StatementType::Ddl;
                sql->Execute();
                // Rows are fetched only when a progress callback listens; otherwise the query runs
                // without reading them.
                if (sql->Type() == FBC::StatementType::Select && onProgress != nullptr)
                    ReportRows(*sql.get(), statement.line, onProgress);
                sql.clear();
                // The statement handle was released by the clear above before this commit.
                if (changesMetadata)
                    transaction->Commit();
                break;
            }
            }
        }
        // Commits work done after the last COMMIT or DDL statement; a failure here is reported as
        // the final commit.
        if (transaction->IsStarted())
            transaction->Commit();
    } catch (const std::exception& e) {
        std::string where;
        std::string text;
        if (index < statements.size()) {
            text = statements[index].text;
            where = "Statement at line " + std::to_string(statements[index].line) + " failed: ";
        } else {
            where = "Commit at the end of the script failed: ";
        }
        // The handle is empty when TransactionFactory itself threw; otherwise uncommitted work is
        // rolled back.
        if (transaction) {
            try {
                transaction->Rollback();
            } catch (const std::exception&) {
                // The transaction has ended either way; the first failure is the one to report.
            }
        }
        // The binding names the statement of a failed prepare itself; other failures get it added.
        std::string message = where + e.what();
        if (!text.empty() && message.find(text) == std::string::npos)
            message += "\nStatement: " + text;
        reportError(text, message);
        const std::string place = index < statements.size()
                                      ? "at line " + std::to_string(statements[index].line)
                                      : "at its final commit";
        return finish("Script stopped " + place + "; work since the last commit was rolled back", kStatusFailure);
    }
    // Reached only when every statement and the final commit succeeded; the total counts all
    // statements, not just the Sql ones.
    return finish("Script executed: " + total + " statements", kStatusSuccess);
}
