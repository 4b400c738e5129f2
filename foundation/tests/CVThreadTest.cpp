#include "foundation/CVThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// What a worker did, kept outside the worker so it can be read after the worker is gone.
struct Trace
{
    std::atomic<int> runs{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> left{false};
    std::atomic<void*> parameter{nullptr};
};

enum class Behaviour { LoopUntilStopped, ReturnAtOnce, Throw };

class Worker : public CVThread
{
public:
    Worker(Trace& trace, Behaviour behaviour)
        : m_trace(trace), m_behaviour(behaviour)
    {
    }
    ~Worker() override { StopAndWait(); }

private:
    void Run(void* parameter) override
    {
        m_trace.parameter = parameter;
        ++m_trace.runs;
        m_trace.inside = true;
        if (m_behaviour == Behaviour::Throw)
            throw std::runtime_error("worker failed");
        while (m_behaviour == Behaviour::LoopUntilStopped && m_running)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_trace.inside = false;
        m_trace.left = true;
    }

    Trace& m_trace;
    const Behaviour m_behaviour;
};

// Waits until `condition` holds, for a minute at most; returns whether it holds.
template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

}

TEST(CVThread, DestroyingARunningWorkerStopsItAndWaitsForItsEnd)
{
    Trace trace;
    int parameter = 0;
    {
        Worker worker(trace, Behaviour::LoopUntilStopped);
        ASSERT_TRUE(worker.Start(&parameter));
        ASSERT_TRUE(WaitFor([&trace] { return trace.inside.load(); }));
    }
    EXPECT_TRUE(trace.left);
    EXPECT_FALSE(trace.inside);
    EXPECT_EQ(trace.parameter, &parameter);
}

TEST(CVThread, StopRequestedBeforeTheThreadGetsGoingIsNotLost)
{
    // The stop must hold even when the new thread has not reached Run yet; a lost stop hangs here.
    for (int i = 0; i < 200; ++i) {
        Trace trace;
        Worker worker(trace, Behaviour::LoopUntilStopped);
        ASSERT_TRUE(worker.Start());
        worker.StopAndWait();
        EXPECT_FALSE(trace.inside);
    }
}

TEST(CVThread, WorkerThatEndedOnItsOwnCanBeDestroyedOrStartedAgain)
{
    for (const Behaviour behaviour : {Behaviour::ReturnAtOnce, Behaviour::Throw}) {
        SCOPED_TRACE(behaviour == Behaviour::Throw ? "throwing" : "returning");
        Trace trace;
        Worker worker(trace, behaviour);
        ASSERT_TRUE(worker.Start());
        // Refused until the first run has ended, then accepted.
        while (!worker.Start())
            EXPECT_LE(trace.runs, 1);
        worker.StopAndWait();
        EXPECT_EQ(trace.runs, 2);
        EXPECT_EQ(trace.left, behaviour == Behaviour::ReturnAtOnce);
    }
}

TEST(CVThread, StartIsRefusedWhileTheWorkerRuns)
{
    Trace trace;
    Worker worker(trace, Behaviour::LoopUntilStopped);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitFor([&trace] { return trace.inside.load(); }));
    EXPECT_FALSE(worker.Start());
    worker.StopAndWait();
    EXPECT_EQ(trace.runs, 1);
}

TEST(CVThread, WorkerNeverStartedIsDestroyedAtOnce)
{
    Trace trace;
    {
        Worker worker(trace, Behaviour::LoopUntilStopped);
        worker.StopAndWait();
    }
    EXPECT_EQ(trace.runs, 0);
}

TEST(CVThread, OwnerAsksToStopWithoutWaitingAndSeesTheEnd)
{
    Trace trace;
    Worker worker(trace, Behaviour::LoopUntilStopped);
    EXPECT_FALSE(worker.IsAlive());
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.IsAlive());
    EXPECT_TRUE(worker.IsRunning());
    ASSERT_TRUE(WaitFor([&trace] { return trace.inside.load(); }));
    worker.RequestStop();
    EXPECT_FALSE(worker.IsRunning());
    // The worker sees the cleared flag and returns; the owner polls until its thread is gone.
    ASSERT_TRUE(WaitFor([&worker] { return !worker.IsAlive(); }));
    EXPECT_TRUE(trace.left);
    worker.StopAndWait();
}
