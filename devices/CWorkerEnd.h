// The end of a worker's run, as a signal another thread can block on or be woken by.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

// The worker signals once at the very end of its run; the waiting thread either blocks in Wait or
// installs a wake-up (a nested event loop's quit) and checks IsSignalled before it starts waiting, so a
// worker that ends before the wait starts is never missed. Any thread may call any member.
class CWorkerEnd
{
public:
    CWorkerEnd() = default;
    CWorkerEnd(const CWorkerEnd&) = delete;
    CWorkerEnd& operator=(const CWorkerEnd&) = delete;

    // Back to "not ended", before the worker starts; drops the wake-up.
    void Reset();
    // Marks the end, wakes every thread in Wait and runs the wake-up on the calling thread.
    void Signal();
    bool IsSignalled() const;
    // Blocks, without spinning, until Signal.
    void Wait();
    // Runs `wakeUp` on Signal, or at once when the end was already signalled; an empty function removes
    // it. The wake-up must be cheap and must not call back into this object.
    void SetWakeUp(std::function<void()> wakeUp);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_signalled = false;
    std::function<void()> m_wakeUp;
};
