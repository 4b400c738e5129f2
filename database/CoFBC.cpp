// The application's connection: locking, transactions on demand, recovery after engine failures.
#include "database/CoFBC.h"

#include "database/AdministratorPassword.h"
#include "database/DatabaseFileRoom.h"
#include "dbclient/FBCBlobFactory.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "dbclient/FBCIService.h"
#include "dbclient/FBCSQLException.h"
#include "dbclient/FBCServiceFactory.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "foundation/CThreadSafeAccessor.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/StringTools.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

// Transaction settings: access 1 read only, 0 read-write; isolation 1 read committed with record versions;
// lock resolution 1 no wait; no flags.
constexpr std::int32_t kReadOnly = 1;
constexpr std::int32_t kReadWrite = 0;
constexpr std::int32_t kReadCommittedRecVersion = 1;
constexpr std::int32_t kNoWait = 1;

// isc_no_dup: a duplicate value in a unique index, which SQL code -803 also reports.
constexpr std::int32_t kDuplicateKeyCode = 335544349;
constexpr std::int32_t kDuplicateKeySqlCode = -803;

const char* const kUnknownException = "Unknown exception has been caught...";
const char* const kSystemException = "A system exception occurred!";
// Log lines before the text of a binding error that is not an engine failure.
const char* const kFbcException = "A FBC::Exception occured!";
const char* const kNotEngineError = "Not an engine error";

bool IsDuplicateKey(const FBC::SQLException& error)
{
    return error.EngineCode() == kDuplicateKeyCode || error.SqlCode() == kDuplicateKeySqlCode;
}

// Engine codes that say the attachment is gone: the link to the server broke, the attachment or the database was
// shut down, or the handle is no longer known.
constexpr std::int32_t kLostAttachmentCodes[] = {
    335544721,  // isc_network_error
    335544726,  // isc_net_read_err
    335544727,  // isc_net_write_err
    335544741,  // isc_lost_db_connection
    335544856,  // isc_att_shutdown
    335544528,  // isc_shutdown
    335544324,  // isc_bad_db_handle
};

// Engine codes that say another transaction holds the row: a lock conflict of a transaction that does not
// wait, a deadlock, an update conflict.
constexpr std::int32_t kConflictCodes[] = {
    335544345,  // isc_lock_conflict
    335544336,  // isc_deadlock
    335544451,  // isc_update_conflict
    335544878,  // isc_concurrent_transaction
    335544510,  // isc_lock_timeout
};

bool IsConflict(const FBC::SQLException& error)
{
    return std::find(std::begin(kConflictCodes), std::end(kConflictCodes), error.EngineCode())
           != std::end(kConflictCodes);
}

bool IsLostAttachment(const FBC::SQLException& error)
{
    return std::find(std::begin(kLostAttachmentCodes), std::end(kLostAttachmentCodes), error.EngineCode())
           != std::end(kLostAttachmentCodes);
}

// Whether the transaction exists and has started.
bool TransactionStarted(const FBC::Transaction& transaction)
{
    return transaction && transaction->IsStarted();
}

// Starts the statement's transaction when needed; a statement made before Open has none.
FBC::Transaction StartedTransaction(const FBC::Statement& statement)
{
    FBC::Transaction transaction = statement->TransactionPtr();
    if (!transaction)
        throw std::runtime_error("the statement has no transaction: the connection is not open");
    if (!transaction->IsStarted())
        transaction->Start();
    return transaction;
}

}  // namespace

CoFBC::CoFBC() : m_adminAccount("SYSDBA"), m_adminPassword(GetAdministratorPassword())
{
    ConfigureLog(L"CoFBC");
}

CoFBC::~CoFBC()
{
    Close();
}

void CoFBC::Init(const std::string& server, const std::string& database, const std::string& account,
                 const std::string& password)
{
    CThreadSafeAccessor guard(m_lock);
    m_lastOpenFailure = {};
    Close();
    m_database = FBC::DatabaseFactory(server, database, account, password, "", "WIN1251", "");
    m_database->SetServerWait(m_serverWait);
    if (m_probeInterval)
        m_database->SetProbeInterval(*m_probeInterval);
    m_hasDatabase = true;
    m_writeLost = false;
    m_lastFailedTry.reset();
}

