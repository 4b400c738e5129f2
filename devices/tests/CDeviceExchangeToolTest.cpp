// The exchange tool's queue, port handling, failure reporting and wait, over pseudo-terminals.
#include "devices/CDeviceExchangeTool.h"

#include "devices/tests/ExchangeTestSupport.h"
#include "foundation/CSmartTempBuffer.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace exchange_test;

namespace {

// Each test gets a fresh ProgramFolder and fake user interface; the fake's application supplies
// the program log given to each tool, and its modal wait counts the waits RunModal makes.
class CDeviceExchangeToolTest : public ::testing::Test
{
protected:
    // Tools built with this log write their failure lines into the fake application, where tests
    // read them back through ProgramLogLines and CountProgramLog.
    CLogger* ProgramLog() { return ui.application.GetProgramLog(); }

    ProgramFolder folder;
    CFakeUserInterface ui;
};

// A task that counts its deletion.
class CountedTask : public CExchangeTask
{
public:
    // Forwards the task arguments unchanged and keeps a reference to the caller's counter, so that
    // counter must outlive the task.
    CountedTask(CDetectedDevice* device, std::uint8_t type, bool deleteWithTool, int& deleted)
        : CExchangeTask(device, type, deleteWithTool), m_deleted(deleted)
    {
    }
    // Counting in the destructor lets a test see whether, and when, the tool deleted a task it was
    // given.
    ~CountedTask() override { ++m_deleted; }

private:
    int& m_deleted;
};

}

// With an empty queue RunModal still passes through one modal wait and logs the completion line
// once, while no task line appears and nothing reaches the program log, so an empty run does not
// count as a failure.
TEST_F(CDeviceExchangeToolTest, EmptyQueueRunsNothingAndLogsCompletion)
{
    LineRecorder own;
    CDeviceExchangeTool tool(ProgramLog());
    own.Attach(tool.GetLogger());

    tool.RunModal();

    EXPECT_EQ(1, ui.modalWait.WaitCount());
    EXPECT_EQ(1u, own.Count(L"Task completed"));
    EXPECT_EQ(0u, own.Count(L"Perfoming the task"));
    EXPECT_TRUE(ui.application.ProgramLogLines().empty());
}

TEST_F(CDeviceExchangeToolTest, KeepsThePortForTasksOnItAndReopensForAnotherPort)
{
    // Two pseudo-terminals, so the test can watch the tool move from one port to the other.
    EmulatedLine first;
    EmulatedLine second;
    auto onFirst = MakeDevice(first.Path(), 1);
    auto onSecond = MakeDevice(second.Path(), 1);

    // Which port the tool holds just before each task starts and after the run, seen from the worker.
    std::vector<std::pair<bool, bool>> held;
    CDeviceExchangeTool tool(ProgramLog());
    CExchangeTask* tasks[] = {tool.AddTask(std::make_unique<CExchangeTask>(onFirst.get(), 0, true)),
                              tool.AddTask(std::make_unique<CExchangeTask>(onFirst.get(), 0, true)),
                              tool.AddTask(std::make_unique<CExchangeTask>(onSecond.get(), 0, true)),
                              tool.AddTask(std::make_unique<CExchangeTask>(onFirst.get(), 0, true))};
    // Fires for the four task lines and the final completion line, so five pairs are recorded.
    tool.GetLogger().SetCallback([&](std::wstring text) {
        if (text.find(L"Perfoming the task") != std::wstring::npos || text.find(L"Task completed") != std::wstring::npos)
            held.emplace_back(IsPortBusy(first.Path()), IsPortBusy(second.Path()));
    });

    tool.RunModal();

    // Before task 1 no port is open; tasks 2 and 3 start with the first port still held, so the
    // switch to the second port comes after a task's line is logged; task 4 starts with the second
    // held, and by the completion line both are closed.
    const std::vector<std::pair<bool, bool>> expected{
        {false, false}, {true, false}, {true, false}, {false, true}, {false, false}};
    EXPECT_EQ(expected, held);
    // Ids count from 1 in queue order; type 0 still fails on its parameters after the port has
    // opened.
    for (int id = 1; CExchangeTask* task : tasks) {
        EXPECT_EQ(id++, task->m_id);
        EXPECT_EQ(CExchangeTask::kStateFinished, task->m_state);
        EXPECT_EQ(L"Error in parameters. Task type is not specified.", task->GetErrorText());
    }
}

