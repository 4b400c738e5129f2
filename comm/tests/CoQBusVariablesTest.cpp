// Variable access of the QBus master against emulated loggers with device-map variables.
#include "comm/CoQBus.h"

#include "comm/CDevMap.h"
#include "comm/CParameterMap.h"
#include "comm/ProtocolResult.h"
#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"
#include "testing/emulator/CEmuVariableLogger.h"
#include "testing/qbusstack/CEmulatedBusStack.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace ProtocolResult;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kAddress = 7;
// Variables of the KT-100 1.02 map in testing/devmaps.
constexpr std::uint32_t kLogPeriodAddress = 0x200;
// Index that the version 4 by-index tests pass to ReadVarByIndex to reach Temperature. Those tests
// expect 16 bytes back. LogPeriod is reached by index 4, as the calls at 269 and 284 and the word1
// check at 234 show.
constexpr std::uint16_t kTemperatureIndex = 3;

// The protocol version decides which access paths a device gets in these tests: below 4 there is
// no by-index access, and from 4 by-name access goes by index. bigEndian defaults to false, so
// only the byte-order test passes true.
CEmuIdentity Identity(const std::string& name, const std::string& version, std::uint8_t protocolVersion,
                      bool bigEndian = false)
{
    CEmuIdentity identity;
    identity.name = name;
    identity.version = version;
    identity.protocolVersion = protocolVersion;
    identity.bigEndian = bigEndian;
    return identity;
}

// A map that no library file has: ten variables of a device that can tell its list.
std::unique_ptr<CDevMap> ListedMap()
{
    // The names carry leading and trailing spaces, yet the map read back from the device has
    // "var0".."var9", so the list read drops them. For example var9 gets type 9 % 7 = 2, count 10,
    // attribute 1 and no memory address, so it can only be reached by index.
    auto map = std::make_unique<CDevMap>("KT-400", "4.0");
    for (int i = 0; i < 10; ++i) {
        auto var = std::make_unique<CDevVar>("  var" + std::to_string(i) + " ", static_cast<std::uint8_t>(i % 7),
                                             static_cast<std::uint8_t>(i + 1), CDevVar::kNoAddress,
                                             static_cast<std::uint16_t>(i % 2));
        // The order of AddVar calls is the list order, and the read-back map gives each variable
        // its position as index (var0 has index 0, var9 has index 9).
        map->AddVar(std::move(var));
    }
    return map;
}

class CoQBusVariablesTest : public ::testing::Test
{
protected:
    // Each test gets a fresh stack that uses the map library. The KT-100 map is created with an
    // empty name and version and then filled from the dm2 file. The result of LoadDm2 is not
    // checked here.
    CoQBusVariablesTest()
    {
        stack.UseDevMapLibrary();
        m_kt100 = std::make_unique<CDevMap>("", "");
        m_kt100->LoadDm2(GetProgramFolder() + L"DevMaps/KT-100_1.02.dm2");
    }

    // The reference is taken before the move because the emulator owns the device afterwards. The
    // reference stays usable for as long as stack.emulator holds the device, which is the whole
    // test.
    CEmuVariableLogger& AddDevice(const CEmuIdentity& identity, const CDevMap& map, std::uint8_t address = kAddress)
    {
        auto device = std::make_unique<CEmuVariableLogger>(address, identity, 0, map);
        CEmuVariableLogger& added = *device;
        stack.emulator.AddDevice(std::move(device));
        return added;
    }

    CEmuVariableLogger& AddKt100(std::uint8_t protocolVersion, bool bigEndian = false)
    {
        return AddDevice(Identity("KT-100", "1.02", protocolVersion, bigEndian), *m_kt100);
    }

    // Returns a copy of the frames the device at that address has received, in arrival order; the
    // tests rely on back() being the latest request. Because it is a copy, each call sees the
    // requests sent so far.
    std::vector<CEmuFrame> Requests(std::uint8_t address = kAddress)
    {
        return stack.emulator.WithDevice(address, [](CEmuLogger& device) { return device.Requests(); });
    }

    // The tests expect this list to stay empty after their exchanges.
    std::vector<std::string> Unexpected() { return stack.emulator.Unexpected(); }

    CEmulatedBusStack stack;
    std::unique_ptr<CDevMap> m_kt100;
};

