// The fault-signal and terminate handlers that write a guarded thread's crash log, installed while guards live.
#include "foundation/CThreadCrashGuard.h"

#include <atomic>
#include <exception>
#include <mutex>

#include <unistd.h>

namespace {

constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int FaultSignalCount = sizeof FaultSignals / sizeof FaultSignals[0];
constexpr std::size_t SignalStackBytes = 64 * 1024;

// The report of the innermost guard on this thread; null on unguarded threads.
thread_local const CCrashReport* t_report = nullptr;

// Process-wide handlers, installed while at least one guard lives. The previous ones are read by the
// handlers, which may run on any thread; they are written only while no guard (hence no handler) exists.
std::mutex g_installMutex;
int g_guardCount = 0;
struct sigaction g_previousActions[FaultSignalCount];
std::atomic<std::terminate_handler> g_previousTerminate{nullptr};

[[noreturn]] void EndProcess(const CCrashReport& report) noexcept
{
    report.WriteCrashLog();
    _exit(255);
}

void OnFault(int signalNumber, siginfo_t* info, void* context)
{
    if (const CCrashReport* report = t_report)
        EndProcess(*report);

    // An unguarded thread: hand the signal to whoever had it before.
    for (int i = 0; i < FaultSignalCount; ++i) {
        if (FaultSignals[i] != signalNumber)
            continue;
        const struct sigaction& previous = g_previousActions[i];
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(signalNumber, info, context);
            return;
        }
        if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signalNumber);
            return;
        }
    }
    // The default action ends the process; an ignored fault would only repeat for ever.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    raise(signalNumber);
}

void OnTerminate()
{
    if (const CCrashReport* report = t_report)
        EndProcess(*report);
    if (const std::terminate_handler previous = g_previousTerminate.load())
        previous();
    std::abort();
}

void InstallHandlers()
{
    std::lock_guard lock(g_installMutex);
    if (g_guardCount++ > 0)
        return;
    struct sigaction action{};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < FaultSignalCount; ++i)
        sigaction(FaultSignals[i], &action, &g_previousActions[i]);
    g_previousTerminate = std::set_terminate(OnTerminate);
}

void RemoveHandlers()
{
    std::lock_guard lock(g_installMutex);
    if (--g_guardCount > 0)
        return;
    std::set_terminate(g_previousTerminate.load());
    for (int i = 0; i < FaultSignalCount; ++i)
        sigaction(FaultSignals[i], &g_previousActions[i], nullptr);
}

}

CThreadCrashGuard::CThreadCrashGuard(std::wstring threadName)
    : m_threadName(std::move(threadName))
    , m_signalStack(std::make_unique<char[]>(SignalStackBytes))
{
    stack_t stack{};
    stack.ss_sp = m_signalStack.get();
    stack.ss_size = SignalStackBytes;
    sigaltstack(&stack, &m_previousSignalStack);

    InstallHandlers();
    m_outerReport = t_report;
    t_report = &m_report;
}

CThreadCrashGuard::~CThreadCrashGuard()
{
    t_report = m_outerReport;
    RemoveHandlers();
    sigaltstack(&m_previousSignalStack, nullptr);
}
