// Signalling, waiting for and resetting a worker's end, and the wake-up called once it is signalled.
#include "devices/CWorkerEnd.h"

#include <utility>

void CWorkerEnd::Reset()
{
    std::lock_guard lock(m_mutex);
    m_signalled = false;
    m_wakeUp = nullptr;
}

void CWorkerEnd::Signal()
{
    // The wake-up is copied under the lock and, like notify_all, run after the lock is released,
    // so it never runs holding m_mutex.
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
        wakeUp = m_wakeUp;
    }
    m_ended.notify_all();
    if (wakeUp)
        wakeUp();
}

bool CWorkerEnd::IsSignalled() const
{
    std::lock_guard lock(m_mutex);
    return m_signalled;
}

void CWorkerEnd::Wait()
{
    std::unique_lock lock(m_mutex);
    // The predicate makes a Wait after Signal return at once and ignores spurious wake-ups.
    m_ended.wait(lock, [this] { return m_signalled; });
}

void CWorkerEnd::SetWakeUp(std::function<void()> wakeUp)
{
    bool runNow = false;
    {
        std::lock_guard lock(m_mutex);
        m_wakeUp = std::move(wakeUp);
        // Covers a worker that ended before the wake-up was installed; the call is made outside
        // the lock.
        runNow = m_signalled && m_wakeUp;
        if (runNow)
            wakeUp = m_wakeUp;
    }
    if (runNow)
        wakeUp();
}
