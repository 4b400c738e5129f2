// The whole stack over a pseudo-terminal: bus master, UART, buffered port, and the logger emulator behind the line.
#include "comm/CoQBus.h"

#include "comm/CDevArchReaderBase.h"
#include "comm/CDevArchRecordList.h"
#include "comm/CParameterMap.h"
#include "comm/CoSerialPort.h"
#include "comm/CoUART.h"
#include "comm/ProtocolResult.h"
#include "foundation/CLogger.h"
#include "testing/emulator/CEmuArchiveLogger.h"
#include "testing/emulator/CEmuFrameCodec.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/emulatorline/CEmulatorLine.h"
#include "testing/qbusstack/CDevMapLibraryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace ProtocolResult;

namespace {

struct LineCase {
    const char* name;
    CEmulatorLine::Options options;
};

class CoQBusLineTest : public ::testing::TestWithParam<LineCase>
{
};

// The identity of a KT-100 1.02, whose device map the library holds.
CEmuIdentity KT100(std::uint8_t protocolVersion)
{
    CEmuIdentity identity;
    identity.name = "KT-100";
    identity.version = "1.02";
    identity.protocolVersion = protocolVersion;
    return identity;
}

// Reads 4 bytes at 0x100 of memory area 0x02 the way the query operations do.
std::uint8_t ReadMemory(CoQBus& bus, std::uint8_t address, std::array<std::uint8_t, 4>& buffer)
{
    bus.PrepareQuery(bus.GetDevice(address));
    CQBusPacket& request = bus.GetQuery().m_request;
    request.m_address = address;
    request.m_function = 0x02;
    request.m_memAddress = 0x100;
    request.m_count = 4;
    request.m_type = 0;
    std::uint8_t result = bus.SendPacket();
    if (result == RES_OK)
        result = bus.ReceiveInto(buffer);
    if (result == RES_OK)
        bus.RecordSuccess(address);
    else
        bus.RecordFailure(address, result);
    return result;
}

}

