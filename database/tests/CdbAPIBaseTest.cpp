// Tests of the data-access base on the embedded engine: changes, new ids, blobs and options.
#include "database/CdbAPIBase.h"

#include "database/CBinaryData.h"
#include "database/CMemFile.h"
#include "database/EnsureDatabaseFile.h"
#include "database/tests/LogRecorder.h"
#include "dbclient/tests/EngineAccess.h"
#include "foundation/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A memory file that records the size of every write.
class RecordingFile : public CMemFile
{
public:
    // Records the byte count of each write, then lets CMemFile store the bytes as usual.
    bool Write(const void* data, std::size_t count) override
    {
        writes.push_back(count);
        return CMemFile::Write(data, count);
    }
    // Write sizes in call order; the blob test clears it after seeding old contents so only the
    // blob read is measured.
    std::vector<std::size_t> writes;
};

// Byte i is the low 8 bits of i * 13 + 1, giving 1, 14, 27 and so on, so a chunk placed at the
// wrong offset shows up in a comparison.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 13 + 1);
    return bytes;
}

// Seeks to the start and reads GetLength bytes, which moves the position, so any position check
// must come before this call.
std::string Contents(CFile& file)
{
    file.SeekToBegin();
    std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
    file.Read(bytes.data(), bytes.size());
    return bytes;
}

class CdbAPIBaseTest : public ::testing::Test
{
protected:
    // The file is new in a fresh folder, so it must report Created. Logging is hooked before
    // Connect so attach errors are recorded. T's unique NAME, the generator with its procedure and
    // BLOBS serve the id and blob tests below.
    void SetUp() override
    {
        std::string error;
        ASSERT_EQ(EnsureDatabaseFile("", Path(), "SYSDBA", "pondlarix", error), DatabaseFileState::Created) << error;
        m_log.RecordOwn(m_db.GetConnection());
        m_db.SetSharedLogger(m_log.Shared());
        m_db.SetServer("");
        m_db.SetDatabase(Path());
        ASSERT_TRUE(m_db.Connect());
        for (const wchar_t* sql :
             {L"create table T (ID integer not null primary key, A integer, NAME varchar(20) unique)",
              L"create generator GEN_T_ID",
              L"create procedure SP_GEN_T_ID returns (ID integer) as begin ID = gen_id(GEN_T_ID, 1); end",
              L"create table BLOBS (ID integer, DATA blob sub_type 0, NAME varchar(20))"})
            ASSERT_TRUE(m_db.ExecuteSql(sql, true)) << m_log.Errors().size();
    }

    std::string Path() const { return m_folder.Text() + "app.fdb"; }

    // "ID:A" of every row of T.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        FBC::Statement statement = m_db.GetConnection().NewStatement();
        EXPECT_TRUE(m_db.GetConnection().ExecuteQuery(statement, L"select * from T order by ID"));
        // Fetches until the result is no longer a row, reading ID and A of each.
        for (FBC::Row row; m_db.GetConnection().Fetch(statement, row) == CoFBC::FetchResult::Row;) {
            std::int32_t id = 0, a = 0;
            row->Get("ID", id);
            row->Get("A", a);
            rows.push_back(std::to_string(id) + ":" + std::to_string(a));
        }
        return rows;
    }

    // Members are destroyed in reverse order, so m_db goes first, while its folder and log
    // recorder still exist.
    LogRecorder m_log;
    TempFolder m_folder;
    CdbAPIBase m_db;
};

// The object is built with a path that does not exist and Connect is never called. Each operation
// must fail, leave its output arguments as they were and write nothing to either log.
TEST(CdbAPIBaseDisconnected, EveryOperationFailsWithoutALogLine)
{
    LogRecorder log;
    CdbAPIBase db("", "/nonexistent/never.fdb");
    log.RecordOwn(db.GetConnection());
    db.SetSharedLogger(log.Shared());

    CBinaryData data;
    data.GetMemFile().Write("keep", 4);
    std::wstring value = L"unchanged";
    EXPECT_FALSE(db.ExecuteSql(L"delete from T", true));
    EXPECT_EQ(db.InsertWithNewId("SP_GEN_T_ID", L"insert into T (ID) values (%id%)", L"%id%", true), 0);
    EXPECT_FALSE(db.WriteBlob(L"update BLOBS set DATA = ?", data, true));
    EXPECT_FALSE(db.ReadBlob(L"select * from BLOBS", data));
    EXPECT_FALSE(db.GetOption(L"VERSION_NUMB", value));
    EXPECT_FALSE(db.SetOption(L"VERSION_NUMB", L"1"));
    EXPECT_EQ(value, L"unchanged");
    EXPECT_EQ(Contents(data.GetMemFile()), "keep");
    EXPECT_TRUE(log.Own().empty());
    EXPECT_TRUE(log.SharedLines().empty());
}

