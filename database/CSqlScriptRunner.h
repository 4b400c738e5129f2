// CSqlScriptRunner: runs SQL scripts statement by statement over an attachment of its own.
#pragma once

#include "dbclient/FBCIDatabase.h"

// The schema updater's script engine. Connect attaches the database that a connection text names
// (CSqlConnectionText); ExecScriptText cuts a script into statements (CSqlScriptSplitter) and runs them in
// order in one read-write transaction, committing after every statement that changes metadata, on COMMIT and
// at the end, and rolling back on ROLLBACK. The first failing statement stops the script and rolls back what
// was not committed yet. Outcomes reach the caller through plain-function callbacks; a null callback is
// skipped and the values they return are not used. Texts are zero-terminated code page 1251 bytes. Owned by
// its caller; one thread at a time.
class CSqlScriptRunner
{
public:
    // The attachment failed: why.
    using ConnectErrorCallback = int (*)(const char* message);
    // A statement failed: its text (empty when the script itself could not be read), and the message, which
    // names the line and holds the engine's text and the statement.
    using ExecErrorCallback = int (*)(const char* statement, const char* message);
    // Before each statement: its position ("Statement 3 of 40, line 12") and its first line. After a query, each
    // row it returned: "Row 1 of the statement at line 12" and its text columns joined by spaces (a column of
    // another type fails the statement: scripts cast what they report).
    using ProgressCallback = int (*)(const char* position, const char* firstLine);
    // Once per script: a summary, and kStatusSuccess or kStatusFailure.
    using FinishCallback = int (*)(const char* summary, int status);

    static constexpr int kStatusSuccess = 1;
    static constexpr int kStatusFailure = 0;

    CSqlScriptRunner() = default;
    // Detaches; a failure to detach is swallowed.
    ~CSqlScriptRunner();
    CSqlScriptRunner(const CSqlScriptRunner&) = delete;
    CSqlScriptRunner& operator=(const CSqlScriptRunner&) = delete;

    // Drops the previous attachment and attaches the database the text names. 0 when attached; otherwise 1,
    // after `onError` got the reason (a malformed text, a client library that cannot be loaded, the engine's
    // refusal, a dialect other than the one asked for). The password never appears in a message.
    int Connect(const char* connectionText, ConnectErrorCallback onError);

    // Runs the script and returns the status also given to `onFinish`. Without an attachment, or when the
    // script cannot be cut into statements, nothing runs and the status is kStatusFailure. A script without
    // statements succeeds.
    int ExecScriptText(const char* script, ExecErrorCallback onError, ProgressCallback onProgress,
                       FinishCallback onFinish);

private:
    FBC::Database m_database;
};