void CoFBC::SetAttachmentHandler(std::function<void(bool attached)> handler)
{
    CThreadSafeAccessor guard(m_lock);
    m_attachmentHandler = std::move(handler);
}

void CoFBC::SetOpen(bool open)
{
    if (std::exchange(m_open, open) != open && m_attachmentHandler)
        m_attachmentHandler(open);
}

void CoFBC::SetReattachLost(bool reattach)
{
    CThreadSafeAccessor guard(m_lock);
    m_reattachLost = reattach;
}

std::chrono::milliseconds CoFBC::ProbeInterval() const
{
    // The database object's own default.
    return m_probeInterval.value_or(std::chrono::seconds(2));
}

void CoFBC::SetProbeInterval(std::chrono::milliseconds interval)
{
    CThreadSafeAccessor guard(m_lock);
    m_probeInterval = interval;
    if (m_database)
        m_database->SetProbeInterval(interval);
}

bool CoFBC::Open()
{
    if (!m_hasDatabase)
        return false;
    CThreadSafeAccessor guard(m_lock);
    // This try is the one an action asked for, and the last try of a lost connection. The probe interval counts
    // from its end: a try at a server that does not answer lasts the connect time.
    m_attachRequested = false;
    const bool again = m_gone;
    const bool attached = Attach();
    const auto end = std::chrono::steady_clock::now();
    m_goneSince = end;
    m_lastFailedTry = attached ? std::nullopt : std::optional(end);
    if (attached && again)
        LogBoth(1, L"The connection to the database was lost; a new attachment was made");
    return attached;
}

bool CoFBC::Attach()
{
    m_lastOpenFailure = CheckEngineFileSizeLimit(m_database->GetServer());
    if (m_lastOpenFailure.kind != DatabaseOpenFailure::Kind::None) {
        LogError(m_lastOpenFailure.engineMessage);
        return false;
    }
    try {
        m_database->Connect();
        const bool attached = m_database->Connected();
        m_parameterChange.clear();
        m_preparedQueries.clear();
        SetOpen(attached);
        if (attached) {
            m_gone = false;
            NoteWriteLost();
            m_readTransaction =
                FBC::TransactionFactory(m_database, kReadOnly, kReadCommittedRecVersion, kNoWait, 0);
            m_writeTransaction =
                FBC::TransactionFactory(m_database, kReadWrite, kReadCommittedRecVersion, kNoWait, 0);
            m_writePending = false;
        }
        return attached;
    } catch (const FBC::SQLException& error) {
        m_lastOpenFailure = DatabaseOpenFailure::FromEngine(error);
        LogError(error.what());
    } catch (const std::exception& error) {
        LogError(error.what());
    } catch (...) {
        LogError("CoFBC::Open, A system exception occurred");
    }
    return false;
}

bool CoFBC::Close()
{
    CThreadSafeAccessor guard(m_lock);
    if (!m_database)
        return false;
    NoteWriteLost();
    try {
        m_database->Disconnect();
    } catch (const FBC::Exception& error) {
        LogError(error.what());
    } catch (...) {
        LogError("CoFBC::Close, Another exception occurred!");
    }
    m_parameterChange.clear();
    m_preparedQueries.clear();
    m_readTransaction.clear();
    m_writeTransaction.clear();
    m_writePending = false;
    SetOpen(false);
    m_gone = false;
    return true;
}

bool CoFBC::IsConnected(bool reopen)
{
    if (!m_hasDatabase)
        return false;
    CThreadSafeAccessor guard(m_lock);
    if (m_database->Connected())
        return true;
    if (m_open) {
        // Found dead between calls: the caller's call costs nothing when a new attachment can take it. Changes
        // left uncommitted went with the old one, and their unit must fail rather than go on without them.
        const bool pending = m_writePending;
        CloseGone();
        const bool attachNow = (!pending || reopen) && MayTryAgain();
        LogBoth(2, pending     ? L"The connection to the database was lost with changes not yet committed"
                   : attachNow ? L"The connection to the database was lost while idle; attaching anew"
                               : L"The connection to the database was lost while idle");
        return attachNow && Open();
    }
    // A connection a call lost attaches anew by itself (SetReattachLost) when an action asks for it, or once a probe
    // interval has passed since the loss or the last try; never while changes that went with it wait for their
    // caller's commit or rollback.
    if (!reopen) {
        return m_reattachLost && m_gone && !m_writeLost
               && (m_attachRequested || std::chrono::steady_clock::now() - m_goneSince >= ProbeInterval()) && Open();
    }
    return MayTryAgain() && Open();
}