// The first Connect fails before the file exists and logs one shared line naming it. After the
// file is created, the test expects IsConnected(true) to attach with the server and path given to
// the constructor, with no further Connect call.
TEST(CdbAPIBaseConnect, FailedConnectLogsTheEngineAndReopensLaterWithTheSameSettings)
{
    TempFolder folder;
    const std::string path = folder.Text() + "later.fdb";
    LogRecorder log;
    CdbAPIBase db("", path);
    log.RecordOwn(db.GetConnection());
    db.SetSharedLogger(log.Shared());
    EXPECT_FALSE(db.Connect());
    ASSERT_EQ(log.SharedLines().size(), 1u);
    EXPECT_NE(log.SharedLines()[0].find(L"later.fdb"), std::wstring::npos);
    EXPECT_FALSE(db.GetConnection().IsConnected(true));

    std::string error;
    ASSERT_EQ(EnsureDatabaseFile("", path, "SYSDBA", "pondlarix", error), DatabaseFileState::Created) << error;
    EXPECT_TRUE(db.GetConnection().IsConnected(true));
    EXPECT_TRUE(db.SetOption(L"VERSION_NUMB", L"1.01.001"));
}

// A missing option returns false without logging an error, so absence is not treated as a failure.
TEST_F(CdbAPIBaseTest, MissingOptionLeavesTheValueUnchanged)
{
    std::wstring value = L"unchanged";
    EXPECT_FALSE(m_db.GetOption(L"VERSION_DATE", value));
    EXPECT_EQ(value, L"unchanged");
    EXPECT_TRUE(m_log.Errors().empty());
}

// The second SetOption takes the update path, shown by the last query text. A separate object on
// the same file then finds the new value and a single row.
TEST_F(CdbAPIBaseTest, OptionIsInsertedThenUpdatedAndCommittedAtOnce)
{
    ASSERT_TRUE(m_db.SetOption(L"VERSION_DATE", L"2009.11.20"));
    ASSERT_TRUE(m_db.SetOption(L"VERSION_DATE", L"2026.12.12"));
    EXPECT_NE(m_db.GetQueryText().find(L"update OPTIONS"), std::wstring::npos);

    // A second object on the same file sees the committed value, in one row.
    CdbAPIBase other("", Path());
    ASSERT_TRUE(other.Connect());
    std::wstring value;
    ASSERT_TRUE(other.GetOption(L"VERSION_DATE", value));
    EXPECT_EQ(value, L"2026.12.12");
    FBC::Statement statement = other.GetConnection().NewStatement();
    ASSERT_TRUE(other.GetConnection().ExecuteQuery(statement, L"select count(*) from OPTIONS"));
    FBC::Row row;
    ASSERT_EQ(other.GetConnection().Fetch(statement, row), CoFBC::FetchResult::Row);
    std::int32_t count = 0;
    row->Get(1, count);
    EXPECT_EQ(count, 1);
}

