// Archive download of the bus master against emulated archives of every protocol version.
#include "comm/CoQBus.h"

#include "comm/ArchTime.h"
#include "comm/CDevArchReaderBase.h"
#include "comm/CDevArchRecordList.h"
#include "comm/CParameterMap.h"
#include "dbclient/values/DayNumber.h"
#include "testing/emulator/CEmuArchiveLogger.h"
#include "testing/qbusstack/CEmulatedBusStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kAddress = 7;
constexpr std::uint16_t kPeriod = 120;    // one minute
// 1 September 2026 00:00 with one-minute records.
constexpr std::uint32_t kBase = (9740u) * 1440u;

// The fields of testing/devmaps/AR-100_1.00.dm2: two temperature channels in 0.1 degC, a state byte,
// a float pressure. 11-byte records.
std::vector<CEmuArchField> Fields()
{
    std::vector<CEmuArchField> fields(4);
    fields[0] = {2, 0, 3, 0x1A00, 3, 0, 1, 0};
    fields[1] = {2, 0, 3, 0x1A02, 3, 1, 1, 0};
    fields[2] = {3, 8, 0, 0x0300, 7, 0, 0, 0};
    fields[3] = {8, 0, 6, 0x0400, 8, 0, 0, 0};
    return fields;
}

const char* const kNames[] = {"Temperature", "Temperature", "State", "Pressure"};
const std::uint8_t kChannels[] = {0, 1, 0, 0};

FBC::Timestamp RecordTime(std::uint32_t record, std::uint16_t period = kPeriod)
{
    FBC::Timestamp time(2000, 1, 1, 0, 0, 0, 0);
    time.Add(std::int64_t{record} * period * 5000);
    return time;
}

CParameterMap Period(const FBC::Timestamp& from, const FBC::Timestamp& to)
{
    CParameterMap parameters;
    parameters.SetString("PROTOCOL", "QBUS_CLEAN");
    parameters.SetInt("DEVADDR", kAddress);
    parameters.SetTimestamp("FBCTS_FROM", from);
    parameters.SetTimestamp("FBCTS_TO", to);
    return parameters;
}

// Remembers every progress call and every try told after an unanswered batch; cancels at the call given.
class CRecordingReader : public CDevArchReaderBase
{
public:
    explicit CRecordingReader(int cancelAt = -1) : m_cancelAt(cancelAt) {}
    bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
    {
        calls.emplace_back(done, remaining);
        return static_cast<int>(calls.size()) - 1 != m_cancelAt;
    }
    void OnNoAnswer(std::uint32_t attempt, std::uint32_t attempts) override { tries.emplace_back(attempt, attempts); }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tries;

private:
    int m_cancelAt;
};

struct Device {
    std::uint8_t version = 3;
    bool bigEndian = false;
    CEmuArchive::Layout layout = CEmuArchive::Layout::TimeFirst;
    std::uint32_t capacity = 5000;
    std::vector<CEmuArchField> fields = Fields();
    CEmuArchiveLogger::Layout memory = {};
};

class CoQBusArchiveTest : public ::testing::Test
{
protected:
    CoQBusArchiveTest() { stack.UseDevMapLibrary(); }

    static std::unique_ptr<CEmuArchiveLogger> MakeDevice(const Device& d)
    {
        CEmuIdentity identity;
        identity.name = "AR-100";
        identity.version = "1.00";
        identity.protocolVersion = d.version;
        identity.bigEndian = d.bigEndian;
        CEmuArchive archive(d.fields, kPeriod, d.capacity, d.layout);
        return std::make_unique<CEmuArchiveLogger>(kAddress, identity, 0, std::move(archive), d.memory);
    }

    static std::unique_ptr<CEmuArchiveLogger> MakeDevice(std::uint8_t version, CEmuArchive::Layout layout)
    {
        Device d;
        d.version = version;
        d.layout = layout;
        return MakeDevice(d);
    }

    CEmuArchiveLogger& AddDevice(const Device& d)
    {
        auto logger = MakeDevice(d);
        device = logger.get();
        stack.emulator.AddDevice(std::move(logger));
        return *device;
    }

    // The requests of a function the device got, in order.
    std::vector<CEmuFrame> Requests(std::uint8_t function)
    {
        return stack.emulator.WithDevice(kAddress, [&](CEmuLogger& logger) {
            std::vector<CEmuFrame> found;
            for (const CEmuFrame& request : logger.Requests()) {
                if (request.function == function)
                    found.push_back(request);
            }
            return found;
        });
    }

