// The exchange service against an emulated logger over a pseudo-terminal and the recording user-interface fakes.
#include "devices/CDeviceExchangeService.h"

#include "comm/CvDevMapper.h"
#include "devices/CDeviceProfile.h"
#include "devices/CKX5Info.h"
#include "devices/CPortGate.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/CSmartTempBuffer.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

using namespace exchange_test;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Box = CFakeMessageBoxes::Box;
using UserEvent = CFakeApplication::UserEvent;

// Bus address shared by the emulated KT-400 logger and the detected device.
constexpr std::uint8_t kAddress = 3;
// Command register the ADC code is read from; tests put a float there before reading.
constexpr std::uint32_t kAdcCodeAddress = 0xFF000104;
// Command register whose write carries the channel calibration. The poller test hangs a handler on
// it.
constexpr std::uint32_t kCalibrateAddress = 0xFF000107;
// A port path that does not exist, so opening it fails and each operation's report of that failure
// can be checked.
const std::wstring kMissingPort = L"/dev/kelvaro-no-such-port";

// The float's four bytes in memory order, as command registers hold them.
Bytes FloatBytes(float value)
{
    const auto bytes = std::bit_cast<std::array<std::uint8_t, 4>>(value);
    return Bytes(bytes.begin(), bytes.end());
}

// The label field is 20 bytes at 0x300: the size and address the label test reads back, and the
// limit behind the 21-character failure.
CDevMap LoggerMap()
{
    CDevMap map("KT-400", "4.00");
    AddVar(map, "Temperature", 3, 4, 0x100, 0);
    AddVar(map, "Label", 0, 20, 0x300, 1);
    return map;
}

}

// Found by argument-dependent lookup, so in the namespace of the fake.
static bool operator==(const CFakeApplication::UserEvent& a, const CFakeApplication::UserEvent& b)
{
    // Events compare by key and text only, which is all the expected lists set.
    return a.actionKey == b.actionKey && a.text == b.text;
}

// Lets GoogleTest print a mismatched event as "key: text", converted from wide characters.
static void PrintTo(const CFakeApplication::UserEvent& event, std::ostream* out)
{
    *out << CharacterSetConvertTool::ToMultiByte(event.actionKey + L": " + event.text);
}

namespace {

// One logger with a label variable on an emulated line; its device map is in the program folder's cache,
// where the service's tools find it.
class ExchangeServiceTest : public ::testing::Test
{
protected:
    // The map goes to CvDevMapper before the emulator and device are made. The emulator and
    // MakeDevice get the same name, version, protocol version and address.
    void SetUp() override
    {
        const CDevMap map = LoggerMap();
        CvDevMapper().AddDevMap(map);
        line.emulator.AddDevice(std::make_unique<CEmuVariableLogger>(kAddress, Identity("KT-400", "4.00", 1), 0, map));
        device = MakeDevice(line.Path(), kAddress, L"KT-400", L"4.00", 1);
        device->SetSerialNumber(L"SN-77");
    }

    std::vector<Box> Boxes() const { return ui.messageBoxes.Boxes(); }
    std::vector<UserEvent> Events() const { return ui.application.UserEvents(); }

    // Reads count bytes at offset at from the emulator's memory for the given function code, under
    // WithDevice.
    Bytes Memory(std::uint8_t function, std::uint32_t at, std::size_t count)
    {
        return line.emulator.WithDevice(kAddress, [&](CEmuLogger& logger) {
            Bytes bytes;
            logger.Memory(function).Read(at, count, bytes);
            return bytes;
        });
    }

    // Runs change on the logger's command registers under WithDevice, to set read values or write
    // handlers before an operation runs.
    template <typename F>
    void WithCommands(F&& change)
    {
        line.emulator.WithDevice(kAddress, [&](CEmuLogger& logger) { change(logger.Commands()); });
    }

    // The command-register writes the emulator has recorded, in order.
    std::vector<CEmuCommandRegisters::Write> CommandWrites()
    {
        return line.emulator.WithDevice(kAddress, [](CEmuLogger& logger) { return logger.Commands().Writes(); });
    }

