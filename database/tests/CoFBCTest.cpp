// Tests of the application connection on the embedded engine.
#include "database/CoFBC.h"

#include "database/tests/FirebirdTestSql.h"
#include "database/tests/LogRecorder.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class CoFBCTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunCommitted(m_file.Database(), "create table T (ID integer not null primary key, NAME varchar(40))");
        RunCommitted(m_file.Database(), "insert into T (ID, NAME) values (1, 'one')");
        m_log.RecordOwn(m_fbc);
        m_fbc.SetSharedLogger(m_log.Shared());
        m_fbc.Init("", m_file.Path(), "SYSDBA", "pondlarix");
        ASSERT_TRUE(m_fbc.Open());
    }

    std::vector<std::int32_t> CommittedIds()
    {
        return SelectIntegers(m_file.Database(), "select ID from T order by ID");
    }

    // Read-write transactions of other attachments (the connection's) that have started and not ended.
    int OpenWriteTransactions()
    {
        const std::vector<std::int32_t> count = SelectIntegers(m_file.Database(),
            "select count(*) from MON$TRANSACTIONS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
            "and MON$READ_ONLY = 0");
        return count.empty() ? -1 : count.front();
    }

    // The IDs the connection's own read transaction sees.
    std::vector<std::int32_t> QueryIds(const std::wstring& sql)
    {
        std::vector<std::int32_t> ids;
        FBC::Statement statement = m_fbc.NewStatement();
        EXPECT_TRUE(m_fbc.ExecuteQuery(statement, sql));
        for (FBC::Row row; m_fbc.Fetch(statement, row) == CoFBC::FetchResult::Row;) {
            std::int32_t id = 0;
            row->Get("ID", id);
            ids.push_back(id);
        }
        return ids;
    }

    LogRecorder m_log;
    TemporaryDatabase m_file;
    CoFBC m_fbc;
};

TEST(CoFBCWithoutInit, AnswersFalseAndLogsNothing)
{
    LogRecorder log;
    CoFBC fbc;
    log.RecordOwn(fbc);
    fbc.SetSharedLogger(log.Shared());

    EXPECT_FALSE(fbc.IsConnected(true));
    EXPECT_FALSE(fbc.IsConnected(false));
    EXPECT_FALSE(fbc.Open());
    EXPECT_FALSE(fbc.Close());
    EXPECT_TRUE(fbc.Commit());
    EXPECT_TRUE(fbc.Rollback());
    EXPECT_TRUE(log.Own().empty());
    EXPECT_TRUE(log.SharedLines().empty());
}

TEST(CoFBCWithoutInit, ChangesFailWithAnErrorInsteadOfThrowing)
{
    LogRecorder log;
    CoFBC fbc;
    log.RecordOwn(fbc);
    EXPECT_FALSE(fbc.Execute(L"insert into T (ID) values (1)", true));
    EXPECT_FALSE(fbc.ExecuteQuery(FBC::Statement(), L"select * from T"));
    EXPECT_FALSE(fbc.ExecuteProcedure("SP_ANY", "", FBC::Statement()));
    EXPECT_FALSE(fbc.CreateBlob(true));
    EXPECT_EQ(log.Errors().size(), 4u);
}

TEST_F(CoFBCTest, CommitAndRollbackWithNothingStartedSucceed)
{
    EXPECT_TRUE(m_fbc.Commit());
    EXPECT_TRUE(m_fbc.Rollback());
    EXPECT_TRUE(m_log.Errors().empty());
}

TEST_F(CoFBCTest, ChangesAreLoggedAndCommittedOrRolledBack)
{
    ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (2, 'two')", true));
    ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (3, 'three')", false));
    EXPECT_EQ(CommittedIds(), (std::vector<std::int32_t>{1, 2}));
    ASSERT_TRUE(m_fbc.Rollback());
    ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (4, 'four')", false));
    ASSERT_TRUE(m_fbc.Commit());
    EXPECT_EQ(CommittedIds(), (std::vector<std::int32_t>{1, 2, 4}));

    const std::vector<std::wstring> debug = m_log.Debug();
    ASSERT_EQ(debug.size(), 3u);
    EXPECT_NE(debug[0].find(L"insert into T (ID, NAME) values (2, 'two')"), std::wstring::npos);
    EXPECT_TRUE(m_log.Errors().empty());
}

