// The QBus master over the logger emulator: exchanges, identification, the dead list, address change, statistics.
#include "comm/CoQBus.h"

#include "comm/CDevMap.h"
#include "comm/CParameterMap.h"
#include "comm/CoConnection.h"
#include "comm/CoSerialPort.h"
#include "comm/CoUART.h"
#include "comm/ProtocolResult.h"
#include "testing/clock/CFakeTickClock.h"
#include "testing/emulator/CEmuFrameCodec.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/pty/CPseudoTerminalPair.h"
#include "testing/qbusstack/CEmulatedBusStack.h"
#include "testing/qbusstack/CEmulatedConnection.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <sys/ioctl.h>

using namespace ProtocolResult;

namespace {

constexpr std::uint8_t kAddress = 5;

CEmuIdentity Identity(const std::string& name, const std::string& version, bool bigEndian = false,
                      std::uint8_t protocolVersion = 0)
{
    CEmuIdentity identity;
    identity.name = name;
    identity.version = version;
    identity.bigEndian = bigEndian;
    identity.protocolVersion = protocolVersion;
    return identity;
}

// Fills a read of `count` bytes at 0x100 of memory area 0x02 into the query and sends it.
std::uint8_t SendMemoryRead(CoQBus& bus, std::uint8_t address, std::uint8_t count)
{
    bus.PrepareQuery(bus.GetDevice(address));
    CQBusPacket& request = bus.GetQuery().m_request;
    request.m_address = address;
    request.m_function = 0x02;
    request.m_memAddress = 0x100;
    request.m_count = count;
    request.m_type = 0;
    return bus.SendPacket();
}

std::uint8_t ReadMemory(CoQBus& bus, std::uint8_t address, std::span<std::uint8_t> buffer)
{
    const std::uint8_t sent = SendMemoryRead(bus, address, static_cast<std::uint8_t>(buffer.size()));
    return sent != RES_OK ? sent : bus.ReceiveInto(buffer);
}

const std::vector<std::uint8_t> kMemory{0x11, 0x22, 0x33, 0x44};

class CoQBusTest : public ::testing::Test
{
protected:
    void AddPlainDevice(std::uint8_t address = kAddress, std::uint8_t checksumKind = 0)
    {
        stack.emulator.AddDevice(address, Identity("EMULOGGER", "1.00"), checksumKind);
        stack.emulator.WithDevice(address, [](CEmuLogger& d) { d.Memory(0x02).Write(0x100, kMemory); });
    }

    std::size_t RequestsSent() const { return stack.CountOwn(L"->"); }

    CEmulatedBusStack stack;
};

}

TEST_F(CoQBusTest, ReplyOutcomes)
{
    struct Case {
        const char* name;
        CEmuFault fault;
        std::uint32_t replyDelayMs;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"clean reply", {}, 0, RES_OK},
        {"stray bytes before the start byte are skipped", CEmuFault::Leading({0x13, 0x77, 0xFE}), 0, RES_OK},
        {"idle zeros before the reply", CEmuFault::Leading({0x00, 0x00}), 0, RES_OK},
        {"a broken packet, then the reply", CEmuFault::Leading({0x50, 0x09, 0x02}), 0, RES_OK},
        {"reply late but inside the time-out", {}, 900, RES_OK},
        {"wrong reply checksum", CEmuFault::CorruptChecksum(), 0, RES_RX_CHECKSUM},
        {"silence", CEmuFault::Silence(), 0, RES_NO_RESPONSE},
        {"reply after the time-out", {}, 1200, RES_NO_RESPONSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEmulatedBusStack line;
        line.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00"), 0);
        line.emulator.WithDevice(kAddress, [](CEmuLogger& d) { d.Memory(0x02).Write(0x100, kMemory); });
        line.emulator.QueueFault(c.fault);
        line.connection.SetReplyDelayMs(c.replyDelayMs);

        std::array<std::uint8_t, 4> buffer{};
        EXPECT_EQ(c.expected, ReadMemory(line.bus, kAddress, buffer));
        if (c.expected == RES_OK)
            EXPECT_EQ(kMemory, std::vector<std::uint8_t>(buffer.begin(), buffer.end()));
        else
            EXPECT_EQ((std::array<std::uint8_t, 4>{}), buffer);
    }
}

TEST_F(CoQBusTest, InjectedRepliesThatBreakTheExchange)
{
    const CEmuFormat format;
    CEmuFrame reply;
    reply.address = kAddress;
    reply.function = 0x02;
    reply.memAddress = 0x100;
    reply.count = 4;
    reply.data = kMemory;
    const std::vector<std::uint8_t> whole = CEmuFrameCodec::EncodeReply(reply, format);
    const std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + 6);
    reply.address = kAddress + 1;
    const std::vector<std::uint8_t> otherAddress = CEmuFrameCodec::EncodeReply(reply, format);
    reply.address = kAddress;
    reply.function = 0x03;
    const std::vector<std::uint8_t> otherFunction = CEmuFrameCodec::EncodeReply(reply, format);
    const std::string sentence = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

    // What never began an answer to the request (a start byte, then the asked address or the request's
    // function) is another device's traffic: the device kept silent. A broken answer is the device's fault.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint8_t expected;
        bool foreign;
    };
    const Case cases[] = {
        {"the device refused the request's checksum", CEmuFrameCodec::EncodeBadChecksumReply(kAddress, format),
         RES_TX_CHECKSUM, false},
        {"reply stops half-way", truncated, RES_BAD_FORMAT, false},
        {"a start byte and the asked address, then nothing", {0x50, kAddress}, RES_BAD_FORMAT, false},
        {"reply from another address", otherAddress, RES_BAD_FORMAT, false},
        {"reply from the asked address to another function", otherFunction, RES_BAD_FORMAT, false},
        {"only garbage", {0x01, 0x02, 0x03}, RES_NO_RESPONSE, true},
        {"a GPS sentence that ends before the time-out", {sentence.begin(), sentence.end()}, RES_NO_RESPONSE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEmulatedBusStack line;
        line.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00"), 0);
        line.emulator.SetPersistentFault(CEmuFault::Silence());
        ASSERT_EQ(RES_OK, SendMemoryRead(line.bus, kAddress, 4));
        line.connection.InjectRx(c.bytes, 50);
        std::array<std::uint8_t, 4> buffer{};
        EXPECT_EQ(c.expected, line.bus.ReceiveInto(buffer));
        EXPECT_EQ(c.foreign, line.bus.HeardForeignTraffic());
    }
}

