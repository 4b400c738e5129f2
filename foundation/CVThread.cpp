// Starting a worker's run on its thread, asking it to stop and waiting for it; its failure ends only the worker.
#include "foundation/CVThread.h"

#include <cassert>
#include <system_error>

CVThread::~CVThread()
{
    StopAndWait();
}

bool CVThread::Start(void* parameter)
{
    if (!m_ended)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    // Set before the thread exists, so that a stop requested before it gets going is not lost.
    m_running = true;
    m_ended = false;
    try {
        m_thread = std::thread(&CVThread::ThreadProc, this, parameter);
    } catch (const std::system_error&) {
        m_running = false;
        m_ended = true;
        return false;
    }
    return true;
}

void CVThread::StopAndWait()
{
    m_running = false;
    if (!m_thread.joinable())
        return;
    assert(m_thread.get_id() != std::this_thread::get_id() && "a worker cannot wait for itself");
    m_thread.join();
}

void CVThread::ThreadProc(void* parameter)
{
    try {
        Run(parameter);
    } catch (...) {
        // A worker's failure ends only the worker.
    }
    m_running = false;
    m_ended = true;
}
