// Base for a worker that runs one operation on its own thread until its owner asks it to stop.
#pragma once

#include <atomic>
#include <thread>

// The subclass supplies Run, which polls m_running and returns soon after it turns false. The owner
// calls Start and StopAndWait from one thread. A subclass calls StopAndWait in its own destructor,
// so that Run never outlives the subclass's members; the base destructor only backs that up.
class CVThread
{
public:
    CVThread() = default;
    CVThread(const CVThread&) = delete;
    CVThread& operator=(const CVThread&) = delete;
    virtual ~CVThread();

    // Starts Run(parameter) on a new thread. False when the previous run has not ended yet or the
    // system cannot make a thread.
    bool Start(void* parameter = nullptr);

    // Clears the running flag and waits, without time-out, until Run has returned. Returns at once
    // when no thread was started or it has already ended.
    void StopAndWait();

    // Clears the running flag without waiting: asks a worker to stop, as an owner polling it does.
    void RequestStop() { m_running = false; }
    // The running flag: set by Start, cleared when Run returns or a stop was asked for.
    bool IsRunning() const { return m_running; }
    // True from Start until Run has returned (the worker's thread is still registered).
    bool IsAlive() const { return !m_ended; }

protected:
    virtual void Run(void* parameter) = 0;

    // True from Start until Run returns; the owner clears it to ask for the stop.
    std::atomic<bool> m_running{false};

private:
    void ThreadProc(void* parameter);

    std::atomic<bool> m_ended{true};
    std::thread m_thread;
};
