// Creating the application database on the first run.
#include "database/EnsureDatabaseFile.h"

#include "database/DatabaseFileRoom.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "dbclient/FBCSQLException.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <system_error>

namespace {

// isc_io_error: the engine could not open (or create) the file.
constexpr std::int32_t kFileNotOpened = 335544344;

const char* const kOptionsTable =
    "create table OPTIONS (NAME varchar(64) character set WIN1251 not null primary key, "
    "DATA varchar(255) character set WIN1251)";
const char* const kOptionsGrant = "grant all on OPTIONS to public";

// Runs each statement on its own committed read-write transaction, as DDL must be committed before use.
void RunCommitted(const FBC::Database& database, const char* sql)
{
    FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 1, 1, 0);
    transaction->Start();
    FBC::Statement statement = FBC::StatementFactory(database, transaction, sql);
    statement->Execute();
    transaction->Commit();
}

// Whether the local path names anything at all, a dangling link included.
bool SomethingAt(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

// A creation that ran out of room (the disk full, the file-size limit reached) leaves the start of a file that
// nothing can open: that local file, which the creation made, goes, so the next start tries anew. Any other
// refusal may be another program's file made meanwhile, which stays.
void RemoveUnfinished(const std::string& server, const std::string& path, const DatabaseOpenFailure& why)
{
    using Kind = DatabaseOpenFailure::Kind;
    if (!server.empty() || (why.kind != Kind::FileSizeLimit && why.kind != Kind::DiskFull))
        return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void DropUnfinished(const FBC::Database& database)
{
    try {
        database->Connect();
        database->Drop();
    } catch (const std::exception&) {
        // The creation error is the one reported; a half-made file the engine refuses to drop stays.
    }
}

}  // namespace

DatabaseFileState EnsureDatabaseFile(const std::string& server, const std::string& database, const std::string& user,
                                     const std::string& password, std::string& error, DatabaseOpenFailure* failure)
{
    DatabaseOpenFailure ignored;
    DatabaseOpenFailure& why = failure != nullptr ? *failure : ignored;
    why = CheckEngineFileSizeLimit(server);
    if (why.kind != DatabaseOpenFailure::Kind::None) {
        error = why.engineMessage;
        return DatabaseFileState::Failed;
    }
    try {
        FBC::Database db =
            FBC::DatabaseFactory(server, database, user, password, "", "WIN1251", "DEFAULT CHARACTER SET WIN1251");
        std::string openError;
        try {
            db->Connect();
            db->Disconnect();
            return DatabaseFileState::Existing;
        } catch (const FBC::SQLException& attachError) {
            openError = attachError.what();
            why = DatabaseOpenFailure::FromEngine(attachError);
            // Something is there that cannot be opened (an empty or unreadable file, a folder): the open's own
            // error tells why, not the creation's "File exists".
            if (attachError.EngineCode() != kFileNotOpened || (server.empty() && SomethingAt(database))) {
                error = openError;
                return DatabaseFileState::Failed;
            }
        }
        // The creation itself refuses an existing file, so a file that exists but cannot be opened is kept.
        try {
            db->Create(3);
        } catch (const FBC::SQLException& createError) {
            error = openError + "; creating it failed: " + createError.what();
            why = DatabaseOpenFailure::FromEngine(createError);
            // A write refused at the file-size limit or on a full disk does not always come back with that reason.
            if (const DatabaseOpenFailure room = CheckRoomLeft(server, database);
                room.kind != DatabaseOpenFailure::Kind::None)
                why.kind = room.kind;
            RemoveUnfinished(server, database, why);
            return DatabaseFileState::Failed;
        } catch (const std::exception& createError) {
            error = openError + "; creating it failed: " + createError.what();
            return DatabaseFileState::Failed;
        }
        try {
            db->Connect();
            RunCommitted(db, kOptionsTable);
            RunCommitted(db, kOptionsGrant);
            db->Disconnect();
        } catch (const std::exception& createError) {
            error = createError.what();
            DropUnfinished(db);
            return DatabaseFileState::Failed;
        }
        return DatabaseFileState::Created;
    } catch (const std::exception& otherError) {
        error = otherError.what();
    }
    return DatabaseFileState::Failed;
}
