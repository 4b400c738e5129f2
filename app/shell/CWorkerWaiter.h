// The wait of the user interface for a started worker that has no end signal of its own.
#pragma once

#include "devices/CWorkerEnd.h"

#include <thread>

class CVThread;

// Joins a started CVThread worker on a thread of its own (CVThread::StopAndWait: the stop request is set,
// then the worker is joined) and signals End() once the worker has ended. Wait blocks the caller through the
// shell's modal wait: on the user-interface thread under the busy state in a nested event loop, so the window
// repaints and boxes asked by the worker are answered; elsewhere it simply blocks. Never polls. The worker
// must outlive this object, and its owner must not call StopAndWait until Wait (or the destructor) returned.
// Made and used on one thread.
class CWorkerWaiter
{
public:
    // Starts joining `worker`; a worker that has already ended (or was never started) is joined at once.
    explicit CWorkerWaiter(CVThread& worker);
    // Blocks until the worker has ended, when Wait has not already done so.
    ~CWorkerWaiter();
    CWorkerWaiter(const CWorkerWaiter&) = delete;
    CWorkerWaiter& operator=(const CWorkerWaiter&) = delete;

    // Returns once the worker has ended and been joined.
    void Wait();
    // Signalled once the worker has ended.
    const CWorkerEnd& End() const { return m_end; }

    // CWorkerWaiter(worker).Wait().
    static void WaitFor(CVThread& worker);

private:
    CWorkerEnd m_end;
    std::thread m_joiner;
};