bool CoFBC::MayTryAgain() const
{
    return !m_reattachLost || m_attachRequested || !m_lastFailedTry
           || std::chrono::steady_clock::now() - *m_lastFailedTry >= ProbeInterval();
}

bool CoFBC::IsAttached()
{
    CThreadSafeAccessor guard(m_lock);
    return m_open;
}

bool CoFBC::Reattach()
{
    if (!m_hasDatabase)
        return false;
    CThreadSafeAccessor guard(m_lock);
    CloseGone();
    return MayTryAgain() && Open();
}

FBC::Statement CoFBC::NewStatement()
{
    CThreadSafeAccessor guard(m_lock);
    return FBC::StatementFactory(m_database, m_readTransaction);
}

bool CoFBC::ExecuteQuery(FBC::Statement statement, const std::wstring& sql)
{
    const std::string text = EngineText(sql);
    CThreadSafeAccessor guard(m_lock);
    if (!statement)
        statement = MakeStatement(m_readTransaction);
    return statement && RunQuery(statement, text);
}

CoFBC::FetchResult CoFBC::Fetch(const FBC::Statement& statement, FBC::Row& row)
{
    CThreadSafeAccessor guard(m_lock);
    try {
        if (!statement)
            throw std::invalid_argument("CoFBC::Fetch, no statement to fetch from");
        return statement->Fetch(row) ? FetchResult::Row : FetchResult::End;
    } catch (...) {
        return FetchFailed(statement);
    }
}

CoFBC::FetchResult CoFBC::FetchPrepared(const FBC::Statement& statement)
{
    CThreadSafeAccessor guard(m_lock);
    try {
        if (!statement)
            throw std::invalid_argument("CoFBC::FetchPrepared, no statement to fetch from");
        return statement->Fetch() ? FetchResult::Row : FetchResult::End;
    } catch (...) {
        m_preparedQueries.erase(statement ? statement->Sql() : std::string());
        return FetchFailed(statement);
    }
}

CoFBC::FetchResult CoFBC::QueryFirstRow(const std::wstring& sql, FBC::Statement& statement, FBC::Row& row)
{
    CThreadSafeAccessor guard(m_lock);
    statement = NewStatement();
    return ExecuteQuery(statement, sql) ? Fetch(statement, row) : FetchResult::Failed;
}

CoFBC::FetchResult CoFBC::FetchFailed(const FBC::Statement& statement)
{
    try {
        throw;
    } catch (const std::exception& error) {
        LogError(error.what());
    } catch (...) {
        LogError(kUnknownException);
    }
    if (statement)
        RecoverQuery(statement);
    return FetchResult::Failed;
}

bool CoFBC::Execute(const std::wstring& sql, bool commit)
{
    const std::string text = EngineText(sql);
    CThreadSafeAccessor guard(m_lock);
    const FBC::Statement statement = MakeStatement(m_writeTransaction);
    return statement && RunUpdate(statement, text, commit);
}

bool CoFBC::ExecuteProcedure(const std::string& name, const std::string& parameters, FBC::Statement statement)
{
    CThreadSafeAccessor guard(m_lock);
    std::string text = "execute procedure " + name;
    if (!parameters.empty())
        text += "(" + parameters + ")";
    if (statement)
        return RunQuery(statement, text);
    statement = MakeStatement(m_writeTransaction);
    return statement && RunUpdate(statement, text, true);
}

bool CoFBC::ExecuteWithBlob(const std::wstring& sql, const FBC::Blob& blob, bool commit)
{
    const std::string text = EngineText(sql);
    CThreadSafeAccessor guard(m_lock);
    const FBC::Statement statement = MakeStatement(m_writeTransaction);
    if (!statement)
        return false;
    Log(0, sql);
    return RunChange(statement, text, commit, &blob, kFbcException);
}

