// The battery, clock-calibration and channel-calibration tasks against an emulated logger's command registers.
#include "devices/CDeviceExchangeTool.h"

#include "devices/tests/ExchangeTestSupport.h"
#include "foundation/CSmartTempBuffer.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>

using namespace exchange_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bus address shared by the emulated logger and the detected device, so every helper below reaches
// the same logger through it.
constexpr std::uint8_t kAddress = 7;

// Gives the float's four bytes in host memory order, since std::bit_cast copies the object
// representation; the tests use it both for expected writes and for the values the registers
// answer.
Bytes FloatBytes(float value)
{
    const auto bytes = std::bit_cast<std::array<std::uint8_t, 4>>(value);
    return Bytes(bytes.begin(), bytes.end());
}

class CalibrationTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The emulator and the detected device get the same name, version and protocol number 4,
        // so the tool's requests go to this logger; the serial number set next appears in every
        // checked log text.
        line.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00", 4), 0);
        device = MakeDevice(line.Path(), kAddress, L"EMULOGGER", L"1.00", 4);
        device->SetSerialNumber(L"SN-77");
    }

    // Runs one task of the type with the given inputs on a fresh tool.
    std::unique_ptr<CExchangeTask> Run(std::uint8_t type, float floatValue = 0.0f, std::uint8_t byteValue = 0,
                                       CSmartTempBuffer* buffer = nullptr)
    {
        // The task borrows the fixture's device, so it must not outlive the fixture; the inputs
        // are set before the task is queued, because the tool reads them while it runs.
        auto task = std::make_unique<CExchangeTask>(device.get(), type, false);
        task->m_floatValue = floatValue;
        task->m_byteValue = byteValue;
        task->m_buffer = buffer;
        // Each call builds a new tool, while the emulator and its recorded writes stay in the
        // fixture, so writes add up across all Run calls of one test.
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        // A 200 ms reply limit keeps the cases with silent registers short.
        tool.GetBus().SetReplyTimeout(200);
        tool.AddTask(*task);
        tool.RunModal();
        // The task is returned after RunModal, so its result, outputs and error text can be
        // checked once the tool is gone.
        return task;
    }

    // All command-register writes the logger has recorded since set-up, in call order.
    std::vector<CEmuCommandRegisters::Write> Writes()
    {
        return line.emulator.WithDevice(kAddress, [](CEmuLogger& logger) { return logger.Commands().Writes(); });
    }

    template <typename F>
    void WithCommands(F&& change)
    {
        // The change runs on the logger's command registers inside WithDevice, before any task
        // runs, to set silent registers or the values that reads will return.
        line.emulator.WithDevice(kAddress, [&](CEmuLogger& logger) { change(logger.Commands()); });
    }

    // Counts log entries that exactly equal the line path, ": " and the text, so a repeated
    // message shows up as a count above one.
    std::size_t Logged(const std::wstring& text) { return ui.application.CountProgramLog(line.Path() + L": " + text); }

    ProgramFolder folder;
    CFakeUserInterface ui;
    EmulatedLine line;
    std::unique_ptr<CDetectedDevice> device;
};

}  // namespace

TEST_F(CalibrationTaskTest, BatteryAndClockCommandsWriteOneFloat)
{
    // Task 14 carries its capacity and task 15 its frequency in m_floatValue; each value becomes
    // one 4-byte write to its own register.
    auto battery = Run(14, 1200.5f);
    EXPECT_EQ(CExchangeTask::kResultSuccess, battery->m_result) << battery->GetErrorText();
    auto clock = Run(15, 32768.25f);
    EXPECT_EQ(CExchangeTask::kResultSuccess, clock->m_result) << clock->GetErrorText();

    const auto writes = Writes();
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ(0xFF000010u, writes[0].address);
    EXPECT_EQ(FloatBytes(1200.5f), writes[0].bytes);
    EXPECT_EQ(0xFF000020u, writes[1].address);
    EXPECT_EQ(FloatBytes(32768.25f), writes[1].bytes);
    EXPECT_EQ(1u, Logged(L"Replacing the battery of the data logger #SN-77. Recording the capacity 1200.5 mAh..."));
    EXPECT_EQ(1u, Logged(L"Battery replaced successfully"));
    // The logged frequency shows 32768.25 as "32768.2", which is six significant digits.
    EXPECT_EQ(1u, Logged(L"Data Logger #SN-77. Calibrating clock. Recording frequency: 32768.2 Hz..."));
    EXPECT_EQ(1u, Logged(L"Clock calibrated successfully"));
}

