// Starting the suspended thread, its priority as a nice value, joining it and keeping its exit code.
#include "foundation/CThread.h"

#include <cassert>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

namespace {

bool NiceValue(int priority, int& nice)
{
    switch (priority) {
    case -15: nice = 19; return true;
    case -2: nice = 10; return true;
    case -1: nice = 5; return true;
    case 0: nice = 0; return true;
    case 1: nice = -5; return true;
    case 2: nice = -10; return true;
    case 15: nice = -20; return true;
    default: return false;
    }
}

}

CThread::~CThread()
{
    Join();
}

bool CThread::Resume()
{
    if (m_suspendCount == 0)
        return true;
    // Raised again in case an earlier attempt failed and dropped it.
    m_running = true;
    try {
        m_thread = std::thread(&CThread::ThreadMain, this);
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    m_suspendCount = 0;
    return true;
}

bool CThread::IsSuspended() const
{
    return m_suspendCount != 0;
}

bool CThread::IsRunning() const
{
    return m_running;
}

std::uint32_t CThread::ExitCode() const
{
    return m_exitCode;
}

bool CThread::SetPriority(int priority)
{
    int nice = 0;
    const int threadId = m_threadId;
    if (threadId == 0 || !NiceValue(priority, nice))
        return false;
    // On Linux the nice value of a kernel thread id applies to that thread alone.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

void CThread::Join()
{
    if (!m_thread.joinable())
        return;
    assert(m_thread.get_id() != std::this_thread::get_id() && "a thread cannot wait for itself");
    m_thread.join();
}

std::uint32_t CThread::Run()
{
    return 0;
}

void CThread::ThreadMain()
{
    m_threadId = static_cast<int>(gettid());
    std::uint32_t result = 1;
    try {
        result = Run();
    } catch (...) {
        // Exit code 1 reports the failure to the owner.
    }
    m_exitCode = result;
    m_threadId = 0;
    m_running = false;
}
