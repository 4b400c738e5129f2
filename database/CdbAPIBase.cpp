// The data-access base: connecting, changes, inserts under a new id, blobs and options.
#include "database/CdbAPIBase.h"

#include "database/CBinaryData.h"
#include "database/CFile.h"
#include "database/EscapeSqlText.h"
#include "foundation/CThreadSafeAccessor.h"
#include "foundation/CharacterSetConvertTool.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace {

const wchar_t* const kUnknownException = L"Unknown exception has been caught...";

// The largest segment a blob reads or writes at once.
constexpr std::int32_t kMaxSegmentBytes = 65535;

// Logs the exception being handled at level 3: its text, or `unknown` for one that is no std::exception. A failed
// call on `connection`'s objects is noted there (an attachment gone closes it). Called only inside a catch block.
void LogCaught(CLoggable& log, CoFBC* connection, const std::wstring& unknown = kUnknownException)
{
    try {
        throw;
    } catch (const std::exception& error) {
        log.LogBoth(3, CharacterSetConvertTool::ToWide(error.what()));
        if (connection != nullptr)
            connection->NoteCallFailure(error);
    } catch (...) {
        log.LogBoth(3, unknown);
    }
}


}  // namespace

CdbAPIBase::CdbAPIBase()
    : m_server("localhost"), m_database("NonameDB"), m_account("SYSDBA"), m_password("pondlarix")
{
    ConfigureLog(L"CdbAPIBase");
}

CdbAPIBase::CdbAPIBase(const std::string& server, const std::string& database) : CdbAPIBase()
{
    m_server = server;
    m_database = database;
}

CdbAPIBase::~CdbAPIBase()
{
    m_fbc.Close();
}

void CdbAPIBase::SetSharedLogger(CLogger* logger)
{
    CLoggable::SetSharedLogger(logger);
    m_fbc.SetSharedLogger(logger);
}

bool CdbAPIBase::Connect()
{
    return Open(true, L"CdbAPIBase::Connect - ");
}

bool CdbAPIBase::Attach()
{
    return Open(false, L"CdbAPIBase::Attach - ");
}

bool CdbAPIBase::Open(bool ensureAccount, const wchar_t* context)
{
    try {
        // The embedded engine checks no account, so there is none to add. An owner that gave up waiting does not
        // wait on the service manager, whose calls cannot be cancelled: the program's first connection made sure
        // of the account.
        if (ensureAccount && !m_server.empty() && !m_fbc.IsWaitingGivenUp())
            m_fbc.EnsureAccount(m_server, m_account, m_password);
        m_fbc.Init(m_server, m_database, m_account, m_password);
        return m_fbc.Open();
    } catch (...) {
        LogCaught(*this, nullptr, context + std::wstring(kUnknownException));
    }
    return false;
}

void CdbAPIBase::InitConnection(CoFBC& connection) const
{
    connection.Init(m_server, m_database, m_account, m_password);
}

void CdbAPIBase::SetConflictPause(ConflictPause pause)
{
    m_conflictPause = std::move(pause);
}

void CdbAPIBase::PauseBeforeTry(int attempt)
{
    // The other program's transaction is short: a growing pause lets it end without a stream of tries.
    const std::chrono::milliseconds pause = kFirstConflictPause * (1 << std::clamp(attempt - 2, 0, 16));
    if (m_conflictPause)
        m_conflictPause(pause);
    else
        std::this_thread::sleep_for(pause);
}

bool CdbAPIBase::RepeatOnNewAttachment(const std::function<bool()>& call, const std::function<bool()>& repeatable)
{
    if (m_repeatDepth > 0)
        return call();
    ++m_repeatDepth;
    const struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_repeatDepth};
    const bool pendingBefore = m_fbc.HasPendingChanges();
    const std::uint64_t lost = m_fbc.GetLostAttachmentCount();
    const std::uint64_t unconfirmed = m_fbc.GetUnconfirmedCommitCount();
    if (call())
        return true;
    // Changes that earlier calls left uncommitted went with the attachment: their unit fails as a whole. A
    // commit left unanswered may have been carried out: making its changes again could store them twice.
    if (m_fbc.GetLostAttachmentCount() == lost || pendingBefore || m_fbc.GetUnconfirmedCommitCount() != unconfirmed)
        return false;
    if ((repeatable && !repeatable()) || !m_fbc.IsConnected(true))
        return false;
    LogBoth(2, L"The connection to the database was lost during the call; it is made once more on a new attachment");
    for (int attempt = 1;; ++attempt) {
        const std::uint64_t duplicates = m_fbc.GetDuplicateKeyCount();
        const std::uint64_t conflicts = m_fbc.GetConflictCount();
        if (call())
            return true;
        // A key or row that the lost attachment's work still holds, or another program's.
        const bool held = m_fbc.GetDuplicateKeyCount() != duplicates || m_fbc.GetConflictCount() != conflicts;
        if (!held || attempt == kConflictAttempts || !m_fbc.IsConnected(false))
            return false;
        PauseBeforeTry(attempt + 1);
    }
}

