// CoFBC, the application's locked connection to one Firebird database with its read and write transactions.
#pragma once

#include "database/DatabaseOpenFailure.h"
#include "dbclient/FBCIBlob.h"
#include "dbclient/FBCIDatabase.h"
#include "dbclient/FBCIRow.h"
#include "dbclient/FBCIStatement.h"
#include "dbclient/FBCITransaction.h"
#include "dbclient/FBCServerWait.h"
#include "foundation/CLoggable.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace FBC {
class SQLException;
}

// One attachment, a read-only transaction for queries and a read-write transaction for changes, each started on
// demand. Every operation takes the connection's re-entrant lock, so any thread may call it; a caller that must
// keep other threads out across several calls (a query and its fetches, a blob and the statement that stores it)
// holds GetLock() around them. Engine failures are caught here, logged at level 3 (own and shared log) and
// reported as false or a null handle; every SQL text is written to the own log at level 0 before it runs.
// Through a server no call waits past the process's answer bound for a server that does not answer
// (FBC::ServerWait): it fails as a lost connection, and the connection is closed as for a server that went away.
// Owned by one data-access object.
class CoFBC : public CLoggable
{
public:
    CoFBC();
    // Closes the connection.
    ~CoFBC() override;

    // Closes the connection and keeps a new, detached database object with these settings and the character set
    // "WIN1251"; an empty server means the embedded engine on a local file. Does not attach. Throws
    // FBC::Exception when the client library cannot be loaded; the previous settings then stay.
    void Init(const std::string& server, const std::string& database, const std::string& account,
              const std::string& password);
    // Attaches (when not attached yet) and makes both transactions anew, dropping the old ones (a started one
    // is rolled back). False, without a log line, before the first Init; false with an error line when the
    // engine refuses.
    bool Open();
    // Why the last Open failed when the engine refused it (Kind::None after Init, after a successful Open, or
    // when the failure was not the engine's).
    const DatabaseOpenFailure& GetLastOpenFailure() const { return m_lastOpenFailure; }
    // Detaches and drops both transactions; the settings stay, so Open attaches again. True when Init was called.
    bool Close();
    // Whether the attachment is alive; the server is asked at most once per probe interval. An attachment found dead
    // there (the server restarted, the link broke while the connection was idle) is dropped and, when no change waits
    // uncommitted in it, opened again at once (Open, bounded as any attach), so the caller's call runs on the new one;
    // one holding uncommitted changes stays dropped, and the caller's unit fails. A connection of the user's actions
    // whose server left a call unanswered counts that call's failed probe as its try. With `reopen`, a connection that
    // is not open is opened again; for the connection of the user's actions (SetReattachLost) not within a probe
    // interval of a try that failed, unless an action asked for one (RequestAttach). False before the first Init.
    bool IsConnected(bool reopen);
    // The time within which IsConnected answers without asking the server: 2 s unless set. Kept across Init.
    void SetProbeInterval(std::chrono::milliseconds interval);
    // From now on, IsConnected(false) also attaches anew a connection that a call closed because its attachment
    // was lost (or Reattach could not attach again), once a probe interval has passed since the loss or the last try,
    // or at once after RequestAttach: a server that came back costs the next call nothing. Not while changes that
    // went with the lost attachment wait for their caller's Commit or Rollback, and never after Close. For the
    // connection of the user's own actions; kept across Init.
    void SetReattachLost(bool reattach);
    // The user asked for an action: the next check of a lost connection that SetReattachLost lets attach anew tries
    // at once, whatever the probe interval. Every try to attach (Open) uses the request up, so an action costs at most
    // one try however many checks it makes; the probe interval only spaces the tries of checks nobody asked for.
    // Any thread, without the connection's lock.
    void RequestAttach() { m_attachRequested = true; }
    // Told on the calling thread, under the connection's lock, whenever an attachment is held where none was (any
    // attach that succeeded) and whenever one is no longer held (found lost, or closed): true and false. Kept across
    // Init; an empty function tells nobody.
    void SetAttachmentHandler(std::function<void(bool attached)> handler);
    // Whether an attachment is held, as the last call left it; nobody is asked.
    bool IsAttached();
    // Drops the attachment as one found lost and attaches anew, as IsConnected(true) would. One that cannot be made
    // leaves the connection lost, to be attached anew as SetReattachLost says. Whether it attached.
    bool Reattach();
    // For a call on this connection's objects (a blob, a row, a statement) made outside it that failed with
    // `error`: when the attachment is gone the connection closes as lost, as after a failed change or query, so
    // IsConnected tells at once and the caller's repeat attaches anew. Anything else is left as it is.
    void NoteCallFailure(const std::exception& error);
    // From now on, for the rest of this object's life, a call (the one waiting now too) that a server leaves
    // unanswered is cancelled after a moment instead of after the answer bound: a server that does not answer
    // at once no longer holds its caller. A server that answers is waited for as before. Any thread, without the
    // connection's lock.
    void GiveUpWaiting() { m_serverWait->GiveUp(); }
    bool IsWaitingGivenUp() const { return m_serverWait->IsGivenUp(); }

