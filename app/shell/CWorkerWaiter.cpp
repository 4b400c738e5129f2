#include "app/shell/CWorkerWaiter.h"

#include "devices/CModalWait.h"
#include "devices/CUserInterface.h"
#include "foundation/CVThread.h"

#include <system_error>

CWorkerWaiter::CWorkerWaiter(CVThread& worker)
{
    try {
        m_joiner = std::thread([this, &worker] {
            worker.StopAndWait();
            m_end.Signal();
        });
    } catch (const std::system_error&) {
        // No thread for the join: the caller blocks here instead of in the wait.
        worker.StopAndWait();
        m_end.Signal();
    }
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
