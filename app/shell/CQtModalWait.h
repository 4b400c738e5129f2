// The modal wait of the user interface while an exchange worker runs.
#pragma once

#include "devices/CModalWait.h"

// On the user-interface thread: holds the busy state and runs a nested event loop until the worker's end, which
// wakes it through a queued call; a worker that ended before the wait starts returns at once, and no wake-up
// reaches a loop that has returned. On any other thread it blocks in CWorkerEnd::Wait. Never polls. Needs the
// QApplication for its whole life.
class CQtModalWait : public CModalWait
{
public:
    void WaitForWorker(CWorkerEnd& end) override;
};