    // A statement on the database and the read transaction, with no SQL text. Throws FBC::Exception when there
    // is no database object (Init was never called).
    FBC::Statement NewStatement();
    // Runs a query on `statement` (a new one on the read transaction when null), starting its transaction when
    // needed; rows then come from Fetch. A failure on a started transaction rolls it back and starts it again;
    // on a transaction that has not started (the attachment is gone) the connection is closed. Characters that
    // code page 1251 cannot hold go to the engine as '?', with a warning line.
    bool ExecuteQuery(FBC::Statement statement, const std::wstring& sql);
    enum class FetchResult { Row, End, Failed };
    // The next row of the statement's result set into `row`: End after the last row (no log line); Failed, with
    // an error line and the recovery of ExecuteQuery, when the engine or the link broke the rows off, so the rows
    // fetched so far are not the whole result.
    FetchResult Fetch(const FBC::Statement& statement, FBC::Row& row);
    // The next row of a statement of ExecutePreparedQuery into its own columns, answering as the above; a failed
    // one is made anew at its next call.
    FetchResult FetchPrepared(const FBC::Statement& statement);
    // Runs the query `sql` on a new statement of the read transaction, kept in `statement`, and fetches its first
    // row: Failed also when the query fails. Throws as NewStatement.
    FetchResult QueryFirstRow(const std::wstring& sql, FBC::Statement& statement, FBC::Row& row);
    // Runs a change on a new statement of the write transaction, committing when `commit` is set. A duplicate
    // key fails without an error line. A failed change leaves nothing of itself; the write transaction is then
    // rolled back when `commit` is set and no earlier call left changes in it (or the commit itself failed),
    // and is left started otherwise, so the callers that left changes can commit or roll back the whole of it.
    // A change refused because the attachment is lost closes the connection: the server has ended the whole
    // transaction, and IsConnected then tells at once.
    bool Execute(const std::wstring& sql, bool commit);
    // Runs "execute procedure <name>" with "(<parameters>)" when they are not empty: as a query on `statement`,
    // whose output row the caller fetches, or, when `statement` is null, as a committed change.
    bool ExecuteProcedure(const std::string& name, const std::string& parameters, FBC::Statement statement);
    // Runs a change whose only "?" parameter takes `blob` (created and closed on the write transaction), with
    // the recovery of Execute (a duplicate key fails without an error line).
    bool ExecuteWithBlob(const std::wstring& sql, const FBC::Blob& blob, bool commit);
    // Runs a change whose "?" parameters `bind` sets, with the recovery of Execute (a duplicate key fails
    // without an error line). The statement stays prepared on the write transaction while the next call brings
    // the same text, so a repeated change skips the engine's prepare; it is dropped when a call fails (but for a
    // duplicate key) and when the connection opens or closes.
    bool ExecuteWithParameters(const std::wstring& sql, const std::function<void(FBC::IStatement&)>& bind,
                               bool commit);
    // Runs the query `sql`, whose "?" parameters `bind` sets, on a statement of the read transaction that stays
    // prepared while later calls bring the same text, so a repeated query skips the engine's prepare. Its rows then
    // come from FetchPrepared and are read by column number; the caller holds GetLock() from the call to
    // the last fetch. Null on failure, with the recovery of ExecuteQuery; the statement is then made anew at the
    // next call, as it is after the connection opens or closes.
    FBC::Statement ExecutePreparedQuery(const std::wstring& sql, const std::function<void(FBC::IStatement&)>& bind);
    // A new blob on the write transaction (or the read transaction), which is started when needed; null on
    // failure.
    FBC::Blob CreateBlob(bool write);
    // Commits the write transaction when started; true when nothing was started. A refused commit is logged and
    // rolled back, and gives false. False, with an error line, also when changes left uncommitted went with the
    // connection (closed, or attached anew) since the last commit, rollback or Init: they were not stored, though
    // what was changed since is committed.
    bool Commit();
    // Rolls the write transaction back when started; true when nothing was started, also when the changes went
    // with a lost connection. A rollback refused because the attachment is lost closes the connection.
    bool Rollback();
    // Adds `account` with `password` on the server's security database through the service manager, logged in
    // as the administrator, unless an account of that name (in any letter case) exists. Failures are logged
    // only; the caller connects regardless.
    void EnsureAccount(const std::string& server, const std::string& account, const std::string& password);