    // Every value in the list, by record number, checked against the archive's raw values.
    void ExpectRecords(std::uint32_t first, std::uint32_t last, const std::vector<std::uint32_t>& missing = {})
    {
        ExpectRecordsOf(*device, list, first, last, missing);
    }

    // Every value in `values`, by record number, checked against the raw values of `logger`'s archive.
    static void ExpectRecordsOf(CEmuArchiveLogger& logger, CDevArchRecordList& values, std::uint32_t first,
                                std::uint32_t last, const std::vector<std::uint32_t>& missing = {})
    {
        std::map<std::uint32_t, std::vector<CoDevArchRecord>> byRecord;
        CoDevArchRecord value;
        while (values.PopRecord(value)) {
            const std::int64_t halfSeconds =
                (std::int64_t{value.m_timestamp.DayNumber()} - 36526) * 172800 + value.m_timestamp.TimeValue() / 5000;
            byRecord[static_cast<std::uint32_t>(halfSeconds / kPeriod)].push_back(value);
        }
        std::uint32_t expectedRecords = 0;
        for (std::uint32_t record = first; record <= last; ++record) {
            if (std::find(missing.begin(), missing.end(), record) != missing.end()) {
                EXPECT_FALSE(byRecord.contains(record)) << "record " << record;
                continue;
            }
            ++expectedRecords;
            const auto found = byRecord.find(record);
            ASSERT_NE(found, byRecord.end()) << "record " << record;
            ASSERT_EQ(found->second.size(), 4u) << "record " << record;
            for (std::size_t f = 0; f < 4; ++f) {
                const CoDevArchRecord& v = found->second[f];
                const CEmuArchField& field = logger.Archive().Fields()[f];
                double expected = logger.Archive().RawValue(record, f);
                if (field.kind == 1 || field.kind == 2 || field.kind == 5)
                    expected = expected / std::pow(10.0, field.divisorExponent) * std::pow(10.0, field.multiplierExponent);
                EXPECT_NEAR(v.m_value, expected, 1e-9) << "record " << record << " field " << f;
                EXPECT_EQ(v.m_timestamp, RecordTime(record)) << "record " << record;
                EXPECT_EQ(v.m_name, kNames[f]);
                EXPECT_EQ(v.m_channel, kChannels[f]);
            }
        }
        EXPECT_EQ(byRecord.size(), expectedRecords);
    }

    CEmulatedBusStack stack;
    CDevArchRecordList list;
    CEmuArchiveLogger* device = nullptr;
};

struct VersionCase {
    std::uint8_t version;
    bool bigEndian;
    CEmuArchive::Layout layout;
};

class CoQBusArchiveVersionTest : public CoQBusArchiveTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(CoQBusArchiveVersionTest, EveryValueArrivesWithItsTimeAndValue)
{
    Device d;
    d.version = GetParam().version;
    d.bigEndian = GetParam().bigEndian;
    d.layout = GetParam().layout;
    d.memory.memAreaFlag = GetParam().bigEndian;    // version 0: both memory areas
    AddDevice(d).Archive().Write(kBase - 1000, kBase + 3999);

    CRecordingReader reader;
    EXPECT_EQ(stack.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 2999)), list, &reader), 1);
    ExpectRecords(kBase, kBase + 2999);
    ASSERT_FALSE(reader.calls.empty());
    EXPECT_EQ(reader.calls.back().first, 3000u);
    EXPECT_EQ(reader.calls.back().second, 0u);
    EXPECT_EQ(stack.CountShared(L"Archive has been successfully downloaded"), 1u);
    EXPECT_TRUE(stack.emulator.Unexpected().empty()) << stack.emulator.Unexpected().front();
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CoQBusArchiveVersionTest,
    ::testing::Values(VersionCase{0, false, CEmuArchive::Layout::TimeFirst},
                      VersionCase{0, true, CEmuArchive::Layout::TimeAndDataLast},
                      VersionCase{1, false, CEmuArchive::Layout::TimeAndDataLast},
                      VersionCase{1, true, CEmuArchive::Layout::TimeFirst},
                      VersionCase{2, false, CEmuArchive::Layout::TimeFirst},
                      VersionCase{2, true, CEmuArchive::Layout::TimeAndDataLast},
                      VersionCase{3, false, CEmuArchive::Layout::TimeFirst},
                      VersionCase{3, true, CEmuArchive::Layout::TimeFirst},
                      VersionCase{4, false, CEmuArchive::Layout::TimeAndDataLast},
                      VersionCase{4, true, CEmuArchive::Layout::TimeAndDataLast}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
        return "Version" + std::to_string(info.param.version) + (info.param.bigEndian ? "BigEndian" : "LittleEndian") +
               (info.param.layout == CEmuArchive::Layout::TimeFirst ? "TimeFirst" : "TimeAndDataLast");
    });