TEST_F(CalibrationTaskTest, UnconfirmedCommandsFailWithTheBusText)
{
    // Silent registers never confirm a write, so both commands fail even though the bus request
    // was sent.
    WithCommands([](CEmuCommandRegisters& commands) {
        commands.SetSilent(0xFF000010);
        commands.SetSilent(0xFF000020);
    });
    auto battery = Run(14, 1000.0f);
    auto clock = Run(15, 1.0f);
    EXPECT_EQ(CExchangeTask::kResultFailed, battery->m_result);
    EXPECT_EQ(CExchangeTask::kResultFailed, clock->m_result);
    // rfind with start 0 returns 0 only when the error text starts with the command's own prefix;
    // the bus's message follows that prefix.
    EXPECT_EQ(0u, battery->GetErrorText().rfind(L"Command of battery replacement is not confirmed: ", 0))
        << battery->GetErrorText();
    EXPECT_EQ(0u, clock->GetErrorText().rfind(L"Command of clock calibration is not confirmed: ", 0))
        << clock->GetErrorText();
    // A failed command must not also log the success line.
    EXPECT_EQ(0u, Logged(L"Battery replaced successfully"));
}

TEST_F(CalibrationTaskTest, CalibrationSequenceDrivesTheCommandRegisters)
{
    WithCommands([](CEmuCommandRegisters& commands) {
        // The count register answers one byte, 3, which task 144 must copy into m_byteValue in
        // place of the 99 it was given.
        commands.SetReadValue(0xFF000100, {3});
        Bytes points;
        for (float value : {0.0f, 50.0f, 100.0f, 1024.0f, 30000.0f, 61000.5f})
            for (std::uint8_t byte : FloatBytes(value))
                points.push_back(byte);
        // Six floats give 24 bytes, which is exactly what the 24-byte buffer below asks for in one
        // read.
        commands.SetReadValue(0xFF000102, points);
        // The ADC code changes between two reads.
        commands.SetReadValues(0xFF000104, {FloatBytes(1234.5f), FloatBytes(1240.0f)});
    });

    EXPECT_EQ(CExchangeTask::kResultSuccess, Run(140)->m_result);
    // The channel index goes in m_byteValue; index 2 becomes the byte 2 written to 0xFF000103 and
    // the "index 2" log line.
    EXPECT_EQ(CExchangeTask::kResultSuccess, Run(142, 0.0f, 2)->m_result);
    auto count = Run(144, 0.0f, 99);
    EXPECT_EQ(CExchangeTask::kResultSuccess, count->m_result) << count->GetErrorText();
    EXPECT_EQ(3, count->m_byteValue);

    CSmartTempBuffer buffer(24);
    auto points = Run(145, 0.0f, 0, &buffer);
    EXPECT_EQ(CExchangeTask::kResultSuccess, points->m_result) << points->GetErrorText();
    float read[6];
    std::memcpy(read, buffer.GetBuffer(), sizeof read);
    EXPECT_EQ(61000.5f, read[5]);
    EXPECT_EQ(1u, Logged(L"Values are read: [0][50][100][1024][30000][61000.5]"));

    EXPECT_EQ(CExchangeTask::kResultSuccess, Run(143, 0.0f, 0)->m_result);
    // SetReadValues answers successive reads in order, so the first task 146 gets 1234.5 and the
    // second gets 1240.0; each result lands in its own task's m_floatValue.
    EXPECT_EQ(1234.5f, Run(146)->m_floatValue);
    EXPECT_EQ(1240.0f, Run(146)->m_floatValue);
    EXPECT_EQ(CExchangeTask::kResultSuccess, Run(147)->m_result);
    EXPECT_EQ(CExchangeTask::kResultSuccess, Run(141)->m_result);

    // Only the selecting and command tasks write: 140 writes 1 and 141 writes 0 to the same
    // register, 142 writes the channel, 143 the point index, and 147 writes 0. The reading tasks
    // 144, 145 and 146 add no writes.
    const std::vector<std::pair<std::uint32_t, Bytes>> expected{
        {0xFF000101, {1}}, {0xFF000103, {2}}, {0xFF000105, {0}}, {0xFF000107, {0}}, {0xFF000101, {0}}};
    const auto writes = Writes();
    ASSERT_EQ(expected.size(), writes.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, writes[i].address) << i;
        EXPECT_EQ(expected[i].second, writes[i].bytes) << i;
    }
    EXPECT_EQ(1u, Logged(L"Data Logger #SN-77. Select current channel: channel with index 2..."));
    // Task 143 ran with point index 0 and logs "point #1", so the point number in the log is one
    // more than the index, while the channel log above shows its index unchanged.
    EXPECT_EQ(1u, Logged(L"Data Logger #SN-77. Select current calibration point: point #1..."));
    EXPECT_EQ(1u, Logged(L"The number of calibration points is read: 3"));
    EXPECT_EQ(1u, Logged(L"ADC code is read: 1234.5"));
    // The point values are read with one request of six floats.
    const auto requests = line.emulator.WithDevice(kAddress, [](CEmuLogger& logger) {
        std::vector<CEmuFrame> found;
        for (const CEmuFrame& frame : logger.Requests())
            if (frame.memAddress == 0xFF000102)
                found.push_back(frame);
        return found;
    });
    ASSERT_EQ(1u, requests.size());
    // One request carries all six values: the frame's count and type are both 6.
    EXPECT_EQ(6, requests[0].count);
    EXPECT_EQ(6, requests[0].type);
}

