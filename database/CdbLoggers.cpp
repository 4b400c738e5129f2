// The data-access object: construction, the query shape shared by its readers, and its helpers.
#include "database/CdbLoggers.h"

#include "database/CdbLoggers_p.h"
#include "database/EscapeSqlText.h"
#include "foundation/CharacterSetConvertTool.h"

#include <algorithm>
#include <mutex>

namespace cdbloggers {

// Makes an SQL string literal: the text is escaped by EscapeSqlText and wrapped in single quotes.
std::wstring Quoted(std::wstring_view text)
{
    return L"'" + EscapeSqlText(text) + L"'";
}

std::wstring Number(std::int32_t value)
{
    return std::to_wstring(value);
}

namespace {

// The columns joined by ", ", each written by `write`.
template <typename Write>
std::wstring JoinColumns(const ColumnValues& columns, Write write)
{
    std::wstring text;
    for (const auto& [name, literal] : columns) {
        // The separator goes only before the second and later columns, so an empty list gives an
        // empty string.
        if (!text.empty())
            text += L", ";
        write(text, name, literal);
    }
    return text;
}

}

// For columns {NAME, 'a'} and {KIND, 3} this gives "NAME, KIND"; ColumnLiterals gives "'a', 3",
// and Assignments gives "NAME = 'a', KIND = 3".
std::wstring ColumnNames(const ColumnValues& columns)
{
    return JoinColumns(columns, [](std::wstring& text, const wchar_t* name, const std::wstring&) { text += name; });
}

std::wstring ColumnLiterals(const ColumnValues& columns)
{
    return JoinColumns(columns,
                       [](std::wstring& text, const wchar_t*, const std::wstring& literal) { text += literal; });
}

std::wstring Assignments(const ColumnValues& columns)
{
    return JoinColumns(columns, [](std::wstring& text, const wchar_t* name, const std::wstring& literal) {
        text += name;
        text += L" = ";
        text += literal;
    });
}

// Picks a token that does not occur in `values`, so putting the id in place of the token cannot
// change a value. If the values hold "%id%", the next try is "%id1%", then "%id2%", and so on.
std::wstring IdPlaceholder(std::wstring_view values)
{
    std::wstring placeholder = L"%id%";
    for (int n = 1; values.find(placeholder) != std::wstring_view::npos; ++n)
        placeholder = L"%id" + std::to_wstring(n) + L"%";
    return placeholder;
}

std::int32_t GetInt32(const FBC::Row& row, const char* column)
{
    return GetColumn<std::int32_t>(row, column);
}

std::int16_t GetInt16(const FBC::Row& row, const char* column)
{
    return GetColumn<std::int16_t>(row, column);
}

// The column's bytes are converted to wide text by CharacterSetConvertTool.
std::wstring GetText(const FBC::Row& row, const char* column)
{
    return CharacterSetConvertTool::ToWide(GetColumn<std::string>(row, column));
}

}

CdbLoggers::CdbLoggers()
{
    // The base constructor has already set its own defaults; these replace them.
    ConfigureLog(L"CdbLoggers");
    m_server = "localhost";
    m_database = "LoggersDB";
    m_account = "rcfg";
    m_password = "wulm";
}

CdbLoggers::~CdbLoggers() = default;

bool CdbLoggers::RetryOnConflict(const std::function<bool()>& write)
{
    // A nested call runs only once, so only the outermost write is tried again, as a whole.
    if (m_retryDepth > 0)
        return write();
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_retryDepth);
    for (int attempt = 1;; ++attempt) {
        const std::uint64_t conflicts = m_fbc.GetConflictCount();
        if (write())
            return true;
        // Only a failure during which the connection counted a new conflict is tried again; any
        // other failure ends the loop at once.
        if (m_fbc.GetConflictCount() == conflicts)
            return false;
        if (attempt == kConflictAttempts) {
            LogBoth(3, L"Another transaction kept the rows of the change locked through " +
                           std::to_wstring(kConflictAttempts) + L" tries; the change was not made");
            return false;
        }
        // PauseBeforeTry waits 100 ms before try 2 and doubles the wait for each later try.
        PauseBeforeTry(attempt + 1);
    }
}

std::int32_t CdbLoggers::RetryOnConflictId(const std::function<std::int32_t()>& write)
{
    // An id of 0 counts as a failed write.
    std::int32_t id = 0;
    RetryOnConflict([&write, &id] {
        id = write();
        return id != 0;
    });
    return id;
}

bool CdbLoggers::ExecuteRetried(const std::wstring& sql)
{
    // Each try may itself be repeated on a new attachment inside ExecuteSql.
    return RetryOnConflict([this, &sql] { return ExecuteSql(sql, Committing(true)); });
}

bool CdbLoggers::CommitBatch()
{
    // Inside an open unit the commit is left to the unit, and the call reports success.
    return m_unitDepth > 0 || CommitUnit();
}