    ProgramFolder folder;
    CFakeUserInterface ui;
    EmulatedLine line;
    std::unique_ptr<CDetectedDevice> device;
    CDeviceExchangeService service;
};

// Checks text and icon only; the third field of the expected boxes is not compared.
void ExpectBox(const Box& box, const std::wstring& text, MessageBoxIcon icon)
{
    EXPECT_EQ(text, box.text);
    EXPECT_EQ(icon, box.icon);
}

}

// Type 15 is the task whose box reads "Clock calibration"; types 50 and 0 give the unsupported and
// unspecified failures. A quiet run hides only the success box: the quiet failure still shows its
// error.
TEST_F(ExchangeServiceTest, OutcomeBoxesOfOneTask)
{
    const struct {
        const char* name;
        std::uint8_t type;
        bool quiet;
        bool result;
        std::vector<Box> boxes;
    } cases[] = {
        {"success", 15, false, true,
         {{L"Task 'Clock calibration' completed successfully.", MessageBoxIcon::Information, false}}},
        {"quiet success", 15, true, true, {}},
        {"failure", 50, false, false,
         {{L"Execution of the task 'Unknown type of task' has failed: Task type is not supported..",
           MessageBoxIcon::Error, false}}},
        {"quiet failure", 0, true, false,
         {{L"Execution of the task 'Type of task not specified' has failed: Error in parameters. Task type is not "
           L"specified..",
           MessageBoxIcon::Error, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeUserInterface own;
        auto task = std::make_unique<CExchangeTask>(device.get(), c.type, true);
        // The input the task carries. It is set in every case and used by the succeeding ones.
        task->m_floatValue = 32768.0f;
        // These overloads take ownership of the task through the unique_ptr.
        const bool result = c.quiet ? service.ExecuteTaskQuiet(std::move(task)) : service.ExecuteTask(std::move(task));
        EXPECT_EQ(c.result, result);
        const std::vector<Box> boxes = own.messageBoxes.Boxes();
        ASSERT_EQ(c.boxes.size(), boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i)
            ExpectBox(boxes[i], c.boxes[i].text, c.boxes[i].icon);
    }
}

TEST_F(ExchangeServiceTest, KeptTaskOutlivesTheRunWithItsOutputs)
{
    WithCommands([](CEmuCommandRegisters& commands) { commands.SetReadValue(kAdcCodeAddress, FloatBytes(812.5f)); });
    // A task on the stack, passed by reference, so its state and outputs can be read after the
    // run.
    CExchangeTask task(device.get(), 146, false);

    EXPECT_TRUE(service.ExecuteTaskQuiet(task));

    EXPECT_EQ(CExchangeTask::kStateFinished, task.m_state);
    // 812.5 is the value put at kAdcCodeAddress, so the task's float holds what it read.
    EXPECT_EQ(812.5f, task.m_floatValue);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ExchangeServiceTest, LabelEventTellsWhetherALabelWasSetOrChanged)
{
    // An empty old label gives the "is set" text; a non-empty one gives "is changed" with both
    // labels. The Cyrillic label checks that the text survives conversion.
    const struct {
        const char* name;
        std::wstring oldLabel;
        std::wstring newLabel;
        std::wstring event;
    } cases[] = {
        {"first label", L"", L"Box 7", L"The label: 'Box 7' is set to the data logger #SN-77 [KT-400/4.00]."},
        {"changed label", L"Box 7", L"Камера 12",
         L"The label of the data logger #SN-77 [KT-400/4.00] is changed. Old label: 'Box 7'. New label: 'Камера 12'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeUserInterface own;
        device->SetLabel(c.oldLabel);

        EXPECT_TRUE(service.WriteLabel(*device, c.newLabel));

        EXPECT_EQ(c.newLabel, device->GetLabel());
        // The logger holds the multibyte form of the label, padded with zeros to the 20-byte
        // field.
        const std::string text = CharacterSetConvertTool::ToMultiByte(c.newLabel);
        Bytes stored(text.begin(), text.end());
        stored.resize(20, 0);
        EXPECT_EQ(stored, Memory(0x02, 0x300, 20));
        const std::vector<UserEvent> expected{{L"LABEL", c.event}};
        EXPECT_EQ(expected, own.application.UserEvents());
        const std::vector<Box> boxes = own.messageBoxes.Boxes();
        ASSERT_EQ(1u, boxes.size());
        ExpectBox(boxes[0], L"Task 'Write label' completed successfully.", MessageBoxIcon::Information);
    }
}

TEST_F(ExchangeServiceTest, SerialNumberAndAddressEvents)
{
    // Starting from an empty serial number, the first write records "is set" and the second "is
    // changed".
    device->SetSerialNumber(L"");
    EXPECT_TRUE(service.WriteSerialNumber(*device, L"KLV-1"));
    EXPECT_TRUE(service.WriteSerialNumber(*device, L"KLV-2"));
    EXPECT_TRUE(service.ChangeAddress(*device, 9));

    EXPECT_EQ(L"KLV-2", device->GetSerialNumber());
    // After ChangeAddress, the device's address is 9 and the emulator answers at 9.
    EXPECT_EQ(9, device->m_busAddress);
    EXPECT_NO_THROW(line.emulator.WithDevice(9, [](CEmuLogger&) {}));
    // The address event already names the new serial number, KLV-2.
    const std::vector<UserEvent> expected{
        {L"FACTORY", L"The serial number: 'KLV-1' is set to the data logger [KT-400/4.00]."},
        {L"FACTORY", L"The serial number of the data logger [KT-400/4.00] is changed. Old number: 'KLV-1'. New "
                     L"number: 'KLV-2'."},
        {L"FACTORY", L"The address of the data logger #KLV-2 [KT-400/4.00] is changed. Old address: 3. New "
                     L"address: 9."},
    };
    EXPECT_EQ(expected, Events());
}

TEST_F(ExchangeServiceTest, FailedWritePutsTheOldValueBack)
{
    using Operation = std::function<bool(CDeviceExchangeService&, CDetectedDevice&)>;
    // Each case breaks one limit: 21 characters against a 20-character label, 15 characters
    // against a 14-character serial number, and address 250.
    const struct {
        const char* name;
        Operation operation;
        std::wstring box;
    } cases[] = {
        {"label too long", [](auto& s, auto& d) { return s.WriteLabel(d, std::wstring(21, L'x')); },
         L"Execution of the task 'Write label' has failed: The label is too long: 21 characters. The maximum "
         L"length of the label: 20 characters.."},
        {"serial number too long", [](auto& s, auto& d) { return s.WriteSerialNumber(d, L"KLV-2026-000421"); },
         L"Execution of the task 'Write serial number' has failed: Serial number is too long. Maximum length: 14.."},
        {"invalid address", [](auto& s, auto& d) { return s.ChangeAddress(d, 250); },
         L"Execution of the task 'Change address' has failed: Error when changing address: Incorrect device "
         L"address."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeUserInterface own;
        // Reset in each case, so the label check compares against a known value.
        device->SetLabel(L"Box 7");

        EXPECT_FALSE(c.operation(service, *device));

        // All three identity values are checked in every case, not only the one the operation
        // touches.
        EXPECT_EQ(L"Box 7", device->GetLabel());
        EXPECT_EQ(L"SN-77", device->GetSerialNumber());
        EXPECT_EQ(kAddress, device->m_busAddress);
        const std::vector<Box> boxes = own.messageBoxes.Boxes();
        ASSERT_EQ(1u, boxes.size());
        ExpectBox(boxes[0], c.box, MessageBoxIcon::Error);
        EXPECT_TRUE(own.application.UserEvents().empty());
    }
}

TEST_F(ExchangeServiceTest, RefusedRightSendsNothingAndChangesNothing)
{
    using Operation = std::function<bool(CDeviceExchangeService&, CDetectedDevice&)>;
    // Eleven operations, each with the action key it checks. A refused key must stop every one of
    // them before any exchange, box or event.
    const struct {
        const char* name;
        std::wstring actionKey;
        Operation operation;
    } cases[] = {
        {"label", L"LABEL", [](auto& s, auto& d) { return s.WriteLabel(d, L"New"); }},
        {"address", L"FACTORY", [](auto& s, auto& d) { return s.ChangeAddress(d, 9); }},
        {"serial number", L"FACTORY", [](auto& s, auto& d) { return s.WriteSerialNumber(d, L"KLV-9"); }},
        {"channel count", L"FACTORY", [](auto& s, auto& d) { return s.WriteChannelCount(d, 2); }},
        {"certification", L"ATTESTAT_INFO",
         [](auto& s, auto& d) { return s.WriteCertificationInfo(d, L"C-1", 1'800'000'000); }},
        {"default settings", L"LOGGER_CONFIG", [](auto& s, auto& d) { return s.RestoreDefaults(d); }},
        {"clock calibration", L"FACTORY", [](auto& s, auto& d) { return s.CalibrateClock(d, 32768.0f); }},
        {"calibration mode", L"FACTORY", [](auto& s, auto& d) { return s.EnableCalibrationMode(d); }},
        {"settings", L"LOGGER_CONFIG", [](auto& s, auto& d) { return s.WriteSettings(d, CDeviceProfile()); }},
        {"battery", L"BATTERY", [](auto& s, auto& d) { return s.ReplaceBattery(d, 1200.0f); }},
        {"KX5 settings", L"LOGGER_CONFIG", [](auto& s, auto& d) { return s.WriteKX5Settings(d); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeUserInterface own;
        own.application.RefuseAction(c.actionKey);
        device->SetLabel(L"Box 7");

        EXPECT_FALSE(c.operation(service, *device));

        // Exactly one rights check, with the case's key, and not silent.
        const auto checks = own.application.RightsChecks();
        ASSERT_EQ(1u, checks.size());
        EXPECT_EQ(c.actionKey, checks[0].actionKey);
        EXPECT_FALSE(checks[0].silent) << "the refusal is explained to the user";
        // No byte reached the line, so the refusal comes before the port is used.
        EXPECT_EQ(0u, line.line.ReceivedByteCount());
        EXPECT_TRUE(own.messageBoxes.Boxes().empty());
        EXPECT_TRUE(own.application.UserEvents().empty());
        EXPECT_EQ(0, own.modalWait.WaitCount());
        EXPECT_EQ(L"Box 7", device->GetLabel());
        EXPECT_EQ(L"SN-77", device->GetSerialNumber());
        EXPECT_EQ(kAddress, device->m_busAddress);
    }
}

TEST_F(ExchangeServiceTest, IdentityCheckComparesTheStoredSerialNumber)
{
    // Writes SN-77 into the logger, so the stored number matches the detected device's.
    ASSERT_TRUE(service.WriteSerialNumber(*device, L"SN-77"));

    std::int32_t authenticated = -1;
    EXPECT_TRUE(service.CheckIdentity(*device, authenticated));
    EXPECT_EQ(1, authenticated);

    // A second device on the same logger, with the same number in lower case.
    auto other = MakeDevice(line.Path(), kAddress, L"KT-400", L"4.00", 1);
    other->SetSerialNumber(L"sn-77");
    // The check still returns true because it ran; the flag carries the verdict.
    EXPECT_TRUE(service.CheckIdentity(*other, authenticated));
    EXPECT_EQ(0, authenticated) << "the comparison is case-sensitive";
    EXPECT_EQ(L"sn-77", other->GetSerialNumber()) << "the check reads into a copy";

    // A block whose checksum does not match holds no number: a logger detected with one fails the check.
    line.emulator.WithDevice(kAddress, [](CEmuLogger& logger) { logger.Memory(0x12).Write(32, Bytes(16, 0xFF)); });
    authenticated = -1;
    EXPECT_TRUE(service.CheckIdentity(*device, authenticated));
    EXPECT_EQ(0, authenticated);

    // Three checks give three log lines starting "Data Logger #". One OK and two warnings match
    // the one match and the two mismatches.
    EXPECT_EQ(3u, ui.application.CountProgramLog(L"   INFO: Data Logger #"));
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"   INFO: OK"));
    EXPECT_EQ(2u, ui.application.CountProgramLog(L"WARNING: Data Logger is not authenticated"));
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"   INFO: Data Logger #sn-77. Checking..."));
}

TEST_F(ExchangeServiceTest, FailedIdentityReadGivesFalseAndFlagZero)
{
    // Opening the port fails, so the read itself fails.
    auto missing = MakeDevice(kMissingPort, kAddress, L"KT-400", L"4.00", 1);
    missing->SetSerialNumber(L"SN-77");
    std::int32_t authenticated = 1;

    EXPECT_FALSE(service.CheckIdentity(*missing, authenticated));

    // The flag is forced from 1 to 0 even though the check could not run.
    EXPECT_EQ(0, authenticated);
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"  ERROR: Data Logger checking failed"));
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(1u, boxes.size());
    ExpectBox(boxes[0],
              L"Execution of the task 'Checking data logger' has failed: Unable to open port " + kMissingPort + L".",
              MessageBoxIcon::Error);
}

TEST_F(ExchangeServiceTest, ChannelCalibrationSequence)
{
    Bytes points;
    // Four floats make 16 bytes, the size of the buffer given to ReadCalibrationPoints.
    for (float value : {0.0f, 100.0f, 1500.0f, 3900.0f})
        for (std::uint8_t byte : FloatBytes(value))
            points.push_back(byte);
    WithCommands([&](CEmuCommandRegisters& commands) {
        // The values the reads return: a point count of 2, the points, and an ADC code.
        commands.SetReadValue(0xFF000100, {2});
        commands.SetReadValue(0xFF000102, points);
        commands.SetReadValue(kAdcCodeAddress, FloatBytes(1234.5f));
    });

    std::uint8_t count = 0;
    CSmartTempBuffer buffer(16);
    float code = 0.0f;
    EXPECT_TRUE(service.EnableCalibrationMode(*device));
    EXPECT_TRUE(service.SelectCalibrationChannel(*device, 1));
    EXPECT_TRUE(service.ReadCalibrationPointCount(*device, count));
    EXPECT_TRUE(service.ReadCalibrationPoints(*device, buffer));
    EXPECT_TRUE(service.SelectCalibrationPoint(*device, 0));
    EXPECT_TRUE(service.ReadAdcCode(*device, code));
    EXPECT_TRUE(service.CalibrateChannel(*device));
    EXPECT_TRUE(service.DisableCalibrationMode(*device));

    EXPECT_EQ(2, count);
    EXPECT_EQ(0, std::memcmp(points.data(), buffer.GetBuffer(), points.size()));
    EXPECT_EQ(1234.5f, code);
    // Mode on and off write {1} and {0} to the same register. Channel 1 and point 0 are written as
    // given, while the events number them from one: "#2" and "#1". The three reads add no writes.
    const std::vector<std::pair<std::uint32_t, Bytes>> expectedWrites{
        {0xFF000101, {1}}, {0xFF000103, {1}}, {0xFF000105, {0}}, {kCalibrateAddress, {0}}, {0xFF000101, {0}}};
    const auto writes = CommandWrites();
    ASSERT_EQ(expectedWrites.size(), writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(expectedWrites[i].first, writes[i].address) << i;
        EXPECT_EQ(expectedWrites[i].second, writes[i].bytes) << i;
    }
    const std::vector<UserEvent> expectedEvents{
        {L"FACTORY", L"Data Logger #SN-77. Calibration mode enabled."},
        {L"FACTORY", L"Data Logger #SN-77. Channel #2 selected for calibration."},
        {L"FACTORY", L"Data Logger #SN-77. Calibration point #1 selected."},
        {L"FACTORY", L"Data Logger #SN-77. The current channel calibrated at the current point."},
        {L"FACTORY", L"Data Logger #SN-77. Calibration mode disabled."},
    };
    EXPECT_EQ(expectedEvents, Events());
    // Only switching the mode on needs a right; the reads are quiet.
    const auto checks = ui.application.RightsChecks();
    ASSERT_EQ(1u, checks.size());
    EXPECT_EQ(L"FACTORY", checks[0].actionKey);
    // Five boxes for the five operations that write a command; the three reads add none.
    EXPECT_EQ(5u, Boxes().size());
}

TEST_F(ExchangeServiceTest, FailedReadsLeaveTheOutValues)
{
    auto missing = MakeDevice(kMissingPort, kAddress, L"KT-400", L"4.00", 1);
    // Sentinels that a failed read must leave as they are.
    std::uint8_t count = 42;
    float code = 7.5f;

    EXPECT_FALSE(service.ReadCalibrationPointCount(*missing, count));
    EXPECT_FALSE(service.ReadAdcCode(*missing, code));

    EXPECT_EQ(42, count);
    EXPECT_EQ(7.5f, code);
    const std::vector<Box> boxes = Boxes();
    // One error box per failed read; the second belongs to the ADC read.
    ASSERT_EQ(2u, boxes.size());
    ExpectBox(boxes[1], L"Execution of the task 'Read ADC code' has failed: Unable to open port " + kMissingPort + L".",
              MessageBoxIcon::Error);
}

TEST_F(ExchangeServiceTest, ClockCalibrationEventShowsTheFrequencyAsPrintfG)
{
    // The command carries the exact float. The event prints it with six significant digits, so
    // 32768.25 shows as 32768.2.
    EXPECT_TRUE(service.CalibrateClock(*device, 32768.25f));

    EXPECT_EQ(FloatBytes(32768.25f), CommandWrites().at(0).bytes);
    const std::vector<UserEvent> expected{
        {L"FACTORY", L"The clock of the data logger #SN-77 is calibrated. Calibration frequency: 32768.2."}};
    EXPECT_EQ(expected, Events());
}

// The calibration dialog's poller reads the ADC code on its own thread while a calibration command runs on
// the user-interface thread: the poller's tool waits until the command's tool has closed the port, and both
// exchanges complete.
TEST_F(ExchangeServiceTest, PollerWaitsForThePortWhileACommandRuns)
{
    // Shared with the poller thread, which sets them after its read.
    std::atomic<bool> pollerDone{false};
    std::atomic<bool> pollerResult{false};
    float code = 0.0f;
    std::thread poller;
    // The path under which CPortGate counts waiters and holders for this line.
    const std::wstring port = CSerialPort::DevicePathOfName(line.Path());
    WithCommands([&](CEmuCommandRegisters& commands) {
        commands.SetReadValue(kAdcCodeAddress, FloatBytes(2048.0f));
        // The command has reached the logger and is not answered yet: start the poller and let the logger
        // answer once the poller's tool waits for the port (or has given up on it).
        commands.SetWriteHandler(kCalibrateAddress, [&](std::span<const std::uint8_t>) {
            // A second service instance on its own thread reads the same device's ADC code. code
            // and device are captured by reference, so the thread must be joined before the test
            // ends.
            poller = std::thread([&] {
                pollerResult = CDeviceExchangeService().ReadAdcCode(*device, code);
                pollerDone = true;
            });
            // Holds back the logger's reply until the poller waits on the port or has finished, so
            // the poller's read is attempted while the command's exchange is still in progress.
            while (CPortGate::Process().WaitingCount(port) == 0 && !pollerDone)
                std::this_thread::yield();
        });
    });

    // Returns once the logger has answered. The join then waits for the poller, which goes on once
    // the port is free.
    EXPECT_TRUE(service.CalibrateChannel(*device));
    poller.join();

    EXPECT_TRUE(pollerResult);
    EXPECT_EQ(2048.0f, code);
    // One box, the command's; the poller's successful read shows none.
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(1u, boxes.size());
    ExpectBox(boxes[0], L"Task 'Calibrate the channel of measurement' completed successfully.",
              MessageBoxIcon::Information);
    // The poller's request followed the command's reply; nothing reached the logger garbled.
    const auto requests = line.emulator.WithDevice(kAddress, [](CEmuLogger& logger) { return logger.Requests(); });
    ASSERT_FALSE(requests.empty());
    // The last request the logger saw is the poller's, at kAdcCodeAddress.
    EXPECT_EQ(kAdcCodeAddress, requests.back().memAddress);
    EXPECT_TRUE(line.emulator.Unexpected().empty());
    // No holder is left on the port after both exchanges.
    EXPECT_FALSE(CPortGate::Process().IsHeld(port));
}

TEST_F(ExchangeServiceTest, KX5ReadAllReportsTheFirstFailedTask)
{
    // A KX5 device on the missing port. The read-all's first task, reading the battery voltage,
    // fails and ends the read.
    auto kx5 = MakeDevice(kMissingPort, 1, L"KX5-03", L"1.00", 0);
    kx5->SetSerialNumber(L"KX-1");

    EXPECT_FALSE(service.ReadKX5Settings(*kx5));

    const std::wstring failure =
        L"Execution of the task 'Read battery voltage' has failed: Unable to open port " + kMissingPort + L".";
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(1u, boxes.size());
    // The single box wraps the task's failure in the read-all's own text.
    ExpectBox(boxes[0], L"Error: " + failure + L" while reading the settings of the data logger #KX-1",
              MessageBoxIcon::Error);
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"   INFO: Reading the settings of data logger #KX-1..."));
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"  ERROR: Error while reading the settings of data logger #KX-1: " +
                                                 failure));
}