TEST_F(CoQBusTest, StrayBytesBeforeARequestAreDrainedAndLogged)
{
    AddPlainDevice();
    std::vector<std::uint8_t> stray(200, 0x50);
    stack.connection.InjectRx(stray);
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_EQ(RES_OK, ReadMemory(stack.bus, kAddress, buffer));
    EXPECT_EQ(1u, stack.CountOwn(L"trash detected:"));
    EXPECT_EQ(1u, stack.CountOwn(L"+ 72 bytes..."));
    EXPECT_FALSE(stack.bus.DiscardTrash());
}

TEST_F(CoQBusTest, LateBytesOfAnEarlierReplyAreNotReadAsTheNextReply)
{
    AddPlainDevice();
    stack.connection.SetReplyDelayMs(1100);
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_EQ(RES_NO_RESPONSE, ReadMemory(stack.bus, kAddress, buffer));
    EXPECT_NE(0u, stack.connection.InFlightCount());

    stack.connection.SetReplyDelayMs(0);
    stack.emulator.WithDevice(kAddress, [](CEmuLogger& d) { d.Memory(0x02).Write(0x100, {{0xAA, 0xBB, 0xCC, 0xDD}}); });
    EXPECT_EQ(RES_OK, ReadMemory(stack.bus, kAddress, buffer));
    EXPECT_EQ((std::array<std::uint8_t, 4>{0xAA, 0xBB, 0xCC, 0xDD}), buffer);
}

TEST_F(CoQBusTest, ReceiveIntoRefusesWhatTheBufferCannotHold)
{
    AddPlainDevice();
    std::array<std::uint8_t, 4> small{};
    ASSERT_EQ(RES_OK, SendMemoryRead(stack.bus, kAddress, 4));
    EXPECT_EQ(RES_BAD_FORMAT, stack.bus.ReceiveInto(std::span(small).first(3)));
    EXPECT_EQ(RES_ERROR, stack.bus.ReceiveInto({}));
}

TEST_F(CoQBusTest, UnbuildableRequestWritesNothing)
{
    AddPlainDevice();
    stack.bus.PrepareQuery(stack.bus.GetDevice(kAddress));
    stack.bus.GetQuery().m_request.m_address = kAddress;
    stack.bus.GetQuery().m_request.m_function = 0x77;
    EXPECT_EQ(RES_ERROR, stack.bus.SendPacket());
    EXPECT_TRUE(stack.connection.Written().empty());
}