TEST_F(CoQBusVariablesTest, RefusedBeforeAnyByteGoesOnTheLine)
{
    AddKt100(0);
    std::array<std::uint8_t, 4> buffer{};
    const Bytes data{1, 2};
    // 129 elements of 8 bytes are 1032 data bytes, 8 more than one request holds.
    std::array<std::uint8_t, 1032> tooLarge{};
    struct Case {
        const char* name;
        std::uint8_t result;
        std::uint8_t expected;
    };
    // Every call runs while this array is being built, so all fourteen requests are issued before
    // any check. The loop below only compares the stored results.
    const Case cases[] = {
        {"read at address -1", stack.bus.ReadVarByAddress(kAddress, 0x02, 0xFFFFFFFF, buffer, 1, 2), RES_BAD_VARIABLE},
        {"read with a write function", stack.bus.ReadVarByAddress(kAddress, 0x03, 0x100, buffer, 1, 2), RES_BAD_PARAMS},
        {"write at address -1", stack.bus.WriteVarByAddress(kAddress, 0x03, 0xFFFFFFFF, data, 1, 2), RES_BAD_VARIABLE},
        {"write with a read function", stack.bus.WriteVarByAddress(kAddress, 0x12, 0x100, data, 1, 2), RES_BAD_PARAMS},
        {"write by index with second word -1", stack.bus.WriteVarByIndex(kAddress, 1, 0xFFFF, 1, 2, data),
         RES_BAD_VARIABLE},
        {"read at bus address 0", stack.bus.ReadVarByAddress(0, 0x02, 0x100, buffer, 1, 2), RES_BAD_ADDRESS},
        {"write at bus address 247", stack.bus.WriteVarByAddress(247, 0x03, 0x100, data, 1, 2), RES_BAD_ADDRESS},
        {"read by name at bus address 0", stack.bus.ReadVarByName(0, "LogPeriod", buffer, 1, 2), RES_BAD_ADDRESS},
        {"read of 1032 bytes", stack.bus.ReadVarByAddress(kAddress, 0x42, 0x100, tooLarge, 129, 9), RES_BAD_PARAMS},
        {"one-request write of 1032 bytes", stack.bus.WriteVarByAddress(kAddress, 0x13, 0x100, tooLarge, 129, 9),
         RES_BAD_PARAMS},
        {"write by index of 1032 bytes", stack.bus.WriteVarByIndex(kAddress, 1, 0, 129, 9, tooLarge),
         RES_BAD_PARAMS},
        {"memory read of 1032 bytes", stack.bus.ReadMemory(kAddress, 0x02, 0x100, tooLarge, 129, 9),
         RES_BAD_PARAMS},
        {"memory write of 1032 bytes", stack.bus.WriteMemory(kAddress, 0x43, 0x100, tooLarge, 129, 9),
         RES_BAD_PARAMS},
        {"index write of 1032 bytes", stack.bus.WriteByIndex(kAddress, 1, 0, 129, 9, tooLarge), RES_BAD_PARAMS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    // Every case was refused before transmission, so the emulator saw no byte at all.
    EXPECT_EQ(stack.emulator.ReceivedByteCount(), 0u);
    // The caller's mistakes count nothing against the device.
    const CQBusDeviceEntry& entry = stack.bus.GetDevice(kAddress);
    // Neither failures nor queries moved, so refusing a caller's request leaves the device entry's
    // health untouched.
    EXPECT_EQ(entry.failures, 0u);
    EXPECT_EQ(entry.queries, 0u);
}

// Ten oversized requests in a row leave a healthy device alive, and the largest request that fits goes out.
TEST_F(CoQBusVariablesTest, OversizedRequestsDoNotMakeTheDeviceDead)
{
    CEmuVariableLogger& device = AddKt100(0);
    // 1024 bytes is exactly 128 elements of 8 bytes, the largest read the limit allows (1032 - 8 =
    // 1024).
    const Bytes stored(1024, 0x5A);
    device.Memory(0x42).Write(0x100, stored);
    std::array<std::uint8_t, 1032> buffer{};
    // Ten consecutive refusals of 129 elements must not add up to a dead device; the read after
    // the loop proves the device is still served.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(stack.bus.ReadMemory(kAddress, 0x42, 0x100, buffer, 129, 9), RES_BAD_PARAMS);
    // 128 elements of type 9 give 1024 bytes, which fits, so this read goes out and returns the
    // stored pattern.
    ASSERT_EQ(stack.bus.ReadVarByAddress(kAddress, 0x42, 0x100, buffer, 128, 9), RES_OK);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 1024), stored);
    EXPECT_EQ(stack.bus.GetDevice(kAddress).failures, 0u);
}

