/*
 * Tests for CThread's life cycle and for how long CThreadSafeAccessor holds its lock.
 * FunctionThread runs a given function as Run and counts its runs. SlowlyBuiltThread sets its
 * value only at the end of a slow constructor, so Run returns 42 only if the thread starts after
 * construction. The tests check that a thread is suspended until Resume, that Resume starts Run
 * once, that Run's exceptions and priorities are handled, and that the accessor's lock is
 * reentrant.
 */
#include "foundation/CThread.h"
#include "foundation/CThreadSafeAccessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

class FunctionThread : public CThread
{
public:
    explicit FunctionThread(std::function<std::uint32_t()> body)
        : m_body(std::move(body))
    {
    }
    // Joining here makes Run finish before m_body is destroyed, because Run still calls it.
    ~FunctionThread() override { Join(); }

    // Counts entries into Run, so a test can show that a repeated Resume starts no second run.
    std::atomic<int> runs{0};

private:
    std::uint32_t Run() override
    {
        ++runs;
        return m_body();
    }

    std::function<std::uint32_t()> m_body;
};

// Its constructor is slow on purpose: a thread started before it finished would read m_value unset.
class SlowlyBuiltThread : public CThread
{
public:
    SlowlyBuiltThread()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_value = 42;
    }
    // Joins before m_value goes away, for the same reason as in FunctionThread.
    ~SlowlyBuiltThread() override { Join(); }

private:
    std::uint32_t Run() override { return m_value; }

    std::uint32_t m_value = 0;
};

}

TEST(CThread, StartsOnlyAtResumeAfterTheSubclassIsBuilt)
{
    SlowlyBuiltThread thread;
    // Gives a thread that started too early time to run; IsRunning is already true while the
    // thread waits suspended.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(thread.IsSuspended());
    EXPECT_TRUE(thread.IsRunning());

    EXPECT_TRUE(thread.Resume());
    EXPECT_FALSE(thread.IsSuspended());
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.ExitCode(), 42u);
}

TEST(CThread, ResumeOfAStartedThreadDoesNothingAndSucceeds)
{
    FunctionThread thread([] { return 7u; });
    ASSERT_TRUE(thread.Resume());
    // Resume on a started thread returns true and starts nothing; so does the Resume after Join,
    // as runs staying at 1 shows.
    EXPECT_TRUE(thread.Resume());
    thread.Join();
    EXPECT_TRUE(thread.Resume());
    EXPECT_FALSE(thread.IsSuspended());
    EXPECT_EQ(thread.runs, 1);
    EXPECT_EQ(thread.ExitCode(), 7u);
}

TEST(CThread, ExceptionFromRunGivesExitCodeOneAndDropsTheRunningFlag)
{
    // The explicit return type is needed because the lambda only throws.
    FunctionThread thread([]() -> std::uint32_t { throw std::runtime_error("failed"); });
    ASSERT_TRUE(thread.Resume());
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.ExitCode(), 1u);
}

TEST(CThread, NeverResumedThreadIsDestroyedWithoutRunning)
{
    std::atomic<bool> ran{false};
    {
        FunctionThread thread([&] {
            ran = true;
            return 0u;
        });
    }
    EXPECT_FALSE(ran);
}

TEST(CThread, PriorityAppliesToTheWorkerThreadOnly)
{
    // On Linux, getpriority with PRIO_PROCESS and a thread id reads that one thread's nice value.
    const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    std::atomic<int> workerNice{-100};
    std::atomic<bool> unknownValueRefused{false};
    // Set only after construction, because the lambda captures it first; the worker reads it only
    // after Resume, which comes later.
    FunctionThread* self = nullptr;
    FunctionThread thread([&] {
        unknownValueRefused = !self->SetPriority(7);
        // Lowering the priority needs no privilege.
        if (self->SetPriority(-1))
            workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        return 0u;
    });
    self = &thread;
    EXPECT_FALSE(thread.SetPriority(0)) << "no thread runs before Resume";
    ASSERT_TRUE(thread.Resume());
    thread.Join();
    EXPECT_TRUE(unknownValueRefused);
    // SetPriority(-1) is expected to give the worker a nice value of 5.
    EXPECT_EQ(workerNice, 5);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), ownNice);
}

TEST(CThreadSafeAccessor, ReentersOnOneThreadAndExcludesOthers)
{
    // A recursive mutex lets the accessor's owning thread lock it twice; only another thread's
    // try_lock shows whether it is still held.
    std::recursive_mutex section;
    auto otherThreadGetsIt = [&] {
        bool got = false;
        std::thread other([&] {
            got = section.try_lock();
            if (got)
                section.unlock();
        });
        other.join();
        return got;
    };
    {
        CThreadSafeAccessor outer(section);
        {
            CThreadSafeAccessor inner(section);
            EXPECT_FALSE(otherThreadGetsIt());
        }
        // The outer accessor still holds one level of the lock after the inner one has gone.
        EXPECT_FALSE(otherThreadGetsIt());
    }
    EXPECT_TRUE(otherThreadGetsIt());
}
