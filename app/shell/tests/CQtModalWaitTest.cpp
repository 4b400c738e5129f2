// The modal wait and the message boxes of the shell with a worker thread.
#include "app/shell/CBusyState.h"
#include "app/shell/CQtMessageBoxes.h"
#include "app/shell/CQtModalWait.h"
#include "devices/CUserInterface.h"
#include "devices/CWorkerEnd.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/pty/ProcessResources.h"
#include "testing/pty/WaitUntil.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class ModalWaitTest : public CApplicationFixture
{
protected:
    CQtMessageBoxes& Boxes() { return dynamic_cast<CQtMessageBoxes&>(CUserInterface::MessageBoxes()); }
};

}

TEST_F(ModalWaitTest, WorkerQuestionsAreAnsweredInOrderWhileTheUserInterfaceWaits)
{
    Hooks().ExpectBox(QStringLiteral("First?"), QMessageBox::Question, QMessageBox::Yes);
    Hooks().ExpectBox(QStringLiteral("Second?"), QMessageBox::Question, QMessageBox::No);
    Hooks().ExpectBox(QStringLiteral("Third?"), QMessageBox::Question, QMessageBox::Yes);
    CWorkerEnd end;
    std::vector<bool> answers;
    std::thread worker([&] {
        for (const wchar_t* question : {L"First?", L"Second?", L"Third?"})
            answers.push_back(CUserInterface::MessageBoxes().AskYesNo(question));
        end.Signal();
    });

    CUserInterface::ModalWait().WaitForWorker(end);

    EXPECT_TRUE(end.IsSignalled());
    worker.join();
    EXPECT_EQ((std::vector<bool>{true, false, true}), answers);
    EXPECT_FALSE(CBusyState::Instance().IsBusy());
}

TEST_F(ModalWaitTest, WorkerThatEndedBeforeTheWaitIsNotMissed)
{
    int busyChanges = 0;
    const auto connection = QObject::connect(&CBusyState::Instance(), &CBusyState::BusyChanged, [&] { ++busyChanges; });
    CWorkerEnd end;
    std::thread([&end] { end.Signal(); }).join();

    CUserInterface::ModalWait().WaitForWorker(end);

    EXPECT_EQ(0, busyChanges) << "no wait at all";
    QObject::disconnect(connection);
}

// The waiting thread sleeps until an event comes: its event loop blocks once before each timer tick and once for
// the worker's end. A loop that polled would block more often, one that spun would not block at all.
TEST_F(ModalWaitTest, TheWaitSleepsUntilAnEventComesAndTimersGoOn)
{
    constexpr int kTicks = 4;
    CWorkerEnd end;
    std::promise<void> ticked;
    std::thread worker([&end, done = ticked.get_future()] {
        done.wait_for(60s);
        end.Signal();
    });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks < kTicks)
            return;
        timer.stop();
        ticked.set_value();
    });
    timer.start(50);
    int blocks = 0;
    const auto counting = QObject::connect(QAbstractEventDispatcher::instance(),
                                           &QAbstractEventDispatcher::aboutToBlock, [&blocks] { ++blocks; });

    CUserInterface::ModalWait().WaitForWorker(end);

    QObject::disconnect(counting);
    worker.join();
    EXPECT_EQ(kTicks, ticks) << "timers go on during the wait";
    EXPECT_GE(blocks, kTicks) << "the loop went to sleep before each tick";
    EXPECT_LE(blocks, kTicks + 3) << "nothing but the ticks and the end woke the loop";
}