TEST_F(CoQBusVariablesTest, ReadByAddressFillsTheBufferOnlyFromACompleteReply)
{
    CEmuVariableLogger& device = AddKt100(0);
    device.Memory(0x42).Write(0x30, Bytes{9, 8, 7});
    std::array<std::uint8_t, 3> buffer{};
    // A clean read copies the three bytes, which establishes the buffer contents that the failed
    // read below must not touch.
    ASSERT_EQ(stack.bus.ReadVarByAddress(kAddress, 0x42, 0x30, buffer, 3, 0), RES_OK);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), (Bytes{9, 8, 7}));

    device.Memory(0x42).Write(0x30, Bytes{1, 1, 1});
    // The fault is queued for the next exchange, so it hits the read on the following line even
    // though the device now holds 1, 1, 1.
    stack.emulator.QueueFault(CEmuFault::CorruptChecksum());
    EXPECT_EQ(stack.bus.ReadVarByAddress(kAddress, 0x42, 0x30, buffer, 3, 0), RES_RX_CHECKSUM);
    // The buffer still holds 9, 8, 7: the reply's checksum is checked before any data byte is
    // copied out.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), (Bytes{9, 8, 7}));
}

TEST_F(CoQBusVariablesTest, WriteByElementSendsOneRequestPerElement)
{
    AddKt100(0);
    const Bytes data{0x11, 0x12, 0x21, 0x22, 0x31, 0x32};
    // Three elements of type 2 (2 bytes each) written with function 0x03 go out as three
    // single-element requests.
    ASSERT_EQ(stack.bus.WriteVarByAddress(kAddress, 0x03, 0x100, data, 3, 2), RES_OK);
    std::vector<std::uint32_t> addresses;
    for (const CEmuFrame& request : Requests()) {
        // Other requests, such as the identification, are skipped so that only the write frames
        // are collected.
        if (request.function != 0x03)
            continue;
        EXPECT_EQ(request.count, 1);
        addresses.push_back(request.memAddress);
    }
    // Each request's address advances by the element size: 0x100, then 0x100 + 2 = 0x102, then
    // 0x104.
    EXPECT_EQ(addresses, (std::vector<std::uint32_t>{0x100, 0x102, 0x104}));
    Bytes written;
    // The writes made with function 0x03 land in memory area 0x02, which is where this readback
    // looks.
    stack.emulator.WithDevice(kAddress, [&](CEmuLogger& d) { return d.Memory(0x02).Read(0x100, 6, written); });
    EXPECT_EQ(written, data);

    // The other areas take all elements in one request.
    ASSERT_EQ(stack.bus.WriteVarByAddress(kAddress, 0x13, 0x100, data, 3, 2), RES_OK);
    // Requests() is called twice, and each call takes a fresh copy; both look at the last frame.
    EXPECT_EQ(Requests().back().function, 0x13);
    EXPECT_EQ(Requests().back().count, 3);
}

TEST_F(CoQBusVariablesTest, WriteByElementStopsAtTheFirstFailure)
{
    AddKt100(0);
    // Connecting first puts the identification exchange behind us, so the query count baseline
    // covers only the write.
    ASSERT_EQ(stack.bus.ConnectDevice(kAddress), RES_OK);
    const std::uint32_t queriesBefore = stack.bus.GetDevice(kAddress).queries;
    // The first element's reply comes, the second is lost: the third is never sent.
    stack.emulator.QueueFault({});
    stack.emulator.QueueFault(CEmuFault::Silence());
    const Bytes data{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(stack.bus.WriteMemoryByElement(kAddress, 0x03, 0x300, data, 3, 2), RES_NO_RESPONSE);
    Bytes written;
    stack.emulator.WithDevice(kAddress, [&](CEmuLogger& d) { return d.Memory(0x02).Read(0x300, 6, written); });
    // The second element reached memory even though its reply was lost. The third element, which
    // would cover the last two bytes, was never sent, so they stay 0.
    EXPECT_EQ(written, (Bytes{1, 2, 3, 4, 0, 0}));
    const CQBusDeviceEntry& entry = stack.bus.GetDevice(kAddress);
    // The whole element-by-element write counts as one query, though two requests went out, and
    // the lost reply adds one no-response error.
    EXPECT_EQ(entry.queries, queriesBefore + 1);
    EXPECT_EQ(entry.noResponseErrors, 1u);

    // A count of zero gives RES_UNKNOWN rather than a parameter error.
    EXPECT_EQ(stack.bus.WriteMemoryByElement(kAddress, 0x03, 0x300, data, 0, 2), RES_UNKNOWN);
    // Two elements of 2 bytes need 4 bytes but only 3 are given, so the call is refused.
    EXPECT_EQ(stack.bus.WriteMemoryByElement(kAddress, 0x03, 0x300, Bytes{1, 2, 3}, 2, 2), RES_BAD_PARAMS);
}

TEST_F(CoQBusVariablesTest, ByNameUsesTheIndexFromVersion4AndTheAddressBelow)
{
    struct Case {
        const char* name;
        std::uint8_t protocolVersion;
        std::uint8_t function;
    };
    const Case cases[] = {{"version 0", 0, 0x02}, {"version 3", 3, 0x02}, {"version 4", 4, 0x26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate stack per case lets each protocol version use the same bus address without
        // sharing device state or a connection.
        CEmulatedBusStack local;
        local.UseDevMapLibrary();
        auto device = std::make_unique<CEmuVariableLogger>(kAddress, Identity("KT-100", "1.02", c.protocolVersion),
                                                           0, *m_kt100);
        // The value is set through the variable's name, so the emulator places it where both
        // address and index access find it.
        device->SetValue("LogPeriod", Bytes{0x58, 0x02});
        local.emulator.AddDevice(std::move(device));

        std::array<std::uint8_t, 2> buffer{};
        ASSERT_EQ(local.bus.ReadVarByName(kAddress, "LogPeriod", buffer, 1, 2), RES_OK);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), (Bytes{0x58, 0x02}));
        ASSERT_EQ(local.bus.WriteVarByName(kAddress, "LogPeriod", Bytes{0x2C, 0x01}, 1, 2), RES_OK);
        const auto requests = local.emulator.WithDevice(kAddress, [](CEmuLogger& d) { return d.Requests(); });
        ASSERT_GE(requests.size(), 2u);
        // The identification comes first, so the read and the write are the last two frames.
        const CEmuFrame& read = requests[requests.size() - 2];
        const CEmuFrame& write = requests.back();
        EXPECT_EQ(read.function, c.function);
        // The write function is always the read function plus one, both for memory access and for
        // index access.
        EXPECT_EQ(write.function, c.function + 1);
        if (c.function == 0x26) {
            // By name on version 4, the read carries LogPeriod's index 4 with second word 1 and
            // the write carries second word 0. These are the same second-word values that the
            // direct by-index calls in this file pass.
            EXPECT_EQ(read.word1, 4);
            EXPECT_EQ(read.word2, 1);
            EXPECT_EQ(write.word2, 0);
        } else {
            // Below version 4 the read goes to the map's memory address 0x200 for LogPeriod.
            EXPECT_EQ(read.memAddress, kLogPeriodAddress);
        }
        const Bytes stored =
            local.emulator.WithDevice(kAddress, [](CEmuLogger& d) { return static_cast<CEmuVariableLogger&>(d).GetValue("LogPeriod"); });
        EXPECT_EQ(stored, (Bytes{0x2C, 0x01}));
    }
}

