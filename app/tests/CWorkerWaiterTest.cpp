// The wait of the user interface for a worker without an end signal.
#include "app/CWorkerWaiter.h"

#include "app/CBusyState.h"
#include "devices/CMessageBoxes.h"
#include "devices/CUserInterface.h"
#include "foundation/CVThread.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs for a fixed time, asking one question on the way; ignores the stop request unless told to obey it,
// as the device search does.
class CTimedWorker : public CVThread
{
public:
    CTimedWorker(std::chrono::milliseconds duration, bool obeysStop, bool asks)
        : m_duration(duration), m_obeysStop(obeysStop), m_asks(asks)
    {
    }
    // Stops and waits for the thread on destruction, so a test that ends early through a failed
    // ASSERT still has the worker ended before its fields go away.
    ~CTimedWorker() override { StopAndWait(); }

    // Atomic because the worker thread writes these flags while the test thread reads them after
    // the wait.
    std::atomic<bool> finishedWholeRun{false};
    std::atomic<bool> answer{false};

protected:
    void Run(void*) override
    {
        // The question is asked from the worker thread, so a Yes stored here shows the message box
        // was served while the user-interface thread was waiting.
        if (m_asks)
            answer = CUserInterface::MessageBoxes().AskYesNo(L"Go on?");
        const auto end = std::chrono::steady_clock::now() + m_duration;
        while (std::chrono::steady_clock::now() < end) {
            // Only a worker made with obeysStop ends early once m_running is cleared; the other
            // runs its whole duration, as the device search does.
            if (m_obeysStop && !m_running)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Set only when the whole duration has passed; an early return leaves it false.
        finishedWholeRun = true;
    }

private:
    std::chrono::milliseconds m_duration;
    bool m_obeysStop;
    bool m_asks;
};

class WorkerWaiterTest : public CApplicationFixture
{
};

}

TEST_F(WorkerWaiterTest, WaitsUnderTheBusyStateUntilAWorkerThatIgnoresTheStopHasEnded)
{
    // The hooks answer the worker's question with Yes instead of showing a real box.
    Hooks().ExpectBox(QStringLiteral("Go on?"), QMessageBox::Question, QMessageBox::Yes);
    CTimedWorker worker(std::chrono::milliseconds(400), false, true);
    ASSERT_TRUE(worker.Start());
    bool busySeen = false;
    int ticks = 0;
    // The timer runs on the user-interface thread every 20 ms; over a 400 ms worker that is about
    // 20 ticks, and at least 3 are required to show the thread served events.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        busySeen = busySeen || CBusyState::Instance().IsBusy();
    });
    timer.start(20);

    CWorkerWaiter waiter(worker);
    waiter.Wait();

    EXPECT_TRUE(waiter.End().IsSignalled());
    EXPECT_FALSE(worker.IsAlive());
    EXPECT_TRUE(worker.finishedWholeRun) << "the wait ended before the worker";
    EXPECT_TRUE(worker.answer) << "the worker's question was answered during the wait";
    EXPECT_TRUE(busySeen);
    EXPECT_GE(ticks, 3) << "the user-interface thread served events during the wait";
    EXPECT_FALSE(CBusyState::Instance().IsBusy());
}

TEST_F(WorkerWaiterTest, AWorkerThatObeysTheStopIsAskedToStop)
{
    // The worker runs 30 s unless stopped, so a wait that did not ask it to stop would keep the
    // test waiting that long and leave finishedWholeRun true.
    CTimedWorker worker(std::chrono::seconds(30), true, false);
    ASSERT_TRUE(worker.Start());

    CWorkerWaiter::WaitFor(worker);

    EXPECT_FALSE(worker.IsAlive());
    EXPECT_FALSE(worker.finishedWholeRun);
}

TEST_F(WorkerWaiterTest, EndedOrNeverStartedWorkersAreNotWaitedForForever)
{
    // With a zero duration the loop never runs and Run ends at once; the spin below waits until
    // the thread is gone.
    CTimedWorker ended(std::chrono::milliseconds(0), false, false);
    ASSERT_TRUE(ended.Start());
    while (ended.IsAlive())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CTimedWorker neverStarted(std::chrono::milliseconds(0), false, false);

    for (CTimedWorker* worker : {&ended, &neverStarted}) {
        CWorkerWaiter waiter(*worker);
        // The join thread may not have signalled yet; the wait must still return.
        waiter.Wait();
        EXPECT_TRUE(waiter.End().IsSignalled());
    }
    EXPECT_FALSE(CBusyState::Instance().IsBusy());
}

TEST_F(WorkerWaiterTest, DestroyedWithoutWaitStillJoinsTheWorker)
{
    // The worker ignores the stop, so finishedWholeRun being true after the scope shows the
    // destructor waited the whole 200 ms.
    CTimedWorker worker(std::chrono::milliseconds(200), false, false);
    ASSERT_TRUE(worker.Start());
    {
        CWorkerWaiter waiter(worker);
    }
    EXPECT_FALSE(worker.IsAlive());
    EXPECT_TRUE(worker.finishedWholeRun);
}
