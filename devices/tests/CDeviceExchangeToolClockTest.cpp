// The time synchronisation and time read tasks against an emulated logger whose clock runs on a test clock.
#include "devices/CDeviceExchangeTool.h"

#include "comm/DevDateTime.h"
#include "devices/CDeviceType.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "foundation/CharacterSetConvertTool.h"
#include "testing/clock/CFakeTickClock.h"
#include "testing/emulator/CEmuClockLogger.h"
#include "testing/timezone/ScopedTimeZone.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

using namespace exchange_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bus address of the emulated clock logger and of the detected device.
constexpr std::uint8_t kAddress = 6;
// Task type numbers passed to CExchangeTask for synchronising and for reading the clock.
constexpr std::uint8_t kSynchronizeTime = 8;
constexpr std::uint8_t kReadTime = 9;
// Bus function codes, used only to count the logger's recorded requests so the tests can tell
// writes from reads.
constexpr std::uint8_t kWriteByElement = 0x03;
constexpr std::uint8_t kReadMemory = 0x02;
// A POSIX TZ string; in the first synchronisation case it must give zone byte 3 and
// daylight-saving byte 1.
constexpr const char* kMoscowLike = "<+03>-3<+04>,M3.5.0,M10.5.0/3";
// The bus's text for a variable the logger does not know; the expected errors embed it.
const std::wstring kUnknownVariable = L"Incorrect variable address or variable is absent";
// The same text is expected whether the task has no device type or its type has no extended
// information, for both synchronisation and reading.
const std::wstring kNoTypeInfo =
    L"The device type of data logger #SN-2024 has no extended information: its clock cannot be read or set";

// DEVVAR IDs of the type below.
enum VariableId : std::int32_t {
    kZone1 = 11,         // type 0
    kZone1Unsigned = 12, // type 1
    kZone2 = 13,         // type 3
    kZone4 = 14,         // type 5
    kZoneFloat = 15,     // type 6
    kDst1 = 21,          // type 1
    kDst2 = 22,          // type 2
    kDst4 = 23,          // type 4
    kClock = 31,         // type 8
    kClock9 = 32,        // type 9
    kMissing = 40,       // type 0, not in the logger's map
    kClockMissing = 41,  // type 8, not in the logger's map
    kClockCyrillicCjk = 42,
    kNotInType = 99,
};

struct VariableRow {
    // One row drives both the logger's map and the device type, so ids, names, types and addresses
    // always agree between the two.
    VariableId id;
    const char* name;
    std::uint8_t type;
    std::uint32_t address;
};

// kMissing, kClockMissing and kClockCyrillicCjk are not in this table. They are added to the
// device type alone, so the logger answers them as unknown variables.
constexpr VariableRow kVariables[] = {
    {kZone1, "Zone1", 0, 0x100},  {kZone1Unsigned, "Zone1U", 1, 0x101}, {kZone2, "Zone2", 3, 0x102},
    {kZone4, "Zone4", 5, 0x104},  {kZoneFloat, "ZoneF", 6, 0x108},      {kDst1, "Dst1", 1, 0x110},
    {kDst2, "Dst2", 2, 0x112},    {kDst4, "Dst4", 4, 0x114},            {kClock, "Clock", 8, 0x200},
    {kClock9, "Clock9", 9, 0x210},
};

// Which variables the type names, and whether it has them.
struct Roles {
    // The defaults describe a type that works: both features are supported and the roles point at
    // kZone1, kDst1 and kClock. An id of 0 marks a variable as not assigned, as the failure cases
    // use it.
    std::int32_t timeZoneSupported = 1;
    std::int32_t dateTime6ByteSupported = 1;
    std::int32_t timeZone = kZone1;
    std::int32_t dst = kDst1;
    std::int32_t clock = kClock;
};

std::int64_t TotalHalfSeconds(const DevDateTime& value)
{
    // The day is widened to 64 bits before the multiply; for example, day 2 with halfSeconds 5
    // gives 2 * kHalfSecondsPerDay + 5, so two times compare as plain numbers.
    return std::int64_t{value.day} * DevDateTime::kHalfSecondsPerDay + value.halfSeconds;
}

class ClockTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const VariableRow& row : kVariables)
            AddVar(map, row.name, row.type, 1, row.address, 0);
        // The logger keeps its clock on `ticks`, so Advance moves the logger's time without real
        // waiting.
        line.emulator.AddDevice(
            std::make_unique<CEmuClockLogger>(kAddress, Identity("KT-400", "4.00", 1), 0, map, "Clock", ticks));
        device = MakeDevice(line.Path(), kAddress, L"KT-400", L"4.00", 1);
        device->SetSerialNumber(L"SN-2024");
        // The device asks the lambda for computer time, so tests set and move computerNow by hand.
        device->SetClock([this] { return computerNow; });

        // Name and version match the emulator's identity, so error texts name the type as
        // [KT-400/4.00].
        type.m_devName = L"KT-400";
        type.m_devVers = L"4.00";
        for (const VariableRow& row : kVariables)
            type.m_variables.emplace_back(row.id, 1, CharacterSetConvertTool::ToWide(row.name), row.type, 1,
                                          row.address, 1);
        type.m_variables.emplace_back(kMissing, 1, L"Missing", 0, 1, 0x300, 1);
        type.m_variables.emplace_back(kClockMissing, 1, L"LostClock", 8, 1, 0x310, 1);
        // This name has characters that the narrow conversion cannot represent, which drives the
        // conversion-error case.
        type.m_variables.emplace_back(kClockCyrillicCjk, 1, L"Часы時計", 8, 1, 0x320, 1);
    }

    void SetRoles(const Roles& roles)
    {
        // Each case writes all five roles into the info returned by ResetTypeInfo before Run;
        // DeleteTypeInfo is the only way a case removes the info.
        CDeviceTypeInfo* info = type.ResetTypeInfo();
        info->m_timeZoneSupported = roles.timeZoneSupported;
        info->m_dateTime6ByteSupported = roles.dateTime6ByteSupported;
        info->m_timeZoneVariableId = roles.timeZone;
        info->m_dstVariableId = roles.dst;
        info->m_dateTimeVariableId = roles.clock;
    }

    // Runs one task of the type on a fresh tool; `withType` false leaves the task without a device type.
    std::unique_ptr<CExchangeTask> Run(std::uint8_t taskType, bool withType = true)
    {
        auto task = std::make_unique<CExchangeTask>(device.get(), taskType, false);
        // A null device type fails both tasks with kNoTypeInfo, even when the type's info is set.
        task->m_deviceType = withType ? &type : nullptr;
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        // The tool's mapper gets the same map the emulator was built with, so variable names
        // resolve to the same addresses on both sides.
        tool.GetDevMapper().AddDevMap(map);
        tool.GetBus().SetReplyTimeout(200);
        tool.AddTask(*task);
        tool.RunModal();
        return task;
    }

    template <typename F>
    decltype(auto) WithLogger(F&& f)
    {
        // The cast holds because SetUp put a CEmuClockLogger at kAddress.
        return line.emulator.WithDevice(kAddress,
                                        [&](CEmuLogger& logger) { return f(static_cast<CEmuClockLogger&>(logger)); });
    }

    Bytes Value(const std::string& name)
    {
        return WithLogger([&](CEmuClockLogger& logger) { return logger.GetValue(name); });
    }

    // Fills every time-zone and daylight-saving variable with 0xAA, so a short write shows.
    void FillRoleVariables()
    {
        WithLogger([](CEmuClockLogger& logger) {
            // Types below 8 are the zone and daylight-saving variables; the clocks (8 and 9) are
            // skipped. Each variable is filled to its full size, so a 1-byte write into a 4-byte
            // variable would leave three 0xAA bytes behind.
            for (const VariableRow& row : kVariables)
                if (row.type < 8)
                    logger.SetValue(row.name, Bytes(CDeviceExchangeTool::GetVariableTypeSize(row.type), 0xAA));
        });
    }

    // The emulator's clock runs on by `ms`; taken under the emulator's lock, as the line thread reads it.
    void Advance(std::uint32_t ms)
    {
        WithLogger([&](CEmuClockLogger&) { ticks.Advance(ms); });
    }

    std::size_t Requests(std::uint8_t function)
    {
        // Counts frames with this function code over the logger's whole life; callers subtract an
        // earlier count to get one task's share.
        return WithLogger([function](CEmuClockLogger& logger) {
            std::size_t count = 0;
            for (const CEmuFrame& frame : logger.Requests())
                count += frame.function == function ? 1 : 0;
            return count;
        });
    }

    std::size_t Logged(const std::wstring& level, const std::wstring& text)
    {
        // Log lines carry the level before the line path, so INFO and ERROR entries are counted
        // apart.
        return ui.application.CountProgramLog(level + L": " + line.Path() + L": " + text);
    }

    ProgramFolder folder;
    CFakeUserInterface ui;
    EmulatedLine line;
    // The emulator's tick clock starts at 1000 and moves only through Advance.
    CFakeTickClock ticks{1000};
    CDevMap map{"KT-400", "4.00"};
    CDeviceType type;
    std::unique_ptr<CDetectedDevice> device;
    // Computer time in seconds, returned by the device's clock lambda.
    CTime computerNow = 1'700'000'000;
};

}