TEST_F(CoQBusVariablesTest, ByNameNeedsAMapAndAKnownName)
{
    AddKt100(4);
    // The emulated device at 9 uses the KT-100 layout, but its identity names no map the library
    // has, so the bus finds no map for it.
    AddDevice(Identity("NOMAP", "1.0", 0), *m_kt100, 9);
    std::array<std::uint8_t, 4> buffer{};
    // An unknown name is refused after identification; no read or write for it is sent.
    EXPECT_EQ(stack.bus.ReadVarByName(kAddress, "NoSuchVariable", buffer, 1, 4), RES_BAD_VARIABLE);
    EXPECT_EQ(stack.bus.WriteVarByName(kAddress, "NoSuchVariable", buffer, 1, 4), RES_BAD_VARIABLE);
    // Only the identification went on the line.
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].function, 0x20);

    // Without a map the name cannot be resolved, which gives RES_NO_DEVMAP instead of
    // RES_BAD_VARIABLE.
    EXPECT_EQ(stack.bus.ReadVarByName(9, "LogPeriod", buffer, 1, 2), RES_NO_DEVMAP);
    EXPECT_EQ(stack.bus.WriteVarByName(9, "LogPeriod", buffer, 1, 2), RES_NO_DEVMAP);
    // The device at 9 also saw only its identification.
    EXPECT_EQ(Requests(9).size(), 1u);
    EXPECT_TRUE(Unexpected().empty());
}