// A task with a null device fails on its own, with its reason, and does not stop the queue: the
// next task still runs and fails for its unsupported type 50.
TEST_F(CDeviceExchangeToolTest, TaskWithoutDeviceFailsWithTheReasonAndTheNextOneRuns)
{
    EmulatedLine line;
    auto device = MakeDevice(line.Path(), 1);
    CDeviceExchangeTool tool(ProgramLog());
    CExchangeTask* orphan = tool.AddTask(std::make_unique<CExchangeTask>(nullptr, 16, true));
    CExchangeTask* next = tool.AddTask(std::make_unique<CExchangeTask>(device.get(), 50, true));

    tool.RunModal();

    EXPECT_EQ(CExchangeTask::kStateFinished, orphan->m_state);
    EXPECT_EQ(CExchangeTask::kResultFailed, orphan->m_result);
    EXPECT_EQ(L"The task names no data logger", orphan->GetErrorText());
    EXPECT_EQ(CExchangeTask::kResultFailed, next->m_result);
    EXPECT_EQ(L"Task type is not supported.", next->GetErrorText());
}

TEST_F(CDeviceExchangeToolTest, TaskTypesWithoutHandlerFailAfterThePortOpened)
{
    EmulatedLine line;
    auto device = MakeDevice(line.Path(), 1);
    const struct {
        std::uint8_t type;
        const wchar_t* error;
    } cases[] = {
        {0, L"Error in parameters. Task type is not specified."},
        {18, L"Task type is not supported."},
        {50, L"Task type is not supported."},
        {99, L"Task type is not supported."},
        {114, L"Task type is not supported."},
        {119, L"Task type is not supported."},
        {132, L"Task type is not supported."},
        {139, L"Task type is not supported."},
        {148, L"Task type is not supported."},
        {255, L"Task type is not supported."},
    };
    CDeviceExchangeTool tool(ProgramLog());
    std::vector<CExchangeTask*> tasks;
    // Every task goes to one device, so the port stays open across the whole table.
    for (const auto& c : cases)
        tasks.push_back(tool.AddTask(std::make_unique<CExchangeTask>(device.get(), c.type, true)));

    tool.RunModal();

    for (std::size_t i = 0; i < tasks.size(); ++i) {
        SCOPED_TRACE("type " + std::to_string(cases[i].type));
        EXPECT_EQ(CExchangeTask::kStateFinished, tasks[i]->m_state);
        EXPECT_EQ(CExchangeTask::kResultFailed, tasks[i]->m_result);
        EXPECT_EQ(cases[i].error, tasks[i]->GetErrorText());
    }
    // Each failure's line carries the port.
    EXPECT_EQ(1u, ui.application.CountProgramLog(line.Path() + L": Error in parameters. Task type is not specified."));
    EXPECT_EQ(9u, ui.application.CountProgramLog(line.Path() + L": Task type is not supported."));
    // Zero bytes received shows that these types fail before any request goes out on the line.
    EXPECT_EQ(0u, line.line.ReceivedByteCount());
}

TEST_F(CDeviceExchangeToolTest, PortThatDoesNotExistFailsWithItsName)
{
    // A path that cannot exist, so the open fails before any byte is written.
    const std::wstring missing = L"/dev/kelvaro-no-such-port";
    auto device = MakeDevice(missing, 1);
    CDeviceExchangeTool tool(ProgramLog());
    CExchangeTask* task = tool.AddTask(std::make_unique<CExchangeTask>(device.get(), 0, true));

    tool.RunModal();

    EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
    EXPECT_EQ(L"Unable to open port " + missing, task->GetErrorText());
    const std::vector<std::wstring> lines = ui.application.ProgramLogLines();
    ASSERT_EQ(1u, lines.size());
    // The program log line carries the error marker, then the port, then the task's error text,
    // which names the port again.
    EXPECT_NE(std::wstring::npos, lines[0].find(L"  ERROR: " + missing + L": Unable to open port " + missing));
}