bool CoFBC::ExecuteWithParameters(const std::wstring& sql, const std::function<void(FBC::IStatement&)>& bind,
                                  bool commit)
{
    const std::string text = EngineText(sql);
    CThreadSafeAccessor guard(m_lock);
    if (!m_parameterChange || m_parameterChange->Sql() != text) {
        m_parameterChange = MakeStatement(m_writeTransaction);
        if (!m_parameterChange)
            return false;
    }
    const FBC::Statement statement = m_parameterChange;
    GetLogger().LogMultiByte(text);
    m_lastDuplicateKey.clear();
    bool committing = false;
    ChangeFailure failure = ChangeFailure::Other;
    try {
        FBC::Transaction transaction = StartedTransaction(statement);
        if (statement->Type() == FBC::StatementType::Unknown || statement->Sql() != text)
            statement->Prepare(text);
        bind(*statement.get());
        statement->Execute();
        FinishChange(transaction, commit, committing);
        return true;
    } catch (...) {
        failure = NoteChangeFailure(kNotEngineError);
    }
    // A duplicate key leaves the statement as good as it was; any other failure makes it anew next time.
    if (failure != ChangeFailure::DuplicateKey)
        m_parameterChange.clear();
    RecoverUpdate(statement, commit, committing, failure);
    return false;
}

FBC::Statement CoFBC::ExecutePreparedQuery(const std::wstring& sql,
                                           const std::function<void(FBC::IStatement&)>& bind)
{
    const std::string text = EngineText(sql);
    CThreadSafeAccessor guard(m_lock);
    auto found = m_preparedQueries.find(text);
    if (found == m_preparedQueries.end()) {
        FBC::Statement made = MakeStatement(m_readTransaction);
        if (!made)
            return {};
        found = m_preparedQueries.emplace(text, std::move(made)).first;
    }
    const FBC::Statement statement = found->second;
    GetLogger().LogMultiByte(text);
    try {
        StartedTransaction(statement);
        if (statement->Type() == FBC::StatementType::Unknown || statement->Sql() != text)
            statement->Prepare(text);
        bind(*statement.get());
        statement->Execute();
        return statement;
    } catch (const std::exception& error) {
        LogError(error.what());
    } catch (...) {
        LogError("CoFBC::ExecutePreparedQuery, A system exception occurred !");
    }
    m_preparedQueries.erase(text);
    RecoverQuery(statement);
    return {};
}

FBC::Blob CoFBC::CreateBlob(bool write)
{
    CThreadSafeAccessor guard(m_lock);
    // A write blob begins a change: a failure to store it is never a duplicate key of an earlier change.
    if (write)
        m_lastDuplicateKey.clear();
    try {
        const FBC::Transaction& transaction = write ? m_writeTransaction : m_readTransaction;
        if (!transaction)
            throw std::runtime_error("CoFBC::CreateBlob, the connection is not open");
        if (!transaction->IsStarted())
            transaction->Start();
        return FBC::BlobFactory(m_database, transaction);
    } catch (const std::exception& error) {
        LogError(error.what());
        NoteCallFailure(error);
    } catch (...) {
        LogError(kUnknownException);
    }
    return FBC::Blob();
}

bool CoFBC::Commit()
{
    CThreadSafeAccessor guard(m_lock);
    // Changes that went with a lost attachment were not stored, whatever this commit stores after them.
    const bool lost = m_writeLost;
    m_writeLost = false;
    if (lost)
        LogError("CoFBC::Commit, changes made before the connection was lost were not stored");
    if (!TransactionStarted(m_writeTransaction))
        return !lost;
    try {
        m_writeTransaction->Commit();
        m_writePending = false;
        return !lost;
    } catch (const FBC::SQLException& error) {
        LogError(error.what());
        if (IsLostAttachment(error)) {
            // Sent and never answered: the server may have carried it out. Its changes are neither pending nor
            // lost for sure, and the attachment goes whatever a rollback on it would answer.
            ++m_unconfirmedCommits;
            m_writePending = false;
            CloseLost();
            return false;
        }
    } catch (const std::exception& error) {
        LogError(error.what());
    } catch (...) {
        LogError(kUnknownException);
    }
    // A refused commit leaves the transaction started; end it, so the next change starts clean.
    Rollback();
    return false;
}