TEST_F(CalibrationTaskTest, FailedReadsKeepTheOutputsAndNameTheBusResult)
{
    // Three registers are made silent: the count read, the ADC read and the channel-select
    // command.
    WithCommands([](CEmuCommandRegisters& commands) {
        commands.SetSilent(0xFF000100);
        commands.SetSilent(0xFF000104);
        commands.SetSilent(0xFF000103);
    });
    auto count = Run(144, 0.0f, 42);
    EXPECT_EQ(CExchangeTask::kResultFailed, count->m_result);
    // A failed read leaves the task's input values unchanged (42 here, 7.5 below) instead of
    // overwriting them.
    EXPECT_EQ(42, count->m_byteValue);
    EXPECT_EQ(0u, count->GetErrorText().rfind(L"Error while reading: ", 0)) << count->GetErrorText();
    auto adc = Run(146, 7.5f);
    EXPECT_EQ(CExchangeTask::kResultFailed, adc->m_result);
    EXPECT_EQ(7.5f, adc->m_floatValue);
    auto channel = Run(142, 0.0f, 1);
    EXPECT_EQ(0u, channel->GetErrorText().rfind(L"Command of select current channel not confirmed: ", 0))
        << channel->GetErrorText();
}

TEST_F(CalibrationTaskTest, PointBuffersThatDoNotFitOneTransferAreRefusedUnsent)
{
    // Buffer sizes are 0 bytes, 10 bytes (not a multiple of 4), 1024 bytes (256 floats, one above
    // the 255 limit) and 1020 bytes (255 floats, the largest accepted).
    CSmartTempBuffer empty(0);
    CSmartTempBuffer ragged(10);
    CSmartTempBuffer tooLarge(8 * 128);
    CSmartTempBuffer largest(4 * 255);

    auto none = Run(145);
    EXPECT_EQ(CExchangeTask::kResultFailed, none->m_result);
    EXPECT_EQ(L"No buffer was given for the calibration points", none->GetErrorText());
    // An empty buffer is refused too; only its result is checked.
    EXPECT_EQ(CExchangeTask::kResultFailed, Run(145, 0.0f, 0, &empty)->m_result);
    auto notWhole = Run(145, 0.0f, 0, &ragged);
    EXPECT_EQ(L"The buffer for calibration points holds 10 bytes, not a whole number of 4-byte values",
              notWhole->GetErrorText());
    auto over = Run(145, 0.0f, 0, &tooLarge);
    EXPECT_EQ(L"The buffer for calibration points holds 256 values; one transfer takes at most 255",
              over->GetErrorText());
    // None of the refused buffers caused any request to the logger.
    EXPECT_TRUE(line.emulator.WithDevice(kAddress, [](CEmuLogger& logger) { return logger.Requests().empty(); }));

    // The point register is given 1020 zero bytes, so the largest buffer's single read is answered
    // in full.
    WithCommands([](CEmuCommandRegisters& commands) { commands.SetReadValue(0xFF000102, Bytes(4 * 255, 0)); });
    EXPECT_EQ(CExchangeTask::kResultSuccess, Run(145, 0.0f, 0, &largest)->m_result);
}
