// The whole stack over a pseudo-terminal: bus master, UART, buffered port, and the logger emulator behind the line.
#include "comm/CoQBus.h"

#include "comm/CoSerialPort.h"
#include "comm/CoUART.h"
#include "comm/ProtocolResult.h"
#include "foundation/CLogger.h"
#include "testing/emulator/CEmuFrameCodec.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/emulatorline/CEmulatorLine.h"
#include "testing/qbusstack/CDevMapLibraryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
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
