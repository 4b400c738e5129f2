// The event-log read task against an emulated logger whose memory holds the marker and the log area.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CDevArchReaderBase.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <utility>

using namespace exchange_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The same bus address is used for the emulated logger and the device.
constexpr std::uint8_t kAddress = 7;
// The task type number of the event-log read, and the address where the tests put the log area.
constexpr std::uint8_t kTaskReadEventLog = 7;
constexpr std::uint32_t kLogStart = 0x1000;
// 1 January 2020 on the OLE day scale.
constexpr std::uint16_t kDay = 43831;

void PutU16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    // Both helpers store little-endian, low byte first, at the given offset; the offset and its
    // bytes must already lie inside `bytes`.
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// `count` 8-byte "Power on" records two seconds apart.
Bytes FixedRecords(std::size_t count)
{
    // Each record takes 8 bytes, so 75 records make the 600-byte area most tests use.
    Bytes bytes(count * 8);
    for (std::size_t i = 0; i < count; ++i) {
        PutU16(bytes, i * 8, kDay);
        PutU32(bytes, i * 8 + 2, static_cast<std::uint32_t>(100 + 4 * i));
        bytes[i * 8 + 6] = 255;
        bytes[i * 8 + 7] = 0x81;
    }
    return bytes;
}

// A ring log of two one-state-byte slots (newest record 1) and one description, at kLogStart.
Bytes SmallRing()
{
    // 16 + 2 * 5 + 12 = 38 bytes, which fits in one chunk.
    Bytes bytes(16 + 2 * 5 + 12);
    PutU16(bytes, 0, 1);
    PutU16(bytes, 2, 2);
    bytes[4] = 5;
    bytes[5] = 0;
    PutU32(bytes, 6, kLogStart + 26);
    PutU32(bytes, 10, 12);
    bytes[14] = 4;
    bytes[15] = 4;
    PutU32(bytes, 21, 0x04421000);
    bytes[25] = 1;
    bytes[26] = 'D';
    bytes[30] = 'o';
    bytes[34] = 'c';
    return bytes;
}

// Progress calls as (downloaded, remaining); answers false from call `cancelAt` (1-based) on.
class RecordingReader : public CDevArchReaderBase
{
public:
    // A cancelAt of 0 never cancels. With 2, the first call sees size 1 < 2 and answers true, and
    // the second sees 2 < 2 and answers false.
    explicit RecordingReader(std::size_t cancelAt = 0) : m_cancelAt(cancelAt) {}

    bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
    {
        m_calls.emplace_back(done, remaining);
        return m_cancelAt == 0 || m_calls.size() < m_cancelAt;
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_calls;

private:
    std::size_t m_cancelAt;
};

// A memory read seen by the logger.
struct Read {
    // The defaulted == lets whole vectors of reads be compared with one EXPECT_EQ.
    std::uint8_t function;
    std::uint32_t address;
    std::uint8_t count;
    bool operator==(const Read&) const = default;
};

class EventLogTaskTest : public ::testing::Test
{
protected:
    void AddLogger(const std::string& name, std::uint8_t protocolVersion)
    {
        // The wide name is made by widening each char, which serves the ASCII names used here.
        line.emulator.AddDevice(kAddress, Identity(name, "1.00", protocolVersion), 0);
        device = MakeDevice(line.Path(), kAddress, std::wstring(name.begin(), name.end()), L"1.00", protocolVersion);
        device->SetSerialNumber(L"SN-9");
    }

    void SetUp() override { AddLogger("EMULOGGER", 4); }

    void PutMarker(std::uint32_t start, std::uint32_t length, std::uint8_t version)
    {
        // The marker is 9 bytes (start, length, then the version byte) at address 22 of function
        // 0x12's memory, where the task reads it first.
        Bytes marker(9);
        PutU32(marker, 0, start);
        PutU32(marker, 4, length);
        marker[8] = version;
        Put(0x12, 22, marker);
    }

    void Put(std::uint8_t function, std::uint32_t address, const Bytes& bytes)
    {
        line.emulator.WithDevice(kAddress, [&](CEmuLogger& logger) {
            // A refused write is a fatal failure that leaves only this lambda; the calling test
            // goes on.
            ASSERT_TRUE(logger.Memory(function).Write(address, bytes));
        });
    }