TEST_F(CoQBusVariablesTest, ByIndexNeedsVersion4)
{
    AddKt100(3);
    ASSERT_EQ(stack.bus.ConnectDevice(kAddress), RES_OK);
    std::array<std::uint8_t, 16> buffer{};
    // A version 3 device has no index access: both calls fail with RES_ERROR, and only the
    // identification from ConnectDevice reached the device.
    EXPECT_EQ(stack.bus.ReadVarByIndex(kAddress, kTemperatureIndex, 1, buffer), RES_ERROR);
    EXPECT_EQ(stack.bus.WriteVarByIndex(kAddress, 4, 0, 1, 2, Bytes{1, 0}), RES_ERROR);
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(CoQBusVariablesTest, ByIndexConvertsElementsOfABigEndianDevice)
{
    CEmuVariableLogger& device = AddKt100(4, true);
    // Sixteen bytes: the first four and the last two are marked, and the rest are zero.
    device.SetValue("Temperature", Bytes{0x01, 0x02, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0x00});
    ASSERT_EQ(stack.bus.ConnectDevice(kAddress), RES_OK);
    std::array<std::uint8_t, 16> buffer{};
    ASSERT_EQ(stack.bus.ReadVarByIndex(kAddress, kTemperatureIndex, 1, buffer), RES_OK);
    // The swap happens per 2-byte element: 01 02 becomes 02 01 and FF FE becomes FE FF. A 4-byte
    // swap would have given FE FF 02 01 instead.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{0x02, 0x01, 0xFE, 0xFF}));
    // The last element 7F 00 arrives as 00 7F, so the conversion runs through the whole 16 bytes,
    // not just the first elements.
    EXPECT_EQ(buffer[14], 0x00);
    EXPECT_EQ(buffer[15], 0x7F);

    ASSERT_EQ(stack.bus.WriteVarByIndex(kAddress, 4, 0, 1, 2, Bytes{0x34, 0x12}), RES_OK);
    // Writing goes the other way: the caller's 34 12 is stored on the big-endian device as 12 34.
    EXPECT_EQ(device.GetValue("LogPeriod"), (Bytes{0x12, 0x34}));
}

TEST_F(CoQBusVariablesTest, AbsentIndexGives3AndLeavesTheBuffer)
{
    AddKt100(4);
    ASSERT_EQ(stack.bus.ConnectDevice(kAddress), RES_OK);
    std::array<std::uint8_t, 4> buffer{0xAA, 0xBB, 0xCC, 0xDD};
    // An index the map lacks gives RES_NOT_SUPPORTED, and the buffer's marker bytes stay as they
    // were.
    EXPECT_EQ(stack.bus.ReadVarByIndex(kAddress, 200, 1, buffer), RES_NOT_SUPPORTED);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(stack.bus.WriteVarByIndex(kAddress, 200, 0, 1, 2, Bytes{1, 2}), RES_NOT_SUPPORTED);
}

// A device that answers with more data than the caller asked for must not write past the buffer.
TEST_F(CoQBusVariablesTest, ReplyLongerThanTheBufferOrTheVariableIsRefused)
{
    CEmuVariableLogger& device = AddKt100(4);
    Bytes temperature(16);
    for (std::size_t i = 0; i < temperature.size(); ++i)
        temperature[i] = static_cast<std::uint8_t>(i + 1);
    device.SetValue("Temperature", temperature);
    ASSERT_EQ(stack.bus.ConnectDevice(kAddress), RES_OK);

    // Filling with 0xEE marks every byte, so any byte written by a reply shows up in the loop at
    // the end.
    std::array<std::uint8_t, 12> guarded{};
    guarded.fill(0xEE);
    // The span covers bytes 4..7 only, but the 16-byte Temperature reply would not fit in it. The
    // call is refused and the four guard bytes on each side show nothing spilled over.
    EXPECT_EQ(stack.bus.ReadVarByIndex(kAddress, kTemperatureIndex, 1, std::span(guarded).subspan(4, 4)),
              RES_BAD_FORMAT);
    // Two elements of type 3 do not match the 16-byte Temperature reply, and this read is refused
    // in the same way.
    EXPECT_EQ(stack.bus.ReadVarByName(kAddress, "Temperature", guarded, 2, 3), RES_BAD_FORMAT);
    for (const std::uint8_t byte : guarded)
        EXPECT_EQ(byte, 0xEE);
}

TEST_F(CoQBusVariablesTest, ParameterMapSelectsTheAccess)
{
    CEmuVariableLogger& device = AddKt100(0);
    device.SetValue("LogPeriod", Bytes{0x58, 0x02});
    // Builds a parameter map from key/value pairs, so that each case below states only the keys it
    // needs.
    const auto map = [](std::vector<std::pair<const char*, std::string>> pairs) {
        CParameterMap parameters;
        for (const auto& [key, value] : pairs)
            parameters.SetString(key, value);
        return parameters;
    };
    // Most cases share the protocol and device entries, so that each differs from a valid request
    // in one key only.
    const std::pair<const char*, std::string> qbus{"PROTOCOL", "QBUS_CLEAN"};
    const std::pair<const char*, std::string> device7{"DEVADDR", "7"};
    struct Case {
        const char* name;
        CParameterMap parameters;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"undefined protocol", map({{"PROTOCOL", "UNDEFINED"}, device7, {"VARNAME", "LogPeriod"}}), RES_BAD_PARAMS},
        {"no protocol", map({device7, {"VARNAME", "LogPeriod"}}), RES_BAD_PARAMS},
        {"neither address nor name", map({qbus, device7, {"VARSIZE", "1"}, {"VARTYPE", "2"}}), RES_BAD_PARAMS},
        {"device address beyond a byte", map({qbus, {"DEVADDR", "263"}, {"VARNAME", "LogPeriod"}}), RES_BAD_ADDRESS},
        {"count beyond a byte", map({qbus, device7, {"VARNAME", "LogPeriod"}, {"VARSIZE", "257"}}), RES_BAD_PARAMS},
        {"by name", map({qbus, device7, {"VARNAME", "LogPeriod"}, {"VARSIZE", "1"}, {"VARTYPE", "2"}}), RES_OK},
        {"by address",
         map({qbus, device7, {"VARADDR", "512"}, {"MEMTYPE", "2"}, {"VARSIZE", "1"}, {"VARTYPE", "2"}}),
         RES_OK},
        {"by address, write area", map({qbus, device7, {"VARADDR", "512"}, {"MEMTYPE", "3"}, {"VARSIZE", "1"}}),
         RES_BAD_PARAMS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh zeroed buffer per case keeps one case's data from satisfying the next case's
        // check.
        std::array<std::uint8_t, 2> buffer{};
        EXPECT_EQ(stack.bus.Read(c.parameters, buffer), c.expected);
        if (c.expected == RES_OK) {
            EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), (Bytes{0x58, 0x02}));
        }
    }

    const Bytes data{0x2C, 0x01};
    // The same address written through area 3 reaches LogPeriod, as the GetValue check below
    // confirms.
    EXPECT_EQ(stack.bus.Write(map({qbus, device7, {"VARADDR", "512"}, {"MEMTYPE", "3"}, {"VARSIZE", "1"},
                                   {"VARTYPE", "2"}}),
                              data),
              RES_OK);
    EXPECT_EQ(device.GetValue("LogPeriod"), data);
    // A write with an undefined protocol is refused like the read.
    EXPECT_EQ(stack.bus.Write(map({{"PROTOCOL", "UNDEFINED"}, device7, {"VARNAME", "LogPeriod"}}), data),
              RES_BAD_PARAMS);
}

