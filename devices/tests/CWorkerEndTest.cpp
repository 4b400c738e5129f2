/*
 * Checks the worker-end signal. A Signal given before Wait is kept, and a wake-up callback runs
 * once per signal, at once when it is installed after the signal. Reset clears both the signal and
 * the callback.
 */
#include "devices/CWorkerEnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(CWorkerEndTest, AnEndSignalledBeforeTheWaitIsNotMissed)
{
    CWorkerEnd end;
    end.Signal();
    end.Wait();
    int wakeUps = 0;
    end.SetWakeUp([&wakeUps] { ++wakeUps; });
    EXPECT_EQ(1, wakeUps) << "a wake-up installed after the end runs at once";

    end.Reset();
    EXPECT_FALSE(end.IsSignalled());
    end.Signal();
    EXPECT_EQ(1, wakeUps) << "Reset drops the wake-up";
}

TEST(CWorkerEndTest, WaitReturnsWhenAnotherThreadSignals)
{
    CWorkerEnd end;
    std::atomic<int> wakeUps{0};
    end.SetWakeUp([&wakeUps] { ++wakeUps; });
    std::thread worker([&end] { end.Signal(); });
    // The worker may signal before or after this wait starts, and the wait returns either way.
    end.Wait();
    worker.join();
    EXPECT_TRUE(end.IsSignalled());
    EXPECT_EQ(1, wakeUps);
}
