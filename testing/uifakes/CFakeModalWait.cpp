/*
 * Counts each wait, runs the optional hook, then blocks in end.Wait().
 */
#include "testing/uifakes/CFakeModalWait.h"

#include "devices/CWorkerEnd.h"

void CFakeModalWait::WaitForWorker(CWorkerEnd& end)
{
    ++m_waits;
    if (m_whileWaiting)
        m_whileWaiting();
    end.Wait();
}
