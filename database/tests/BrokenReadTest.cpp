// List reads whose rows the engine or the link breaks off midway, on the embedded engine and on the test server.
#include "database/CdbLoggers.h"

#include "database/tests/CdbLoggersFixture.h"
#include "database/tests/LogRecorder.h"
#include "testing/firebird/BrokenReads.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/ServerLinks.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Rows of each table read here; the values of row i carry i.
constexpr int kRows = 3000;
// The archive's first value; the others follow every 10 s.
const CTime kFirst = Utc(2026, 3, 1, 0, 0);

// The data-access object logged in as the administrator, on either engine.
class AdminLoggers : public CdbLoggers
{
public:
    AdminLoggers(const std::string& server, const std::string& path)
    {
        m_server = server;
        m_database = path;
        m_account = LoopbackServer::kAdminUser;
        m_password = LoopbackServer::kAdminPassword;
    }
};

// One list read: the table and column its break goes in, the condition that picks row `at` and those after it,
// and the read, which answers and gives the number carried by each row it kept or handed over.
struct ListRead {
    const char* name;
    const char* table;
    const char* column;
    const char* type;
    std::function<std::string(int at)> rowsFrom;
    std::function<bool(CdbLoggers& db, std::vector<std::int64_t>& numbers)> read;
};

std::string ArchiveFrom(int at)
{
    return "DATETIME >= dateadd(" + std::to_string(at * 10) + " second to timestamp '2026-03-01 00:00:00')";
}

// The number a list of users, events or values carries, after the row the caller put in first (number -1).
template <typename List, typename Number>
void Numbers(const List& list, Number number, std::vector<std::int64_t>& numbers)
{
    for (const auto& row : list)
        numbers.push_back(number(row));
}

const CTime kArchiveFrom = kFirst - 1;
const CTime kArchiveTo = kFirst + 10 * kRows;

const ListRead kReads[] = {
    {"archive values into a list", "ARCHDATA", "DATA", "double precision", ArchiveFrom,
     [](CdbLoggers& db, std::vector<std::int64_t>& numbers) {
         CDBArchRecordList records;
         CDBArchRecord first;
         first.m_data = -1;
         records.AddTail(first);
         const bool read = db.GetArchRecords(1, kArchiveFrom, kArchiveTo, records);
         Numbers(records, [](const CDBArchRecord& r) { return static_cast<std::int64_t>(r.m_data); }, numbers);
         return read;
     }},
    {"archive values handed over", "ARCHDATA", "DATA", "double precision", ArchiveFrom,
     [](CdbLoggers& db, std::vector<std::int64_t>& numbers) {
         numbers.push_back(-1);
         return db.GetArchRecords(1, kArchiveFrom, kArchiveTo, [&numbers](const CDBArchRecord& record) {
             numbers.push_back(static_cast<std::int64_t>(record.m_data));
             return true;
         });
     }},
    {"users", "USERS", "PWDCODE", "varchar(64) character set WIN1251",
     [](int at) { return "ID > " + std::to_string(at); },
     [](CdbLoggers& db, std::vector<std::int64_t>& numbers) {
         CDBUserDescrList users;
         users.AddTail(CDBUserDescr(0, L"", L"", L"first"));
         const bool read = db.GetUsers(users);
         Numbers(users, [](const CDBUserDescr& u) { return std::int64_t{u.m_id} - 1; }, numbers);
         return read;
     }},
    {"user events", "EVENTLOG", "HOST_ID", "integer", ArchiveFrom,
     [](CdbLoggers& db, std::vector<std::int64_t>& numbers) {
         CDBRowList<CDBEventRecord> events;
         events.AddTail(CDBEventRecord(0, 0, -1, 0));
         const bool read = db.GetEvents(kArchiveFrom, kArchiveTo, events);
         Numbers(events, [](const CDBEventRecord& e) { return std::int64_t{e.m_hostId}; }, numbers);
         return read;
     }},
};

// -1, then 0 to count - 1.
std::vector<std::int64_t> FirstRows(int count)
{
    std::vector<std::int64_t> numbers{-1};
    for (int i = 0; i < count; ++i)
        numbers.push_back(i);
    return numbers;
}

enum class Engine { Embedded, Server };

// A database of the application's schema holding kRows archive values of parameter 1, users and user events, on
// the embedded engine or on the test server, and the data-access object on it.
class BrokenReadTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        std::string server;
        if (GetParam() == Engine::Server) {
            ASSERT_NO_THROW(m_serverFile.emplace()) << "the test server is not reachable";
            m_admin = m_serverFile->Database();
            m_path = m_serverFile->Path();
            server = LoopbackServer::Host();
        } else {
            m_embeddedFile.emplace();
            m_admin = m_embeddedFile->Database();
            m_path = m_embeddedFile->Path();
        }
        ASSERT_NO_FATAL_FAILURE(RunSchemaScripts(m_admin));
        const std::string rows = std::to_string(kRows);
        RunCommitted(m_admin, "execute block as declare i integer = 0; begin while (i < " + rows + ") do begin "
                              "insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) values (1, dateadd(:i * 10 "
                              "second to timestamp '2026-03-01 00:00:00'), 0, :i); "
                              "insert into USERS (ID, ISGROUP, LASTNAME, PWDCODE) values (:i + 1, 0, 'U' || "
                              "lpad(cast(:i as varchar(5)), 5, '0'), 'code'); "
                              "insert into EVENTLOG (DATETIME, USER_ID, HOST_ID, ACTION_ID) values (dateadd(:i * 10 "
                              "second to timestamp '2026-03-01 00:00:00'), 1, :i, 1); "
                              "i = i + 1; end end");
        // Only the object under test attaches after the links are noted.
        m_links.emplace();
        m_db = std::make_unique<AdminLoggers>(server, m_path);
        m_log.RecordOwn(m_db->GetConnection());
        ASSERT_TRUE(m_db->Connect());
    }

    // A new attachment for the object under test, whose statements then see the table as it is now.
    void Reattach()
    {
        ASSERT_TRUE(m_db->GetConnection().Close());
        ASSERT_TRUE(m_db->GetConnection().IsConnected(true));
    }

    std::optional<TemporaryDatabase> m_embeddedFile;
    std::optional<TemporaryServerDatabase> m_serverFile;
    FBC::Database m_admin;
    std::string m_path;
    std::optional<ServerLinks> m_links;
    LogRecorder m_log;
    std::unique_ptr<AdminLoggers> m_db;
};