TEST_F(CoQBusArchiveTest, BadParametersAreRefusedBeforeAnyExchange)
{
    AddDevice({}).Archive().Write(kBase, kBase + 10);
    struct Case {
        const char* name;
        std::function<void(CParameterMap&)> change;
        std::uint8_t result;
    };
    const Case cases[] = {
        {"no protocol", [](CParameterMap& p) { p = CParameterMap(); }, 4},
        {"other protocol", [](CParameterMap& p) { p.SetString("PROTOCOL", "UNDEFINED"); }, 4},
        {"address 0", [](CParameterMap& p) { p.SetInt("DEVADDR", 0); }, 248},
        {"address 247", [](CParameterMap& p) { p.SetInt("DEVADDR", 247); }, 248},
        {"cleared from", [](CParameterMap& p) { p.SetTimestamp("FBCTS_FROM", FBC::Timestamp()); }, 4},
        {"no to", [](CParameterMap& p) { p.SetString("FBCTS_TO", "5/3/2012 13:30:0"); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParameterMap parameters = Period(RecordTime(kBase), RecordTime(kBase + 10));
        c.change(parameters);
        EXPECT_EQ(stack.bus.DownloadArchive(parameters, list, nullptr), c.result);
    }
    EXPECT_EQ(stack.emulator.ReceivedByteCount(), 0u);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(CoQBusArchiveTest, FromEqualToReadsOneRecord)
{
    AddDevice({}).Archive().Write(kBase, kBase + 10);
    EXPECT_EQ(stack.bus.DownloadArchive(Period(RecordTime(kBase + 5), RecordTime(kBase + 5)), list, nullptr), 1);
    const std::vector<CEmuFrame> requests = Requests(0x23);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].recordNumber, kBase + 5);
    EXPECT_EQ(requests[0].recordCount, 1u);
    ExpectRecords(kBase + 5, kBase + 5);
}

TEST_F(CoQBusArchiveTest, VersionZeroBatchesFillOneMemoryRequest)
{
    // Nine 2-byte fields: 20-byte records, 51 to a batch of 1020 bytes.
    Device d;
    d.version = 0;
    d.fields.assign(9, CEmuArchField{});
    AddDevice(d).Archive().Write(kBase, kBase + 200);
    CRecordingReader reader;
    EXPECT_EQ(stack.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 119)), list, &reader), 1);
    std::vector<std::uint32_t> done;
    for (const auto& call : reader.calls)
        done.push_back(call.first);
    EXPECT_EQ(done, (std::vector<std::uint32_t>{0, 51, 102, 120}));
    // Ring reads: 255 longs per full batch, the last 18 records (360 bytes) as 90 longs.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> reads;
    for (const CEmuFrame& request : Requests(0x12)) {
        if (request.memAddress >= 0x8000)
            reads.emplace_back(request.count, request.type);
    }
    EXPECT_EQ(reads, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{255, 4}, {255, 4}, {90, 4}}));
    EXPECT_EQ(list.GetCount(), 120u * 9);
}

TEST_F(CoQBusArchiveTest, BatchAtTheEndOfTheRingIsShortened)
{
    Device d;
    d.capacity = 1000;
    AddDevice(d).Archive().Write(0, 1100);
    EXPECT_EQ(stack.bus.DownloadArchive(Period(RecordTime(995), RecordTime(1004)), list, nullptr), 1);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
    for (const CEmuFrame& request : Requests(0x23))
        asked.emplace_back(request.recordNumber, request.recordCount);
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{995, 5}, {1000, 5}}));
    EXPECT_TRUE(stack.emulator.Unexpected().empty());
    ExpectRecords(995, 1004);
}

