// Stopping a worker on a joining thread while the user interface waits modally for its end.
#include "app/shell/CWorkerWaiter.h"

#include "app/shell/WorkerStart.h"
#include "devices/CModalWait.h"
#include "devices/CUserInterface.h"
#include "foundation/CVThread.h"

CWorkerWaiter::CWorkerWaiter(CVThread& worker)
{
    // Without a thread for the join, the caller blocks here instead of in the wait.
    StartWorkerOrRunHere(m_joiner, [this, &worker] {
        worker.StopAndWait();
        m_end.Signal();
    });
}

CWorkerWaiter::~CWorkerWaiter()
{
    if (m_joiner.joinable())
        m_joiner.join();
}

void CWorkerWaiter::Wait()
{
    CUserInterface::ModalWait().WaitForWorker(m_end);
    if (m_joiner.joinable())
        m_joiner.join();
}

void CWorkerWaiter::WaitFor(CVThread& worker)
{
    CWorkerWaiter waiter(worker);
    waiter.Wait();
}
