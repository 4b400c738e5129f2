/*
 * Gives a test the program's database file on the loopback test server and lets it act as a second
 * user of that file. Each query opens its own connection through NewConnection, runs in its own
 * transaction, commits and disconnects. Because nothing is shared between calls, each call sees
 * only what has already been committed. Creating the file counts as success only when the file is
 * newly made.
 */
#include "testing/programdatabase/ProgramServerDatabase.h"

#include "database/EnsureDatabaseFile.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "testing/firebird/LoopbackServer.h"

#include <thread>

// m_folder is declared before m_path, so it is already built when its Folder() is read here.
ProgramServerDatabase::ProgramServerDatabase() : m_path((m_folder.Folder() / "App.fdb").string())
{
}

::testing::AssertionResult ProgramServerDatabase::Create() const
{
    std::string error;
    const DatabaseFileState state = EnsureDatabaseFile(LoopbackServer::Host(), m_path, LoopbackServer::kAdminUser,
                                                       LoopbackServer::kAdminPassword, error);
    // An Existing file is a failure too: the test expects a fresh file, as on a first start.
    if (state == DatabaseFileState::Created)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << m_path << " was "
                                         << (state == DatabaseFileState::Existing ? "there already" : "not made")
                                         << ": " << error;
}

std::string ProgramServerDatabase::MainDbSettings(const std::string& moreLines) const
{
    // The result is "[MainDB]\nserver=<host>\ndatabase=<path>\n" with moreLines appended after the
    // last newline.
    return "[MainDB]\nserver=" + LoopbackServer::Host() + "\ndatabase=" + m_path + "\n" + moreLines;
}

void ProgramServerDatabase::Execute(const std::string& sql) const
{
    FBC::Database database = NewConnection();
    database->Connect();
    FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 1, 1, 0);
    transaction->Start();
    FBC::StatementFactory(database, transaction)->Execute(sql);
    transaction->Commit();
    database->Disconnect();
}

std::int64_t ProgramServerDatabase::CommittedRows(const std::string& table) const
{
    FBC::Database database = NewConnection();
    database->Connect();
    FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 0, 1, 0);
    transaction->Start();
    FBC::Statement count = FBC::StatementFactory(database, transaction);
    count->Execute("select count(*) from " + table);
    // count(*) yields exactly one row; -1 remains only when no row is fetched.
    std::int64_t rows = -1;
    for (FBC::Row row; count->Fetch(row);)
        row->Get(1, rows);
    transaction->Commit();
    database->Disconnect();
    return rows;
}

bool ProgramServerDatabase::WaitForServer(std::chrono::seconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // A success always returns true, even after the deadline. The deadline is checked only after a
    // failed attempt, so the last attempt may begin up to 200 ms before the limit.
    for (;;) {
        try {
            FBC::Database probe = NewConnection();
            probe->Connect();
            probe->Disconnect();
            return true;
        } catch (const std::exception&) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void ProgramServerDatabase::SlowDownArchiveInserts() const
{
    // The trigger spins a 20000-step loop before each ARCHDATA insert, and position 0 puts it
    // ahead of other before-insert triggers.
    Execute("create trigger SLOW_ARCHDATA for ARCHDATA active before insert position 0 as "
            "declare variable i integer = 0; begin while (i < 20000) do i = i + 1; end");
}