bool CdbAPIBase::ExecuteSql(const std::wstring& sql, bool commit)
{
    return RepeatOnNewAttachment([&] { return m_fbc.IsConnected(false) && m_fbc.Execute(sql, commit); });
}

std::int32_t CdbAPIBase::InsertWithNewId(const std::string& procedure, const std::wstring& sql,
                                         const std::wstring& placeholder, bool commit,
                                         const std::function<void(FBC::IStatement&)>& bind)
{
    if (placeholder.empty() || sql.find(placeholder) == std::wstring::npos)
        return 0;
    std::int32_t id = 0;
    // An id drawn for a try the lost attachment ended is not used again: the next try draws its own.
    RepeatOnNewAttachment([&] {
        id = InsertUnderNewId(procedure, sql, placeholder, commit, bind);
        return id != 0;
    });
    return id;
}

std::int32_t CdbAPIBase::InsertUnderNewId(const std::string& procedure, const std::wstring& sql,
                                          const std::wstring& placeholder, bool commit,
                                          const std::function<void(FBC::IStatement&)>& bind)
{
    if (!m_fbc.IsConnected(false))
        return 0;
    CThreadSafeAccessor guard(m_fbc.GetLock());
    try {
        FBC::Statement statement = m_fbc.NewStatement();
        if (!m_fbc.ExecuteProcedure(procedure, "", statement))
            return 0;
        FBC::Row row;
        if (m_fbc.Fetch(statement, row) != CoFBC::FetchResult::Row)
            return 0;
        std::int32_t id = 0;
        row->Get("ID", id);
        if (id <= 0)
            return 0;
        const std::wstring idText = std::to_wstring(id);
        std::wstring insert = sql;
        for (std::size_t at = insert.find(placeholder); at != std::wstring::npos;
             at = insert.find(placeholder, at + idText.size()))
            insert.replace(at, placeholder.size(), idText);
        if (bind ? m_fbc.ExecuteWithParameters(insert, bind, commit) : m_fbc.Execute(insert, commit))
            return id;
        // The caller looked for a clashing row and found none: a key the engine compares differently
        // (trailing blanks, characters code page 1251 cannot hold) must not fail unseen.
        if (!m_fbc.GetLastDuplicateKey().empty())
            LogBoth(3, L"The new row was refused as a duplicate of a stored one: " +
                           CharacterSetConvertTool::ToWide(m_fbc.GetLastDuplicateKey()));
        return 0;
    } catch (...) {
        LogCaught(*this, &m_fbc);
    }
    return 0;
}

bool CdbAPIBase::WriteBlob(const std::wstring& sql, CBinaryData& data, bool commit)
{
    return WriteBlobFromFile(&data.GetMemFile(), sql, data.GetBufferSize(), commit);
}

bool CdbAPIBase::ReadBlob(const std::wstring& sql, CBinaryData& data)
{
    return ReadBlobToFile(sql, &data.GetMemFile(), data.GetBufferSize(), data.GetColumnName());
}

bool CdbAPIBase::WriteBlobFromFile(CFile* file, const std::wstring& sql, std::int32_t chunkBytes, bool commit)
{
    if (file == nullptr || chunkBytes < 1)
        return false;
    return RepeatOnNewAttachment([&] { return StoreBlobFromFile(*file, sql, chunkBytes, commit); });
}

bool CdbAPIBase::StoreBlobFromFile(CFile& file, const std::wstring& sql, std::int32_t chunkBytes, bool commit)
{
    if (!m_fbc.IsConnected(false))
        return false;
    // The blob and the statement that stores it stay together: no other call of this connection may end the
    // write transaction in between.
    CThreadSafeAccessor guard(m_fbc.GetLock());
    try {
        if (!file.SeekToBegin()) {
            LogBoth(3, L"CdbAPIBase::WriteBlobFromFile, the file cannot be rewound");
            return false;
        }
        const std::int32_t segmentBytes = std::min(chunkBytes, kMaxSegmentBytes);
        std::vector<unsigned char> buffer(static_cast<std::size_t>(segmentBytes));
        FBC::Blob blob = m_fbc.CreateBlob(true);
        if (!blob)
            return false;
        blob->Create();
        for (;;) {
            const std::int64_t got = file.Read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            if (got < 0) {
                blob->Cancel();
                LogBoth(3, L"CdbAPIBase::WriteBlobFromFile, the file cannot be read");
                return false;
            }
            blob->Write(buffer.data(), static_cast<int>(got));
        }
        blob->Close();
        return m_fbc.ExecuteWithBlob(sql, blob, commit);
    } catch (...) {
        LogCaught(*this, &m_fbc);
    }
    return false;
}