bool CoFBC::Rollback()
{
    CThreadSafeAccessor guard(m_lock);
    // Changes lost with the connection are undone as a rollback would undo them.
    m_writeLost = false;
    if (!TransactionStarted(m_writeTransaction))
        return true;
    // The transaction is over even when the engine reports a failure.
    m_writePending = false;
    try {
        m_writeTransaction->Rollback();
        return true;
    } catch (const FBC::SQLException& error) {
        LogError(error.what());
        if (IsLostAttachment(error)) {
            CloseLost();
            m_writeLost = false;
        }
    } catch (const FBC::Exception& error) {
        LogError(error.what());
    } catch (...) {
        LogError(kUnknownException);
    }
    return false;
}

void CoFBC::EnsureAccount(const std::string& server, const std::string& account, const std::string& password)
{
    CThreadSafeAccessor guard(m_lock);
    try {
        FBC::Service service = FBC::ServiceFactory(server, m_adminAccount, m_adminPassword);
        service->Connect();
        FBC::User user;
        user.userName = account;
        service->GetUser(user);
        std::string found = user.userName;
        std::string wanted = account;
        StringTools::ToUpper(found);
        StringTools::ToUpper(wanted);
        if (found != wanted) {
            user.clear();
            user.userName = account;
            user.password = password;
            service->AddUser(user);
        }
        service->Disconnect();
    } catch (const FBC::Exception& error) {
        LogError(error.what());
    } catch (...) {
        LogError(kUnknownException);
    }
}

void CoFBC::NoteWriteLost()
{
    // A started transaction that holds nothing its callers left uncommitted loses nothing.
    if (m_writePending)
        m_writeLost = true;
}

bool CoFBC::HasPendingChanges()
{
    CThreadSafeAccessor guard(m_lock);
    return m_writePending;
}

FBC::Statement CoFBC::MakeStatement(const FBC::Transaction& transaction)
{
    try {
        return FBC::StatementFactory(m_database, transaction);
    } catch (const std::exception& error) {
        LogError(error.what());
    }
    return FBC::Statement();
}

void CoFBC::NoteCallFailure(const std::exception& error)
{
    const auto* engineError = dynamic_cast<const FBC::SQLException*>(&error);
    if (engineError == nullptr || !IsLostAttachment(*engineError))
        return;
    CThreadSafeAccessor guard(m_lock);
    if (m_open)
        CloseLost();
}

bool CoFBC::RunQuery(const FBC::Statement& statement, const std::string& sql)
{
    GetLogger().LogMultiByte(sql);
    try {
        StartedTransaction(statement);
        statement->Prepare(sql);
        statement->Execute();
        return statement->Sql() == sql;
    } catch (const std::exception& error) {
        LogError(error.what());
    } catch (...) {
        LogError("CoFBC::ExecuteQuery, A system exception occurred !");
    }
    RecoverQuery(statement);
    return false;
}

void CoFBC::RecoverQuery(const FBC::Statement& statement)
{
    try {
        // A started (read) transaction is restarted, so the next query runs on a clean one; a transaction that
        // never started means the attachment itself is unusable.
        FBC::Transaction transaction = statement->TransactionPtr();
        if (TransactionStarted(transaction)) {
            transaction->Rollback();
            transaction->Start();
        } else {
            CloseLost();
        }
    } catch (const std::exception& error) {
        CloseLost();
        LogError(error.what());
    } catch (...) {
        CloseLost();
        LogError(kSystemException);
    }
}

void CoFBC::CloseLost()
{
    if (m_open)
        ++m_lostAttachments;
    CloseGone();
}

void CoFBC::CloseGone()
{
    Close();
    m_gone = true;
    m_goneSince = std::chrono::steady_clock::now();
    if (const std::uint64_t unanswered = m_serverWait->UnansweredCalls(); unanswered != m_unansweredSeen) {
        m_unansweredSeen = unanswered;
        m_lastFailedTry = m_goneSince;
        m_attachRequested = false;
    }
}

