// Base for a thread that is made suspended and started by its owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// The subclass's constructor completes before Run can start: the thread starts at the first Resume.
// The subclass tells Run to stop (its own signal) and calls Join in its own destructor; the base
// destructor joins as well but cannot stop Run. Resume, SetPriority and Join are for the owner's thread
// (SetPriority also for the worker itself); the state queries may come from any thread.
class CThread
{
public:
    CThread() = default;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    virtual ~CThread();

    // Starts the thread when it is suspended. True when it is no longer suspended; false when the system
    // cannot make a thread (it stays suspended and the running flag drops until a later Resume succeeds).
    bool Resume();
    bool IsSuspended() const;

    // True from construction until Run has returned.
    bool IsRunning() const;

    // Run's result, or 1 when Run threw; meaningful once IsRunning is false after a Resume.
    std::uint32_t ExitCode() const;

    // Windows priority values: -15 idle, -2 lowest, -1 below normal, 0 normal, 1 above normal,
    // 2 highest, 15 time critical; applied as the thread's nice value. False before the thread runs,
    // for any other value, or when the system refuses (raising priority needs privileges).
    bool SetPriority(int priority);

    // Waits until Run has returned; at once when the thread never started or has been joined.
    void Join();

protected:
    virtual std::uint32_t Run();

private:
    void ThreadMain();

    std::atomic<int> m_suspendCount{1};
    std::atomic<bool> m_running{true};
    std::atomic<std::uint32_t> m_exitCode{0};
    // Kernel thread id once the thread runs, 0 before.
    std::atomic<int> m_threadId{0};
    std::thread m_thread;
};
