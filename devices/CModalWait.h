// The wait of a calling thread while an exchange worker runs.
#pragma once

class CWorkerEnd;

// Implemented by the application shell: on the user-interface thread it shows the wait cursor and runs a
// nested event loop that the worker's end wakes (CWorkerEnd::SetWakeUp, removed again before it returns);
// on any other thread it blocks in CWorkerEnd::Wait. It never spins.
class CModalWait
{
public:
    virtual ~CModalWait() = default;

    // Returns once `end` is signalled.
    virtual void WaitForWorker(CWorkerEnd& end) = 0;
};