// A duplicate key writes only the SQL line. The engine has undone the failed statement, so the changes that an
// earlier call left uncommitted wait for that caller's commit or rollback, whatever the commit flag.
TEST_F(CoFBCTest, DuplicateKeyIsSilentAndLeavesEarlierChangesToTheirCaller)
{
    const struct
    {
        const char* name;
        bool commitWithDuplicate;
        bool callerCommits;
        std::vector<std::int32_t> committed;
    } cases[] = {
        {"commit, caller commits", true, true, {1, 5}},
        {"commit, caller rolls back", true, false, {1}},
        {"no commit, caller commits", false, true, {1, 5}},
        {"no commit, caller rolls back", false, false, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunCommitted(m_file.Database(), "delete from T where ID <> 1");
        m_log.Clear();
        ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (5, 'five')", false));
        EXPECT_FALSE(m_fbc.Execute(L"insert into T (ID, NAME) values (1, 'again')", c.commitWithDuplicate));
        EXPECT_EQ(m_log.Own().size(), 2u);
        EXPECT_TRUE(m_log.Errors().empty());
        EXPECT_TRUE(m_log.SharedLines().empty());
        EXPECT_TRUE(c.callerCommits ? m_fbc.Commit() : m_fbc.Rollback());
        EXPECT_EQ(CommittedIds(), c.committed);
    }
}

TEST_F(CoFBCTest, DuplicateKeyOfAParameterChangeIsSilentAndTheStatementServesTheNextRow)
{
    const auto insert = [this](std::int32_t id) {
        return m_fbc.ExecuteWithParameters(L"insert into T (ID, NAME) values (?, 'p')",
                                           [id](FBC::IStatement& statement) { statement.Set(1, id); }, true);
    };
    m_log.Clear();
    EXPECT_FALSE(insert(1));
    EXPECT_FALSE(m_fbc.GetLastDuplicateKey().empty());
    EXPECT_TRUE(m_log.Errors().empty());
    EXPECT_TRUE(insert(7));
    EXPECT_TRUE(m_fbc.GetLastDuplicateKey().empty());
    EXPECT_EQ(CommittedIds(), (std::vector<std::int32_t>{1, 7}));

    // A text stored before its row begins the next change: should storing it fail, the earlier clash must not
    // make the row count as stored already.
    EXPECT_FALSE(insert(1));
    ASSERT_FALSE(m_fbc.GetLastDuplicateKey().empty());
    EXPECT_TRUE(m_fbc.CreateBlob(true));
    EXPECT_TRUE(m_fbc.GetLastDuplicateKey().empty());
}

// Reproduces a lost-work fault: a failed change with commit rolled back the whole write transaction, so changes
// that another call had left for its own commit were gone and that later commit still answered true. A change
// that starts the transaction itself still leaves none behind.
TEST_F(CoFBCTest, FailedCommittingChangeKeepsWhatOtherCallsLeftPending)
{
    FBC::Blob noBlob;
    const struct
    {
        const char* name;
        std::function<bool()> failingChange;
    } cases[] = {
        {"Execute", [this] { return m_fbc.Execute(L"insert into T (ID, NAME) values (1, 'again')", true); }},
        {"ExecuteWithParameters",
         [this] {
             return m_fbc.ExecuteWithParameters(L"insert into T (ID, NAME) values (?, 'again')",
                                                [](FBC::IStatement& statement) { statement.Set(1, 1); }, true);
         }},
        {"ExecuteWithBlob",
         [this] {
             FBC::Blob blob = m_fbc.CreateBlob(true);
             blob->Save("again");
             return m_fbc.ExecuteWithBlob(L"insert into NO_SUCH_TABLE (DATA) values (?)", blob, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunCommitted(m_file.Database(), "delete from T where ID <> 1");

        EXPECT_FALSE(c.failingChange());
        EXPECT_EQ(OpenWriteTransactions(), 0);

        ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (5, 'five')", false));
        EXPECT_FALSE(c.failingChange());
        EXPECT_EQ(OpenWriteTransactions(), 1);
        EXPECT_TRUE(m_fbc.Commit());
        EXPECT_EQ(CommittedIds(), (std::vector<std::int32_t>{1, 5}));
    }
}

TEST_F(CoFBCTest, OtherEngineErrorsOfAChangeAreLoggedToBothLogs)
{
    EXPECT_FALSE(m_fbc.Execute(L"insert into NO_SUCH_TABLE (ID) values (1)", true));
    ASSERT_EQ(m_log.Errors().size(), 1u);
    EXPECT_NE(m_log.Errors()[0].find(L"NO_SUCH_TABLE"), std::wstring::npos);
    EXPECT_EQ(m_log.SharedLines().size(), 1u);
    EXPECT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (6, 'six')", true));
}

TEST_F(CoFBCTest, SyntaxErrorRestartsTheReadTransactionAndKeepsTheConnection)
{
    FBC::Statement open = m_fbc.NewStatement();
    ASSERT_TRUE(m_fbc.ExecuteQuery(open, L"select * from T"));

    EXPECT_FALSE(m_fbc.ExecuteQuery(FBC::Statement(), L"selec * fro T"));
    ASSERT_EQ(m_log.Errors().size(), 1u);
    EXPECT_NE(m_log.Errors()[0].find(L"Token unknown"), std::wstring::npos);

    // The restart ended the result set of the earlier statement; new queries run on the restarted transaction.
    FBC::Row row;
    EXPECT_EQ(m_fbc.Fetch(open, row), CoFBC::FetchResult::Failed);
    EXPECT_TRUE(m_fbc.IsConnected(false));
    RunCommitted(m_file.Database(), "insert into T (ID, NAME) values (7, 'seven')");
    EXPECT_EQ(QueryIds(L"select * from T order by ID"), (std::vector<std::int32_t>{1, 7}));
}

TEST_F(CoFBCTest, FetchPastTheLastRowAnswersFalseWithoutAnError)
{
    FBC::Statement statement = m_fbc.NewStatement();
    ASSERT_TRUE(m_fbc.ExecuteQuery(statement, L"select * from T"));
    FBC::Row row;
    EXPECT_EQ(m_fbc.Fetch(statement, row), CoFBC::FetchResult::Row);
    EXPECT_EQ(m_fbc.Fetch(statement, row), CoFBC::FetchResult::End);
    EXPECT_FALSE(row);
    EXPECT_TRUE(m_log.Errors().empty());
}

TEST_F(CoFBCTest, ProcedureTextCarriesParametersOnlyWhenGiven)
{
    m_fbc.Execute(L"create procedure SP_TWICE (A integer = 21) returns (R integer) as begin R = A * 2; end",
                  true);
    const struct
    {
        const char* parameters;
        const wchar_t* sql;
        std::int32_t result;
    } cases[] = {
        {"", L"execute procedure SP_TWICE\n", 42},
        {"5", L"execute procedure SP_TWICE(5)\n", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        m_log.Clear();
        FBC::Statement statement = m_fbc.NewStatement();
        ASSERT_TRUE(m_fbc.ExecuteProcedure("SP_TWICE", c.parameters, statement));
        FBC::Row row;
        ASSERT_EQ(m_fbc.Fetch(statement, row), CoFBC::FetchResult::Row);
        std::int32_t result = 0;
        row->Get("R", result);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(m_log.Debug().size(), 1u);
        const std::wstring line = m_log.Debug()[0];
        EXPECT_EQ(line.substr(line.size() - std::wcslen(c.sql)), c.sql);
    }
}

TEST_F(CoFBCTest, TextOutsideTheCodePageIsStoredWithQuestionMarksAndAWarning)
{
    EXPECT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (8, 'a\u4e2db')", true));
    EXPECT_EQ(QueryIds(L"select * from T where NAME = 'a?b'"), (std::vector<std::int32_t>{8}));
    const std::vector<std::wstring> lines = m_log.Own();
    const auto warning = std::find_if(lines.begin(), lines.end(),
        [](const std::wstring& line) { return line.find(L"WARNING: ") != std::wstring::npos; });
    ASSERT_NE(warning, lines.end());
    EXPECT_NE(warning->find(L"'a\u4e2db'"), std::wstring::npos);
}

// Within the probe interval the connection answers from memory, so an attachment killed right after a check goes
// unnoticed; the first check after the interval finds it dead and attaches again at once with fresh transactions,
// so the call that asked runs. One that held uncommitted changes stays dropped: the changes' unit must fail.
TEST_F(CoFBCTest, AttachmentFoundDeadByTheProbeIsReplacedUnlessChangesWaitedInIt)
{
    m_fbc.SetProbeInterval(std::chrono::hours(1));
    ASSERT_TRUE(m_fbc.IsConnected(false));
    KillOtherAttachments(m_file.Database());
    EXPECT_TRUE(m_fbc.IsConnected(false));

    m_fbc.SetProbeInterval(std::chrono::milliseconds(0));
    EXPECT_TRUE(m_fbc.IsConnected(false));
    EXPECT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (9, 'nine')", true));
    EXPECT_EQ(QueryIds(L"select * from T order by ID"), (std::vector<std::int32_t>{1, 9}));
    EXPECT_EQ(m_fbc.GetLostAttachmentCount(), 0u);

    ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (10, 'ten')", false));
    KillOtherAttachments(m_file.Database());
    EXPECT_FALSE(m_fbc.IsConnected(false));
    EXPECT_FALSE(m_fbc.IsConnected(false));
    EXPECT_FALSE(m_fbc.Commit());
    EXPECT_TRUE(m_fbc.IsConnected(true));
    EXPECT_EQ(QueryIds(L"select * from T order by ID"), (std::vector<std::int32_t>{1, 9}));
}

// A change on a dead attachment cannot start its transaction, so the connection closes itself; the next
// reopening check brings it back.
TEST_F(CoFBCTest, FailureOnADeadAttachmentClosesTheConnection)
{
    KillOtherAttachments(m_file.Database());
    EXPECT_FALSE(m_fbc.Execute(L"insert into T (ID, NAME) values (10, 'ten')", true));
    EXPECT_FALSE(m_log.Errors().empty());
    EXPECT_FALSE(m_fbc.IsConnected(false));
    EXPECT_TRUE(m_fbc.IsConnected(true));
    EXPECT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (10, 'ten')", true));
    EXPECT_EQ(CommittedIds(), (std::vector<std::int32_t>{1, 10}));
}

// A connection of the user's own actions attaches anew, at the first check a probe interval after a call lost its
// attachment, by itself; not while changes that went with the attachment wait for their caller, and never after an
// explicit Close. Without SetReattachLost it waits for a reopening check.
TEST_F(CoFBCTest, ConnectionThatLostItsAttachmentInACallIsAttachedAnewWhenItReattaches)
{
    for (const bool reattach : {false, true}) {
        SCOPED_TRACE(reattach ? "reattaching" : "not reattaching");
        m_fbc.SetReattachLost(reattach);
        m_fbc.SetProbeInterval(std::chrono::hours(1));
        ASSERT_TRUE(m_fbc.IsConnected(true));
        KillOtherAttachments(m_file.Database());
        EXPECT_FALSE(m_fbc.Execute(L"insert into T (ID, NAME) values (10, 'ten')", true));
        EXPECT_FALSE(m_fbc.IsConnected(false));
        m_fbc.SetProbeInterval(std::chrono::milliseconds(0));
        EXPECT_EQ(m_fbc.IsConnected(false), reattach);
    }

    // Uncommitted changes went with the attachment: their caller's Rollback comes first.
    ASSERT_TRUE(m_fbc.IsConnected(true));
    ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (20, 'pending')", false));
    KillOtherAttachments(m_file.Database());
    EXPECT_FALSE(m_fbc.Execute(L"insert into T (ID, NAME) values (21, 'lost')", false));
    EXPECT_FALSE(m_fbc.IsConnected(false));
    EXPECT_TRUE(m_fbc.Rollback());
    EXPECT_TRUE(m_fbc.IsConnected(false));

    ASSERT_TRUE(m_fbc.Close());
    EXPECT_FALSE(m_fbc.IsConnected(false));
    EXPECT_EQ(CommittedIds(), (std::vector<std::int32_t>{1}));
}

// Whoever shows the connection's state is told of each attach and each loss, whichever path made it: a call that lost
// its attachment, the check that attaches anew, the probe that finds an idle attachment dead, Close and Open. Each
// new attachment made after a loss is a line of the shared log; one after Close is not.
TEST_F(CoFBCTest, TheAttachmentHandlerAndTheSharedLogFollowEveryAttachAndEveryLoss)
{
    // Kept by the handler, which the connection calls once more as it closes at the end.
    const auto told = std::make_shared<std::vector<bool>>();
    m_fbc.SetAttachmentHandler([told](bool attached) { told->push_back(attached); });
    m_fbc.SetReattachLost(true);
    m_fbc.SetProbeInterval(std::chrono::hours(1));
    const auto madeAgain = [this] {
        const std::vector<std::wstring> lines = m_log.SharedLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::wstring& line) {
            return line.find(L"a new attachment was made") != std::wstring::npos;
        });
    };

    KillOtherAttachments(m_file.Database());
    EXPECT_FALSE(m_fbc.Execute(L"insert into T (ID, NAME) values (10, 'ten')", true));
    EXPECT_EQ(*told, (std::vector<bool>{false}));
    EXPECT_FALSE(m_fbc.IsConnected(false));
    m_fbc.RequestAttach();
    EXPECT_TRUE(m_fbc.IsConnected(false));
    EXPECT_EQ(*told, (std::vector<bool>{false, true}));
    EXPECT_EQ(madeAgain(), 1);

    KillOtherAttachments(m_file.Database());
    m_fbc.SetProbeInterval(std::chrono::milliseconds(0));
    EXPECT_TRUE(m_fbc.IsConnected(false));
    EXPECT_EQ(*told, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(madeAgain(), 2);

    ASSERT_TRUE(m_fbc.Close());
    ASSERT_TRUE(m_fbc.Open());
    EXPECT_EQ(*told, (std::vector<bool>{false, true, false, true, false, true}));
    EXPECT_EQ(madeAgain(), 2);
}

// A change or a rollback refused because the attachment was killed while the write transaction held changes
// closes the connection at once, inside the probe interval: a caller that tries again can tell a lost connection
// from a refused change. The pending change is gone, and a reopening check brings the connection back.
TEST_F(CoFBCTest, LostAttachmentUnderAStartedTransactionClosesTheConnectionAtOnce)
{
    for (const bool byRollback : {false, true}) {
        SCOPED_TRACE(byRollback ? "rollback" : "change");
        ASSERT_TRUE(m_fbc.IsConnected(true));
        ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (20, 'pending')", false));
        KillOtherAttachments(m_file.Database());
        if (byRollback)
            EXPECT_FALSE(m_fbc.Rollback());
        else
            EXPECT_FALSE(m_fbc.Execute(L"insert into T (ID, NAME) values (21, 'lost')", false));
        EXPECT_FALSE(m_fbc.IsConnected(false));
        EXPECT_TRUE(m_fbc.IsConnected(true));
        EXPECT_EQ(CommittedIds(), (std::vector<std::int32_t>{1}));
    }
}

// Reproduces a reported-as-stored fault: with the attachment lost under pending changes nothing was in progress
// any more, and the commit answered true. It answers false once, with an error line; what was changed after a new
// attachment is committed all the same, and a rollback leaves nothing to report.
TEST_F(CoFBCTest, CommitAfterTheConnectionWasLostAnswersFalse)
{
    const struct
    {
        const char* name;
        std::function<void()> lose;
        bool rollBackFirst;
        std::vector<std::int32_t> committed;
    } cases[] = {
        {"attachment killed, the next change fails",
         [this] {
             KillOtherAttachments(m_file.Database());
             EXPECT_FALSE(m_fbc.Execute(L"insert into T (ID, NAME) values (31, 'lost')", false));
         },
         false, {1}},
        {"closed and attached again, a change made since",
         [this] {
             m_fbc.Close();
             ASSERT_TRUE(m_fbc.IsConnected(true));
             ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (32, 'after')", false));
         },
         false, {1, 32}},
        {"attachment killed, the caller rolls back",
         [this] {
             KillOtherAttachments(m_file.Database());
             EXPECT_FALSE(m_fbc.Execute(L"insert into T (ID, NAME) values (31, 'lost')", false));
         },
         true, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunCommitted(m_file.Database(), "delete from T where ID <> 1");
        ASSERT_TRUE(m_fbc.IsConnected(true));
        ASSERT_TRUE(m_fbc.Execute(L"insert into T (ID, NAME) values (30, 'pending')", false));
        c.lose();
        m_log.Clear();
        if (c.rollBackFirst) {
            EXPECT_TRUE(m_fbc.Rollback());
            EXPECT_TRUE(m_fbc.Commit());
            EXPECT_TRUE(m_log.Errors().empty());
        } else {
            EXPECT_FALSE(m_fbc.Commit());
            EXPECT_EQ(m_log.Errors().size(), 1u);
            EXPECT_TRUE(m_fbc.Commit()) << "reported once";
        }
        ASSERT_TRUE(m_fbc.IsConnected(true));
        EXPECT_EQ(CommittedIds(), c.committed);
    }
}

TEST_F(CoFBCTest, ThreadsShareOneConnection)
{
    constexpr int kThreads = 4;
    constexpr int kRowsEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kRowsEach; ++i) {
                const int id = 100 + t * kRowsEach + i;
                EXPECT_TRUE(m_fbc.Execute(L"insert into T (ID) values (" + std::to_wstring(id) + L")", true));
                EXPECT_TRUE(m_fbc.IsConnected(false));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(CommittedIds().size(), 1u + kThreads * kRowsEach);
    EXPECT_TRUE(m_log.Errors().empty());
}

}  // namespace
