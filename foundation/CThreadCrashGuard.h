// Makes a fatal fault or an unhandled exception on the calling thread leave a crash log before the process ends.
#pragma once

#include "foundation/CCrashReport.h"

#include <memory>
#include <string>

#include <signal.h>

// Made as a local at the top of a thread's body and destroyed on the same thread. While it lives, a
// SIGSEGV, SIGBUS, SIGFPE or SIGILL raised by this thread, or std::terminate called on it, writes the
// crash log (CCrashReport) and ends the process at once with status 255, without exit handlers or
// destructors. The fault handler runs on the guard's own alternate stack, so a stack overflow is caught
// too. Other threads keep their behaviour: their faults and terminates go to the handlers that were in
// place before the first guard, which are put back when the last guard goes.
class CThreadCrashGuard
{
public:
    explicit CThreadCrashGuard(std::wstring threadName);
    ~CThreadCrashGuard();
    CThreadCrashGuard(const CThreadCrashGuard&) = delete;
    CThreadCrashGuard& operator=(const CThreadCrashGuard&) = delete;

    const std::wstring& ThreadName() const { return m_threadName; }

private:
    const std::wstring m_threadName;
    const CCrashReport m_report;
    const CCrashReport* m_outerReport = nullptr;
    std::unique_ptr<char[]> m_signalStack;
    stack_t m_previousSignalStack{};
};