// Regression: two workers must never share one line, so a port another tool holds refuses the open.
TEST_F(CDeviceExchangeToolTest, PortHeldByAnotherOpenerFailsWithThePortsError)
{
    EmulatedLine line;
    auto device = MakeDevice(line.Path(), 1);
    // Opened first and held for the whole test, so the tool's own open of the same line must be
    // refused.
    CSerialPort holder;
    holder.Open(line.Path(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);

    CDeviceExchangeTool tool(ProgramLog());
    CExchangeTask* task = tool.AddTask(std::make_unique<CExchangeTask>(device.get(), 16, true));
    tool.RunModal();

    EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
    // The error text is this prefix followed by the port's own message; the next check requires
    // that message to name the path again.
    const std::wstring prefix = L"Error when trying to open port " + line.Path() + L": ";
    ASSERT_EQ(prefix, task->GetErrorText().substr(0, prefix.size()));
    EXPECT_NE(std::wstring::npos, task->GetErrorText().find(line.Path(), prefix.size()))
        << "the port's own error text follows: " << task->GetErrorText();
    EXPECT_EQ(1u, ui.application.CountProgramLog(line.Path() + L": " + task->GetErrorText()));
    EXPECT_EQ(0u, line.line.ReceivedByteCount());
}

// Requesting a stop while task #1 starts still lets that task finish; tasks 2 and 3 stay new with
// no result, and the port is released.
TEST_F(CDeviceExchangeToolTest, ClearingTheRunFlagLeavesTheRemainingTasksNew)
{
    EmulatedLine line;
    auto device = MakeDevice(line.Path(), 1);
    CDeviceExchangeTool tool(ProgramLog());
    CExchangeTask* tasks[] = {tool.AddTask(std::make_unique<CExchangeTask>(device.get(), 0, true)),
                              tool.AddTask(std::make_unique<CExchangeTask>(device.get(), 0, true)),
                              tool.AddTask(std::make_unique<CExchangeTask>(device.get(), 0, true))};
    tool.GetLogger().SetCallback([&tool](std::wstring text) {
        if (text.find(L"Perfoming the task #1") != std::wstring::npos)
            tool.RequestStop();
    });

    tool.RunModal();

    EXPECT_EQ(CExchangeTask::kStateFinished, tasks[0]->m_state);
    for (CExchangeTask* task : {tasks[1], tasks[2]}) {
        EXPECT_EQ(CExchangeTask::kStateNew, task->m_state);
        EXPECT_EQ(CExchangeTask::kResultNone, task->m_result);
    }
    EXPECT_FALSE(IsPortBusy(line.Path()));
}

TEST_F(CDeviceExchangeToolTest, FinishedTasksAreSkipped)
{
    EmulatedLine line;
    auto device = MakeDevice(line.Path(), 1);
    CDeviceExchangeTool tool(ProgramLog());
    CExchangeTask* done = tool.AddTask(std::make_unique<CExchangeTask>(device.get(), 0, true));
    // Pre-marking the task finished with success shows RunModal skips it: its result stays and no
    // error text is set.
    done->m_state = CExchangeTask::kStateFinished;
    done->m_result = CExchangeTask::kResultSuccess;

    tool.RunModal();

    EXPECT_EQ(CExchangeTask::kResultSuccess, done->m_result);
    EXPECT_EQ(L"", done->GetErrorText());
}

TEST_F(CDeviceExchangeToolTest, TasksGivenAwayDieWithTheToolAndKeptOnesSurvive)
{
    EmulatedLine line;
    auto device = MakeDevice(line.Path(), 1);
    int deleted = 0;
    // Declared before the tool so it outlives it; passing false for deletion keeps it out of the
    // tool's ownership.
    CountedTask kept(device.get(), 146, false, deleted);
    {
        CDeviceExchangeTool tool(ProgramLog());
        tool.AddTask(std::make_unique<CountedTask>(device.get(), 0, true, deleted));
        // Added by reference rather than as a unique_ptr, so the tool runs it without owning it.
        tool.AddTask(kept);
        tool.RunModal();
        // Tasks the tool owns are deleted with the tool, not at the end of the run.
        EXPECT_EQ(0, deleted);
    }
    EXPECT_EQ(1, deleted);
    EXPECT_EQ(CExchangeTask::kStateFinished, kept.m_state);
    // The kept task still ran, as the second in the queue.
    EXPECT_EQ(2, kept.m_id);
}

TEST_F(CDeviceExchangeToolTest, VariableAccessByNameReportsTheBusResult)
{
    EmulatedLine line;
    // A memory card with the single variable Setpoint; the emulated device at address 4 answers
    // from the same map.
    CDevMap map("KT-300", "3.00");
    AddVar(map, "Setpoint", 2, 1, 0x200, CDevVar::kNoIndex);
    line.emulator.AddDevice(std::make_unique<CEmuVariableLogger>(4, Identity("KT-300", "3.00", 1), 0, map));
    auto device = MakeDevice(line.Path(), 4, L"KT-300", L"3.00", 1);

    // Variable access is the handlers' service: it runs on the worker, here between the two tasks.
    CExchangeTask probe(device.get(), 0, false);
    // Both flags start true, so a false after the run proves each call returned false.
    bool readUnknown = true;
    bool writeUnanswered = true;
    std::wstring readError;
    CDeviceExchangeTool tool(ProgramLog());
    // The tool's mapper needs the card, or the name lookup could not find Setpoint.
    tool.GetDevMapper().AddDevMap(map);
    // Shortens the wait for the reply that the Silence fault suppresses.
    tool.GetBus().SetReplyTimeout(200);
    tool.AddTask(std::make_unique<CExchangeTask>(device.get(), 0, true));
    tool.AddTask(std::make_unique<CExchangeTask>(device.get(), 0, true));
    tool.GetLogger().SetCallback([&](std::wstring text) {
        // Acts only at task #2's line, so the calls run on the worker with the port open.
        if (text.find(L"Perfoming the task #2") == std::wstring::npos)
            return;
        CSmartTempBuffer buffer(2);
        // Humidity is not on the card, so the read fails on the name with its own message before
        // the bus is used.
        readUnknown = tool.ReadVariableByName(probe, L"Humidity", 2, 1, buffer);
        readError = probe.GetErrorText();
        // The device stays silent for the next request, so the write that follows gets no
        // response.
        line.emulator.QueueFault(CEmuFault::Silence());
        writeUnanswered = tool.WriteVariableByName(probe, L"Setpoint", 2, 1, buffer);
    });

    tool.RunModal();

    EXPECT_FALSE(readUnknown);
    EXPECT_EQ(L"There is no variable 'Humidity' in the memory card of data logger [KT-300/3.00]", readError);
    EXPECT_FALSE(writeUnanswered);
    EXPECT_EQ(L"Error while reading: No response", probe.GetErrorText());
    // The bus failure also reaches the program log once, prefixed by the port.
    EXPECT_EQ(1u, ui.application.CountProgramLog(line.Path() + L": Error while reading: No response"));
}

TEST_F(CDeviceExchangeToolTest, VariableAccessWithoutMemoryCardSendsNothing)
{
    EmulatedLine line;
    // The device is made without a memory card, so any access by name has no map to look the
    // variable up in.
    auto device = MakeDevice(line.Path(), 4, L"KT-300", L"3.00", 1, false);
    CExchangeTask probe(device.get(), 0, false);
    bool read = true;
    CDeviceExchangeTool tool(ProgramLog());
    tool.AddTask(std::make_unique<CExchangeTask>(device.get(), 0, true));
    tool.GetLogger().SetCallback([&](std::wstring text) {
        if (text.find(L"Perfoming the task #1") == std::wstring::npos)
            return;
        CSmartTempBuffer buffer(2);
        read = tool.ReadVariableByName(probe, L"Setpoint", 2, 1, buffer);
    });

    tool.RunModal();

    EXPECT_FALSE(read);
    EXPECT_EQ(L"No memory card for device type [KT-300/3.00].", probe.GetErrorText());
    // No bytes reach the line: the missing card stops the read before any request.
    EXPECT_EQ(0u, line.line.ReceivedByteCount());
}

// RunModal hands the whole wait to the modal wait, once, while the worker still runs: the waiting thread blocks
// there until the worker's end instead of looking at the worker again and again.
TEST_F(CDeviceExchangeToolTest, TheWaitForARunningWorkerIsOneModalWait)
{
    // Holds the worker inside Run until the promise is set (at most one minute), so the worker is
    // still alive when the modal wait starts.
    class HeldTool : public CDeviceExchangeTool
    {
    public:
        explicit HeldTool(std::shared_future<void> release) : CDeviceExchangeTool(nullptr), m_release(release) {}
        // StopAndWait lets the worker, which reads m_release, end before this derived part is
        // destroyed.
        ~HeldTool() override { StopAndWait(); }

    protected:
        void Run(void* parameter) override
        {
            m_release.wait_for(std::chrono::minutes(1));
            CDeviceExchangeTool::Run(parameter);
        }

    private:
        std::shared_future<void> m_release;
    };

    std::promise<void> release;
    HeldTool tool(release.get_future().share());
    bool workerRanAtTheWait = false;
    // The worker goes on only once the wait has begun.
    ui.modalWait.SetWhileWaiting([&] {
        workerRanAtTheWait = tool.IsAlive();
        release.set_value();
    });

    tool.RunModal();

    // Exactly one modal wait covers the whole run, and afterwards the worker has ended.
    EXPECT_EQ(1, ui.modalWait.WaitCount());
    EXPECT_TRUE(workerRanAtTheWait);
    EXPECT_FALSE(tool.IsAlive());
}
