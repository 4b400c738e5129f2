// The KX5 parameter tasks against an emulated KX5 logger, read by address and by index.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CvDevMapper.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CKX5Info.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "devices/tests/KX5TestSupport.h"
#include "testing/emulator/CEmuKX5Logger.h"
#include "testing/timezone/ScopedTimeZone.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace exchange_test;
using namespace kx5_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lays each float out as its four raw bytes in the host's byte order, one after another, the form
// the tests give and expect for float-array variables.
Bytes FloatBytes(std::initializer_list<float> values)
{
    Bytes bytes;
    for (const float value : values) {
        const auto raw = std::bit_cast<std::array<std::uint8_t, 4>>(value);
        bytes.insert(bytes.end(), raw.begin(), raw.end());
    }
    return bytes;
}

// The parameter is the protocol version the emulated logger reports: 0 makes the master read and write its
// variables by address, 4 by index.
class KX5TaskTest : public ::testing::TestWithParam<std::uint8_t>, protected KX5LoggerFixture
{
protected:
    // StartLogger puts the KX5 logger on the line with the parameter as its protocol version and
    // prepares info, map and device; the assertion ends the test at once if no KX5 record was
    // made.
    void SetUp() override
    {
        StartLogger(GetParam());
        ASSERT_NE(nullptr, info);
    }

    // Runs the task types in one tool run; the tasks stay for their results.
    std::vector<std::unique_ptr<CExchangeTask>> Run(std::initializer_list<std::uint8_t> types)
    {
        // Each task lives behind its own pointer so its address stays fixed as tasks are added,
        // and the tasks outlive the tool to report their results.
        std::vector<std::unique_ptr<CExchangeTask>> tasks;
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        // The map is read at each run, so a test that replaces map before running passes the
        // replacement.
        tool.GetDevMapper().AddDevMap(*map);
        tool.GetBus().SetReplyTimeout(200);
        for (const std::uint8_t type : types) {
            tasks.push_back(std::make_unique<CExchangeTask>(device.get(), type, false));
            tool.AddTask(*tasks.back());
        }
        tool.RunModal();
        return tasks;
    }

    std::unique_ptr<CExchangeTask> RunOne(std::uint8_t type)
    {
        auto tasks = Run({type});
        // Moves the only task out; the vector itself is then dropped.
        return std::move(tasks.front());
    }

    void SetValue(const std::string& name, const Bytes& bytes)
    {
        // Sets the named variable's raw bytes in the emulated logger before a read.
        WithLogger([&](CEmuKX5Logger& logger) { logger.SetValue(name, bytes); });
    }

    Bytes Written(const std::string& name)
    {
        // Bytes the logger received for that variable through a write; empty when there was none,
        // as the Battery check below shows.
        return WithLogger([&](CEmuKX5Logger& logger) { return logger.BytesWritten(name); });
    }

    // Function codes of the requests the logger handled, identification left out.
    std::set<int> AccessFunctions()
    {
        return WithLogger([](CEmuKX5Logger& logger) {
            std::set<int> functions;
            for (const CEmuFrame& request : logger.Requests()) {
                // 0x20 is identification; leaving it out keeps only the functions the tasks used
                // for their reads and writes.
                if (request.function != 0x20)
                    functions.insert(request.function);
            }
            return functions;
        });
    }

    // Lines of the program log with the level word, the port and the text.
    std::size_t Logged(const std::wstring& level, const std::wstring& text)
    {
        // Each log line starts with the level word, then the port path, then the text.
        return ui.application.CountProgramLog(level + L": " + line.Path() + L": " + text);
    }
    std::size_t Info(const std::wstring& text) { return Logged(L"INFO", text); }

    // Runs one task while the logger answers the identification but not the task's request.
    std::unique_ptr<CExchangeTask> RunOneUnanswered(std::uint8_t type)
    {
        // A default fault lets the first request, identification, be answered; the silence then
        // falls on the task's own request.
        line.emulator.QueueFault(CEmuFault{});
        line.emulator.QueueFault(CEmuFault::Silence());
        auto task = RunOne(type);
        EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
        EXPECT_EQ(L"Error while reading: No response", task->GetErrorText());
        return task;
    }
};

