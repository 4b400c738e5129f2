// Exchange tasks addressed at a port whose far end never goes quiet: they end within their time-outs and fail as
// they fail for a logger that keeps silent.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CDevArchRecordList.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/linestream/CStreamingLine.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

using namespace exchange_test;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kAddress = 5;
constexpr std::uint8_t kCheckIdentity = 16;
constexpr std::uint8_t kReadArchive = 6;
// Far above what a task's tries take; only a hang reaches it.
constexpr auto kHang = std::chrono::seconds(60);

struct Outcome {
    std::uint8_t result = CExchangeTask::kResultNone;
    std::wstring text;
    Clock::duration elapsed{};
};

// Runs one task of the type on a fresh tool with the usual reply time-out, on a thread of its own; a run still going
// after kHang fails the test and quiets the streaming line, when there is one, so that it ends.
Outcome RunTask(CFakeUserInterface& ui, const std::wstring& port, std::uint8_t type, CStreamingLine* stream)
{
    const std::unique_ptr<CDetectedDevice> device = MakeDevice(port, kAddress, L"EMULOGGER", L"1.00", 4);
    device->SetSerialNumber(L"SN-21");
    auto run = std::async(std::launch::async, [&ui, &device, type] {
        const auto start = Clock::now();
        CExchangeTask task(device.get(), type, false);
        task.m_intervalStart = 1700000000;
        task.m_intervalEnd = task.m_intervalStart + 3600;
        CDevArchRecordList records;
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        tool.SetArchiveRecordList(&records);
        tool.AddTask(task);
        tool.RunModal();
        return Outcome{task.m_result, task.GetErrorText(), Clock::now() - start};
    });
    if (run.wait_for(kHang) != std::future_status::ready) {
        ADD_FAILURE() << "the task was still running after " << kHang.count() << " s";
        if (stream != nullptr)
            stream->Quiet();
    }
    return run.get();
}

long long Milliseconds(Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

}  // namespace

// Reproduces an identity check that sent one request to a port whose far end kept writing, then waited as long as
// the stream lasted: the identity check and the archive read fail within their tries, with the texts a silent logger
// gets, never with success.
TEST(ExchangeOnAStreamingLine, TasksFailAsForASilentLogger)
{
    using Content = CLineStream::Content;
    ProgramFolder folder;
    CFakeUserInterface ui;
    EmulatedLine silent;
    const struct {
        const char* name;
        CLineStream::Options stream;
    } streams[] = {
        {"NMEA at 9,600 bit/s", {Content::Nmea, 960, false}},
        {"start bytes as fast as the terminal takes them", {Content::StartBytes, 0, false}},
    };
    for (const std::uint8_t type : {kCheckIdentity, kReadArchive}) {
        SCOPED_TRACE("task type " + std::to_string(type));
        const Outcome quiet = RunTask(ui, silent.Path(), type, nullptr);
        ASSERT_EQ(CExchangeTask::kResultFailed, quiet.result);
        std::cout << "task " << int{type} << " on a silent line: " << Milliseconds(quiet.elapsed) << " ms\n";
        for (const auto& s : streams) {
            SCOPED_TRACE(s.name);
            CStreamingLine stream(s.stream);
            const Outcome outcome = RunTask(ui, stream.SlavePathWide(), type, &stream);
            EXPECT_EQ(CExchangeTask::kResultFailed, outcome.result);
            EXPECT_EQ(quiet.text, outcome.text);
            EXPECT_GT(stream.ReceivedByteCount(), 0u);
            std::cout << "task " << int{type} << " on " << s.name << ": " << Milliseconds(outcome.elapsed) << " ms\n";
        }
    }
}
