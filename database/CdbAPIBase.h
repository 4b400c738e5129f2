// CdbAPIBase, the base of the data-access objects: connection settings, the connection, and shared operations.
#pragma once

#include "database/CoFBC.h"
#include "foundation/CLoggable.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class CBinaryData;
class CFile;
class CLogger;

// Holds the connection settings and one CoFBC, and offers what every table's access needs: running a change,
// inserting under a new id, moving blobs, and the OPTIONS table. Every operation but Connect first asks
// IsConnected(false) and fails at once (false or 0, no log line) when the connection is down. An operation whose
// attachment is lost while it runs is made once more on a new attachment (RepeatOnNewAttachment). Engine failures
// are logged by the connection; exceptions reaching this level are logged at level 3 here. One thread at a
// time per object (the query text is shared by all operations); each worker has its own object.
class CdbAPIBase : public CLoggable
{
public:
    // Server "localhost", database "NonameDB", account "SYSDBA", password "pondlarix".
    CdbAPIBase();
    CdbAPIBase(const std::string& server, const std::string& database);
    // Closes the connection.
    ~CdbAPIBase() override;

    // Also passes the logger to the connection, so its error lines reach the shared log.
    void SetSharedLogger(CLogger* logger) override;

    // Makes sure the account exists on the server (not for the embedded engine, which checks no account, nor once
    // the connection's waits were given up), then opens a connection with the settings. False with an error line when that fails; the connection can still
    // come up later through GetConnection().IsConnected(true).
    bool Connect();
    // Opens a connection with the settings, leaving the account as it is: a further attachment beside one that
    // Connect opened. False with an error line when that fails.
    bool Attach();

    // Runs a change (CoFBC::Execute).
    bool ExecuteSql(const std::wstring& sql, bool commit);
    // Runs "execute procedure <procedure>", takes the column "ID" of its row as the new id, puts it in place of
    // every occurrence of `placeholder` in `sql` and runs that change. Returns the id, or 0 when the
    // placeholder is empty or absent (the procedure is not run then), when the procedure gives no positive id,
    // or when the change fails; an id drawn for a failed change is not used again. A change refused as a
    // duplicate key writes an error line with the engine's text, which names the constraint, table and values.
    // With `bind`, the change runs with its "?" parameters set by `bind` (CoFBC::ExecuteWithParameters), for
    // values that must stay out of the SQL text and so out of the log.
    std::int32_t InsertWithNewId(const std::string& procedure, const std::wstring& sql,
                                 const std::wstring& placeholder, bool commit,
                                 const std::function<void(FBC::IStatement&)>& bind = {});

    // Stores the holder's bytes as the blob bound to the only "?" of `sql`, in chunks of its buffer size.
    bool WriteBlob(const std::wstring& sql, CBinaryData& data, bool commit);
    // Reads the holder's column of the first row `sql` selects into the holder, replacing its bytes; a NULL
    // column succeeds and leaves them as they were. The position ends after the bytes.
    bool ReadBlob(const std::wstring& sql, CBinaryData& data);
    // The file from its start, in chunks of `chunkBytes`; false when `file` is null, `chunkBytes` is below 1 or
    // the file cannot be read.
    bool WriteBlobFromFile(CFile* file, const std::wstring& sql, std::int32_t chunkBytes, bool commit);
    // Replaces the bytes of `file` with the blob of `column`, written in chunks of `chunkBytes` once the whole
    // blob has been read, unless the column is NULL (true, file untouched). False when `file` is null,
    // `chunkBytes` is below 1, no row comes, the blob cannot be read (file untouched) or the file cannot be
    // written.
    bool ReadBlobToFile(const std::wstring& sql, CFile* file, std::int32_t chunkBytes, const std::string& column);

    // The DATA of the OPTIONS row named `name` (empty when NULL). False, and `value` untouched, when there is no
    // such row or the query fails.
    bool GetOption(const std::wstring& name, std::wstring& value);
    // Updates the row named `name`, or inserts it, and commits at once.
    bool SetOption(const std::wstring& name, const std::wstring& value);

    const std::string& GetServer() const { return m_server; }
    void SetServer(const std::string& server) { m_server = server; }
    const std::string& GetDatabase() const { return m_database; }
    void SetDatabase(const std::string& database) { m_database = database; }
    const std::string& GetAccount() const { return m_account; }
    // Gives `connection` this object's server, database, account and password (CoFBC::Init, which may throw), for
    // another attachment that logs in as this object does.
    void InitConnection(CoFBC& connection) const;
    // The last SQL text an operation built.
    const std::wstring& GetQueryText() const { return m_query; }
    CoFBC& GetConnection() { return m_fbc; }

    // Tries of a change that another transaction keeps refusing.
    static constexpr int kConflictAttempts = 5;
    // The pause before the second try; each further one doubles it.
    static constexpr std::chrono::milliseconds kFirstConflictPause{100};
    using ConflictPause = std::function<void(std::chrono::milliseconds)>;
    // Replaces the sleep between tries (tests); null restores it.
    void SetConflictPause(ConflictPause pause);
    // The pause before try `attempt` (2 or more) of a change that another transaction refused, for callers that
    // try again themselves: a key that another transaction has written and not committed yet refuses an insert as
    // a duplicate at once.
    void PauseBeforeTry(int attempt);

protected:
    // Runs `call` (an operation of this object). When it fails because the attachment it ran on was lost, it is
    // made once more on a new attachment (bounded as any attach) when `repeatable` (may be null) answers true - it
    // answers false when what the failed run handed to its caller cannot be taken back; the repeated run takes back
    // what can be, so a run that is not made again (no new attachment) leaves it as it was - unless changes that
    // earlier calls left uncommitted went with the old attachment (their unit fails as a whole), or a commit it sent
    // was left unanswered (it may have been carried out, and its changes are never made twice). Inside another such
    // call it runs once: the outermost is made again as a whole. The server may not have ended the old attachment's
    // work yet, whose keys and rows refuse the run made again as a duplicate key or a conflict until it has been
    // rolled back: such a run is made again after PauseBeforeTry, up to kConflictAttempts runs. Whether a run
    // succeeded.
    bool RepeatOnNewAttachment(const std::function<bool()>& call, const std::function<bool()>& repeatable = {});

    std::string m_server;
    std::string m_database;
    std::string m_account;
    std::string m_password;
    CoFBC m_fbc;
    // Each operation builds its SQL text here before running it.
    std::wstring m_query;

private:
    // Connect and Attach; `context` begins the line of an exception that is no std::exception.
    bool Open(bool ensureAccount, const wchar_t* context);
    // One run of InsertWithNewId, WriteBlobFromFile, ReadBlobToFile, GetOption (of the query text) and SetOption.
    std::int32_t InsertUnderNewId(const std::string& procedure, const std::wstring& sql,
                                  const std::wstring& placeholder, bool commit,
                                  const std::function<void(FBC::IStatement&)>& bind);
    bool StoreBlobFromFile(CFile& file, const std::wstring& sql, std::int32_t chunkBytes, bool commit);
    bool LoadBlobToFile(const std::wstring& sql, CFile& file, std::int32_t chunkBytes, const std::string& column);
    bool ReadOption(std::wstring& value);
    bool StoreOption(const std::wstring& name, const std::wstring& value);

    ConflictPause m_conflictPause;
    int m_repeatDepth = 0;
};