bool CdbLoggers::CommitUnit()
{
    // When the connection is down, the unit's changes are rolled back and the commit fails.
    if (m_fbc.IsConnected(false))
        return m_fbc.Commit();
    m_fbc.Rollback();
    return false;
}

bool CdbLoggers::QueryRows(const RowReader& readRow, bool firstRowOnly, const std::function<void()>& discard)
{
    return RepeatRead([&](std::size_t& handed) { return RunRowQuery(readRow, firstRowOnly, handed); }, discard);
}

bool CdbLoggers::RepeatRead(const std::function<bool(std::size_t& handed)>& run, const std::function<void()>& discard)
{
    // `handed` counts the rows given to the reader in the current run.
    std::size_t handed = 0;
    return RepeatOnNewAttachment(
        [&] {
            // Before a repeated run, `discard` drops the rows the failed run handed over, so the
            // reader starts empty. On the first run `handed` is 0, so nothing is discarded.
            TakeBack(handed, discard);
            return run(handed);
        },
        [&] { return handed == 0 || discard; });
}

bool CdbLoggers::RunRowQuery(const RowReader& readRow, bool firstRowOnly, std::size_t& handed)
{
    if (!m_fbc.IsConnected(false))
        return false;
    // The query and its fetches stay together against other users of the connection.
    std::lock_guard<std::recursive_mutex> lock(m_fbc.GetLock());
    try {
        FBC::Statement statement = m_fbc.NewStatement();
        if (!m_fbc.ExecuteQuery(statement, m_query))
            return false;
        for (FBC::Row row;;) {
            const CoFBC::FetchResult fetched = m_fbc.Fetch(statement, row);
            // FetchResult::End means every row was read, which is success; any other result that
            // is not a row is a failure.
            if (fetched != CoFBC::FetchResult::Row)
                return fetched == CoFBC::FetchResult::End;
            // The row is counted before the reader sees it, so a reader that throws still has that
            // row discarded.
            ++handed;
            readRow(row);
            if (firstRowOnly)
                return true;
        }
    } catch (const std::exception& error) {
        LogException(error);
    }
    return false;
}

bool CdbLoggers::QueryPreparedRows(const ParameterBinder& bind, const StatementReader& readRow,
                                   const std::function<void()>& discard)
{
    return RepeatRead([&](std::size_t& handed) { return RunPreparedQuery(bind, readRow, handed); }, discard);
}

bool CdbLoggers::RunPreparedQuery(const ParameterBinder& bind, const StatementReader& readRow, std::size_t& handed)
{
    if (!m_fbc.IsConnected(false))
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_fbc.GetLock());
    const FBC::Statement statement = m_fbc.ExecutePreparedQuery(m_query, bind);
    // A null statement means the query could not be prepared or run.
    if (!statement)
        return false;
    try {
        for (;;) {
            const CoFBC::FetchResult fetched = m_fbc.FetchPrepared(statement);
            if (fetched != CoFBC::FetchResult::Row)
                return fetched == CoFBC::FetchResult::End;
            ++handed;
            // A reader that answers false stops the fetching early, and the query still succeeds.
            if (!readRow(*statement.get()))
                return true;
        }
    } catch (const std::exception& error) {
        LogException(error);
    }
    return false;
}

void CdbLoggers::TakeBack(std::size_t& handed, const std::function<void()>& discard)
{
    if (handed == 0)
        return;
    discard();
    handed = 0;
}

std::int32_t CdbLoggers::InsertRow(const char* procedure, const wchar_t* table, const std::wstring& columns,
                                  const std::wstring& values, bool commit,
                                  const std::function<void(FBC::IStatement&)>& bind)
{
    // The placeholder is checked only against `values`. For example, "insert into T (ID, NAME)
    // values (%id%, 'a')" with id 42 runs as "values (42, 'a')".
    const std::wstring placeholder = cdbloggers::IdPlaceholder(values);
    m_query = std::wstring(L"insert into ") + table + L" (ID, " + columns + L") values (" + placeholder + L", " +
              values + L")";
    return InsertWithNewId(procedure, m_query, placeholder, Committing(commit), bind);
}

bool CdbLoggers::UpdateRow(const wchar_t* table, const std::wstring& assignments, std::int32_t id, bool commit)
{
    m_query = std::wstring(L"update ") + table + L" set " + assignments + L" where ID = " + cdbloggers::Number(id);
    return ExecuteSql(m_query, Committing(commit));
}

bool CdbLoggers::Require(bool condition, const wchar_t* message)
{
    if (!condition)
        LogBoth(3, message);
    return condition;
}

void CdbLoggers::LogException(const std::exception& error)
{
    LogBoth(3, CharacterSetConvertTool::ToWide(error.what()));
    // Like LogCaught in the base, this tells the connection about the failed call, so a lost
    // attachment gets closed.
    m_fbc.NoteCallFailure(error);
}