void ExpectSucceeded(const std::vector<std::unique_ptr<CExchangeTask>>& tasks)
{
    // The task type is streamed as an int because a uint8_t would print as a character.
    for (const auto& task : tasks)
        EXPECT_EQ(CExchangeTask::kResultSuccess, task->m_result)
            << "task type " << int{task->m_taskType} << ": " << task->GetErrorText();
}

}  // namespace

// Protocol 0 runs each test by address and protocol 4 by index; the generator gives the two runs
// readable names.
INSTANTIATE_TEST_SUITE_P(ByAddressAndByIndex, KX5TaskTest, ::testing::Values(0, 4),
                         [](const ::testing::TestParamInfo<std::uint8_t>& param) {
                             return param.param == 0 ? std::string("ByAddress") : std::string("ByIndex");
                         });

TEST_P(KX5TaskTest, ReadsEveryParameterIntoTheRecordAndFlagsWhatChanged)
{
    SetValue("Battery", FloatBytes({3.6f}));
    // Little-endian 0x1C20.
    SetValue("arch_Period", {0x20, 0x1C});    // 7200 half-seconds
    SetValue("SensType", {13, 101, 103});
    // Little-endian 0xFFFC, read as a signed 16-bit value.
    SetValue("HalfSecPlus", {0xFC, 0xFF});    // -4
    SetValue("Channels", {3});
    // Unit bytes in hex; the log prints them in decimal as 3; 83; 92.
    SetValue("ScaleUnits", {0x03, 0x53, 0x5C});
    SetValue("kV", FloatBytes({1.0f, 1.0f, 2.5f}));
    SetValue("dV", FloatBytes({-0.5f, 0.0f, 0.25f}));
    SetValue("Low", FloatBytes({-40.0f, 0.0f, 0.0f}));
    SetValue("High", FloatBytes({85.0f, 100.0f, 5000.0f}));
    SetValue("MinScale", FloatBytes({-50.0f, 0.0f, 400.0f}));
    SetValue("MaxScale", FloatBytes({100.0f, 100.0f, 2000.0f}));
    SetValue("arch_Starting", {0x2C, 0xB1, 0x00, 0x00, 0x00, 0x00});    // day 45356

    // The order of the read-all operation.
    ExpectSucceeded(Run({100, 101, 104, 102, 106, 107, 105, 108, 109, 110, 111, 112, 103}));

    EXPECT_FLOAT_EQ(3.6f, info->Battery);
    // The record keeps the raw half-second count; only the log shows seconds.
    EXPECT_EQ(7200, info->Period);
    EXPECT_EQ((std::array<std::uint8_t, 3>{13, 101, 103}), info->SensorType);
    EXPECT_EQ(-4, info->DailyCorrection);
    EXPECT_EQ(3, info->ChannelCount);
    EXPECT_EQ((std::array<std::uint8_t, 3>{0x03, 0x53, 0x5C}), info->UnitByte);
    EXPECT_EQ((std::array<float, 3>{1.0f, 1.0f, 2.5f}), info->Incline);
    EXPECT_EQ((std::array<float, 3>{-0.5f, 0.0f, 0.25f}), info->Offset);
    EXPECT_EQ((std::array<float, 3>{-40.0f, 0.0f, 0.0f}), info->LowLimit);
    EXPECT_EQ((std::array<float, 3>{85.0f, 100.0f, 5000.0f}), info->HighLimit);
    EXPECT_EQ((std::array<float, 3>{-50.0f, 0.0f, 400.0f}), info->ScaleMin);
    EXPECT_EQ((std::array<float, 3>{100.0f, 100.0f, 2000.0f}), info->ScaleMax);
    // Two bytes give the day, 0xB12C = 45356, and the four after them the time part, here zero.
    EXPECT_EQ((DevDateTime{45356, 0}), info->DelayedStart);
    // Every value differs from the cleared record in some channel: every flag is set.
    std::array<bool, 12> all;
    all.fill(true);
    // Flags lists the twelve change flags of the record.
    EXPECT_EQ(all, Flags(*info));

    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Reading battery voltage..."));
    EXPECT_EQ(1u, Info(L"Battery voltage is read: 3.6 V"));
    EXPECT_EQ(1u, Info(L"The type of sensors is read: 13; 101; 103"));
    EXPECT_EQ(1u, Info(L"Daily time correction value is read: -4 half a secord"));
    EXPECT_EQ(1u, Info(L"The number of channels is read: 3"));
    EXPECT_EQ(1u, Info(L"The units are read: 3; 83; 92"));
    EXPECT_EQ(1u, Info(L"Incline is read: 1; 1; 2.5"));
    EXPECT_EQ(1u, Info(L"Offset is read: -0.5; 0; 0.25"));
    EXPECT_EQ(1u, Info(L"The lower limit of the sensors: -40; 0; 0 is read"));
    EXPECT_EQ(1u, Info(L"The upper limit of the sensors: 85; 100; 5000 is read"));
    EXPECT_EQ(1u, Info(L"The minimum scale values: -50; 0; 400 are read"));
    EXPECT_EQ(1u, Info(L"The maximum scale values: 100; 100; 2000 are read"));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Reading a time of delayed start..."));
    EXPECT_TRUE(VariablesWritten().empty());
    // Reads go by function 0x02 at protocol 0 and 0x26 at protocol 4, and no write function
    // appears.
    EXPECT_EQ((std::set<int>{GetParam() == 0 ? 0x02 : 0x26}), AccessFunctions());
}