TEST_F(ClockTaskTest, SynchronizationWritesZoneHoursDaylightSavingAndTheComputerClock)
{
    struct Case {
        const char* zone;
        std::int32_t timeZone;
        std::int32_t dst;
        Bytes zoneBytes;
        Bytes dstBytes;
    };
    // Zone and daylight-saving bytes are little-endian and sized by the chosen variable: -3 takes
    // 0xFD 0xFF in 2 bytes, and -10 in the unsigned 1-byte variable is still written as 0xF6.
    // Kathmandu's +5:45 gives 5.
    const Case cases[] = {
        {kMoscowLike, kZone1, kDst1, {3}, {1}},
        // UTC-3:30 with summer time: truncated toward zero, sign-extended.
        {"America/St_Johns", kZone2, kDst2, {0xFD, 0xFF}, {1, 0}},
        {"<-0330>3:30", kZone4, kDst4, {0xFD, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}},
        {"<-10>10", kZone1Unsigned, kDst1, {0xF6}, {0}},
        {"Asia/Kathmandu", kZone1, kDst1, {5}, {0}},
        // Summer time in January: the standard offset is July's.
        {"Australia/Sydney", kZone1, kDst1, {10}, {1}},
        // Summer time ahead of standard time whatever way the zone data words Irish winter time.
        {"Europe/Dublin", kZone1, kDst1, {0}, {1}},
        {"UTC", kZone1, kDst1, {0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // The zone applies only while `zone` lives, so each case's local time comes from its own
        // zone.
        const ScopedTimeZone zone(c.zone);
        // Only the zone and daylight-saving roles change; the other roles keep their working
        // defaults from Roles.
        SetRoles({.timeZone = c.timeZone, .dst = c.dst});
        // Filling with 0xAA first means a write shorter than the variable leaves visible bytes and
        // fails the comparison.
        FillRoleVariables();
        const CTime before = std::time(nullptr);

        auto task = Run(kSynchronizeTime);

        const CTime after = std::time(nullptr);
        ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
        EXPECT_EQ(c.zoneBytes, Value(c.timeZone == kZone1         ? "Zone1"
                                     : c.timeZone == kZone1Unsigned ? "Zone1U"
                                     : c.timeZone == kZone2         ? "Zone2"
                                                                    : "Zone4"));
        EXPECT_EQ(c.dstBytes, Value(c.dst == kDst1 ? "Dst1" : c.dst == kDst2 ? "Dst2" : "Dst4"));
        const std::int64_t written = TotalHalfSeconds(WithLogger([](CEmuClockLogger& l) { return l.GetClock(); }));
        // The written clock must lie between the local times taken just before and just after the
        // task, converted with the same zone.
        EXPECT_GE(written, TotalHalfSeconds(LocalTimeToDevDateTime(before)));
        EXPECT_LE(written, TotalHalfSeconds(LocalTimeToDevDateTime(after)));
        // The clock counts half-seconds, so an even total means the task wrote whole seconds.
        EXPECT_EQ(0, written % 2) << "whole seconds";
        // Synchronisation sets the reading time equal to the device time, so the estimate below
        // starts with no offset.
        EXPECT_EQ(device->m_readingTime, device->m_deviceTime);
    }
    computerNow += 3600;
    // With the pair equal, moving the computer clock by an hour moves GetDeviceTime by the same
    // hour.
    EXPECT_EQ(computerNow, device->GetDeviceTime()) << "the estimate follows the computer's clock";
    EXPECT_EQ(std::size(cases), Logged(L"INFO", L"Synchronizing time of the data logger #SN-2024..."));
    EXPECT_EQ(std::size(cases), Logged(L"INFO", L"Time synchronization was successful"));
    // The emulator saw no frame it could not serve.
    EXPECT_TRUE(line.emulator.Unexpected().empty());
}

TEST_F(ClockTaskTest, ReadTimeSeesTheClockWrittenAndRunningOn)
{
    const ScopedTimeZone zone("UTC");
    SetRoles({});
    const CTime before = std::time(nullptr);
    // The first synchronisation writes the computer's real time; before and after bound it for the
    // checks below.
    ASSERT_EQ(CExchangeTask::kResultSuccess, Run(kSynchronizeTime)->m_result);
    const CTime after = std::time(nullptr);

    // 90.5 s pass on the logger's clock and 7 s on the computer's, so the read must show the
    // logger's own progress and record the computer's time separately.
    Advance(90'500);
    computerNow += 7;
    auto task = Run(kReadTime);

    ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
    // The device time is 90 s past the synchronised bounds; the extra half-second is dropped.
    EXPECT_GE(device->m_deviceTime, before + 90);
    EXPECT_LE(device->m_deviceTime, after + 90);
    EXPECT_EQ(computerNow, device->m_readingTime);

    // A known clock, read with its trailing half-second dropped and logged as the local "%c" text.
    const CTime known = 1'709'294'400;  // 1 March 2024 12:00:00 UTC
    // The clock is set under the emulator's lock, as Advance is, because the line thread reads it.
    WithLogger([&](CEmuClockLogger& logger) { logger.SetClock(LocalTimeToDevDateTime(known)); });
    Advance(90'500);
    ASSERT_EQ(CExchangeTask::kResultSuccess, Run(kReadTime)->m_result);
    EXPECT_EQ(known + 90, device->m_deviceTime);
    // 12:00:00 plus 90.5 s reads as 12:01:30, and "%c" under UTC prints it in this form.
    EXPECT_EQ(1u, Logged(L"INFO", L"Time read successfully: Fri Mar  1 12:01:30 2024"));
    // Both read tasks log their start line.
    EXPECT_EQ(2u, Logged(L"INFO", L"Reading time of the data logger #SN-2024..."));
}

TEST_F(ClockTaskTest, SynchronizationFailuresSayWhyAndWriteOnlyWhatCameBefore)
{
    struct Case {
        const char* name;
        Roles roles;
        bool withInfo;
        std::wstring error;
        bool logged;
        std::size_t writes;
    };
    // Synchronisation writes the zone, then daylight saving, then the clock, so `writes` shows how
    // far each case got: 0 stops at or before the zone, 1 after the zone, and 2 before the clock.
    // Without time-zone support only the clock is written, which is 1. The two unsupported-type
    // errors are not logged at ERROR.
    const Case cases[] = {
        {"no extended information", {}, false, kNoTypeInfo, true, 0},
        {"daylight-saving variable not assigned", {.dst = 0}, true,
         L"Variable 'Automatic transition to summer time' is not assigned for device type [KT-400/4.00].", true, 0},
        {"time-zone variable not in the type", {.timeZone = kNotInType}, true,
         L"Variable with the indentifier 99 (Time zone) is not found for device type [KT-400/4.00] in the database.",
         true, 0},
        {"float time zone", {.timeZone = kZoneFloat}, true, L"The type of variable 'Time zone' is not supported.",
         false, 0},
        {"float daylight saving", {.dst = kZoneFloat}, true,
         L"The type of variable 'Automatic transition to summer time' is not supported.", false, 1},
        {"time-zone variable the logger lacks", {.timeZone = kMissing}, true,
         L"Error while writing the variable 'Time zone': " + kUnknownVariable + L".", true, 0},
        {"no 6-byte clock", {.dateTime6ByteSupported = 0}, true,
         L"Device type [KT-400/4.00] do not support the data type 'Time'.", true, 2},
        {"clock not assigned", {.clock = 0}, true,
         L"Variable 'Time' is not assigned for device type [KT-400/4.00].", true, 2},
        {"clock of type 9", {.clock = kClock9}, true,
         L"Variable type 'Time' (Clock9) does not match the required type.", true, 2},
        {"clock the logger lacks", {.clock = kClockMissing}, true, L"Error while writing time: " + kUnknownVariable,
         true, 2},
        {"clock name not in the code page", {.clock = kClockCyrillicCjk}, true,
         L"Error converting a string from unicode to multibyte", true, 2},
        // Without time-zone support its variables are not even looked up.
        {"no time-zone support", {.timeZoneSupported = 0, .timeZone = kNotInType, .dst = 0}, true, L"", false, 1},
    };
    const ScopedTimeZone zone(kMoscowLike);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withInfo)
            SetRoles(c.roles);
        else
            type.DeleteTypeInfo();
        // Writes are counted before and after each run, because the logger's request record holds
        // every earlier case too.
        const std::size_t writesBefore = Requests(kWriteByElement);

        auto task = Run(kSynchronizeTime);

        // An empty expected error marks the one case that must succeed.
        EXPECT_EQ(c.error.empty() ? CExchangeTask::kResultSuccess : CExchangeTask::kResultFailed,
                  task->m_result);
        EXPECT_EQ(c.error, task->GetErrorText());
        if (!c.error.empty()) {
            EXPECT_EQ(c.logged ? 1u : 0u, Logged(L"ERROR", c.error));
        }
        EXPECT_EQ(c.writes, Requests(kWriteByElement) - writesBefore);
    }
    SetRoles({});
    // A task without a device type fails the same way as a type without extended information.
    auto untyped = Run(kSynchronizeTime, false);
    EXPECT_EQ(CExchangeTask::kResultFailed, untyped->m_result);
    EXPECT_EQ(kNoTypeInfo, untyped->GetErrorText());
    // The case without extended information and this untyped run do not log the start line, so one
    // fewer than the number of cases is logged.
    EXPECT_EQ(std::size(cases) - 1, Logged(L"INFO", L"Synchronizing time of the data logger #SN-2024..."))
        << "nothing is logged without a device type or its extended information";
    // The values come from the earlier cases that wrote before failing, under the Moscow-like
    // zone.
    EXPECT_EQ(Bytes{3}, Value("Zone1")) << "written before the later failures";
    EXPECT_EQ(Bytes{1}, Value("Dst1"));
}

TEST_F(ClockTaskTest, ReadTimeFailuresSayWhyAndKeepTheClockPair)
{
    struct Case {
        const char* name;
        Roles roles;
        std::wstring error;
        std::size_t reads;
    };
    // Only the type-9 clock costs a memory read; the other cases fail without any read request
    // being recorded.
    const Case cases[] = {
        {"no 6-byte clock", {.dateTime6ByteSupported = 0},
         L"Device type [KT-400/4.00] do not support the data type 'Time'.", 0},
        {"clock not in the type", {.clock = kNotInType},
         L"Variable with the indentifier 99 (Time) is not found for device type [KT-400/4.00] in the database.", 0},
        // The read happens before the type is checked.
        {"clock of type 9", {.clock = kClock9}, L"Variable type 'Time' (Clock9) does not match the required type.", 1},
        {"clock the logger lacks", {.clock = kClockMissing}, L"Error while reading time: " + kUnknownVariable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRoles(c.roles);
        const std::size_t readsBefore = Requests(kReadMemory);

        auto task = Run(kReadTime);

        EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
        EXPECT_EQ(c.error, task->GetErrorText());
        EXPECT_EQ(1u, Logged(L"ERROR", c.error));
        EXPECT_EQ(c.reads, Requests(kReadMemory) - readsBefore);
        // The fixture's device was never synchronised in this test, and each failed read leaves
        // its device time at 0.
        EXPECT_EQ(0, device->m_deviceTime);
    }

    SetRoles({});
    auto untyped = Run(kReadTime, false);
    EXPECT_EQ(CExchangeTask::kResultFailed, untyped->m_result);
    EXPECT_EQ(kNoTypeInfo, untyped->GetErrorText());
    // Every case logs the start line once; the untyped run does not.
    EXPECT_EQ(std::size(cases), Logged(L"INFO", L"Reading time of the data logger #SN-2024..."));
}