TEST_F(CoQBusArchiveTest, SilentArchiveEndsAfterThreeBatches)
{
    for (const std::uint8_t version : {3, 4}) {
        SCOPED_TRACE(version);
        CEmulatedBusStack local;
        local.UseDevMapLibrary();
        auto logger = MakeDevice(version, CEmuArchive::Layout::TimeAndDataLast);
        logger->Archive().Write(kBase, kBase + 10);
        // Identification and, on version 3, the structure and geometry reads are answered, then nothing.
        logger->StopAnsweringAfter(version == 3 ? 4 : 1);
        CEmuArchiveLogger& silent = *logger;
        local.emulator.AddDevice(std::move(logger));
        CDevArchRecordList values;
        EXPECT_EQ(local.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 10)), values, nullptr), 226);
        EXPECT_EQ(local.CountShared(L"Archive downloading has been finished due error"), 1u);
        std::size_t archiveRequests = 0;
        local.emulator.WithDevice(kAddress, [&](CEmuLogger& l) {
            for (const CEmuFrame& request : l.Requests())
                archiveRequests += request.function == (version == 3 ? 0x23 : 0x24) ? 1 : 0;
            return 0;
        });
        // Version 4 asks for the structure in each of its three batches.
        EXPECT_EQ(archiveRequests, 3u);
        EXPECT_EQ(silent.PacketsSent(), version == 3 ? 4u : 1u);
        EXPECT_EQ(values.GetCount(), 0u);
    }
}

TEST_F(CoQBusArchiveTest, ReaderThatCancelsAtOnceStopsBeforeAnyRecordIsAsked)
{
    AddDevice({}).Archive().Write(kBase, kBase + 10);
    CRecordingReader reader(0);
    EXPECT_EQ(stack.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 10)), list, &reader), 1);
    EXPECT_EQ(reader.calls, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 11}}));
    EXPECT_EQ(Requests(0x22).size(), 1u);
    EXPECT_TRUE(Requests(0x23).empty());
    EXPECT_EQ(stack.CountShared(L"The archive downloading was interrupted by client"), 1u);
}

TEST_F(CoQBusArchiveTest, DeviceThatStopsHalfWayGivesAPartialRead)
{
    Device d;
    d.memory.recordsPerPacket = 50;
    AddDevice(d).Archive().Write(kBase, kBase + 999);
    // Identification, structure (2 reads), geometry, then one full batch (3 packets) and one packet more.
    device->StopAnsweringAfter(4 + 3 + 1);
    EXPECT_EQ(stack.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 999)), list, nullptr), 2);
    EXPECT_EQ(stack.CountShared(L"Archive downloading has been finished. Data has been read only in part"), 1u);
    // The records of the half-answered batch that did arrive are kept.
    ExpectRecords(kBase, kBase + 177);
}

// The reader hears of each batch that the logger left unanswered and that is asked again, with the try that
// follows: a silent batch that the next try rides out, and a device that stops answering for good. A silence
// that a batch survives with part of its records is no failed try.
TEST_F(CoQBusArchiveTest, UnansweredBatchesAreToldToTheReaderWithTheTryThatFollows)
{
    using Tries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const struct {
        const char* name;
        std::size_t answered;    // replies before the silence
        bool once;               // only the next reply is silent, else every later one
        Tries told;
        std::uint8_t result;
    } cases[] = {
        // Identification, structure (2 reads) and geometry answered; the first batch's reply lost.
        {"first batch silent once", 4, true, {{2, 3}}, 1},
        {"silent for good from the first batch", 4, false, {{2, 3}, {3, 3}}, 226},
        // The first batch's first packet answered: a batch with part of its records is no failed try.
        {"silent for good from within a batch", 5, false, {{2, 3}, {3, 3}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEmulatedBusStack local;
        local.UseDevMapLibrary();
        Device d;
        d.memory.recordsPerPacket = 50;
        auto logger = MakeDevice(d);
        logger->Archive().Write(kBase, kBase + 999);
        if (!c.once)
            logger->StopAnsweringAfter(c.answered);
        CEmuArchiveLogger& emulated = *logger;
        local.emulator.AddDevice(std::move(logger));
        if (c.once) {
            for (std::size_t i = 0; i < c.answered; ++i)
                local.emulator.QueueFault(CEmuFault{});
            local.emulator.QueueFault(CEmuFault::Silence());
        }
        CRecordingReader reader;
        CDevArchRecordList values;
        EXPECT_EQ(local.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 999)), values, &reader),
                  c.result);
        EXPECT_EQ(reader.tries, c.told);
        // A batch that the next try rides out loses nothing and doubles nothing.
        if (c.once)
            ExpectRecordsOf(emulated, values, kBase, kBase + 999);
        // Nothing is told once the download is over.
        local.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 999)), values, nullptr);
        EXPECT_EQ(reader.tries, c.told);
    }
}