TEST_F(ModalWaitTest, NoWakeUpReachesALoopThatHasReturned)
{
    // Workers that end around the start of the wait, over and over: every early or late wake-up must find its
    // own wait, never a later loop.
    for (int i = 0; i < 200; ++i) {
        CWorkerEnd end;
        std::thread worker([&end] { end.Signal(); });
        CUserInterface::ModalWait().WaitForWorker(end);
        worker.join();
    }
    // Every wake-up above is posted by now. The probe quits in a call posted while the first pass over the posted
    // calls runs, so it only comes if no stale wake-up of that pass ended the loop.
    QEventLoop probe;
    bool ownQuit = false;
    QMetaObject::invokeMethod(
        &probe,
        [&] {
            QMetaObject::invokeMethod(
                &probe,
                [&] {
                    ownQuit = true;
                    probe.quit();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    probe.exec();
    EXPECT_TRUE(ownQuit) << "a stale wake-up quit a loop that was not its own";
}

TEST_F(ModalWaitTest, WaitOffTheUserInterfaceThreadBlocksUntilTheEnd)
{
    CWorkerEnd end;
    std::atomic<pid_t> waiterId{0};
    std::atomic<bool> returned{false};
    bool endedFirst = false;
    std::thread waiter([&] {
        waiterId = gettid();
        CUserInterface::ModalWait().WaitForWorker(end);
        endedFirst = end.IsSignalled();
        returned = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return returned || (waiterId != 0 && IsThreadSleeping(waiterId)); }, 60s));
    EXPECT_FALSE(returned) << "the wait returned before the end";
    end.Signal();
    waiter.join();
    EXPECT_TRUE(endedFirst);
}

TEST_F(ModalWaitTest, BoxAskedAfterTheEventLoopEndedGetsTheDefaultAnswer)
{
    // Asked while the user-interface thread serves no event loop, then closed under it.
    std::atomic<int> pendingAnswer{-1};
    std::atomic<pid_t> askerId{0};
    std::thread pending([&] {
        askerId = gettid();
        pendingAnswer = CUserInterface::MessageBoxes().AskYesNo(L"Pending?") ? 1 : 0;
    });
    // Closed once the question waits for its answer.
    EXPECT_TRUE(WaitUntil([&] { return askerId != 0 && IsThreadSleeping(askerId); }, 60s));
    Boxes().Close();
    pending.join();

    bool late = true;
    std::thread([&] {
        CUserInterface::MessageBoxes().ShowMessage(L"Late note", MessageBoxIcon::Error);
        late = CUserInterface::MessageBoxes().AskYesNo(L"Late?");
    }).join();
    // The queued requests find their answers given and show nothing.
    QCoreApplication::processEvents();

    EXPECT_EQ(0, pendingAnswer.load());
    EXPECT_FALSE(late);
    EXPECT_TRUE(Hooks().Boxes().empty());
    EXPECT_EQ(3u, CountLog(L"WARNING: Message box asked after the end of the event loop"));
    EXPECT_EQ(1u, CountLog(L"answered No: Pending?"));
    EXPECT_EQ(1u, CountLog(L"answered OK: Late note"));
}

TEST_F(ModalWaitTest, QuitUnderAWaitStillWaitsForTheWorkerAndNeverHangsOnItsBox)
{
    CWorkerEnd end;
    std::atomic<bool> answer{true};
    std::thread worker;
    bool workerEndedBeforeTheWaitReturned = false;
    std::promise<void> quitting;
    QTimer::singleShot(0, [&] {
        // The worker asks its question once the application has begun to quit under the wait.
        worker = std::thread([&, quit = quitting.get_future()] {
            quit.wait_for(60s);
            answer = CUserInterface::MessageBoxes().AskYesNo(L"Keep the data?");
            end.Signal();
        });
        QTimer::singleShot(0, [&] {
            QCoreApplication::quit();
            quitting.set_value();
        });
        CUserInterface::ModalWait().WaitForWorker(end);
        workerEndedBeforeTheWaitReturned = end.IsSignalled();
    });

    EXPECT_EQ(0, QCoreApplication::exec());
    worker.join();

    EXPECT_TRUE(workerEndedBeforeTheWaitReturned);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(Hooks().Boxes().empty());
    EXPECT_EQ(1u, CountLog(L"answered No: Keep the data?"));
}