// Each name is set to "first" beforehand so the tested value goes through the update path. Quotes
// and text shaped like SQL are stored as data; the embedded NUL in "a\0b" is dropped, giving "ab".
TEST_F(CdbAPIBaseTest, OptionNamesAndValuesAreStoredExactlyAsGiven)
{
    const struct
    {
        std::wstring name;
        std::wstring value;
        std::wstring stored;
    } cases[] = {
        {L"plain", L"1.01.001", L"1.01.001"},
        {L"it's", L"it's", L"it's"},
        {L"м'ясо", L"'; delete from OPTIONS; --", L"'; delete from OPTIONS; --"},
        {L"nul", std::wstring(L"a\0b", 3), L"ab"},
        {L"edges", L"\u0402\u00a0\u044f\u0098", L"\u0402\u00a0\u044f\u0098"},
        {L"empty", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        ASSERT_TRUE(m_db.SetOption(c.name, L"first"));
        ASSERT_TRUE(m_db.SetOption(c.name, c.value));
        std::wstring value;
        ASSERT_TRUE(m_db.GetOption(c.name, value));
        EXPECT_EQ(value, c.stored);
    }
    // The value that looks like a statement stayed a value.
    std::wstring value;
    // Reading back "plain" after the value shaped like a delete shows the earlier rows are still
    // there.
    EXPECT_TRUE(m_db.GetOption(L"plain", value));
    EXPECT_TRUE(m_log.Errors().empty());
}

TEST_F(CdbAPIBaseTest, NewIdReplacesEveryPlaceholder)
{
    // The generator's first value is 1 and every placeholder is replaced, so A becomes 1 + 100 =
    // 101.
    const std::int32_t id = m_db.InsertWithNewId("SP_GEN_T_ID", L"insert into T (ID, A) values (%id%, %id% + 100)",
                                                 L"%id%", true);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:101"}));
    EXPECT_EQ(m_db.InsertWithNewId("SP_GEN_T_ID", L"insert into T (ID, A) values (%id%, 0)", L"%id%", true), 2);
}

// With no placeholder in the SQL, or an empty placeholder, the call returns 0, inserts nothing and
// draws no id, which is why the next call still gets 1.
TEST_F(CdbAPIBaseTest, NoIdIsDrawnWithoutAPlaceholder)
{
    EXPECT_EQ(m_db.InsertWithNewId("SP_GEN_T_ID", L"insert into T (ID, A) values (7, 7)", L"%id%", true), 0);
    EXPECT_EQ(m_db.InsertWithNewId("SP_GEN_T_ID", L"insert into T (ID, A) values (%id%, 7)", L"", true), 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(m_db.InsertWithNewId("SP_GEN_T_ID", L"insert into T (ID, A) values (%id%, 0)", L"%id%", true), 1);
}

// The second insert repeats NAME 'same' and breaks its unique constraint, so it returns 0 after
// using id 2 and the next insert gets 3. An unknown procedure also gives 0 and inserts nothing.
TEST_F(CdbAPIBaseTest, FailedInsertGivesZeroAndUsesUpItsId)
{
    const std::wstring sql = L"insert into T (ID, A, NAME) values (%id%, 0, 'same')";
    EXPECT_EQ(m_db.InsertWithNewId("SP_GEN_T_ID", sql, L"%id%", true), 1);
    EXPECT_EQ(m_db.InsertWithNewId("SP_GEN_T_ID", sql, L"%id%", true), 0);
    EXPECT_TRUE(m_log.Errors().empty());
    EXPECT_EQ(m_db.InsertWithNewId("SP_GEN_T_ID", L"insert into T (ID, A) values (%id%, 0)", L"%id%", true), 3);
    EXPECT_EQ(m_db.InsertWithNewId("NO_SUCH_PROCEDURE", L"insert into T (ID) values (%id%)", L"%id%", true), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:0", "3:0"}));
}

TEST_F(CdbAPIBaseTest, BlobIsWrittenAndReadInChunksOfTheBufferSize)
{
    ASSERT_TRUE(m_db.ExecuteSql(L"insert into BLOBS (ID) values (1)", true));
    CBinaryData written;
    const std::string bytes = Pattern(600);
    written.GetMemFile().Write(bytes.data(), bytes.size());
    ASSERT_TRUE(m_db.WriteBlob(L"update BLOBS set DATA = ? where ID = 1", written, true));

    RecordingFile file;
    file.Write("old contents", 12);
    file.writes.clear();
    ASSERT_TRUE(m_db.ReadBlobToFile(L"select * from BLOBS where ID = 1", &file, 256, "DATA"));
    // 600 bytes read in chunks of 256 give writes of 256, 256 and 600 - 512 = 88.
    EXPECT_EQ(file.writes, (std::vector<std::size_t>{256, 256, 88}));
    EXPECT_EQ(file.GetPosition(), 600u);
    EXPECT_EQ(Contents(file), bytes);

    CBinaryData read;
    // A different buffer size of 100 still yields the same 600 bytes.
    read.SetBufferSize(100);
    ASSERT_TRUE(m_db.ReadBlob(L"select * from BLOBS where ID = 1", read));
    EXPECT_EQ(Contents(read.GetMemFile()), bytes);
    EXPECT_TRUE(m_log.Errors().empty());
}

TEST_F(CdbAPIBaseTest, BlobWrittenWithoutCommitWaitsForTheCaller)
{
    ASSERT_TRUE(m_db.ExecuteSql(L"insert into BLOBS (ID) values (1)", true));
    CBinaryData data;
    data.GetMemFile().Write("abc", 3);
    // Written with commit false, so the rollback undoes the update and DATA stays NULL.
    ASSERT_TRUE(m_db.WriteBlob(L"update BLOBS set DATA = ? where ID = 1", data, false));
    ASSERT_TRUE(m_db.GetConnection().Rollback());

    CBinaryData read;
    read.GetMemFile().Write("before", 6);
    // A NULL blob counts as success but leaves the holder's bytes as they were, as the NULL case
    // in the next test also expects.
    ASSERT_TRUE(m_db.ReadBlob(L"select * from BLOBS where ID = 1", read));
    EXPECT_EQ(Contents(read.GetMemFile()), "before");
}

// Whatever fails, the holder keeps its bytes.
TEST_F(CdbAPIBaseTest, UnreadableBlobLeavesTheHolderAsItWas)
{
    ASSERT_TRUE(m_db.ExecuteSql(L"insert into BLOBS (ID, NAME) values (1, 'text')", true));
    // Only the NULL column returns true. A missing row fails without a log line; a wrong column
    // type, an unknown column or an engine error each add exactly one shared line.
    const struct
    {
        const char* name;
        const wchar_t* sql;
        const char* column;
        bool result;
        std::size_t errors;
    } cases[] = {
        {"NULL column", L"select * from BLOBS where ID = 1", "DATA", true, 0},
        {"no row", L"select * from BLOBS where ID = 2", "DATA", false, 0},
        {"not a blob column", L"select * from BLOBS where ID = 1", "NAME", false, 1},
        {"no such column", L"select * from BLOBS where ID = 1", "NOPE", false, 1},
        {"engine error", L"select * from NO_TABLE", "DATA", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the line count belongs to this case alone.
        m_log.Clear();
        CBinaryData data;
        data.SetColumnName(c.column);
        data.GetMemFile().Write("keep", 4);
        EXPECT_EQ(m_db.ReadBlob(c.sql, data), c.result);
        EXPECT_EQ(Contents(data.GetMemFile()), "keep");
        // Errors of the connection and of the base both reach the shared log.
        EXPECT_EQ(m_log.SharedLines().size(), c.errors);
    }
}

// A read whose link fails after the first segment, and again in the read made once more on a new attachment,
// leaves the file with its old bytes, not half a blob.
TEST_F(CdbAPIBaseTest, BlobReadFailingPartwayLeavesTheFileAsItWas)
{
    ASSERT_TRUE(m_db.ExecuteSql(L"insert into BLOBS (ID) values (1)", true));
    CBinaryData written;
    const std::string bytes = Pattern(600);
    written.GetMemFile().Write(bytes.data(), bytes.size());
    ASSERT_TRUE(m_db.WriteBlob(L"update BLOBS set DATA = ? where ID = 1", written, true));

    // The lambda must turn into a plain function pointer, so it cannot capture; these statics are
    // reachable from it anyway. The real entry point is saved before the hook replaces it.
    static decltype(fbc_internals::GDS::Call().isc_get_segment) realGetSegment;
    static int segments;
    realGetSegment = fbc_internals::GDS::Call().isc_get_segment;
    segments = 0;
    EntryPointHook hook(fbc_internals::GDS::Call().isc_get_segment,
        +[](ISC_STATUS* status, isc_blob_handle* blob, unsigned short* got, unsigned short size, ISC_SCHAR* buffer) {
            // Call 1 reads the first 256 bytes for real and call 2 fails. The read made again on a
            // new attachment fails at once on call 3, so three calls are expected.
            if (++segments >= 2)
                return FailAsNetworkError(status);
            return realGetSegment(status, blob, got, size, buffer);
        });
    CMemFile file;
    file.Write("keep", 4);
    EXPECT_FALSE(m_db.ReadBlobToFile(L"select * from BLOBS where ID = 1", &file, 256, "DATA"));
    EXPECT_EQ(segments, 3);
    EXPECT_EQ(Contents(file), "keep");
    EXPECT_FALSE(m_log.SharedLines().empty());
}

TEST_F(CdbAPIBaseTest, BlobTransfersRefuseAMissingFileOrChunkSize)
{
    CMemFile file;
    // A null file or a chunk size of 0 is refused for both writing and reading.
    EXPECT_FALSE(m_db.WriteBlobFromFile(nullptr, L"update BLOBS set DATA = ?", 256, true));
    EXPECT_FALSE(m_db.WriteBlobFromFile(&file, L"update BLOBS set DATA = ?", 0, true));
    EXPECT_FALSE(m_db.ReadBlobToFile(L"select * from BLOBS", nullptr, 256, "DATA"));
    EXPECT_FALSE(m_db.ReadBlobToFile(L"select * from BLOBS", &file, 0, "DATA"));
}

TEST_F(CdbAPIBaseTest, LargeChunksAreSplitIntoSegmentsTheEngineTakes)
{
    ASSERT_TRUE(m_db.ExecuteSql(L"insert into BLOBS (ID) values (1)", true));
    CMemFile file;
    const std::string bytes = Pattern(200000);
    file.Write(bytes.data(), bytes.size());
    // The chunk of 1 << 20 = 1048576 bytes is larger than the unsigned short segment size in
    // isc_get_segment's signature (at most 65535), so the 200000 bytes must go out as at least 4
    // segments.
    ASSERT_TRUE(m_db.WriteBlobFromFile(&file, L"update BLOBS set DATA = ? where ID = 1", 1 << 20, true));
    CMemFile read;
    ASSERT_TRUE(m_db.ReadBlobToFile(L"select * from BLOBS where ID = 1", &read, 1 << 20, "DATA"));
    EXPECT_EQ(Contents(read), bytes);
}

}  // namespace