    // Runs task 7 on a fresh tool with the reader (none: no callback set).
    std::unique_ptr<CExchangeTask> Run(RecordingReader* reader)
    {
        auto task = std::make_unique<CExchangeTask>(device.get(), kTaskReadEventLog, false);
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        tool.GetBus().SetReplyTimeout(200);
        // A null reader leaves the tool without a progress callback.
        tool.SetArchiveReader(reader);
        tool.AddTask(*task);
        tool.RunModal();
        return task;
    }

    // The memory reads after the marker's.
    std::vector<Read> AreaReads()
    {
        std::vector<Read> reads;
        line.emulator.WithDevice(kAddress, [&](CEmuLogger& logger) {
            for (const CEmuFrame& frame : logger.Requests())
                if ((frame.function == 0x12 || frame.function == 0x42) && frame.memAddress != 22)
                    reads.push_back({frame.function, frame.memAddress, frame.count});
        });
        return reads;
    }

    std::size_t MarkerReads()
    {
        std::size_t count = 0;
        line.emulator.WithDevice(kAddress, [&](CEmuLogger& logger) {
            for (const CEmuFrame& frame : logger.Requests())
                count += frame.function == 0x12 && frame.memAddress == 22 && frame.count == 9 ? 1 : 0;
        });
        return count;
    }

    static Bytes Image(CExchangeTask& task)
    {
        // The history's image is read from position 0, so the whole image is returned wherever its
        // position was left.
        CMemFile& image = task.m_history.GetImage();
        Bytes bytes(static_cast<std::size_t>(image.GetLength()));
        image.Seek(0);
        image.Read(bytes.data(), bytes.size());
        return bytes;
    }

    std::size_t Logged(const std::wstring& text) { return ui.application.CountProgramLog(line.Path() + L": " + text); }

    ProgramFolder folder;
    CFakeUserInterface ui;
    EmulatedLine line;
    std::unique_ptr<CDetectedDevice> device;
};

}  // namespace

TEST_F(EventLogTaskTest, AreaIsReadInChunksWithProgressAndDecoded)
{
    // 600 bytes are read in chunks of at most 245: 245, 245, then 110.
    const Bytes area = FixedRecords(75);
    ASSERT_EQ(600u, area.size());
    PutMarker(kLogStart, 600, 0xF0);
    Put(0x12, kLogStart, area);
    RecordingReader reader;
    auto task = Run(&reader);

    ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
    EXPECT_EQ(1u, MarkerReads());
    EXPECT_EQ(AreaReads(), (std::vector<Read>{{0x12, kLogStart, 245}, {0x12, kLogStart + 245, 245},
                                              {0x12, kLogStart + 490, 110}}));
    // Progress comes before each chunk and once at the end as (done, remaining), which gives four
    // calls for three chunks.
    EXPECT_EQ(reader.m_calls, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                  {0, 600}, {245, 355}, {490, 110}, {600, 0}}));
    EXPECT_EQ(area, Image(*task));
    EXPECT_EQ(75u, task->m_history.GetRecords().size());
    EXPECT_EQ(kLogStart, task->m_history.GetStart());
    EXPECT_EQ(1u, Logged(L"Downloading the event log of the data logger #SN-9..."));
    EXPECT_EQ(1u, Logged(L"Parsing..."));
    EXPECT_EQ(1u, Logged(L"Event log is successfully downloaded"));
}