    // The engine's text (constraint, table and key values) when the last change was refused as a duplicate
    // key, else empty. For callers to whom such a clash is a fault worth a log line.
    const std::string& GetLastDuplicateKey() const { return m_lastDuplicateKey; }
    // How many changes were refused because another transaction held their row or key (a lock conflict, deadlock
    // or update conflict). Such a refusal is logged as a warning only; the engine has undone the statement, and
    // the caller may try again once the other transaction has ended.
    std::uint64_t GetConflictCount() const { return m_conflicts; }
    // How many changes were refused as a duplicate key. The key may be committed, or written by a transaction that
    // has not ended yet (another program's, or the work of a lost attachment that the server has not ended): the
    // engine refuses such a key at once whatever that transaction does later, so only a look at the committed
    // rows tells the two apart.
    std::uint64_t GetDuplicateKeyCount() const { return m_duplicateKeys; }

    // Whether the write transaction holds changes that their callers left uncommitted.
    bool HasPendingChanges();
    // How many calls lost the attachment they ran on (the link broke, the server went away or left the call
    // unanswered): the connection is closed then, and a caller may attach anew and make its call once more.
    std::uint64_t GetLostAttachmentCount() const { return m_lostAttachments; }
    // How many commits were sent and never answered, their attachment lost meanwhile: the server may have carried
    // them out or not, so their changes are neither stored nor lost for sure and must not be made again.
    std::uint64_t GetUnconfirmedCommitCount() const { return m_unconfirmedCommits; }