TEST_P(KX5TaskTest, PeriodIsShownInWholeSeconds)
{
    // 7201 half-seconds shows as 3600 sec just like 7200, so the division by two drops the odd
    // half.
    for (const auto& [halfSeconds, bytes] : {std::pair<std::uint16_t, Bytes>{7200, {0x20, 0x1C}},
                                             std::pair<std::uint16_t, Bytes>{7201, {0x21, 0x1C}}}) {
        SetValue("arch_Period", bytes);
        auto task = RunOne(101);
        EXPECT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
        EXPECT_EQ(halfSeconds, info->Period);
        // Set both times: 7200 differs from the cleared record and 7201 from the 7200 read before
        // it.
        EXPECT_TRUE(info->PeriodChanged);
    }
    EXPECT_EQ(2u, Info(L"Data Logger #KX-501. Reading logging period..."));
    EXPECT_EQ(2u, Info(L"Logging period is read: 3600 sec"));
}

TEST_P(KX5TaskTest, ReadingWhatTheRecordHoldsSetsNoFlag)
{
    // The record already holds what the logger will return, so the reads below find nothing
    // changed.
    info->Period = 1200;
    info->Incline = {1.0f, 1.0f, 1.0f};
    info->DelayedStart = {45000, 7200};
    // 0x04B0 = 1200 half-seconds, as in the record.
    SetValue("arch_Period", {0xB0, 0x04});
    SetValue("kV", FloatBytes({1.0f, 1.0f, 1.0f}));
    // Day 0xAFC8 = 45000 and time part 0x1C20 = 7200, matching the record's delayed start.
    SetValue("arch_Starting", {0xC8, 0xAF, 0x20, 0x1C, 0x00, 0x00});

    ExpectSucceeded(Run({101, 106, 112}));

    EXPECT_FALSE(info->PeriodChanged);
    EXPECT_FALSE(info->InclineChanged);
    EXPECT_FALSE(info->DelayedStartChanged);
    EXPECT_EQ(1u, Info(L"Incline is read: 1; 1; 1"));

    // One channel differing is a change; the equal channels keep their values.
    SetValue("kV", FloatBytes({1.0f, 1.0f, 2.5f}));
    ExpectSucceeded(Run({106}));
    EXPECT_TRUE(info->InclineChanged);
    EXPECT_EQ((std::array<float, 3>{1.0f, 1.0f, 2.5f}), info->Incline);
    EXPECT_EQ(1u, Info(L"Incline is read: 1; 1; 2.5"));

    // A read never clears a flag.
    ExpectSucceeded(Run({106}));
    EXPECT_TRUE(info->InclineChanged);
}

TEST_P(KX5TaskTest, NaNReadCountsAsAChange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    info->Offset = {nan, 0.0f, 0.0f};
    // NaN never compares equal to itself, so even the same NaN in record and logger counts as a
    // change.
    SetValue("dV", FloatBytes({nan, 0.0f, 0.0f}));

    ExpectSucceeded(Run({107}));

    EXPECT_TRUE(std::isnan(info->Offset[0]));
    EXPECT_TRUE(info->OffsetChanged);
}