TEST_F(CoQBusTest, IdentificationFindsChecksumKindAndByteOrder)
{
    struct Case {
        const char* name;
        std::uint8_t deviceKind;
        bool bigEndian;
        std::size_t tries;
        std::uint32_t keptKind;
    };
    const Case cases[] = {
        {"CRC-16 answers at once", 0, false, 1, 0},
        {"XOR-8 on the second try", 1, false, 2, 1},
        {"sum-8 on the third try", 2, false, 3, 2},
        {"big-endian CRC-16 on the last try", 0, true, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEmulatedBusStack line;
        line.UseDevMapLibrary();
        line.emulator.AddDevice(kAddress, Identity("KT-100", "1.02", c.bigEndian, 1), c.deviceKind);
        line.emulator.WithDevice(kAddress, [](CEmuLogger& d) { d.Memory(0x02).Write(0x100, kMemory); });

        EXPECT_EQ(RES_OK, line.bus.IdentifyWithRetry(kAddress));
        EXPECT_EQ(c.tries, line.CountOwn(L"->"));
        const CQBusDeviceEntry& device = line.bus.GetDevice(kAddress);
        EXPECT_EQ(c.keptKind, device.checksumKind);
        EXPECT_EQ(c.bigEndian, device.bigEndian);
        EXPECT_EQ("KT-100", device.name);
        EXPECT_EQ(1, device.protocolVersion);
        EXPECT_EQ(0, device.failures);

        // What was learnt is used from then on: the next request is answered at once.
        std::array<std::uint8_t, 4> buffer{};
        EXPECT_EQ(RES_OK, ReadMemory(line.bus, kAddress, buffer));
        EXPECT_EQ(c.tries + 1, line.CountOwn(L"->"));
    }
}

TEST_F(CoQBusTest, IdentificationThatNeverSucceedsRestoresTheEntry)
{
    struct Case {
        const char* name;
        std::uint32_t knownKind;
        std::vector<CEmuFault> queued;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"silence throughout", 1, {}, RES_NO_RESPONSE},
        {"a wrong checksum, then silence", 0, {CEmuFault::CorruptChecksum()}, RES_NO_RESPONSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEmulatedBusStack line;
        line.UseDevMapLibrary();
        line.emulator.AddDevice(kAddress, Identity("KT-100", "1.02"), 0);
        for (const CEmuFault& fault : c.queued)
            line.emulator.QueueFault(fault);
        line.emulator.SetPersistentFault(CEmuFault::Silence());
        line.bus.GetDevice(kAddress).checksumKind = c.knownKind;

        EXPECT_EQ(c.expected, line.bus.IdentifyWithRetry(kAddress));
        const CQBusDeviceEntry& device = line.bus.GetDevice(kAddress);
        EXPECT_EQ(c.knownKind, device.checksumKind);
        EXPECT_FALSE(device.bigEndian);
        EXPECT_EQ(1, device.failures);
        EXPECT_EQ(1u, device.noResponseErrors);
        EXPECT_EQ(4u, line.CountOwn(L"->"));
    }
}

TEST_F(CoQBusTest, BroadcastIdentifyFillsTheEntryOfTheAnsweringDevice)
{
    stack.UseDevMapLibrary();
    stack.emulator.AddDevice(7, Identity("KT-200", "2.10", false, 2), 0);
    EXPECT_EQ(RES_OK, stack.bus.RequestIdentity(CoQBus::kBroadcastAddress));
    EXPECT_EQ("KT-200", stack.bus.GetDeviceName(7));
    EXPECT_EQ("2.10", stack.bus.GetDeviceVersion(7));
    EXPECT_EQ(2, stack.bus.GetProtocolVersion(7));
    EXPECT_TRUE(stack.bus.HasDevMap(7));
    EXPECT_EQ(1u, stack.CountShared(L"Device has been identified. Name: 'KT-200'. Version: '2.10'. Address: 7."));
}

// A late identity reply of another device is not taken for the answer of the device asked.
TEST_F(CoQBusTest, UnicastIdentifyIgnoresTheReplyOfAnotherDevice)
{
    stack.UseDevMapLibrary();
    stack.emulator.AddDevice(kAddress, Identity("KT-100", "1.02"), 0);
    CEmuFrame stray;
    stray.address = 7;
    stray.function = 0x20;
    stray.data.assign(32, 0);
    const std::string name = "KT-200";
    std::copy(name.begin(), name.end(), stray.data.begin());
    stack.emulator.QueueFault(CEmuFault::Leading(CEmuFrameCodec::EncodeReply(stray, CEmuFormat{})));

    EXPECT_EQ(RES_OK, stack.bus.ConnectDevice(kAddress));
    EXPECT_EQ("KT-100", stack.bus.GetDeviceName(kAddress));
    EXPECT_TRUE(stack.bus.HasDevMap(kAddress));
    EXPECT_EQ("", stack.bus.GetDeviceName(7));
}

TEST_F(CoQBusTest, IdentityRecordIsSplitAndChecked)
{
    stack.UseDevMapLibrary();
    std::vector<std::uint8_t> record(32, 0);
    const std::string name = "  KT-100 ";
    std::copy(name.begin(), name.end(), record.begin());
    record[21] = 0xC3;    // virtual, big-endian, protocol version 3
    const std::string version = "1.02  ";
    std::copy(version.begin(), version.end(), record.begin() + 22);

    stack.bus.GetQuery().m_reply.m_address = 9;
    EXPECT_EQ(RES_OK, stack.bus.OnIdentity(record));
    const CQBusDeviceEntry& device = stack.bus.GetDevice(9);
    EXPECT_EQ("KT-100", device.name);
    EXPECT_EQ("1.02", device.version);
    EXPECT_EQ(3, device.protocolVersion);
    EXPECT_TRUE(device.virtualDevice);
    EXPECT_TRUE(device.bigEndian);
    EXPECT_EQ(1u, stack.CountOwn(L"Used protocol version: 3. Virtual device: Yes. Byte order: Big-endian"));

    // Without the information byte the version starts at byte 20 and every flag is clear.
    const std::string longVersion = "V2.10-beta12";
    std::copy(longVersion.begin(), longVersion.end(), record.begin() + 20);
    stack.bus.GetQuery().m_reply.m_address = 10;
    EXPECT_EQ(RES_NO_DEVMAP, stack.bus.OnIdentity(record));
    EXPECT_EQ("V2.10-beta12", stack.bus.GetDeviceVersion(10));
    EXPECT_EQ(0, stack.bus.GetProtocolVersion(10));
    EXPECT_FALSE(stack.bus.GetDevice(10).bigEndian);

    record[20] = 0;
    EXPECT_EQ(RES_BAD_FORMAT, stack.bus.OnIdentity(std::span(record).first(31)));
    stack.bus.GetQuery().m_reply.m_address = 247;
    EXPECT_EQ(RES_BAD_ADDRESS, stack.bus.OnIdentity(record));
}

TEST_F(CoQBusTest, ConnectDeviceSelectsTheDeviceMap)
{
    struct Case {
        const char* name;
        bool withLibrary;
        std::string deviceName;
        std::uint8_t expected;
        const wchar_t* logged;
    };
    const Case cases[] = {
        {"map in the library", true, "KT-100", RES_OK,
         L"Connection with the device [KT-100/1.02] has been established (address 5)"},
        {"no map for the device", true, "KT-999", RES_NO_DEVMAP,
         L"No device map for the device with address 5: [KT-999/1.02]"},
        {"no library", false, "KT-100", RES_NO_DEVMAPPER, L"No device map for the device with address 5: [/]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEmulatedBusStack line;
        if (c.withLibrary)
            line.UseDevMapLibrary();
        line.emulator.AddDevice(kAddress, Identity(c.deviceName, "1.02"), 0);

        EXPECT_EQ(c.expected, line.bus.ConnectDevice(kAddress));
        EXPECT_EQ(1u, line.CountShared(c.logged));
        CDevMap* map = line.bus.GetCurrentDevMap();
        EXPECT_EQ(c.expected == RES_OK, map != nullptr);
        if (map != nullptr) {
            EXPECT_EQ("KT-100", map->GetName());
        }

        // Known devices are connected again without an exchange.
        const std::size_t written = line.connection.Written().size();
        if (c.expected != RES_NO_DEVMAPPER) {
            EXPECT_EQ(c.expected, line.bus.ConnectDevice(kAddress));
            EXPECT_EQ(written, line.connection.Written().size());
        }
    }
}

TEST_F(CoQBusTest, ConnectDeviceRefusesInvalidAddresses)
{
    for (std::uint8_t address : {0, 247}) {
        EXPECT_EQ(RES_BAD_ADDRESS, stack.bus.ConnectDevice(address));
        EXPECT_EQ(1u, stack.CountOwn(L"Invalid device address: " + std::to_wstring(address) +
                                     L". Valid addresses: [1..246]"));
    }
    EXPECT_TRUE(stack.connection.Written().empty());
}

TEST_F(CoQBusTest, SilentDeviceIsDeadAtOnceAndIdentifiedAfterTheDeadPeriod)
{
    stack.UseDevMapLibrary();
    stack.emulator.AddDevice(kAddress, Identity("KT-100", "1.02"), 0);
    stack.emulator.SetPersistentFault(CEmuFault::Silence());

    EXPECT_EQ(RES_NO_RESPONSE, stack.bus.ConnectDevice(kAddress));
    EXPECT_EQ(1u, stack.CountShared(L"Device with 5 address does not respond"));
    const std::size_t written = stack.connection.Written().size();

    stack.clock.Advance(59999);
    EXPECT_EQ(RES_DEAD_DEVICE, stack.bus.ConnectDevice(kAddress));
    EXPECT_EQ(written, stack.connection.Written().size());

    // Still silent after the dead period: dead again, without a second "does not respond".
    stack.clock.Advance(2);
    EXPECT_EQ(RES_NO_RESPONSE, stack.bus.ConnectDevice(kAddress));
    EXPECT_EQ(1u, stack.CountShared(L"does not respond"));
    EXPECT_EQ(RES_DEAD_DEVICE, stack.bus.ConnectDevice(kAddress));

    stack.emulator.ClearFaults();
    stack.clock.Advance(60001);
    EXPECT_EQ(RES_OK, stack.bus.ConnectDevice(kAddress));
    EXPECT_EQ(0, stack.bus.GetDevice(kAddress).failures);
}

// An identification that a stop ends says nothing of the device: no further checksum kind is tried, no failure is
// recorded, nothing goes on the dead list, and the next connection identifies the device.
TEST_F(CoQBusTest, AStoppedIdentificationGivesNoVerdictOnTheDevice)
{
    stack.UseDevMapLibrary();
    stack.emulator.AddDevice(kAddress, Identity("KT-100", "1.02"), 0);
    bool stop = true;
    stack.bus.SetStopRequest([&stop] { return stop; });

    EXPECT_EQ(RES_NO_RESPONSE, stack.bus.ConnectDevice(kAddress));
    EXPECT_EQ(1u, RequestsSent());
    EXPECT_EQ(0u, stack.bus.GetDevice(kAddress).failures);
    EXPECT_EQ(0u, stack.bus.GetDevice(kAddress).queries);
    EXPECT_EQ(0u, stack.CountShared(L"does not respond"));

    stop = false;
    EXPECT_EQ(RES_OK, stack.bus.ConnectDevice(kAddress));
}

// A stop that ends a reply wait is the owner's, not the device's: a device that has answered every request is not
// counted as failed or silent for it, and is asked again as usual once the stop is over.
TEST_F(CoQBusTest, AStopThatEndsAReplyWaitCountsNothingAgainstTheDevice)
{
    AddPlainDevice();
    std::array<std::uint8_t, 4> buffer{};
    ASSERT_EQ(RES_OK, stack.bus.ReadMemory(kAddress, 0x02, 0x100, buffer, 4, 1));
    const CQBusDeviceEntry before = stack.bus.GetDevice(kAddress);
    const std::uint32_t start = stack.clock.Now();
    stack.connection.SetReplyDelayMs(400);
    stack.bus.SetStopRequest([&] { return stack.clock.Now() - start >= 150; });

    EXPECT_EQ(RES_NO_RESPONSE, stack.bus.ReadMemory(kAddress, 0x02, 0x100, buffer, 4, 1));
    EXPECT_LT(stack.clock.Now() - start, 400u);
    const CQBusDeviceEntry& after = stack.bus.GetDevice(kAddress);
    EXPECT_EQ(before.failures, after.failures);
    EXPECT_EQ(before.queries, after.queries);
    EXPECT_EQ(0u, after.noResponseErrors);
    EXPECT_EQ(0u, stack.bus.GetTotalErrorCount());

    stack.bus.SetStopRequest(nullptr);
    stack.connection.SetReplyDelayMs(0);
    stack.clock.Advance(1000);
    EXPECT_EQ(RES_OK, stack.bus.ReadMemory(kAddress, 0x02, 0x100, buffer, 4, 1));
    EXPECT_EQ(0u, stack.bus.GetTotalErrorCount());
}

TEST_F(CoQBusTest, TenFailedQueriesPutADeviceOnTheDeadListOnce)
{
    stack.UseDevMapLibrary();
    stack.emulator.AddDevice(kAddress, Identity("KT-100", "1.02"), 0);
    ASSERT_EQ(RES_OK, stack.bus.ConnectDevice(kAddress));
    stack.emulator.SetPersistentFault(CEmuFault::Silence());

    const std::wstring lost = L"Connection with the device [KT-100/1.02] has been lost (address 5)";
    std::array<std::uint8_t, 4> buffer{};
    for (int query = 1; query <= 9; ++query)
        stack.bus.RecordFailure(kAddress, ReadMemory(stack.bus, kAddress, buffer));
    EXPECT_EQ(0u, stack.CountShared(lost));
    EXPECT_EQ(RES_OK, stack.bus.ConnectDevice(kAddress));

    stack.bus.RecordFailure(kAddress, ReadMemory(stack.bus, kAddress, buffer));
    const std::uint32_t failureTime = stack.bus.GetDevice(kAddress).failureTime;
    EXPECT_EQ(stack.clock.Now(), failureTime);
    EXPECT_EQ(1u, stack.CountShared(lost));
    EXPECT_EQ(1u, stack.CountOwn(lost));

    stack.clock.Advance(1000);
    stack.bus.RecordFailure(kAddress, ReadMemory(stack.bus, kAddress, buffer));
    EXPECT_EQ(1u, stack.CountShared(lost));
    EXPECT_EQ(failureTime, stack.bus.GetDevice(kAddress).failureTime);
    EXPECT_EQ(11, stack.bus.GetDevice(kAddress).failures);
    EXPECT_EQ(11u, stack.bus.GetDevice(kAddress).noResponseErrors);

    const std::size_t written = stack.connection.Written().size();
    EXPECT_EQ(RES_DEAD_DEVICE, stack.bus.ConnectDevice(kAddress));
    EXPECT_EQ(written, stack.connection.Written().size());

    stack.emulator.ClearFaults();
    stack.clock.Set(failureTime + CoQBus::kDeadPeriodMs);
    EXPECT_EQ(RES_OK, stack.bus.ConnectDevice(kAddress));
    EXPECT_EQ(2u, stack.CountShared(L"Connection with the device [KT-100/1.02] has been established (address 5)"));
    EXPECT_EQ(0, stack.bus.GetDevice(kAddress).failures);
}

TEST_F(CoQBusTest, ChangeAddress)
{
    AddPlainDevice(3);
    stack.bus.GetDevice(3).failures = 4;
    EXPECT_EQ(RES_OK, stack.bus.ChangeAddress(3, 9));
    EXPECT_EQ(0, stack.bus.GetDevice(3).failures);
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_EQ(RES_OK, ReadMemory(stack.bus, 9, buffer));

    const std::size_t written = stack.connection.Written().size();
    EXPECT_EQ(RES_OK, stack.bus.ChangeAddress(9, 9));
    EXPECT_EQ(RES_BAD_ADDRESS, stack.bus.ChangeAddress(9, 0));
    EXPECT_EQ(RES_BAD_ADDRESS, stack.bus.ChangeAddress(247, 9));
    EXPECT_EQ(written, stack.connection.Written().size());
}

namespace {

// Takes the new address but answers from the old one.
class CStubbornLogger : public CEmuLogger
{
public:
    CStubbornLogger() : CEmuLogger(3, CEmuIdentity{}, 0) {}

protected:
    std::optional<CEmuFrame> Answer(const CEmuFrame& request) override
    {
        CEmuFrame reply = request;
        reply.address = Address();
        return reply;
    }
};

}

TEST_F(CoQBusTest, ChangeAddressAnsweredFromTheOldAddressFails)
{
    stack.emulator.AddDevice(std::make_unique<CStubbornLogger>());
    EXPECT_EQ(RES_BAD_FORMAT, stack.bus.ChangeAddress(3, 9));
    EXPECT_EQ(1, stack.bus.GetDevice(3).failures);
    EXPECT_EQ(1u, stack.bus.GetDevice(3).packetFormatErrors);
    EXPECT_EQ(0u, stack.bus.GetDevice(9).queries);
}

TEST_F(CoQBusTest, SeveralDevicesOnOneLine)
{
    stack.UseDevMapLibrary();
    stack.emulator.AddDevice(1, Identity("KT-100", "1.02"), 2);
    stack.emulator.AddDevice(2, Identity("KT-200", "2.10", true, 1), 0);
    stack.emulator.AddDevice(3, Identity("KT-100", "1.01"), 1);
    for (std::uint8_t address : {1, 2, 3}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(RES_OK, stack.bus.ConnectDevice(address));
        EXPECT_EQ(stack.bus.GetDevice(address).version, stack.bus.GetCurrentDevMap()->GetVersion());
    }
    EXPECT_EQ(2u, stack.bus.GetDevice(1).checksumKind);
    EXPECT_TRUE(stack.bus.GetDevice(2).bigEndian);
    EXPECT_EQ(1u, stack.bus.GetDevice(3).checksumKind);
}

TEST_F(CoQBusTest, ReceiveMoreChecksTheNextPacketAndRestoresTheTimeout)
{
    stack.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00", false, 4), 0);
    stack.bus.GetDevice(kAddress).protocolVersion = 4;
    stack.bus.PrepareQuery(stack.bus.GetDevice(kAddress));
    CQBusPacket& request = stack.bus.GetQuery().m_request;
    request.m_address = kAddress;
    request.m_function = 0x25;

    CEmuFrame more;
    more.address = kAddress;
    more.function = 0x25;
    more.word1 = 3;
    more.word2 = 1;
    more.data.assign(21, 0x41);
    const std::vector<std::uint8_t> packet = CEmuFrameCodec::EncodeReply(more, CEmuFormat{});
    stack.bus.SetDiscardAfterReply(false);

    std::array<std::uint8_t, 21> entry{};
    stack.connection.InjectRx(packet, 100);
    EXPECT_EQ(RES_OK, stack.bus.ReceiveMoreVarList(kAddress, 3, entry));
    EXPECT_EQ(0x41, entry[20]);
    EXPECT_EQ(CoProtocol::kDefaultReplyTimeoutMs, stack.bus.GetReplyTimeout());

    // A packet that does not continue where the last one ended is a failure of the device.
    stack.connection.InjectRx(packet, 100);
    EXPECT_EQ(RES_BAD_FORMAT, stack.bus.ReceiveMoreVarList(kAddress, 4, entry));
    EXPECT_EQ(1u, stack.bus.GetDevice(kAddress).packetFormatErrors);

    std::uint32_t records = 77;
    stack.bus.GetDevice(kAddress).protocolVersion = 0;
    EXPECT_EQ(RES_NOT_SUPPORTED, stack.bus.ReceiveMoreRecords(kAddress, 10, {}, records));
    EXPECT_EQ(77u, records);
}

TEST_F(CoQBusTest, StatisticsReport)
{
    CLogger report;
    std::wstring text;
    report.SetCallback([&text](std::wstring line) { text += line; });
    stack.bus.PrintStatistics(1, &report);
    EXPECT_NE(std::wstring::npos, text.find(L"  - query count: 0; errors: 0 (0.000 %)"));
    EXPECT_EQ(std::wstring::npos, text.find(L"  - address"));
    EXPECT_EQ(std::wstring::npos, text.find(L"other errors"));

    AddPlainDevice();
    std::array<std::uint8_t, 4> buffer{};
    stack.bus.RecordSuccess(kAddress);
    stack.emulator.QueueFault(CEmuFault::Silence());
    stack.bus.RecordFailure(kAddress, ReadMemory(stack.bus, kAddress, buffer));
    stack.bus.RecordFailure(kAddress, RES_BAD_FORMAT);
    stack.bus.RecordFailure(kAddress, RES_ERROR);
    stack.bus.RecordFailure(kAddress, RES_RX_CHECKSUM);
    stack.bus.RecordFailure(kAddress, RES_TX_CHECKSUM);
    stack.bus.RecordSuccess(kAddress);
    stack.bus.RecordSuccess(kAddress);
    text.clear();
    stack.bus.PrintStatistics(1, &report);
    EXPECT_NE(std::wstring::npos, text.find(L"  - query count: 8; errors: 5 (62.500 %)"));
    EXPECT_NE(std::wstring::npos, text.find(L"  - 'checksum' errors:       2 (25.000 %)"));
    EXPECT_NE(std::wstring::npos, text.find(L"  - other errors:            1 (12.500 %)"));
    EXPECT_NE(std::wstring::npos,
              text.find(L"  - address 005: errors 5 of 8 - 62.500% (PF: 1 - 12.500%, CHS: 2 - 25.000%, NR: 1 - 12.500%)"));

    CParameterMap parameters;
    parameters.SetString("PROTOCOL", "QBUS_CLEAN");
    parameters.SetInt("DEVADDR", kAddress);
    EXPECT_EQ(8, stack.bus.GetDeviceQueryCount(parameters));
    EXPECT_EQ(5, stack.bus.GetDeviceErrorCount(parameters));
    EXPECT_EQ(2, stack.bus.GetDeviceChecksumErrors(parameters));
    EXPECT_EQ(1, stack.bus.GetDeviceNoResponseErrors(parameters));
    parameters.SetInt("DEVADDR", 0);
    EXPECT_EQ(-1, stack.bus.GetDeviceQueryCount(parameters));
    parameters.SetInt("DEVADDR", kAddress);
    parameters.SetString("PROTOCOL", "UNDEFINED");
    EXPECT_EQ(-1, stack.bus.GetDeviceErrorCount(parameters));
}

namespace {

// A line whose count says bytes wait while a read brings none, as a port closed under the reader left its count.
class CStuckConnection : public CoConnection
{
public:
    explicit CStuckConnection(bool open) : m_open(open) {}

    bool IsOpen(bool) override { return m_open; }
    std::uint32_t GetRxCount() override { return 3; }
    std::int8_t WaitRx(std::uint32_t) override { return 1; }

private:
    const bool m_open;
};

}

// Reproduces a download worker that spun for good in the reply loop after the line went inside a reply: a count
// that reads nothing keeps no loop going past its time-out, and a line that is no longer open ends the reply at
// once as one that brought nothing.
TEST(CoQBusReplyLoop, ACountThatReadsNothingEndsTheReply)
{
    const struct {
        const char* name;
        bool open;
        std::uint8_t expected;
        bool waitsTheTimeOut;
    } cases[] = {
        {"open line", true, RES_BAD_FORMAT, true},
        {"line closed meanwhile", false, RES_NO_RESPONSE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeTickClock clock(5000);
        CStuckConnection connection(c.open);
        connection.SetClock(clock);
        CoQBus bus;
        bus.SetClock(clock);
        bus.SetConnection(&connection);
        bus.SetReplyTimeout(1000);
        bus.PrepareQuery(bus.GetDevice(kAddress));
        bus.GetQuery().m_reply.SetReplyIdle();

        EXPECT_EQ(c.expected, bus.ReceivePacket(nullptr));
        // Every pass that read nothing paused: the time-out was reached by pausing, not by spinning.
        if (c.waitsTheTimeOut) {
            EXPECT_GE(clock.SleptMs(), 1000u);
            EXPECT_LT(clock.SleptMs(), 1100u);
        } else {
            EXPECT_LT(clock.SleptMs(), 100u);
        }
        bus.SetConnection(nullptr);
    }
}

namespace {

// The emulated line with a line speed: `msPerKilobyte` milliseconds for every thousand bytes.
class CPacedConnection : public CEmulatedConnection
{
public:
    CPacedConnection(CLoggerEmulator& emulator, CFakeTickClock& clock, std::uint32_t msPerKilobyte)
        : CEmulatedConnection(emulator, clock), m_msPerKilobyte(msPerKilobyte)
    {
    }

    std::uint32_t GetTransmitTimeMs(std::uint32_t byteCount) override { return byteCount * m_msPerKilobyte / 1000; }

    // Each byte `spacingMs` after the one before, the first `firstMs` from now.
    void Trickle(const std::vector<std::uint8_t>& bytes, std::uint32_t firstMs, std::uint32_t spacingMs)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            InjectRx(std::span(&bytes[i], 1), firstMs + static_cast<std::uint32_t>(i) * spacingMs);
    }

private:
    const std::uint32_t m_msPerKilobyte;
};

std::vector<std::uint8_t> IdentityReplyBytes()
{
    CEmuFrame reply;
    reply.address = kAddress;
    reply.function = 0x20;
    reply.data.assign(CoQBus::kIdentityLength, 'A');
    return CEmuFrameCodec::EncodeReply(reply, CEmuFormat{});
}

// A bus over `connection` awaiting the reply to a broadcast identification.
void AwaitIdentityReply(CoQBus& bus, CFakeTickClock& clock, CoConnection& connection)
{
    bus.SetClock(clock);
    bus.SetConnection(&connection);
    bus.SetReplyTimeout(1000);
    bus.PrepareQuery(CQBusDeviceEntry{});
    bus.GetQuery().m_request.m_address = CoQBus::kBroadcastAddress;
    bus.GetQuery().m_request.m_function = 0x20;
    bus.GetQuery().m_reply.SetReplyIdle();
}

}

// Reproduces a reply loop that went on for as long as bytes kept coming: the time-out holds whatever the line
// carries. Only a packet under way when it runs out may finish, within the time the longest packet takes on the
// line, also across the pauses of the line (an adapter's, a busy machine's); the search for a start byte after a broken packet ends at the time-out like the rest, and bytes that still
// come then without having begun a reply are another device's, which leaves this one as silent as nothing would.
TEST(CoQBusReplyLoop, OnlyAPacketUnderWayGoesPastTheTimeOutAndOnlyWithinTheGrace)
{
    const std::vector<std::uint8_t> reply = IdentityReplyBytes();
    const std::vector<std::uint8_t> garbage(110, 0x11);
    const struct {
        const char* name;
        std::uint32_t msPerKilobyte;
        std::uint32_t replyByteMs;
        bool garbageFirst;
        std::uint32_t replyFromMs;
        std::uint8_t expected;
        bool foreign;
    } cases[] = {
        // 37 bytes 10 ms apart from 800 ms: the reply is whole at 1160 ms, within the grace of 1056 ms.
        {"a reply still arriving at the time-out is read whole", 1000, 10, false, 800, RES_OK, false},
        // 37 bytes 25 ms apart from 900 ms: every read after the time-out waits longer than its pause for the next
        // byte, and the reply is whole at 1800 ms, within the grace.
        {"a reply that pauses after the time-out is read whole", 1000, 25, false, 900, RES_OK, false},
        // The first reply on a line ten times as fast: the grace of 105 ms runs out before it is whole.
        {"a reply that outlasts the grace is cut", 100, 10, false, 800, RES_BAD_FORMAT, false},
        // Garbage 10 ms apart up to 100 ms past the time-out, the reply right after it.
        {"a line busy with garbage up to the time-out is no reply, and no reply starts after it", 1000, 10, true, 1100,
         RES_NO_RESPONSE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeTickClock clock(5000);
        CLoggerEmulator emulator;
        CPacedConnection connection(emulator, clock, c.msPerKilobyte);
        CoQBus bus;
        AwaitIdentityReply(bus, clock, connection);
        if (c.garbageFirst)
            connection.Trickle(garbage, 0, 10);
        connection.Trickle(reply, c.replyFromMs, c.replyByteMs);

        EXPECT_EQ(c.expected, bus.ReceivePacket(nullptr));
        EXPECT_EQ(c.foreign, bus.HeardForeignTraffic());
        EXPECT_LE(clock.Now() - 5000, 1000 + CoQBus::ReplyGraceMs(connection) + CoQBus::kReadPauseMs);
        bus.SetConnection(nullptr);
    }
}

// The owner's stop is heard inside a receive that bytes keep going, long before its time-out.
TEST(CoQBusReplyLoop, TheOwnersStopEndsAReceiveOnALineThatNeverGoesQuiet)
{
    CFakeTickClock clock(5000);
    CLoggerEmulator emulator;
    CPacedConnection connection(emulator, clock, 1000);
    CoQBus bus;
    AwaitIdentityReply(bus, clock, connection);
    bus.SetReplyTimeout(60000);
    bus.SetStopRequest([&clock] { return clock.Now() - 5000 >= 300; });
    // "$GPGGA..." and so on, a byte a millisecond for three seconds: every 'P' starts a packet that breaks at once.
    std::vector<std::uint8_t> nmea;
    const std::string sentence = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    while (nmea.size() < 3000)
        nmea.insert(nmea.end(), sentence.begin(), sentence.end());
    connection.Trickle(nmea, 0, 1);

    EXPECT_EQ(RES_BAD_FORMAT, bus.ReceivePacket(nullptr));
    EXPECT_FALSE(bus.HeardForeignTraffic());
    EXPECT_LT(clock.Now() - 5000, 300 + 2 * CoQBus::kReadPauseMs);
    bus.SetConnection(nullptr);
}

// Reproduces replies cut for the reader's lateness: on a busy machine the reader may wake long after the bytes came.
// Bytes waiting when it looks past the time-out (or the grace) came before that look and are read before the reply
// is judged, without waiting for more; what comes after the grace is not waited for, and a stream the late reader
// finds waiting ends the receive as another device's traffic.
TEST(CoQBusReplyLoop, BytesThatCameInTimeAreReadByAReaderThatWakesLate)
{
    const std::vector<std::uint8_t> reply = IdentityReplyBytes();
    const std::vector<std::uint8_t> garbage(5000, 0x11);
    const struct {
        const char* name;
        bool garbageOnly;
        std::uint32_t replyFromMs;
        std::uint32_t replyByteMs;
        // The first sleep at or after `stallAtMs` lasts `stallMs` longer.
        std::uint32_t stallAtMs;
        std::uint32_t stallMs;
        std::uint8_t expected;
        bool foreign;
    } cases[] = {
        // The reply whole at 136 ms; the wait for it wakes at 3 s, past the time-out and the grace of 1056 ms.
        {"the wait for the reply wakes late", false, 100, 1, 0, 3000, RES_OK, false},
        // The reply whole at 1160 ms; the reader, stalled inside it at 850 ms, wakes at about 3.9 s.
        {"the reader stalls inside the reply", false, 800, 10, 850, 3000, RES_OK, false},
        // 37 bytes 40 ms apart from 900 ms, whole at 2340 ms; the reader, stalled at 950 ms, wakes at about 2.1 s,
        // past the grace: it reads the bytes that came and waits for no more.
        {"a reply still arriving past the grace is cut", false, 900, 40, 950, 1150, RES_BAD_FORMAT, false},
        // A byte a millisecond for 5 s; the reader, stalled at 500 ms, wakes at about 3.5 s.
        {"a stream found waiting is another device's", true, 0, 1, 500, 3000, RES_NO_RESPONSE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeTickClock clock(5000);
        CLoggerEmulator emulator;
        CPacedConnection connection(emulator, clock, 1000);
        CoQBus bus;
        AwaitIdentityReply(bus, clock, connection);
        if (c.garbageOnly)
            connection.Trickle(garbage, 0, 1);
        else
            connection.Trickle(reply, c.replyFromMs, c.replyByteMs);
        bool stalled = false;
        std::uint32_t wokeAtMs = 0;
        clock.SetSleepHook([&] {
            if (!stalled && clock.Now() - 5000 >= c.stallAtMs) {
                stalled = true;
                clock.Advance(c.stallMs);
                wokeAtMs = clock.Now() - 5000;
            }
        });

        EXPECT_EQ(c.expected, bus.ReceivePacket(nullptr));
        EXPECT_EQ(c.foreign, bus.HeardForeignTraffic());
        ASSERT_TRUE(stalled);
        EXPECT_GT(wokeAtMs, 1000 + CoQBus::ReplyGraceMs(connection));
        // Nothing more was waited for once the reader had woken.
        EXPECT_LE(clock.Now() - 5000, wokeAtMs + CoQBus::kReadPauseMs);
        bus.SetConnection(nullptr);
    }
}

namespace {

// A port whose I/O thread can be held before it looks at bytes that came: they stay in the terminal driver, as in a
// program frozen (or a machine too busy to run the thread) across a reply's time-out.
class CHeldPort : public CoSerialPort
{
public:
    ~CHeldPort() override { Close(); }

    // The I/O thread's next look at bytes that came waits until Release.
    void Hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Whether the I/O thread came to the hold within a few seconds.
    bool WaitUntilHolding()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_holding; });
    }

    void OnRxChar() override
    {
        {
            std::unique_lock lock(m_mutex);
            m_holding = m_held;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
            m_holding = false;
        }
        CoSerialPort::OnRxChar();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_holding = false;
};

// A pseudo-terminal line with a port whose I/O thread can be held, and a bus awaiting an identification reply on it
// through a UART on a test clock. The port is let go before the UART closes it: its I/O thread must not be held then.
struct HeldReplyLine {
    HeldReplyLine()
    {
        port.OpenByName(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One,
                        SerialFlowControl::None);
        uart.SetClock(clock);
        uart.AttachPort(&port);
        AwaitIdentityReply(bus, clock, uart);
    }
    ~HeldReplyLine()
    {
        port.Release();
        bus.SetConnection(nullptr);
    }

    CPseudoTerminalPair pair;
    CHeldPort port;
    CFakeTickClock clock{5000};
    CoUART uart;
    CoQBus bus;
};

// Waits until the port's ring holds `count` bytes.
bool WaitForRing(CoSerialPort& port, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (port.GetRxCount() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port.GetRxCount() == count;
}

// Waits until the driver of the pair's line holds `count` bytes for the slave side.
bool WaitForDriverBytes(const CPseudoTerminalPair& pair, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int waiting = 0;
    while (::ioctl(pair.SlaveFd(), FIONREAD, &waiting) == 0 && waiting < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return waiting == count;
}

}

// Reproduces replies judged cut (or missing) after the program was frozen across the reply's time-out: the bytes
// had come, but the port's I/O thread had not moved them out of the terminal driver when the reader looked. Bytes
// the driver holds at the looks past the time-out and the grace are bytes that came, and the reply is read whole.
TEST(CoQBusReplyLoop, BytesTheDriverStillHoldsWhenTheReaderLooksLateAreRead)
{
    const std::vector<std::uint8_t> reply = IdentityReplyBytes();
    const struct {
        const char* name;
        // The reply bytes the I/O thread has handed over before it is held; the rest stay in the driver.
        std::size_t handedOver;
    } cases[] = {
        {"the whole reply came before the time-out", 0},
        {"the reply had begun before the time-out", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldReplyLine held;
        auto& [pair, port, clock, uart, bus] = held;

        const auto at = reply.begin() + static_cast<std::ptrdiff_t>(c.handedOver);
        if (c.handedOver > 0) {
            pair.WriteMaster(std::vector<std::uint8_t>(reply.begin(), at));
            ASSERT_TRUE(WaitForRing(port, c.handedOver));
        }
        // The I/O thread holds at its look at the rest.
        port.Hold();
        pair.WriteMaster(std::vector<std::uint8_t>(at, reply.end()));
        ASSERT_TRUE(port.WaitUntilHolding());
        ASSERT_TRUE(WaitForDriverBytes(pair, static_cast<int>(reply.size() - c.handedOver)));
        ASSERT_EQ(c.handedOver, port.GetRxCount());

        // The first pause of the reader lasts past the time-out and the grace; the program goes on at its next one.
        int sleeps = 0;
        clock.SetSleepHook([&] {
            if (++sleeps == 1)
                clock.Advance(1000 + CoQBus::ReplyGraceMs(uart) + 1000);
            else if (sleeps == 2)
                port.Release();
        });

        EXPECT_EQ(RES_OK, bus.ReceivePacket(nullptr));
        EXPECT_GE(sleeps, 2);
        EXPECT_EQ(0x20, bus.GetQuery().m_reply.m_function);
    }
}

namespace {

// The request the port wrote, read whole from the pair's master end; empty when it did not come.
std::vector<std::uint8_t> ReadRequest(CPseudoTerminalPair& pair)
{
    std::vector<std::uint8_t> request = pair.ReadMaster(1, 5000);
    std::size_t length = 0;
    while (!request.empty() &&
           CEmuFrameCodec::RequestLength(request, CEmuFormat{}, length) == CEmuFrameCodec::Length::NeedMore) {
        const std::vector<std::uint8_t> more = pair.ReadMaster(1, 5000);
        if (more.empty())
            return {};
        request.push_back(more.front());
    }
    if (length > request.size()) {
        const std::vector<std::uint8_t> rest = pair.ReadMaster(length - request.size(), 5000);
        request.insert(request.end(), rest.begin(), rest.end());
    }
    return request;
}

}

// Reproduces "No response" for a reply that came in time on a line without echo, with the program frozen across the
// reply's time-out: the request's echo was still awaited, since the port's I/O thread had not seen the reply that ends
// the wait for it, and the count of bytes waiting said 0 whatever the terminal driver held. At the late looks what
// the driver holds is told from the echo: a reply that came whole before the time-out is read whole, and the echo of
// a two-wire line is never taken for a reply.
TEST(CoQBusReplyLoop, BytesTheDriverHoldsWhileTheEchoIsAwaitedAreToldFromTheEcho)
{
    const std::vector<std::uint8_t> reply = IdentityReplyBytes();
    const struct {
        const char* name;
        bool echo;
        bool replied;
        std::uint8_t expected;
    } cases[] = {
        {"a line without echo", false, true, RES_OK},
        {"a line with echo", true, true, RES_OK},
        {"a line with echo, the logger silent", true, false, RES_NO_RESPONSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldReplyLine held;
        auto& [pair, port, clock, uart, bus] = held;

        // Held before the request goes out, the I/O thread sees no byte after it.
        port.Hold();
        ASSERT_EQ(RES_OK, bus.SendPacket());
        const std::vector<std::uint8_t> request = ReadRequest(pair);
        ASSERT_FALSE(request.empty());
        std::vector<std::uint8_t> line = c.echo ? request : std::vector<std::uint8_t>{};
        if (c.replied)
            line.insert(line.end(), reply.begin(), reply.end());
        pair.WriteMaster(line);
        ASSERT_TRUE(port.WaitUntilHolding());
        ASSERT_TRUE(WaitForDriverBytes(pair, static_cast<int>(line.size())));

        // The reader's first pause lasts past the time-out and the grace.
        bool frozen = false;
        clock.SetSleepHook([&] {
            if (!frozen) {
                frozen = true;
                clock.Advance(1000 + CoQBus::ReplyGraceMs(uart) + 1000);
            }
        });

        EXPECT_EQ(c.expected, bus.ReceivePacket(nullptr));
        EXPECT_TRUE(frozen);
        if (c.replied) {
            EXPECT_EQ(kAddress, bus.GetQuery().m_reply.m_address);
            EXPECT_EQ(0x20, bus.GetQuery().m_reply.m_function);
        }
    }
}