bool CdbAPIBase::ReadBlobToFile(const std::wstring& sql, CFile* file, std::int32_t chunkBytes,
                                const std::string& column)
{
    if (file == nullptr || chunkBytes < 1)
        return false;
    return RepeatOnNewAttachment([&] { return LoadBlobToFile(sql, *file, chunkBytes, column); });
}

bool CdbAPIBase::LoadBlobToFile(const std::wstring& sql, CFile& file, std::int32_t chunkBytes,
                                const std::string& column)
{
    if (!m_fbc.IsConnected(false))
        return false;
    CThreadSafeAccessor guard(m_fbc.GetLock());
    try {
        FBC::Statement statement;
        FBC::Row row;
        if (m_fbc.QueryFirstRow(sql, statement, row) != CoFBC::FetchResult::Row)
            return false;
        if (row->IsNull(column))
            return true;
        const std::int32_t segmentBytes = std::min(chunkBytes, kMaxSegmentBytes);
        std::vector<unsigned char> buffer(static_cast<std::size_t>(segmentBytes));
        FBC::Blob blob = m_fbc.CreateBlob(false);
        if (!blob)
            return false;
        row->Get(column, blob);
        blob->Open();
        int sizeBytes = 0;
        blob->GetInfo(&sizeBytes, nullptr, nullptr);
        std::vector<std::vector<unsigned char>> pieces;
        if (sizeBytes > 0) {
            for (int got = blob->Read(buffer.data(), segmentBytes); got > 0;
                 got = blob->Read(buffer.data(), segmentBytes))
                pieces.emplace_back(buffer.begin(), buffer.begin() + got);
        }
        blob->Close();
        // The file changes only once the whole blob has arrived, so a blob that cannot be read keeps its old bytes.
        if (!file.SetLength(0) || !file.SeekToBegin()) {
            LogBoth(3, L"CdbAPIBase::ReadBlobToFile, the file cannot be emptied");
            return false;
        }
        for (const std::vector<unsigned char>& piece : pieces) {
            if (!file.Write(piece.data(), piece.size())) {
                LogBoth(3, L"CdbAPIBase::ReadBlobToFile, the file cannot be written");
                return false;
            }
        }
        return true;
    } catch (...) {
        LogCaught(*this, &m_fbc);
    }
    return false;
}

bool CdbAPIBase::GetOption(const std::wstring& name, std::wstring& value)
{
    m_query = L"select * from OPTIONS where NAME = '" + EscapeSqlText(name) + L"'";
    return RepeatOnNewAttachment([&] { return ReadOption(value); });
}

bool CdbAPIBase::ReadOption(std::wstring& value)
{
    if (!m_fbc.IsConnected(false))
        return false;
    CThreadSafeAccessor guard(m_fbc.GetLock());
    try {
        FBC::Statement statement;
        FBC::Row row;
        if (m_fbc.QueryFirstRow(m_query, statement, row) != CoFBC::FetchResult::Row)
            return false;
        std::string data;
        row->Get("DATA", data);
        value = CharacterSetConvertTool::ToWide(data);
        return true;
    } catch (...) {
        LogCaught(*this, &m_fbc);
    }
    return false;
}

bool CdbAPIBase::SetOption(const std::wstring& name, const std::wstring& value)
{
    return RepeatOnNewAttachment([&] { return StoreOption(name, value); });
}

bool CdbAPIBase::StoreOption(const std::wstring& name, const std::wstring& value)
{
    if (!m_fbc.IsConnected(false))
        return false;
    // The look-up and the change are kept together, so another thread cannot insert the same name in between.
    CThreadSafeAccessor guard(m_fbc.GetLock());
    const std::wstring quotedName = L"'" + EscapeSqlText(name) + L"'";
    const std::wstring quotedValue = L"'" + EscapeSqlText(value) + L"'";
    m_query = L"select * from OPTIONS where NAME = " + quotedName;
    bool found = false;
    try {
        FBC::Statement statement;
        FBC::Row row;
        const CoFBC::FetchResult fetched = m_fbc.QueryFirstRow(m_query, statement, row);
        if (fetched == CoFBC::FetchResult::Failed)
            return false;
        found = fetched == CoFBC::FetchResult::Row;
    } catch (...) {
        LogCaught(*this, &m_fbc);
        return false;
    }
    if (found)
        m_query = L"update OPTIONS set DATA = " + quotedValue + L" where NAME = " + quotedName;
    else
        m_query = L"insert into OPTIONS (DATA, NAME) values (" + quotedValue + L", " + quotedName + L")";
    return m_fbc.Execute(m_query, true);
}