// The engine's error at a row ends the read there: it answers false with the rows before the break (and what the
// list held before), the error in the log, nothing made again; the connection stays and reads whole once mended.
TEST_P(BrokenReadTest, ReadBrokenOffMidwayAnswersFalseAndKeepsTheRowsBeforeTheBreak)
{
    for (const ListRead& read : kReads) {
        SCOPED_TRACE(read.name);
        BrokenReads broken(m_admin, read.table, read.column, read.type);
        ASSERT_NO_FATAL_FAILURE(Reattach());
        for (const int at : {0, 1, kRows / 2, kRows - 1}) {
            SCOPED_TRACE(at);
            broken.BreakAt(read.rowsFrom(at));
            m_log.Clear();
            std::vector<std::int64_t> numbers;
            EXPECT_FALSE(read.read(*m_db, numbers));
            EXPECT_EQ(FirstRows(at), numbers);
            bool logged = false;
            for (const std::wstring& line : m_log.Errors())
                logged = logged || line.find(L"divide by zero") != std::wstring::npos;
            EXPECT_TRUE(logged);
            EXPECT_EQ(0u, m_db->GetConnection().GetLostAttachmentCount());
        }
        broken.Mend();
        std::vector<std::int64_t> numbers;
        EXPECT_TRUE(read.read(*m_db, numbers));
        EXPECT_EQ(FirstRows(kRows), numbers);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BrokenReadTest, ::testing::Values(Engine::Embedded, Engine::Server),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::Embedded ? "Embedded" : "Server";
                         });

using CutLinkReadTest = BrokenReadTest;

// Runs `read` on a thread of its own while the server holds it at row `at`, cuts the link of the object under test
// there, lets the server go on and answers what the read answered.
bool ReadWithTheLinkCut(BrokenReads& broken, const ServerLinks& links, const ListRead& read, int at, CdbLoggers& db,
                        std::vector<std::int64_t>& numbers)
{
    broken.HoldAt(read.rowsFrom(at));
    bool answer = true;
    std::thread reader([&] { answer = read.read(db, numbers); });
    const bool held = broken.WaitUntilHeld(1, 60s);
    EXPECT_TRUE(held) << "the read never reached the held row";
    EXPECT_EQ(1, links.CutNew());
    broken.Release();
    reader.join();
    return answer;
}

// The link cut while the rows come: a list read is made once more on a new attachment, in place of what the
// broken run appended, and comes back whole; a read that handed rows to its caller's function is not made again
// (the caller has the rows before the break once), and the next call runs on a new attachment.
TEST_P(CutLinkReadTest, ListReadIsMadeOnceMoreWholeAndAReadThatHandedRowsOverAnswersFalse)
{
    struct Case {
        const ListRead& read;
        bool repeated;
    };
    const Case cases[] = {{kReads[0], true}, {kReads[2], true}, {kReads[3], true}, {kReads[1], false}};
    std::uint64_t lost = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read.name);
        BrokenReads broken(m_admin, c.read.table, c.read.column, c.read.type);
        ASSERT_NO_FATAL_FAILURE(Reattach());
        std::vector<std::int64_t> numbers;
        const bool answer = ReadWithTheLinkCut(broken, *m_links, c.read, kRows / 2, *m_db, numbers);
        EXPECT_EQ(++lost, m_db->GetConnection().GetLostAttachmentCount());
        if (c.repeated) {
            EXPECT_TRUE(answer);
            EXPECT_EQ(FirstRows(kRows), numbers);
        } else {
            EXPECT_FALSE(answer);
            // Some of the rows before the held one, each once.
            ASSERT_GT(numbers.size(), 1u);
            ASSERT_LE(numbers.size(), 1u + kRows / 2);
            EXPECT_EQ(FirstRows(static_cast<int>(numbers.size()) - 1), numbers);
            // As the program's reporter does, the connection is attached again before the next call.
            ASSERT_TRUE(m_db->GetConnection().IsConnected(true));
            numbers.clear();
            EXPECT_TRUE(c.read.read(*m_db, numbers));
            EXPECT_EQ(FirstRows(kRows), numbers);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Server, CutLinkReadTest, ::testing::Values(Engine::Server),
                         [](const ::testing::TestParamInfo<Engine>&) { return "Server"; });

}
