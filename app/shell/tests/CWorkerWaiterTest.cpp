// The wait of the user interface for a worker without an end signal.
#include "app/shell/CWorkerWaiter.h"

#include "app/shell/CBusyState.h"
#include "devices/CMessageBoxes.h"
#include "devices/CUserInterface.h"
#include "foundation/CVThread.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/pty/ProcessResources.h"
#include "testing/pty/WaitUntil.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Runs until the test releases it, asking one question on the way; ignores the stop request unless told to obey
// it, as the device search does. Left alone, it gives up after a minute.
class CGatedWorker : public CVThread
{
public:
    enum class End { None, Released, Stopped, GaveUp };

    CGatedWorker(bool obeysStop, bool asks) : m_obeysStop(obeysStop), m_asks(asks) {}
    ~CGatedWorker() override
    {
        Release();
        StopAndWait();
    }

    void Release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

    std::atomic<End> end{End::None};
    std::atomic<bool> answer{false};

protected:
    void Run(void*) override
    {
        if (m_asks)
            answer = CUserInterface::MessageBoxes().AskYesNo(L"Go on?");
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        std::unique_lock lock(m_mutex);
        while (!m_released) {
            // The stop request is a flag without a wake-up: a worker that obeys it looks now and then.
            if (m_obeysStop && !m_running) {
                end = End::Stopped;
                return;
            }
            if (m_wake.wait_until(lock, std::min(giveUp, std::chrono::steady_clock::now() + 10ms))
                    == std::cv_status::timeout
                && std::chrono::steady_clock::now() >= giveUp) {
                end = End::GaveUp;
                return;
            }
        }
        end = End::Released;
    }

private:
    bool m_obeysStop;
    bool m_asks;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

class WorkerWaiterTest : public CApplicationFixture
{
};

}

TEST_F(WorkerWaiterTest, WaitsUnderTheBusyStateUntilAWorkerThatIgnoresTheStopHasEnded)
{
    Hooks().ExpectBox(QStringLiteral("Go on?"), QMessageBox::Question, QMessageBox::Yes);
    CGatedWorker worker(false, true);
    ASSERT_TRUE(worker.Start());
    // Only the user-interface thread's timer lets the worker end, on its third tick under the busy state.
    int busyTicks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (CBusyState::Instance().IsBusy() && ++busyTicks == 3)
            worker.Release();
    });
    timer.start(20);

    CWorkerWaiter waiter(worker);
    waiter.Wait();

    EXPECT_TRUE(waiter.End().IsSignalled());
    EXPECT_FALSE(worker.IsAlive());
    EXPECT_EQ(CGatedWorker::End::Released, worker.end.load()) << "the wait ended before the worker";
    EXPECT_TRUE(worker.answer) << "the worker's question was answered during the wait";
    EXPECT_GE(busyTicks, 3) << "the user-interface thread served events during the wait";
    EXPECT_FALSE(CBusyState::Instance().IsBusy());
}

TEST_F(WorkerWaiterTest, AWorkerThatObeysTheStopIsAskedToStop)
{
    CGatedWorker worker(true, false);
    ASSERT_TRUE(worker.Start());

    CWorkerWaiter::WaitFor(worker);

    EXPECT_FALSE(worker.IsAlive());
    EXPECT_EQ(CGatedWorker::End::Stopped, worker.end.load());
}

TEST_F(WorkerWaiterTest, EndedOrNeverStartedWorkersAreNotWaitedForForever)
{
    CGatedWorker ended(false, false);
    ended.Release();
    ASSERT_TRUE(ended.Start());
    ASSERT_TRUE(WaitUntil([&] { return !ended.IsAlive(); }, 60s));
    CGatedWorker neverStarted(false, false);

    for (CGatedWorker* worker : {&ended, &neverStarted}) {
        CWorkerWaiter waiter(*worker);
        // The join thread may not have signalled yet; the wait must still return.
        waiter.Wait();
        EXPECT_TRUE(waiter.End().IsSignalled());
    }
    EXPECT_FALSE(CBusyState::Instance().IsBusy());
}

TEST_F(WorkerWaiterTest, DestroyedWithoutWaitStillJoinsTheWorker)
{
    CGatedWorker worker(false, false);
    ASSERT_TRUE(worker.Start());
    // Released once this thread blocks in the waiter's destructor.
    const pid_t self = gettid();
    std::thread releaser([&] {
        WaitUntil([&] { return IsThreadSleeping(self); }, 60s);
        worker.Release();
    });
    {
        CWorkerWaiter waiter(worker);
    }
    EXPECT_FALSE(worker.IsAlive());
    EXPECT_EQ(CGatedWorker::End::Released, worker.end.load());
    worker.Release();
    releaser.join();
}
