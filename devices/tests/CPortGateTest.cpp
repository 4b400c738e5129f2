// Turns for a serial port among the threads of the process.
#include "devices/CPortGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Entry is per port: holding ttyS0 does not block ttyS1, but a second Enter on ttyS0 blocks until
// the holder leaves.
TEST(CPortGateTest, SecondHolderWaitsForTheFirstToLeave)
{
    CPortGate gate;
    ASSERT_TRUE(gate.Enter(L"/dev/ttyS0", [] { return true; }));
    EXPECT_TRUE(gate.Enter(L"/dev/ttyS1", [] { return true; })) << "another port is free";

    std::atomic<bool> entered{false};
    std::thread second([&] {
        entered = gate.Enter(L"/dev/ttyS0", [] { return true; });
    });
    // Spins until the second thread is registered as a waiter, so the check below sees it blocked
    // rather than not yet started.
    while (gate.WaitingCount(L"/dev/ttyS0") == 0)
        std::this_thread::yield();
    EXPECT_FALSE(entered);

    gate.Leave(L"/dev/ttyS0");
    second.join();
    EXPECT_TRUE(entered);
    // On Leave the waiter takes the port over, so the port is held again and nobody is left
    // waiting.
    EXPECT_TRUE(gate.IsHeld(L"/dev/ttyS0"));
    EXPECT_EQ(0u, gate.WaitingCount(L"/dev/ttyS0"));
}

TEST(CPortGateTest, WaiterThatIsToldToStopHoldsNothing)
{
    CPortGate gate;
    ASSERT_TRUE(gate.Enter(L"/dev/ttyS0", [] { return true; }));
    std::atomic<bool> keepWaiting{true};
    std::atomic<bool> entered{true};
    // The callback lets the waiter go on waiting; once it returns false, Enter gives up and
    // returns false.
    std::thread second([&] { entered = gate.Enter(L"/dev/ttyS0", [&] { return keepWaiting.load(); }); });
    while (gate.WaitingCount(L"/dev/ttyS0") == 0)
        std::this_thread::yield();

    keepWaiting = false;
    second.join();
    EXPECT_FALSE(entered);

    gate.Leave(L"/dev/ttyS0");
    EXPECT_FALSE(gate.IsHeld(L"/dev/ttyS0")) << "the stopped waiter did not take the port";
}