TEST_F(ExchangeServiceTest, OperationsOfTheOtherModelAreRefusedUnsent)
{
    // A KX5 device on the same line as the KT-400 device. Each model is refused the other model's
    // operations.
    auto kx5 = MakeDevice(line.Path(), kAddress, L"KX5-03", L"1.00", 0);
    EXPECT_FALSE(service.WriteChannelCount(*kx5, 2));
    EXPECT_FALSE(service.WriteCertificationInfo(*kx5, L"C-1", 1'800'000'000));
    EXPECT_FALSE(service.ReadKX5Settings(*device));
    EXPECT_FALSE(service.ReadKX5SensorTypes(*device));

    // Nothing was sent and no event was recorded.
    EXPECT_EQ(0u, line.line.ReceivedByteCount());
    EXPECT_TRUE(Events().empty());
}

TEST_F(ExchangeServiceTest, FailedKX5WriteAllKeepsTheFlagsForTheNextAttempt)
{
    auto kx5 = MakeDevice(kMissingPort, 1, L"KX5-03", L"1.00", 0);
    kx5->SetSerialNumber(L"KX-1");
    // Two flags are set. The period write runs first and fails, so both flags must stay set for a
    // later attempt.
    CKX5Info* record = kx5->GetKX5Info();
    record->PeriodChanged = true;
    record->OffsetChanged = true;

    EXPECT_FALSE(service.WriteKX5Settings(*kx5));

    EXPECT_TRUE(record->PeriodChanged);
    EXPECT_TRUE(record->OffsetChanged);
    const std::wstring failure =
        L"Execution of the task 'Write logging period' has failed: Unable to open port " + kMissingPort + L".";
    const std::wstring text = L"Error: " + failure + L" when applying the settings of the data logger #KX-1";
    // A failed write-all still records a LOGGER_CONFIG event, with the same text as its error box.
    const std::vector<UserEvent> expected{{L"LOGGER_CONFIG", text}};
    EXPECT_EQ(expected, Events());
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(1u, boxes.size());
    ExpectBox(boxes[0], text, MessageBoxIcon::Error);
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"  ERROR: Error while applying the settings of data logger #KX-1: " +
                                                 failure));
}