TEST_P(KX5TaskTest, DelayedStartIsLoggedInLocalTime)
{
    // A POSIX zone two hours ahead of UTC, so a UTC time of 10:30 prints as 12:30 local.
    ScopedTimeZone zone("XST-2");
    // 2024-03-05 10:30:00 UTC: day 45356, 37800 s.
    SetValue("arch_Starting", {0x2C, 0xB1, 0x50, 0x27, 0x01, 0x00});
    ExpectSucceeded(Run({112}));
    // The record keeps the raw time part: 0x012750 = 75600, twice 37800 seconds, so it counts
    // half-seconds.
    EXPECT_EQ((DevDateTime{45356, 75600}), info->DelayedStart);
    EXPECT_EQ(1u, Info(L"A time of delayed start: Tue Mar  5 12:30:00 2024 is read"));

    // Task 131 writes the record back, and the same six bytes reach the logger, so read and write
    // convert alike.
    ExpectSucceeded(Run({131}));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing a time of delayed start: Tue Mar  5 12:30:00 2024..."));
    EXPECT_EQ((Bytes{0x2C, 0xB1, 0x50, 0x27, 0x01, 0x00}), Written("arch_Starting"));
}

TEST_P(KX5TaskTest, GeometryComesFromTheEepromBlock)
{
    // Filler 0xEE, so only the four little-endian 32-bit fields at offsets 6, 10, 22 and 26 carry
    // meaning.
    Bytes block(32, 0xEE);
    const Bytes archiveStart{0x00, 0x10, 0x00, 0x00};     // 4096
    const Bytes archiveSize{0x00, 0x80, 0x01, 0x00};      // 98304
    const Bytes eventLogStart{0x20, 0x00, 0x00, 0x00};    // 32
    const Bytes eventLogSize{0x00, 0x02, 0x00, 0x00};     // 512
    std::copy(archiveStart.begin(), archiveStart.end(), block.begin() + 6);
    std::copy(archiveSize.begin(), archiveSize.end(), block.begin() + 10);
    std::copy(eventLogStart.begin(), eventLogStart.end(), block.begin() + 22);
    std::copy(eventLogSize.begin(), eventLogSize.end(), block.begin() + 26);
    // The geometry block lives at address 0 of memory area 0x12.
    WithLogger([&](CEmuKX5Logger& logger) { logger.Memory(0x12).Write(0, block); });

    auto task = RunOne(113);

    EXPECT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
    EXPECT_EQ(4096u, info->ArchiveStart);
    EXPECT_EQ(98304u, info->ArchiveSize);
    EXPECT_EQ(32u, info->EventLogStart);
    EXPECT_EQ(512u, info->EventLogSize);
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Reading information about geometry of archive and event log..."));
    EXPECT_EQ(1u, Info(L"Geometry of archive is read. Start: 0x1000h (4096). Size 0x18000h (98304)."));
    EXPECT_EQ(1u, Info(L"Geometry of the event log is read. Start: 0x0020h (32). Size 0x0200h (512)."));
    // Reading the geometry sets none of these flags.
    EXPECT_FALSE(info->PeriodChanged || info->UnitsChanged || info->DelayedStartChanged);
}

TEST_P(KX5TaskTest, GeometryNotReadLeavesTheFieldsAndReportsTheBusResult)
{
    // Preset so that a failed read can be seen to leave it alone.
    info->ArchiveStart = 77;

    RunOneUnanswered(113);

    EXPECT_EQ(1u, Logged(L"ERROR", L"Error while reading: No response"));
    EXPECT_EQ(77u, info->ArchiveStart);
    // The size keeps its cleared value: nothing from the failed read is applied.
    EXPECT_EQ(0u, info->ArchiveSize);
}