// A reader that asks to stop ends the wait for a silent logger at once, not after the reply time-out and the
// tries that would follow, and keeps every whole record that came before.
TEST_F(CoQBusArchiveTest, AStopRequestedWhileALoggerIsSilentEndsTheWaitAtOnce)
{
    class StoppingReader : public CRecordingReader
    {
    public:
        explicit StoppingReader(CFakeTickClock& clock) : m_clock(clock) {}
        bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
        {
            // Asked to stop a moment into the next batch, once its line is drained and its reply awaited.
            if (done > 0 && m_stopAt == 0)
                m_stopAt = m_clock.Now() + 150;
            return CRecordingReader::OnProgress(done, remaining) && !IsStopRequested();
        }
        bool IsStopRequested() override { return m_stopAt != 0 && m_clock.Now() >= m_stopAt; }
        std::uint32_t StopAt() const { return m_stopAt; }

    private:
        CFakeTickClock& m_clock;
        std::uint32_t m_stopAt = 0;
    };
    Device d;
    d.memory.recordsPerPacket = 50;
    AddDevice(d).Archive().Write(kBase, kBase + 999);
    // Identification, structure, geometry and the first batch (3 packets) answered.
    device->StopAnsweringAfter(4 + 3);
    StoppingReader reader(stack.clock);
    EXPECT_EQ(stack.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 999)), list, &reader), 1);
    ASSERT_NE(reader.StopAt(), 0u);
    // Within the wait for stray bytes before the request and a poll of the line, not after the reply time-out
    // and two more tries.
    EXPECT_LT(stack.clock.Now() - reader.StopAt(), CoProtocol::kDefaultReplyTimeoutMs / 2);
    EXPECT_TRUE(reader.tries.empty());
    EXPECT_EQ(stack.CountShared(L"The archive downloading was interrupted by client"), 1u);
    ExpectRecords(kBase, kBase + 127);
}

TEST_F(CoQBusArchiveTest, BadRecordsAreSkippedAndAskedAgain)
{
    for (const std::uint8_t version : {3, 4}) {
        SCOPED_TRACE(version);
        CEmulatedBusStack local;
        local.UseDevMapLibrary();
        auto logger = MakeDevice(version, CEmuArchive::Layout::TimeAndDataLast);
        logger->Archive().Write(kBase, kBase + 399);
        // The first record of the period, one in the middle of a batch and two in a row.
        for (const std::uint32_t bad : {kBase, kBase + 60, kBase + 200, kBase + 201})
            logger->Archive().Corrupt(bad);
        device = logger.get();
        local.emulator.AddDevice(std::move(logger));
        CDevArchRecordList values;
        EXPECT_EQ(local.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 399)), values, nullptr), 1);
        CoDevArchRecord value;
        while (values.PopRecord(value))
            list.PushRecord(value);
        ExpectRecords(kBase, kBase + 399, {kBase, kBase + 60, kBase + 200, kBase + 201});
    }
}

TEST_F(CoQBusArchiveTest, PeriodBeforeTheRingIsAskedWholeAndItsLostRecordsSkipped)
{
    Device d;
    d.capacity = 100;
    AddDevice(d).Archive().Write(kBase, kBase + 349);    // holds the last 100
    EXPECT_EQ(stack.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 349)), list, nullptr), 1);
    const std::vector<CEmuFrame> requests = Requests(0x23);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().recordNumber, kBase);
    ExpectRecords(kBase + 250, kBase + 349);

    // A period given by its time of day only reads the whole ring up to its end.
    CParameterMap parameters = Period(RecordTime(kBase), RecordTime(kBase + 349));
    FBC::Timestamp timeOnly;
    timeOnly.SetTime(3, 0, 0, 0);
    parameters.SetTimestamp("FBCTS_FROM", timeOnly);
    EXPECT_EQ(stack.bus.DownloadArchive(parameters, list, nullptr), 1);
    EXPECT_EQ(Requests(0x23).at(requests.size()).recordNumber, kBase + 250);
    ExpectRecords(kBase + 250, kBase + 349);
}