TEST_F(CoQBusVariablesTest, VariableListOverSeveralPacketsBecomesTheDevicesMap)
{
    const std::unique_ptr<CDevMap> listed = ListedMap();
    CEmuVariableLogger& device = AddDevice(Identity("KT-400", "4.0", 4), *listed);
    // Ten entries at three per packet need four packets (3 + 3 + 3 + 1), so the list must be
    // assembled across several replies.
    device.SetVarListPacketEntries(3);
    ASSERT_EQ(stack.bus.ConnectDevice(kAddress), RES_OK);

    // The map built from the list becomes the current map, with the name and version the device
    // identified with.
    const CDevMap* map = stack.bus.GetCurrentDevMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetName(), "KT-400");
    EXPECT_EQ(map->GetVersion(), "4.0");
    CDevMap::Position position = map->GetFirstVarPosition();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(position, CDevMap::kEndPosition);
        // GetNextVar returns the variable at the position and advances it. After ten calls the
        // position must reach the end, so no eleventh variable exists.
        const CDevVar* var = map->GetNextVar(position);
        EXPECT_EQ(var->GetName(), "var" + std::to_string(i));
        EXPECT_EQ(var->GetType(), i % 7);
        EXPECT_EQ(var->GetCount(), i + 1);
        EXPECT_EQ(var->GetAttribute(), i % 2);
        EXPECT_EQ(var->GetIndex(), i);
    }
    EXPECT_EQ(position, CDevMap::kEndPosition);
    // A successfully read list is also stored as a dm2 file in the cache folder under the device's
    // name and version.
    EXPECT_TRUE(std::filesystem::exists(ToFileSystemPath(GetProgramFolder() + L"Cache/KT-400_4.0.dm2")));
    EXPECT_TRUE(Unexpected().empty());

    // The map now answers names by index.
    std::array<std::uint8_t, 6> buffer{};
    // var2 has type 2 and count 3, so 3 elements fill the 6-byte buffer.
    EXPECT_EQ(stack.bus.ReadVarByName(kAddress, "var2", buffer, 3, 2), RES_OK);
}

TEST_F(CoQBusVariablesTest, VariableListThatEndsEarlyGivesNoMap)
{
    const std::unique_ptr<CDevMap> listed = ListedMap();
    CEmuVariableLogger& device = AddDevice(Identity("KT-400", "4.0", 4), *listed);
    // The list stops after 8 of its 10 entries, so the read is incomplete.
    device.EndVarListAfter(8);
    EXPECT_EQ(stack.bus.ConnectDevice(kAddress), RES_DEVMAP_ERROR);
    EXPECT_FALSE(stack.bus.HasDevMap(kAddress));
    // A failed list read leaves the device without a map and without a name.
    EXPECT_EQ(stack.bus.GetDeviceName(kAddress), "");
    // The failure is logged exactly once.
    EXPECT_EQ(stack.CountOwn(L"Error. Failed to read the list of variables"), 1u);
    EXPECT_EQ(stack.bus.ReadVarList(kAddress), nullptr);
    // An incomplete list is not written to the cache.
    EXPECT_FALSE(std::filesystem::exists(ToFileSystemPath(GetProgramFolder() + L"Cache/KT-400_4.0.dm2")));
}