TEST_P(KX5TaskTest, WritesEveryParameterAsTheRecordHoldsIt)
{
    // 1200 half-seconds, logged as 600 sec.
    info->Period = 1200;
    info->SensorType = {13, 52, 0};
    // -6 goes out as the little-endian two bytes 0xFA, 0xFF.
    info->DailyCorrection = -6;
    info->ChannelCount = 2;
    info->UnitByte = {0x03, 0x57, 0xFF};
    info->Incline = {1.0f, 1.0f, 2.5f};
    // The third channel's 1e-7 appears in the log as 1e-07.
    info->Offset = {-0.5f, 0.0f, 1e-7f};
    info->LowLimit = {-40.0f, 0.0f, 0.0f};
    info->HighLimit = {85.0f, 100.0f, 5000.0f};
    info->ScaleMin = {-50.0f, 0.0f, 400.0f};
    info->ScaleMax = {100.0f, 100.0f, 2000.0f};
    info->DelayedStart = {45356, 75600};

    auto tasks = Run({120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131});

    ExpectSucceeded(tasks);
    EXPECT_EQ((Bytes{0xB0, 0x04}), Written("arch_Period"));
    EXPECT_EQ((Bytes{13, 52, 0}), Written("SensType"));
    EXPECT_EQ((Bytes{0xFA, 0xFF}), Written("HalfSecPlus"));
    EXPECT_EQ((Bytes{2}), Written("Channels"));
    EXPECT_EQ((Bytes{0x03, 0x57, 0xFF}), Written("ScaleUnits"));
    EXPECT_EQ(FloatBytes({1.0f, 1.0f, 2.5f}), Written("kV"));
    EXPECT_EQ(FloatBytes({-0.5f, 0.0f, 1e-7f}), Written("dV"));
    EXPECT_EQ(FloatBytes({-40.0f, 0.0f, 0.0f}), Written("Low"));
    EXPECT_EQ(FloatBytes({85.0f, 100.0f, 5000.0f}), Written("High"));
    EXPECT_EQ(FloatBytes({-50.0f, 0.0f, 400.0f}), Written("MinScale"));
    EXPECT_EQ(FloatBytes({100.0f, 100.0f, 2000.0f}), Written("MaxScale"));
    EXPECT_EQ((Bytes{0x2C, 0xB1, 0x50, 0x27, 0x01, 0x00}), Written("arch_Starting"));
    // No task here writes the battery voltage, so the logger got no bytes for it.
    EXPECT_EQ(Bytes{}, Written("Battery"));
    EXPECT_EQ((std::set<int>{GetParam() == 0 ? 0x03 : 0x27}), AccessFunctions());
    // One variable per task, written in task order.
    EXPECT_EQ((std::vector<std::string>{"arch_Period", "SensType", "HalfSecPlus", "Channels", "ScaleUnits", "kV",
                                        "dV", "Low", "High", "MinScale", "MaxScale", "arch_Starting"}),
              VariablesWritten());
    // Writes neither test nor change the flags.
    EXPECT_EQ((std::array<bool, 12>{}), Flags(*info));

    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing logging period: 600 sec..."));
    EXPECT_EQ(1u, Info(L"Logging period is successfully written"));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing sensor type: 13; 52; 0..."));
    EXPECT_EQ(1u, Info(L"Sensor type is successfully written"));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing daily time correction value: -6..."));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing the number of channels: 2..."));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing units: 3; 87; 255..."));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing incline: 1; 1; 2.5..."));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing offset: -0.5; 0; 1e-07..."));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing lower limit of the sensors: -40; 0; 0..."));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing upper limit of the sensors: 85; 100; 5000..."));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing the minimum scale value: -50; 0; 400..."));
    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing the maximum scale value: 100; 100; 2000..."));
    EXPECT_EQ(1u, Info(L"A time of delayed start is successfully written"));
}

TEST_P(KX5TaskTest, UnitsAndLimitsRunWritesOnlyThoseVariablesInOrder)
{
    // The write-all run of a record with only the units changed.
    info->UnitByte = {0x03, 0x53, 0x5B};
    info->LowLimit = {-10.0f, 0.0f, 0.0f};
    info->HighLimit = {50.0f, 100.0f, 2000.0f};

    // Only the units, lower-limit and upper-limit tasks run: 124, 127 and 128.
    ExpectSucceeded(Run({124, 127, 128}));

    EXPECT_EQ((std::vector<std::string>{"ScaleUnits", "Low", "High"}), VariablesWritten());
    EXPECT_EQ((Bytes{0x03, 0x53, 0x5B}), Written("ScaleUnits"));
    EXPECT_EQ(FloatBytes({-10.0f, 0.0f, 0.0f}), Written("Low"));
    EXPECT_EQ(FloatBytes({50.0f, 100.0f, 2000.0f}), Written("High"));
}