// A logger that stopped archiving: its newest record lies long before the requested end, which is further
// away than the ring holds. Reproduces the loss of every record of such a period.
TEST_F(CoQBusArchiveTest, StoppedLoggerDeliversItsRecordsOfAPeriodLongerThanItsRing)
{
    const std::uint32_t newest = ArchRecordIndex(FBC::Timestamp(2024, 3, 5, 13, 30, 0, 0), kPeriod);
    const std::uint32_t first = ArchRecordIndex(FBC::Timestamp(2024, 3, 5, 12, 0, 0, 0), kPeriod);
    for (const std::uint8_t version : {0, 3}) {
        SCOPED_TRACE(version);
        CEmulatedBusStack local;
        local.UseDevMapLibrary();
        Device d;
        d.version = version;
        d.capacity = 800;
        auto logger = MakeDevice(d);
        logger->Archive().Write(newest - 499, newest);
        logger->Archive().Corrupt(newest - 45);
        device = logger.get();
        local.emulator.AddDevice(std::move(logger));
        CDevArchRecordList values;
        EXPECT_EQ(local.bus.DownloadArchive(
                      Period(FBC::Timestamp(2024, 3, 5, 12, 0, 0, 0), FBC::Timestamp(2024, 3, 6, 12, 0, 0, 0)), values,
                      nullptr),
                  1);
        CoDevArchRecord value;
        while (values.PopRecord(value))
            list.PushRecord(value);
        ExpectRecords(first, newest, {newest - 45});
        EXPECT_TRUE(local.emulator.Unexpected().empty()) << local.emulator.Unexpected().front();
    }
}

// Reproduces an exception out of the download for a time near the end of the last valid day.
TEST_F(CoQBusArchiveTest, PeriodPastTheLastCalendarDayIsRefused)
{
    const auto lastDay = [](int hour, int minute, int second) {
        FBC::Timestamp time;
        time.SetDate(FBC::MaxDayNumber);
        time.SetTime(hour, minute, second, 0);
        return time;
    };
    const struct {
        const char* name;
        std::uint8_t version;
        FBC::Timestamp from;
        FBC::Timestamp to;
    } cases[] = {
        {"end rounds past midnight", 3, lastDay(23, 0, 0), lastDay(23, 59, 50)},
        {"end rounds past midnight, memory ring", 0, lastDay(23, 0, 0), lastDay(23, 59, 30)},
        {"start rounds past midnight", 3, lastDay(23, 59, 40), lastDay(23, 59, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEmulatedBusStack local;
        local.UseDevMapLibrary();
        Device d;
        d.version = c.version;
        auto logger = MakeDevice(d);
        logger->Archive().Write(kBase, kBase + 10);
        local.emulator.AddDevice(std::move(logger));
        CDevArchRecordList values;
        std::uint8_t result = 0;
        EXPECT_NO_THROW(result = local.bus.DownloadArchive(Period(c.from, c.to), values, nullptr));
        EXPECT_EQ(result, 4);
        EXPECT_EQ(values.GetCount(), 0u);
    }
}

TEST_F(CoQBusArchiveTest, DeviceThatSendsMoreThanAskedNeverAdvancesTheDownload)
{
    for (const std::uint8_t version : {3, 4}) {
        SCOPED_TRACE(version);
        CEmulatedBusStack local;
        local.UseDevMapLibrary();
        auto logger = MakeDevice(version, CEmuArchive::Layout::TimeAndDataLast);
        logger->Archive().Write(kBase, kBase + 999);
        logger->SendExtraRecords(version == 3 ? 1 : 5);
        local.emulator.AddDevice(std::move(logger));
        CDevArchRecordList values;
        EXPECT_EQ(local.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 999)), values, nullptr), 226);
        EXPECT_EQ(values.GetCount(), 0u);
        EXPECT_EQ(local.CountShared(L"Archive downloading has been finished due error"), 1u);
    }
}