TEST_P(CoQBusLineTest, IdentifiesReadsAndReaddressesADevice)
{
    CLoggerEmulator emulator;
    emulator.AddDevice(3, KT100(1), 2);
    const std::vector<std::uint8_t> memory{0x11, 0x22, 0x33, 0x44};
    emulator.WithDevice(3, [&memory](CEmuLogger& device) { device.Memory(0x02).Write(0x100, memory); });
    CEmulatorLine line(emulator, GetParam().options);

    CDevMapLibraryFolder devMaps;
    CLogger programLog;
    std::wstring programText;
    programLog.SetCallback([&programText](std::wstring text) { programText += text; });
    CoSerialPort port;
    port.OpenByName(line.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    CoUART uart;
    uart.SetSharedLogger(&programLog);
    uart.AttachPort(&port);
    {
        CoQBus bus;
        bus.SetSharedLogger(&programLog);
        bus.SetDevMapper(&devMaps.Mapper());
        bus.SetCurrentDevMap(nullptr);
        bus.SetConnection(&uart);
        bus.SetDrainWaitMs(100);
        bus.SetReplyTimeout(300);

        // Sum-8 is found on the third try.
        EXPECT_EQ(RES_OK, bus.ConnectDevice(3));
        EXPECT_EQ(CQBusPacket::kChecksumSum8, bus.GetDevice(3).checksumKind);
        ASSERT_NE(nullptr, bus.GetCurrentDevMap());
        EXPECT_NE(std::wstring::npos,
                  programText.find(L"Connection with the device [KT-100/1.02] has been established (address 3)"));

        std::array<std::uint8_t, 4> buffer{};
        EXPECT_EQ(RES_OK, ReadMemory(bus, 3, buffer));
        EXPECT_EQ(memory, std::vector<std::uint8_t>(buffer.begin(), buffer.end()));

        EXPECT_EQ(RES_OK, bus.ChangeAddress(3, 9));
        bus.GetDevice(9).checksumKind = CQBusPacket::kChecksumSum8;
        bus.GetDevice(9).protocolVersion = 1;
        EXPECT_EQ(RES_OK, ReadMemory(bus, 9, buffer));
        EXPECT_EQ(RES_NO_RESPONSE, ReadMemory(bus, 3, buffer));

        // The port lost and opened again: its return is told once an exchange over it succeeded, not when it
        // only opened onto a logger that keeps silent.
        const std::wstring restored = L"Data exchange via port " + line.SlavePathWide() + L" was restored";
        emulator.SetPersistentFault(CEmuFault::Silence());
        port.Close();
        EXPECT_EQ(RES_NO_RESPONSE, ReadMemory(bus, 9, buffer));
        EXPECT_TRUE(port.IsActive());
        EXPECT_EQ(std::wstring::npos, programText.find(restored));
        emulator.ClearFaults();
        EXPECT_EQ(RES_OK, ReadMemory(bus, 9, buffer));
        EXPECT_EQ(RES_OK, ReadMemory(bus, 9, buffer));
        const std::size_t first = programText.find(restored);
        ASSERT_NE(std::wstring::npos, first);
        EXPECT_EQ(std::wstring::npos, programText.find(restored, first + 1));
    }
    EXPECT_FALSE(port.IsActive());
}

INSTANTIATE_TEST_SUITE_P(Lines, CoQBusLineTest,
                         ::testing::Values(LineCase{"FourWire", {false, false, std::nullopt}},
                                           LineCase{"TwoWireEcho", {true, false, std::nullopt}},
                                           LineCase{"TwoWireEchoAt9600", {true, true, std::nullopt}}),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Reproduces a worker that spun for good once the line went in the middle of a reply (a USB adapter pulled out):
// the port closed, its count still told the bytes it held. Wherever the reply is cut, the exchange ends at once as
// one that brought nothing, far within its time-out, and so does the next one over the lost line.
TEST(CoQBusLineCut, ALineCutInsideAReplyEndsTheExchangeAtOnce)
{
    constexpr std::uint8_t kAddress = 3;
    constexpr std::uint8_t kCount = 200;
    CEmuFrame reply;
    reply.address = kAddress;
    reply.function = 0x02;
    reply.memAddress = 0x100;
    reply.count = kCount;
    reply.data.assign(kCount, 0x5A);
    const std::size_t length = CEmuFrameCodec::EncodeReply(reply, CEmuFormat{}).size();
    // Nothing, the start byte, inside the header, inside the data, all but the last checksum byte.
    const std::size_t cuts[] = {0, 1, 5, 100, length - 1};
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("bytes before the cut: " + std::to_string(cut));
        CLoggerEmulator emulator;
        emulator.AddDevice(kAddress, KT100(0), 0);
        emulator.WithDevice(kAddress, [&reply](CEmuLogger& device) { device.Memory(0x02).Write(0x100, reply.data); });
        CEmulatorLine line(emulator, {false, true, std::nullopt});
        CoSerialPort port;
        port.OpenByName(line.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One,
                        SerialFlowControl::None);
        CoUART uart;
        uart.AttachPort(&port);
        CoQBus bus;
        bus.SetConnection(&uart);
        bus.SetDrainWaitMs(50);
        // Waiting it out would be seen.
        bus.SetReplyTimeout(60000);

        std::array<std::uint8_t, 4> first{};
        ASSERT_EQ(RES_OK, ReadMemory(bus, kAddress, first));
        emulator.CutLine({0x02, std::nullopt, 0, cut});
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::uint8_t> buffer(kCount);
        bus.PrepareQuery(bus.GetDevice(kAddress));
        CQBusPacket& request = bus.GetQuery().m_request;
        request.m_address = kAddress;
        request.m_function = 0x02;
        request.m_memAddress = 0x100;
        request.m_count = kCount;
        ASSERT_EQ(RES_OK, bus.SendPacket());
        EXPECT_EQ(RES_NO_RESPONSE, bus.ReceiveInto(buffer));
        EXPECT_TRUE(line.HasHungUp());
        EXPECT_EQ(RES_NO_RESPONSE, ReadMemory(bus, kAddress, first));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_FALSE(port.IsActive());
        EXPECT_EQ(0u, uart.GetRxCount());
        EXPECT_EQ(0u, port.GetRxCount());
        bus.SetConnection(nullptr);
    }
}

namespace {

// A bus of one task over its own port on `line`, as an exchange tool sets it up.
struct TaskStack {
    TaskStack(const CEmulatorLine& line, CvDevMapper& mapper)
    {
        port.OpenByName(line.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One,
                        SerialFlowControl::None);
        uart.AttachPort(&port);
        bus.SetDevMapper(&mapper);
        bus.SetCurrentDevMap(nullptr);
        bus.SetConnection(&uart);
        bus.SetDrainWaitMs(100);
    }
    ~TaskStack() { bus.SetConnection(nullptr); }

    CoSerialPort port;
    CoUART uart;
    CoQBus bus;
};

}

// Reproduces a task that failed with a broken reply right after Abort: the logger goes on sending the rest of the
// reply the stop cut, and the next task read it as the answer to its own request. The rest here is made of whole
// identification replies of another name, so a rest read as an answer shows.
TEST(CoQBusLineCut, TheRestOfAReplyAStopCutIsNeverReadAsTheNextTasksAnswer)
{
    constexpr std::uint8_t kAddress = 3;
    constexpr std::uint8_t kLongs = 255;
    CEmuFrame ghost;
    ghost.address = kAddress;
    ghost.function = 0x20;
    ghost.data.assign(CoQBus::kIdentityLength, ' ');
    std::copy_n("GHOST", 5, ghost.data.begin());
    const std::vector<std::uint8_t> ghostBytes = CEmuFrameCodec::EncodeReply(ghost, CEmuFormat{});
    std::vector<std::uint8_t> memory;
    while (memory.size() < std::size_t{kLongs} * 4)
        memory.insert(memory.end(), ghostBytes.begin(), ghostBytes.end());
    memory.resize(std::size_t{kLongs} * 4);

    // The stop comes at moments inside the reply, which takes about 1.1 s at 9600 bit/s.
    for (const int stopAfterMs : {150, 500, 900}) {
        SCOPED_TRACE("stop after " + std::to_string(stopAfterMs) + " ms");
        CLoggerEmulator emulator;
        emulator.AddDevice(kAddress, KT100(1), CQBusPacket::kChecksumCrc16);
        emulator.WithDevice(kAddress, [&memory](CEmuLogger& device) { device.Memory(0x02).Write(0x100, memory); });
        CEmulatorLine line(emulator, {false, true, std::nullopt});
        CDevMapLibraryFolder devMaps;
        {
            TaskStack aborted(line, devMaps.Mapper());
            aborted.bus.GetDevice(kAddress).protocolVersion = 1;
            std::chrono::steady_clock::time_point stopAt = std::chrono::steady_clock::time_point::max();
            aborted.bus.SetStopRequest([&stopAt] { return std::chrono::steady_clock::now() >= stopAt; });
            aborted.bus.PrepareQuery(aborted.bus.GetDevice(kAddress));
            CQBusPacket& request = aborted.bus.GetQuery().m_request;
            request.m_address = kAddress;
            request.m_function = 0x02;
            request.m_memAddress = 0x100;
            request.m_count = kLongs;
            request.m_type = 4;
            ASSERT_EQ(RES_OK, aborted.bus.SendPacket());
            stopAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(stopAfterMs);
            std::vector<std::uint8_t> buffer(memory.size());
            EXPECT_NE(RES_OK, aborted.bus.ReceiveInto(buffer));
        }
        // The next task at once, over a port of its own: the identification, then the first bytes of the memory.
        TaskStack next(line, devMaps.Mapper());
        EXPECT_EQ(RES_OK, next.bus.ConnectDevice(kAddress));
        EXPECT_EQ("KT-100", next.bus.GetDeviceName(kAddress));
        std::array<std::uint8_t, 4> first{};
        EXPECT_EQ(RES_OK, ReadMemory(next.bus, kAddress, first));
        EXPECT_TRUE(std::equal(first.begin(), first.end(), memory.begin()));
        EXPECT_EQ(0u, next.bus.GetTotalErrorCount());
    }
}

namespace {

constexpr std::uint8_t kArchiveAddress = 7;
constexpr std::uint8_t kRecordsByTime = 0x24;
constexpr std::uint16_t kPeriod = 120;    // one minute
constexpr std::uint32_t kFirstRecord = 9740u * 1440u;    // 1 September 2026 00:00
constexpr std::size_t kRecordsPerPacket = 2;

// An AR-100 of protocol version 4 (testing/devmaps/AR-100_1.00.dm2) that holds two thousand records and sends
// `kRecordsPerPacket` a packet, so that a batch's reply is a long run of packets.
std::unique_ptr<CEmuArchiveLogger> ArchiveLogger()
{
    CEmuIdentity identity;
    identity.name = "AR-100";
    identity.version = "1.00";
    identity.protocolVersion = 4;
    std::vector<CEmuArchField> fields(4);
    fields[0] = {2, 0, 3, 0x1A00, 3, 0, 1, 0};
    fields[1] = {2, 0, 3, 0x1A02, 3, 1, 1, 0};
    fields[2] = {3, 8, 0, 0x0300, 7, 0, 0, 0};
    fields[3] = {8, 0, 6, 0x0400, 8, 0, 0, 0};
    CEmuArchive archive(fields, kPeriod, 5000, CEmuArchive::Layout::TimeAndDataLast);
    archive.Write(kFirstRecord, kFirstRecord + 1999);
    CEmuArchiveLogger::Layout layout;
    layout.recordsPerPacket = kRecordsPerPacket;
    return std::make_unique<CEmuArchiveLogger>(kArchiveAddress, identity, CQBusPacket::kChecksumCrc16,
                                               std::move(archive), layout);
}

// Bytes of one packet of the logger's records by time.
std::size_t RecordPacketBytes(CEmuArchiveLogger& logger)
{
    CEmuFrame packet;
    packet.address = kArchiveAddress;
    packet.function = kRecordsByTime;
    packet.mode = 1;
    packet.recordCount = kRecordsPerPacket;
    packet.data.assign(kRecordsPerPacket * logger.Archive().RecordSize(), 0);
    return CEmuFrameCodec::EncodeReply(packet, CEmuFormat{CQBusPacket::kChecksumCrc16, false, 4}).size();
}

FBC::Timestamp RecordTime(std::uint32_t record)
{
    FBC::Timestamp time(2000, 1, 1, 0, 0, 0, 0);
    time.Add(std::int64_t{record} * kPeriod * 5000);
    return time;
}

// Follows a download's progress reports (`onReport` hears each one's number, from 1) and asks the download to stop
// from the report `stopAtReport` on, or once the line holds inside a reply, which it then lets go on. A report says
// stop from then on, as the download dialog's does.
class CStoppingReader : public CDevArchReaderBase
{
public:
    CStoppingReader(CEmulatorLine& line, CLoggerEmulator& emulator, std::optional<std::size_t> stopAtReport,
                    std::function<void(std::size_t)> onReport)
        : m_line(line), m_emulator(emulator), m_stopAtReport(stopAtReport), m_onReport(std::move(onReport))
    {
    }

    bool OnProgress(std::uint32_t, std::uint32_t) override
    {
        m_onReport(++m_reports);
        if (m_reports == m_stopAtReport)
            Stop();
        return !IsStopRequested();
    }
    bool IsStopRequested() override
    {
        if (!m_requestsAtStop && m_line.IsHolding()) {
            Stop();
            m_line.ReleaseHold();
        }
        return m_requestsAtStop.has_value();
    }
    // The requests the logger had got when the download was asked to stop.
    std::optional<std::size_t> RequestsAtStop() const { return m_requestsAtStop; }

private:
    void Stop()
    {
        if (!m_requestsAtStop)
            m_requestsAtStop = m_emulator.RequestCount();
    }

    CEmulatorLine& m_line;
    CLoggerEmulator& m_emulator;
    const std::optional<std::size_t> m_stopAtReport;
    std::function<void(std::size_t)> m_onReport;
    std::size_t m_reports = 0;
    std::optional<std::size_t> m_requestsAtStop;
};

}

// Reproduces a task that read the rest of a download's batch as its answer. A batch that ends inside its reply leaves
// the logger sending the rest, which the download reads away before its next batch and in the pause after a failed
// one: a stop that ended that reading, or the progress report after such a batch, left no mark on the line, and a
// download that its tries ended left the rest of the last one coming. Here a stop comes while a long rest is read
// away (the line holds inside it until the stop) or at the report, or the tries end; the next task at once, over a
// port of its own, gets its own answer, and the stopped download sends the logger nothing more.
TEST(CoQBusLineCut, TheRestADownloadReadsAwayIsNeverReadAsTheNextTasksAnswer)
{
    const struct {
        const char* name;
        // The second batch (128 records in 64 packets; the first asks for one) ends at a corrupt record in its second
        // packet.
        bool corruptSecondBatch;
        // Replies by time carry this many records more than asked, from the first batch on or from the second: the
        // batch fails at the packet that brings more than were asked.
        std::uint32_t extraRecords;
        bool extraFromFirst;
        // The line holds this many packets into the second batch's reply, inside the rest, until a stop. Every rest
        // left then takes over two seconds on the line, longer than the next task's reply time-out.
        std::optional<std::size_t> holdAtPacket;
        // The progress report from which the download is asked to stop.
        std::optional<std::size_t> stopAtReport;
    } cases[] = {
        {"a stop while the rest is read away before a batch", true, 0, false, 8, std::nullopt},
        {"a stop at the report of a batch that ended inside its reply", true, 0, false, std::nullopt, 2},
        {"a stop in the pause after a failed batch", false, 128, false, 70, std::nullopt},
        {"the last failed try of a download", false, 96, true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLoggerEmulator emulator;
        std::unique_ptr<CEmuArchiveLogger> logger = ArchiveLogger();
        const std::size_t packetBytes = RecordPacketBytes(*logger);
        if (c.corruptSecondBatch)
            logger->Archive().Corrupt(kFirstRecord + 1 + kRecordsPerPacket + 1);
        if (c.extraFromFirst)
            logger->SendExtraRecords(c.extraRecords);
        emulator.AddDevice(std::move(logger));
        const auto sendExtraRecords = [&emulator](std::uint32_t extra) {
            emulator.WithDevice(kArchiveAddress, [extra](CEmuLogger& device) {
                static_cast<CEmuArchiveLogger&>(device).SendExtraRecords(extra);
            });
        };
        if (c.holdAtPacket)
            emulator.HoldLine({kRecordsByTime, 1, 1, *c.holdAtPacket * packetBytes});
        CEmulatorLine line(emulator, {false, true, std::nullopt});
        CDevMapLibraryFolder devMaps;
        CStoppingReader reader(line, emulator, c.stopAtReport, [&](std::size_t report) {
            if (report == 1 && !c.extraFromFirst)
                sendExtraRecords(c.extraRecords);
        });
        {
            TaskStack download(line, devMaps.Mapper());
            CParameterMap period;
            period.SetString("PROTOCOL", "QBUS_CLEAN");
            period.SetInt("DEVADDR", kArchiveAddress);
            period.SetTimestamp("FBCTS_FROM", RecordTime(kFirstRecord));
            period.SetTimestamp("FBCTS_TO", RecordTime(kFirstRecord + 1999));
            CDevArchRecordList records;
            download.bus.DownloadArchive(period, records, &reader);
        }
        EXPECT_EQ(c.holdAtPacket || c.stopAtReport, reader.RequestsAtStop().has_value());
        // A stopped download sends nothing more: a request would start another batch's reply.
        const std::size_t requestsBefore = reader.RequestsAtStop().value_or(emulator.RequestCount());
        sendExtraRecords(0);

        // The next task at once: one identification, answered at the first try.
        TaskStack next(line, devMaps.Mapper());
        EXPECT_EQ(RES_OK, next.bus.ConnectDevice(kArchiveAddress));
        EXPECT_EQ("AR-100", next.bus.GetDeviceName(kArchiveAddress));
        EXPECT_EQ(requestsBefore + 1, emulator.RequestCount());
        EXPECT_EQ(0u, next.bus.GetTotalErrorCount());
    }
}