TEST_P(KX5TaskTest, WriteTheLoggerDoesNotConfirmFails)
{
    // A period different from the cleared record, so the write has something to send.
    info->Period = 1200;

    RunOneUnanswered(120);

    EXPECT_EQ(1u, Info(L"Data Logger #KX-501. Writing logging period: 600 sec..."));
    // No success line, since the logger never confirmed the write.
    EXPECT_EQ(0u, Info(L"Logging period is successfully written"));
}

TEST_P(KX5TaskTest, VariableMissingFromTheMapFailsAndLeavesTheRecord)
{
    // The master's map of this version lacks "kV"; the logger still has it.
    map = std::make_unique<CDevMap>("KX5-03", "1.00");
    // The replacement map holds only Battery, and Run gives it to the tool in place of the full
    // map.
    AddVar(*map, "Battery", 6, 1, 0x0100, 0);
    info->Incline = {2.0f, 2.0f, 2.0f};
    SetValue("kV", FloatBytes({1.0f, 1.0f, 1.0f}));

    // Task 106 reads and task 125 writes the incline; both look up kV in the map first.
    auto tasks = Run({106, 125});

    for (const auto& task : tasks) {
        EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
        EXPECT_EQ(L"There is no variable 'kV' in the memory card of data logger [KX5-03/1.00]", task->GetErrorText());
    }
    EXPECT_EQ((std::array<float, 3>{2.0f, 2.0f, 2.0f}), info->Incline);
    EXPECT_FALSE(info->InclineChanged);
    // The logger recorded no write.
    EXPECT_TRUE(VariablesWritten().empty());
}

TEST_P(KX5TaskTest, LaterFailureKeepsWhatEarlierTasksRead)
{
    // The master's map lacks "Channels".
    map = std::make_unique<CDevMap>("KX5-03", "1.00");
    // arch_Period as type 2, one element, at 0x0110 or index 1.
    AddVar(*map, "arch_Period", 2, 1, 0x0110, 1);
    SetValue("arch_Period", {0x20, 0x1C});
    SetValue("Channels", {3});

    auto tasks = Run({101, 104});

    EXPECT_EQ(CExchangeTask::kResultSuccess, tasks[0]->m_result) << tasks[0]->GetErrorText();
    EXPECT_EQ(CExchangeTask::kResultFailed, tasks[1]->m_result);
    // The period from the first task stays after the second task fails.
    EXPECT_EQ(7200, info->Period);
    EXPECT_EQ(0, info->ChannelCount);
    EXPECT_FALSE(info->ChannelCountChanged);
}

TEST(KX5TaskOtherModelTest, EveryTaskFailsWithoutTouchingTheLine)
{
    ProgramFolder folder;
    CFakeUserInterface ui;
    EmulatedLine line;
    // One logger answers at kAddress, yet no task may reach it.
    line.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00", 4), 0);
    // A logger of another model, and one with the KX5 name that speaks a later protocol.
    std::unique_ptr<CDetectedDevice> devices[] = {MakeDevice(line.Path(), kAddress, L"EMULOGGER", L"1.00", 4),
                                                  MakeDevice(line.Path(), kAddress, L"KX5-03", L"1.00", 4)};
    for (const auto& device : devices) {
        std::vector<std::unique_ptr<CExchangeTask>> tasks;
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        // Task types 100 to 113 and 120 to 131, 26 in all; 114 to 119 are skipped.
        for (int type = 100; type <= 131; ++type) {
            if (type > 113 && type < 120)
                continue;
            tasks.push_back(std::make_unique<CExchangeTask>(device.get(), static_cast<std::uint8_t>(type), false));
            tool.AddTask(*tasks.back());
        }
        tool.RunModal();

        for (const auto& task : tasks) {
            EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result) << int{task->m_taskType};
            EXPECT_EQ(L"Conflict when accessing the KX5 device. Perhaps this device is not KX5?", task->GetErrorText())
                << int{task->m_taskType};
        }
        // No KX5 record is created for either device.
        EXPECT_EQ(nullptr, device->GetKX5Info());
    }
    // 26 tasks for each of the two devices give 52 error lines.
    EXPECT_EQ(52u, ui.application.CountProgramLog(
                       L"ERROR: " + line.Path() +
                       L": Conflict when accessing the KX5 device. Perhaps this device is not KX5?"));
    EXPECT_EQ(0u, line.emulator.RequestCount());
    // Not even identification reached the line.
    EXPECT_EQ(0u, line.line.ReceivedByteCount());
}