TEST_F(CoQBusArchiveTest, ChangedStructureIsReadAgain)
{
    Device d;
    d.version = 4;
    d.layout = CEmuArchive::Layout::TimeAndDataLast;
    AddDevice(d).Archive().Write(kBase, kBase + 499);
    int batches = 0;
    // The third request by time is told that the structure has changed.
    struct Reporter : CDevArchReaderBase {
        CEmuArchiveLogger* logger;
        CEmulatedBusStack* stack;
        int* batches;
        bool OnProgress(std::uint32_t, std::uint32_t) override
        {
            if (++*batches == 3)
                stack->emulator.WithDevice(kAddress, [this](CEmuLogger&) {
                    logger->ReportStructureChange();
                    return 0;
                });
            return true;
        }
    } reporter;
    reporter.logger = device;
    reporter.stack = &stack;
    reporter.batches = &batches;
    EXPECT_EQ(stack.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 499)), list, &reporter), 1);
    std::size_t structureReads = 0;
    for (const CEmuFrame& request : Requests(0x24))
        structureReads += request.mode == 2 && request.wordA == 0 ? 1 : 0;
    EXPECT_EQ(structureReads, 2u);
    ExpectRecords(kBase, kBase + 499);
}

}  // namespace

// A period wholly outside what the logger holds is read without error and delivers nothing; on version 4 the
// logger's first record after such a period was delivered before.
TEST_F(CoQBusArchiveTest, PeriodWithoutRecordsIsReadWithNone)
{
    const struct {
        const char* name;
        std::uint32_t first;
        std::uint32_t last;
    } periods[] = {
        {"after the newest record", kBase + 600, kBase + 700},
        {"before the oldest record", kBase - 300, kBase - 200},
    };
    for (const std::uint8_t version : {1, 4}) {
        for (const auto& period : periods) {
            SCOPED_TRACE(std::string(period.name) + ", version " + std::to_string(version));
            CEmulatedBusStack local;
            local.UseDevMapLibrary();
            Device d;
            d.version = version;
            d.layout = CEmuArchive::Layout::TimeAndDataLast;
            d.capacity = 1000;
            auto logger = MakeDevice(d);
            logger->Archive().Write(kBase, kBase + 499);
            local.emulator.AddDevice(std::move(logger));
            CDevArchRecordList values;
            CRecordingReader reader;
            EXPECT_EQ(local.bus.DownloadArchive(Period(RecordTime(period.first), RecordTime(period.last)), values,
                                                &reader),
                      1);
            EXPECT_EQ(values.GetCount(), 0u);
            EXPECT_EQ(local.bus.GetArchDeliveredCount(), 0u);
            EXPECT_EQ(local.bus.GetArchCorruptCount(), 0u);
            EXPECT_EQ(local.CountShared(L"Archive has been downloaded: the period holds no records"), 1u);
            ASSERT_FALSE(reader.calls.empty());
            EXPECT_EQ(reader.calls.back().second, 0u);
        }
    }
}

TEST_F(CoQBusArchiveTest, CorruptRecordsOfThePeriodAreCounted)
{
    for (const std::uint8_t version : {1, 4}) {
        SCOPED_TRACE(version);
        CEmulatedBusStack local;
        local.UseDevMapLibrary();
        Device d;
        d.version = version;
        d.layout = CEmuArchive::Layout::TimeAndDataLast;
        d.capacity = 1000;
        auto logger = MakeDevice(d);
        logger->Archive().Write(kBase, kBase + 499);
        const std::vector<std::uint32_t> corrupt = {kBase + 10, kBase + 11, kBase + 127, kBase + 128, kBase + 300,
                                                    kBase + 450};
        for (const std::uint32_t record : corrupt)
            logger->Archive().Corrupt(record);
        device = logger.get();
        local.emulator.AddDevice(std::move(logger));
        CDevArchRecordList values;
        // The period runs on past the newest record: those slots are no corrupt records.
        EXPECT_EQ(local.bus.DownloadArchive(Period(RecordTime(kBase), RecordTime(kBase + 599)), values, nullptr), 1);
        EXPECT_EQ(local.bus.GetArchCorruptCount(), 6u);
        EXPECT_EQ(local.bus.GetArchDeliveredCount(), 494u);
        CoDevArchRecord value;
        while (values.PopRecord(value))
            list.PushRecord(value);
        ExpectRecords(kBase, kBase + 499, corrupt);
    }
}