bool CoFBC::RunUpdate(const FBC::Statement& statement, const std::string& sql, bool commit)
{
    GetLogger().LogMultiByte(sql);
    return RunChange(statement, sql, commit, nullptr, kNotEngineError);
}

bool CoFBC::RunChange(const FBC::Statement& statement, const std::string& sql, bool commit, const FBC::Blob* blob,
                      const char* bindingErrorText)
{
    m_lastDuplicateKey.clear();
    bool committing = false;
    ChangeFailure failure = ChangeFailure::Other;
    try {
        FBC::Transaction transaction = StartedTransaction(statement);
        statement->Prepare(sql);
        if (blob != nullptr)
            statement->Set(1, *blob);
        statement->Execute();
        const bool done = statement->Sql() == sql;
        FinishChange(transaction, commit, committing);
        return done;
    } catch (...) {
        failure = NoteChangeFailure(bindingErrorText);
    }
    RecoverUpdate(statement, commit, committing, failure);
    return false;
}

void CoFBC::FinishChange(const FBC::Transaction& transaction, bool commit, bool& committing)
{
    committing = commit;
    if (commit)
        transaction->Commit();
    m_writePending = !commit;
}

void CoFBC::NoteChangeError(const FBC::SQLException& error)
{
    if (IsDuplicateKey(error)) {
        ++m_duplicateKeys;
        m_lastDuplicateKey = error.what();
    } else if (IsConflict(error)) {
        // The caller may try again once the other transaction has ended; a final failure is its to report.
        ++m_conflicts;
        LogBoth(2, CharacterSetConvertTool::ToWide(error.what()));
    } else {
        LogError(error.what());
    }
}

CoFBC::ChangeFailure CoFBC::NoteChangeFailure(const char* bindingErrorText)
{
    try {
        throw;
    } catch (const FBC::SQLException& error) {
        NoteChangeError(error);
        if (IsDuplicateKey(error))
            return ChangeFailure::DuplicateKey;
        if (IsLostAttachment(error))
            return ChangeFailure::LostAttachment;
    } catch (const FBC::Exception& error) {
        LogError(bindingErrorText);
        LogError(error.what());
    } catch (const std::exception& error) {
        LogError(error.what());
    } catch (...) {
        LogError(kSystemException);
    }
    return ChangeFailure::Other;
}

void CoFBC::RecoverUpdate(const FBC::Statement& statement, bool commit, bool committing, ChangeFailure failure)
{
    if (failure == ChangeFailure::LostAttachment) {
        // A commit sent and left unanswered may have been carried out, with whatever earlier calls left pending:
        // none of it is lost for sure.
        if (committing) {
            ++m_unconfirmedCommits;
            m_writePending = false;
        }
        // Everything on the attachment is gone with it: dropped now rather than at the next probe, so that
        // IsConnected tells at once and IsConnected(true) attaches again.
        CloseLost();
        return;
    }
    try {
        FBC::Transaction transaction = statement->TransactionPtr();
        if (TransactionStarted(transaction)) {
            // The engine has undone the failed statement itself. Changes that earlier calls left uncommitted
            // wait for their callers' commit or rollback; only a refused commit ends the whole transaction.
            if (commit && (committing || !m_writePending)) {
                m_writePending = false;
                transaction->Rollback();
            }
        } else {
            CloseLost();
        }
    } catch (const FBC::Exception& error) {
        CloseLost();
        LogError(kFbcException);
        LogError(error.what());
    } catch (const std::exception& error) {
        CloseLost();
        LogError(error.what());
    } catch (...) {
        CloseLost();
        LogError(kSystemException);
    }
}

std::string CoFBC::EngineText(const std::wstring& sql)
{
    std::string text;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(sql, text))
        LogBoth(2, L"Characters that code page 1251 cannot hold are stored as '?': " + sql);
    return text;
}

void CoFBC::LogError(const std::string& text)
{
    LogError(CharacterSetConvertTool::ToWide(text));
}

void CoFBC::LogError(const std::wstring& text)
{
    LogBoth(3, text);
}