namespace {

// The exchange service's KX5 read-all and write-all over the tasks, against an emulated KX5 logger whose map is
// in the program folder's cache, where the service's tools find it.
class KX5ServiceTest : public ::testing::Test, protected KX5LoggerFixture
{
protected:
    void SetUp() override
    {
        // Protocol 0, so the service works by address; the map goes into the program folder's
        // cache through a mapper of its own and is never passed to the service directly.
        StartLogger(0);
        CvDevMapper().AddDevMap(*map);
    }

    // Runs the KX5 read-all and write-all for the fixture's device.
    CDeviceExchangeService service;
};

}  // namespace

TEST_F(KX5ServiceTest, WriteAllWithOnlyTheUnitsChangedSendsUnitsThenBothLimits)
{
    info->SensorType = {13, 101, 103};
    info->UnitByte = {0x03, 0x53, 0x5C};
    info->LowLimit = {-40.0f, 0.0f, 400.0f};
    info->HighLimit = {85.0f, 100.0f, 2000.0f};
    // Only the units flag is set; the write-all sends the variables that flag pulls in.
    info->UnitsChanged = true;

    EXPECT_TRUE(service.WriteKX5Settings(*device));

    EXPECT_EQ((std::vector<std::string>{"ScaleUnits", "Low", "High"}),
              WithLogger([](CEmuKX5Logger& logger) { return logger.VariablesWritten(); }));
    EXPECT_EQ((Bytes{0x03, 0x53, 0x5C}),
              WithLogger([](CEmuKX5Logger& logger) { return logger.BytesWritten("ScaleUnits"); }));
    EXPECT_EQ(FloatBytes({-40.0f, 0.0f, 400.0f}),
              WithLogger([](CEmuKX5Logger& logger) { return logger.BytesWritten("Low"); }));
    // Every flag is clear after the write-all, the units flag included.
    EXPECT_EQ((std::array<bool, 12>{}), Flags(*info));
}

TEST_F(KX5ServiceTest, ReadAllFillsTheRecordAndLeavesOnlyTheNormalisedUnitsFlagged)
{
    WithLogger([](CEmuKX5Logger& logger) {
        logger.SetValue("arch_Period", Bytes{0x20, 0x1C});
        logger.SetValue("SensType", Bytes{13, 52, 0});
        // Unit byte 0x0B on all three channels, with sensor types 13, 52 and 0.
        logger.SetValue("ScaleUnits", Bytes{0x0B, 0x0B, 0x0B});
        logger.SetValue("HalfSecPlus", Bytes{0xFC, 0xFF});
        Bytes block(32, 0);
        // Offset 7 is the second byte of the little-endian archive start at offset 6: 0x1000 =
        // 4096.
        block[7] = 0x10;    // archive start 4096
        logger.Memory(0x12).Write(0, block);
    });

    EXPECT_TRUE(service.ReadKX5Settings(*device));

    EXPECT_EQ(7200, info->Period);
    EXPECT_EQ(-4, info->DailyCorrection);
    EXPECT_EQ(4096u, info->ArchiveStart);
    // Only the temperature channel's unit byte disagreed with its sensor type.
    EXPECT_EQ((std::array<std::uint8_t, 3>{0x03, 0x0B, 0x0B}), info->UnitByte);
    std::array<bool, 12> onlyUnits{};
    // Index 4 in Flags is the units flag, which read-all set when it corrected the first channel.
    onlyUnits[4] = true;
    EXPECT_EQ(onlyUnits, Flags(*info));
    // The corrected unit stays in the record only; read-all writes nothing back.
    EXPECT_TRUE(WithLogger([](CEmuKX5Logger& logger) { return logger.VariablesWritten(); }).empty());
}