TEST_F(EventLogTaskTest, VersionLowNibbleSelectsTheBusFunction)
{
    const Bytes ring = SmallRing();
    for (const auto& [version, function] : {std::pair<std::uint8_t, std::uint8_t>{0x11, 0x42}, {0x10, 0x12}}) {
        SCOPED_TRACE(static_cast<int>(version));
        // Both memories are zeroed each time, so reading the wrong function returns zeros rather
        // than the ring from the other pass.
        line.emulator.WithDevice(kAddress, [](CEmuLogger& logger) {
            logger.Memory(0x12).Write(kLogStart, Bytes(64, 0));
            logger.Memory(0x42).Write(kLogStart, Bytes(64, 0));
        });
        PutMarker(kLogStart, static_cast<std::uint32_t>(ring.size()), version);
        Put(function, kLogStart, ring);
        RecordingReader reader;
        auto task = Run(&reader);
        ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
        EXPECT_EQ(ring, Image(*task));
        EXPECT_EQ(1, task->m_history.GetFormat());
        EXPECT_EQ(1u, task->m_history.GetRecords().size());
        // Version 0x11 reads through 0x42 and version 0x10 through 0x12.
        EXPECT_EQ(function, AreaReads().back().function);
    }
}

TEST_F(EventLogTaskTest, KX5LoggerIsDecodedAsFixedRecordsWhateverItsVersionByte)
{
    // The KX5 logger gets its own line, so the fixture's logger is not involved.
    EmulatedLine kx5Line;
    kx5Line.emulator.AddDevice(kAddress, Identity("KX5-03", "1.00", 0), 0);
    auto kx5 = MakeDevice(kx5Line.Path(), kAddress, kKX5ModelName, L"1.00", 0);
    ASSERT_TRUE(kx5->IsKX5());
    const Bytes area = FixedRecords(3);
    kx5Line.emulator.WithDevice(kAddress, [&](CEmuLogger& logger) {
        Bytes marker(9);
        PutU32(marker, 0, kLogStart);
        PutU32(marker, 4, static_cast<std::uint32_t>(area.size()));
        marker[8] = 0x21;
        logger.Memory(0x12).Write(22, marker);
        logger.Memory(0x12).Write(kLogStart, area);
    });
    auto task = std::make_unique<CExchangeTask>(kx5.get(), kTaskReadEventLog, false);
    RecordingReader reader;
    {
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        tool.GetBus().SetReplyTimeout(200);
        tool.SetArchiveReader(&reader);
        tool.AddTask(*task);
        tool.RunModal();
    }
    ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
    // Its marker says 0x21, yet the history reports version 0xF0.
    EXPECT_EQ(0xF0, task->m_history.GetVersion());
    ASSERT_EQ(3u, task->m_history.GetRecords().size());
    EXPECT_EQ(L"Power on", task->m_history.GetRecords()[0].m_text);
}

TEST_F(EventLogTaskTest, EmptyAreaReportsProgressOnceAndOnlyFixedRecordsSucceed)
{
    // An empty area needs no reads; only version 0xF0 parses zero bytes as a success.
    for (const auto& [version, succeeds] :
         {std::pair<std::uint8_t, bool>{0x00, false}, {0x10, false}, {0x20, false}, {0xF0, true}}) {
        SCOPED_TRACE(static_cast<int>(version));
        PutMarker(kLogStart, 0, version);
        RecordingReader reader;
        auto task = Run(&reader);
        EXPECT_EQ(succeeds ? CExchangeTask::kResultSuccess : CExchangeTask::kResultFailed, task->m_result);
        EXPECT_EQ(succeeds ? L"" : L"Error while parsing the data of the event log", task->GetErrorText());
        // Progress is reported once as (0, 0).
        EXPECT_EQ(reader.m_calls, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}}));
        EXPECT_TRUE(task->m_history.GetRecords().empty());
    }
    EXPECT_TRUE(AreaReads().empty());
}

TEST_F(EventLogTaskTest, CancelByTheCallbackStopsTheReadAndSucceedsWithoutEvents)
{
    PutMarker(kLogStart, 600, 0xF0);
    Put(0x12, kLogStart, FixedRecords(75));
    // Cancelling at the first progress call reads nothing; cancelling at the second reads one
    // chunk. Both runs end in success with no records.
    for (const std::size_t cancelAt : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(cancelAt);
        const std::size_t before = AreaReads().size();
        RecordingReader reader(cancelAt);
        auto task = Run(&reader);
        EXPECT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
        EXPECT_EQ(cancelAt, reader.m_calls.size());
        EXPECT_EQ(cancelAt - 1, AreaReads().size() - before);
        EXPECT_TRUE(task->m_history.GetRecords().empty());
    }
    EXPECT_EQ(2u, Logged(L"Downloading of the event log is interrupted"));
    // A cancelled read never reaches parsing.
    EXPECT_EQ(0u, Logged(L"Parsing..."));
}

