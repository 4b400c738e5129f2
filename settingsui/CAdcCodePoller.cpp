// Reading the logger's ADC code through an exchange tool on a thread of its own, about once a second, runs numbered.
#include "settingsui/CAdcCodePoller.h"

#include "devices/CApplicationServices.h"
#include "devices/CDeviceExchangeTool.h"
#include "devices/CModalWait.h"
#include "devices/CUserInterface.h"
#include "foundation/ResourceStrings.h"

#include <chrono>

namespace {

constexpr std::uint8_t kTaskReadAdcCode = 146;
constexpr std::uint32_t IDS_POLL_FAILED = 48113;
constexpr std::uint32_t IDS_NOT_READ = 48115;
constexpr std::chrono::milliseconds kPollInterval{1000};

}

// m_task is built once and reused by every poll, and PollOnce resets it each time.
CAdcCodePoller::CAdcCodePoller(CDetectedDevice* device, QObject* parent)
    : QObject(parent), m_device(device), m_task(device, kTaskReadAdcCode, false)
{
}

// There is no modal wait here: the destructor blocks until the thread finishes any poll in
// progress.
CAdcCodePoller::~CAdcCodePoller()
{
    RequestStop();
    Join();
}

// Stopping the previous run first keeps at most one thread running. The returned run number
// travels with every signal, so receivers can tell this run's signals from an earlier run's.
std::uint32_t CAdcCodePoller::Start(bool poll)
{
    Stop();
    {
        const std::lock_guard lock(m_mutex);
        m_stop = false;
        ++m_run;
    }
    // Reset before the new thread starts, so Stop waits for this run's end and not a signal left
    // over from the last one.
    m_end.Reset();
    const std::uint32_t run = m_run;
    m_thread = std::thread([this, run, poll] {
        Run(run, poll);
        m_end.Signal();
    });
    return run;
}

void CAdcCodePoller::RequestStop()
{
    {
        const std::lock_guard lock(m_mutex);
        // The flag is set under the mutex, so the wait's predicate cannot miss it between its
        // check and its sleep.
        m_stop = true;
    }
    m_wake.notify_all();
}

void CAdcCodePoller::Stop()
{
    if (!m_thread.joinable())
        return;
    RequestStop();
    // The worker's end is awaited through the modal wait, so Join only collects a thread that has
    // already finished.
    CUserInterface::ModalWait().WaitForWorker(m_end);
    Join();
}

void CAdcCodePoller::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

// With poll false, the thread only waits to be stopped. The lock is released around PollOnce, so
// RequestStop isn't blocked for a whole exchange. A stop during a poll takes effect at the next
// wait.
void CAdcCodePoller::Run(std::uint32_t run, bool poll)
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (poll) {
            lock.unlock();
            PollOnce(run);
            lock.lock();
        }
        m_wake.wait_for(lock, kPollInterval, [this] { return m_stop; });
    }
}

void CAdcCodePoller::PollOnce(std::uint32_t run)
{
    // Resetting state, result and error text makes the outcome reflect this poll alone.
    m_task.m_state = CExchangeTask::kStateNew;
    m_task.m_result = CExchangeTask::kResultNone;
    m_task.SetErrorText(L"");
    {
        CDeviceExchangeTool tool(CUserInterface::Application().GetProgramLog());
        tool.AddTask(m_task);
        // Off the user-interface thread this waits for the tool's worker alone.
        tool.RunModal();
    }
    if (m_task.m_result == CExchangeTask::kResultSuccess) {
        emit CodeRead(run, m_task.m_floatValue);
        return;
    }
    // An empty error text falls back to IDS_NOT_READ, and either reason is formatted into
    // IDS_POLL_FAILED.
    std::wstring reason = m_task.GetErrorText();
    if (reason.empty())
        reason = LoadResourceString(IDS_NOT_READ);
    emit PollFailed(run, QString::fromStdWString(FormatResourceString(IDS_POLL_FAILED, reason)));
}