// A packet that brings no entry does not advance the list, however many of them the device sends.
TEST_F(CoQBusVariablesTest, VariableListPacketWithoutEntriesEndsTheRead)
{
    const std::unique_ptr<CDevMap> listed = ListedMap();
    CEmuVariableLogger& device = AddDevice(Identity("KT-400", "4.0", 4), *listed);
    // The 50 empty packets come before the real list, and the read gives up instead of waiting
    // through them for entries.
    device.PrecedeVarListWithEmptyPackets(50);
    EXPECT_EQ(stack.bus.ConnectDevice(kAddress), RES_DEVMAP_ERROR);
    EXPECT_FALSE(stack.bus.HasDevMap(kAddress));
    EXPECT_EQ(stack.CountOwn(L"Error. Failed to read the list of variables"), 1u);
}

// The information byte's flags do not make an old device read a list it cannot have.
TEST_F(CoQBusVariablesTest, OldBigEndianDeviceWithoutMapReadsNoList)
{
    const std::unique_ptr<CDevMap> listed = ListedMap();
    AddDevice(Identity("KT-400", "4.0", 0, true), *listed);
    // A version 0 device whose name has no library map gets RES_NO_DEVMAP, and no request with
    // function 0x25 is sent.
    EXPECT_EQ(stack.bus.ConnectDevice(kAddress), RES_NO_DEVMAP);
    for (const CEmuFrame& request : Requests())
        EXPECT_NE(request.function, 0x25);
    EXPECT_EQ(stack.bus.ReadVarList(kAddress), nullptr);
}

}

namespace {

// A map file whose "Label" has an index only: its "Address" of 0 means no memory address.
const char kIndexOnlyLabelMap[] =
    "[=DeviceID=]\r\nName=LB-4\r\nVersion=1.0\r\n"
    "[Serial]\r\nType=4\r\nCount=1\r\nAddress=100\r\nIndex=0\r\n"
    "[Clock]\r\nType=8\r\nCount=1\r\nAddress=104\r\nIndex=1\r\n"
    "[Period]\r\nType=2\r\nCount=1\r\nAddress=10A\r\nIndex=2\r\n"
    "[Flags]\r\nType=0\r\nCount=4\r\nAddress=10C\r\nIndex=3\r\n"
    "[Level]\r\nType=6\r\nCount=1\r\nAddress=110\r\nIndex=4\r\n"
    "[Label]\r\nType=0\r\nCount=20\r\nAddress=0\r\nIndex=5\r\n";

}

