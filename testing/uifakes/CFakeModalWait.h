// The modal wait, blocking like the wait off the user-interface thread and counting its calls.
#pragma once

#include "devices/CModalWait.h"

#include <atomic>
#include <functional>

// A test may run something on the waiting thread while the worker runs (before the wait blocks).
class CFakeModalWait : public CModalWait
{
public:
    void WaitForWorker(CWorkerEnd& end) override;

    void SetWhileWaiting(std::function<void()> whileWaiting) { m_whileWaiting = std::move(whileWaiting); }
    int WaitCount() const { return m_waits; }

private:
    std::function<void()> m_whileWaiting;
    std::atomic<int> m_waits{0};
};