TEST_F(EventLogTaskTest, MarkerBeyondMemoryIsRefusedBeforeAnyRequest)
{
    struct Case {
        const char* name;
        std::uint32_t start;
        std::uint32_t length;
    };
    // The refused areas are: a length near 2^32; one byte over 0x100000 from address 0; a start
    // plus length that wraps past 2^32; and an end at 0xFF000100, which passes 0xFF000000.
    for (const Case& c : {Case{"4 GiB length", kLogStart, 0xFFFFFFF0u}, Case{"just above 1 MiB", 0, 0x100001u},
                          Case{"wraps past 2^32", 0xFFFFFF00u, 0x200u},
                          Case{"reaches the command addresses", 0xFEFFFF00u, 0x200u}}) {
        SCOPED_TRACE(c.name);
        const std::size_t before = AreaReads().size();
        PutMarker(c.start, c.length, 0xF0);
        RecordingReader reader;
        auto task = Run(&reader);
        EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
        EXPECT_EQ(0u, task->GetErrorText().rfind(L"The event log announced by the data logger does not fit its memory: " +
                                                 std::to_wstring(c.length) + L" bytes from address " +
                                                 std::to_wstring(c.start), 0))
            << task->GetErrorText();
        // Refused markers get no progress call, no area read and an empty image.
        EXPECT_TRUE(reader.m_calls.empty());
        EXPECT_EQ(before, AreaReads().size());
        EXPECT_EQ(0u, task->m_history.GetImage().GetLength());
    }
    // The largest accepted area starts its read.
    PutMarker(0, 0x100000, 0xF0);
    // A start of 0 with length 0x100000 is accepted; the reader stops at its second call, so only
    // the first chunk is read.
    RecordingReader reader(2);
    EXPECT_EQ(CExchangeTask::kResultSuccess, Run(&reader)->m_result);
    EXPECT_EQ(0x100000u, reader.m_calls.front().second);
}

TEST_F(EventLogTaskTest, WithoutACallbackTheLogIsReadWithoutProgress)
{
    PutMarker(kLogStart, 600, 0xF0);
    Put(0x12, kLogStart, FixedRecords(75));
    // Without a callback the whole area is still read and decoded.
    auto task = Run(nullptr);
    ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
    EXPECT_EQ(FixedRecords(75), Image(*task));
    EXPECT_EQ(75u, task->m_history.GetRecords().size());
}

// A request the logger leaves unanswered names the logger, never the bare "No response", and flags the task.
TEST_F(EventLogTaskTest, FailuresEndTheTaskWithTheirText)
{
    // The version byte 0x30 is named as version 3 in the error; no progress call is made, and the
    // failure does not count as no answer.
    PutMarker(kLogStart, 8, 0x30);
    RecordingReader reader;
    auto format = Run(&reader);
    EXPECT_EQ(L"Not supported the version of the event log: 3", format->GetErrorText());
    EXPECT_FALSE(format->m_noAnswer);
    EXPECT_TRUE(reader.m_calls.empty());

    // The second chunk lies beyond the emulated memory: the logger does not answer it.
    PutMarker(0xFF00, 600, 0xF0);
    auto chunk = Run(&reader);
    EXPECT_EQ(CExchangeTask::kResultFailed, chunk->m_result);
    EXPECT_EQ(L"Error while downloading the event log: The data logger #SN-9 does not answer", chunk->GetErrorText());
    EXPECT_TRUE(chunk->m_noAnswer);
    // The first 245-byte chunk stays in the image after the second fails.
    EXPECT_EQ(245u, chunk->m_history.GetImage().GetLength());

    // No logger answers at the new address, so the first request, the marker read, fails with its
    // own prefix.
    device->m_busAddress = kAddress + 1;
    auto marker = Run(&reader);
    EXPECT_EQ(L"Error while downloading the marker of the event log: The data logger #SN-9 does not answer",
              marker->GetErrorText());
    EXPECT_TRUE(marker->m_noAnswer);
}