// Nothing ever goes to memory address 0 for a variable whose map gives it none: it is reached by index where
// the device can do that, and otherwise refused before a byte goes on the line.
TEST_F(CoQBusVariablesTest, VariableWithoutAnAddressGoesByIndexOrNowhere)
{
    const std::wstring path = GetProgramFolder() + L"DevMaps/LB-4_1.0.dm2";
    {
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before LoadDm2 opens it.
        std::ofstream(ToFileSystemPath(path), std::ios::binary) << kIndexOnlyLabelMap;
    }
    CDevMap map("", "");
    ASSERT_TRUE(map.LoadDm2(path));
    // Every variable is visited. A later variable named "Label" would replace an earlier one, and
    // a missing one leaves the pointer null, which the ASSERT catches.
    CDevMap::Position position = map.GetFirstVarPosition();
    const CDevVar* label = nullptr;
    while (position != CDevMap::kEndPosition) {
        const CDevVar* var = map.GetNextVar(position);
        if (var->GetName() == "Label")
            label = var;
    }
    ASSERT_NE(label, nullptr);
    // The file's Address=0 is loaded as kNoAddress, not as memory address 0, and the index 5 from
    // the file is kept.
    EXPECT_FALSE(label->HasAddress());
    EXPECT_EQ(label->GetAddress(), CDevVar::kNoAddress);
    EXPECT_EQ(label->GetIndex(), 5);

    const Bytes text{'S', 'h', 'e', 'd', ' ', '4'};
    // Label has 20 elements of type 0, so the six text bytes are padded with zeros to 20.
    Bytes written(20, 0);
    std::copy(text.begin(), text.end(), written.begin());
    // This pattern at memory address 0 reveals any write that wrongly goes to address 0.
    const Bytes atZero{0xA5, 0x5A, 0xC3, 0x3C};

    // Version 4: by name, and the way a caller that holds the variable chooses (address when it has one,
    // else index), both go by index.
    {
        CEmuVariableLogger& device = AddDevice(Identity("LB-4", "1.0", 4), map);
        device.Memory(0x02).Write(0, atZero);
        // The buffer holds one byte more than the variable, and only the first 20 bytes are
        // compared.
        std::array<std::uint8_t, 21> buffer{};
        ASSERT_EQ(stack.bus.WriteVarByName(kAddress, "Label", written, 20, 0), RES_OK);
        ASSERT_EQ(stack.bus.ReadVarByName(kAddress, "Label", buffer, 20, 0), RES_OK);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 20), written);
        // kNoAddress is refused as an address before transmission, so this call adds no frame to
        // the list checked below.
        EXPECT_EQ(stack.bus.WriteVarByAddress(kAddress, 0x03, label->GetAddress(), written, label->GetCount(),
                                              label->GetType()),
                  RES_BAD_VARIABLE);
        EXPECT_EQ(stack.bus.WriteVarByIndex(kAddress, label->GetIndex(), 0, label->GetCount(), label->GetType(), written),
                  RES_OK);

        std::vector<std::uint8_t> functions;
        for (const CEmuFrame& request : Requests()) {
            functions.push_back(request.function);
            if (request.function == 0x26 || request.function == 0x27) {
                // Every index request names Label's index 5.
                EXPECT_EQ(request.word1, 5);
            }
        }
        // The expected frames are: identification, write by name, read by name and the direct
        // write by index. The refused address write is absent.
        EXPECT_EQ(functions, (std::vector<std::uint8_t>{0x20, 0x27, 0x26, 0x27}));
        const auto stored = stack.emulator.WithDevice(kAddress, [](CEmuLogger& d) {
            std::vector<std::uint8_t> bytes;
            d.Memory(0x02).Read(0, 4, bytes);
            return std::make_pair(static_cast<CEmuVariableLogger&>(d).GetValue("Label"), bytes);
        });
        EXPECT_EQ(stored.first, written);
        // Memory address 0 still holds its pattern after all of these writes.
        EXPECT_EQ(stored.second, atZero);
    }

    // Version 3 has no index access: every way fails and only the identification reaches the device.
    {
        // The old device sits at its own address on the same stack, so it does not disturb the
        // version 4 device's request log.
        constexpr std::uint8_t kOld = 12;
        AddDevice(Identity("LB-4", "1.0", 3), map, kOld);
        std::array<std::uint8_t, 21> buffer{};
        // Without index access and without an address, by-name access has no way to reach Label.
        EXPECT_EQ(stack.bus.WriteVarByName(kOld, "Label", written, 20, 0), RES_BAD_VARIABLE);
        EXPECT_EQ(stack.bus.ReadVarByName(kOld, "Label", buffer, 20, 0), RES_BAD_VARIABLE);
        EXPECT_EQ(stack.bus.WriteVarByAddress(kOld, 0x03, label->GetAddress(), written, 20, 0), RES_BAD_VARIABLE);
        EXPECT_EQ(stack.bus.WriteVarByIndex(kOld, label->GetIndex(), 0, 20, 0, written), RES_ERROR);
        const std::vector<CEmuFrame> requests = Requests(kOld);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].function, 0x20);
    }
    // The check covers the exchanges of both devices.
    EXPECT_TRUE(Unexpected().empty());
}

// The archive description of devices before version 4 is read by memory address only: archive variables
// that the map gives an index only are refused before a request goes out.
TEST_F(CoQBusVariablesTest, ArchiveVariablesWithoutAnAddressAreNotRead)
{
    CDevMap map("AR-3", "1.0");
    const auto add = [&map](const char* name, std::uint8_t type, std::uint8_t count, std::uint32_t address,
                            std::uint16_t index) {
        // arch_Period and arch_points are given address 0 and reached only through their index;
        // arch_struct also has memory address 0x400.
        auto var = std::make_unique<CDevVar>(name, type, count, address, 0);
        var->SetIndex(index);
        map.AddVar(std::move(var));
    };
    add("arch_Period", 2, 1, 0, 0);
    add("arch_struct", 0, 48, 0x400, 1);
    add("arch_points", 0, 8, 0, 2);
    // The map is registered with the bus's mapper directly, so no library file is needed to find
    // it.
    stack.bus.GetDevMapper()->AddDevMap(map);
    AddDevice(Identity("AR-3", "1.0", 0), map);

    CArchiveDescr geometry;
    // Both reads are refused before transmission, although arch_struct itself has an address.
    EXPECT_EQ(stack.bus.ReadArchStructure(kAddress, geometry), RES_BAD_VARIABLE);
    EXPECT_EQ(stack.bus.ReadArchPeriod(kAddress, geometry), RES_BAD_VARIABLE);
    const std::vector<CEmuFrame> requests = Requests();
    // Only the identification reached the device, so neither archive read sent a request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].function, 0x20);
}