    // The connection's re-entrant lock, for callers that keep a sequence of calls together.
    std::recursive_mutex& GetLock() { return m_lock; }

private:
    // Remembers, before the write transaction is dropped, that changes its callers left uncommitted went with it.
    void NoteWriteLost();
    // A statement on `transaction`; empty, with the error logged, when it cannot be made.
    FBC::Statement MakeStatement(const FBC::Transaction& transaction);
    bool RunQuery(const FBC::Statement& statement, const std::string& sql);
    // After a failed query or fetch: the started read transaction restarts; one that never started (or fails to)
    // means the attachment is unusable, and the connection closes.
    void RecoverQuery(const FBC::Statement& statement);
    // Inside a catch block of a failed fetch: logs the failure and recovers as after a failed query.
    FetchResult FetchFailed(const FBC::Statement& statement);
    // Open's attach, with the failure kept for GetLastOpenFailure.
    bool Attach();
    // Whether a reopen may try to attach now (see IsConnected).
    bool MayTryAgain() const;
    // Notes whether an attachment is held, telling the attachment handler of a change.
    void SetOpen(bool open);
    // Closes the connection whose attachment a call lost, counting the loss.
    void CloseLost();
    // Closes a connection whose attachment is gone, leaving it to be attached anew (SetReattachLost). A loss that a
    // server left unanswered followed a probe the server did not take: that was the try to attach, and it failed.
    void CloseGone();
    // The time IsConnected answers from memory, as the database object counts it.
    std::chrono::milliseconds ProbeInterval() const;
    bool RunUpdate(const FBC::Statement& statement, const std::string& sql, bool commit);
    // Prepares and executes a change, with blob (when given) as its one parameter; on failure logs it, with
    // bindingErrorText before the text of a binding error, and recovers.
    bool RunChange(const FBC::Statement& statement, const std::string& sql, bool commit, const FBC::Blob* blob,
                   const char* bindingErrorText);
    // Ends a change that ran: commits when `commit` is set (`committing` tells a failure of that commit from
    // one of the change); otherwise the write transaction now holds pending work.
    void FinishChange(const FBC::Transaction& transaction, bool commit, bool& committing);
    // Logs an engine failure of a change, or keeps it as the last duplicate key without a log line.
    void NoteChangeError(const FBC::SQLException& error);
    enum class ChangeFailure { DuplicateKey, LostAttachment, Other };
    // Inside a catch block: notes the exception a change failed with, as NoteChangeError does for an engine
    // failure, and tells what kind of failure it was.
    ChangeFailure NoteChangeFailure(const char* bindingErrorText);
    // The recovery after a failed change: a started transaction is rolled back when `commit` is set and either
    // the commit itself failed (`committing`) or no earlier change waits in it; a transaction that has not
    // started, or a lost attachment, closes the connection.
    void RecoverUpdate(const FBC::Statement& statement, bool commit, bool committing, ChangeFailure failure);
    // `sql` in code page 1251; a character it cannot hold becomes '?' and the text is logged as a warning.
    std::string EngineText(const std::wstring& sql);
    void LogError(const std::string& text);
    void LogError(const std::wstring& text);

    std::string m_adminAccount;
    std::string m_adminPassword;
    std::optional<std::chrono::milliseconds> m_probeInterval;
    // Shared with every database object Init makes; never replaced.
    const std::shared_ptr<FBC::ServerWait> m_serverWait = std::make_shared<FBC::ServerWait>();
    FBC::Database m_database;
    FBC::Transaction m_readTransaction;
    FBC::Transaction m_writeTransaction;
    // The statement of the last ExecuteWithParameters, prepared on the write transaction.
    FBC::Statement m_parameterChange;
    // The statements of ExecutePreparedQuery by their text, prepared on the read transaction.
    std::unordered_map<std::string, FBC::Statement> m_preparedQueries;
    // See GetLastDuplicateKey; every change, and every write blob, clears it first.
    std::string m_lastDuplicateKey;
    DatabaseOpenFailure m_lastOpenFailure;
    std::atomic<std::uint64_t> m_conflicts{0};
    std::atomic<std::uint64_t> m_duplicateKeys{0};
    // Whether the write transaction holds changes that their callers left uncommitted.
    bool m_writePending = false;
    // Whether uncommitted changes were dropped with the attachment since the last commit or rollback.
    bool m_writeLost = false;
    // Whether Open attached and no Close has ended it since; an attachment dropped by the probe is no longer open.
    bool m_open = false;
    bool m_reattachLost = false;
    // Whether the connection was closed because its attachment was gone, and since when (or the last try to
    // attach anew).
    bool m_gone = false;
    std::chrono::steady_clock::time_point m_goneSince;
    // When the last try to attach ended in failure; none after one that attached, and after Init.
    std::optional<std::chrono::steady_clock::time_point> m_lastFailedTry;
    // The server wait's count of unanswered calls at the last loss.
    std::uint64_t m_unansweredSeen = 0;
    std::function<void(bool attached)> m_attachmentHandler;
    // See RequestAttach.
    std::atomic<bool> m_attachRequested{false};
    std::atomic<std::uint64_t> m_lostAttachments{0};
    std::atomic<std::uint64_t> m_unconfirmedCommits{0};
    // Set once Init has made a database object; read without the lock by the fast paths.
    std::atomic<bool> m_hasDatabase{false};
    std::recursive_mutex m_lock;
};
