// The modal wait and the message boxes of the shell with a worker thread.
#include "app/CBusyState.h"
#include "app/CQtMessageBoxes.h"
#include "app/CQtModalWait.h"
#include "devices/CUserInterface.h"
#include "devices/CWorkerEnd.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double ThreadCpuSeconds()
{
    timespec now{};
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time; for example, 1 s and 500000000
    // ns give 1.5.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class ModalWaitTest : public CApplicationFixture
{
protected:
    // dynamic_cast on a reference throws std::bad_cast if the installed boxes are of another type.
    CQtMessageBoxes& Boxes() { return dynamic_cast<CQtMessageBoxes&>(CUserInterface::MessageBoxes()); }
};

}

TEST_F(ModalWaitTest, WorkerQuestionsAreAnsweredInOrderWhileTheUserInterfaceWaits)
{
    // The expectations are used in order, giving Yes, No and Yes to the worker's three questions.
    Hooks().ExpectBox(QStringLiteral("First?"), QMessageBox::Question, QMessageBox::Yes);
    Hooks().ExpectBox(QStringLiteral("Second?"), QMessageBox::Question, QMessageBox::No);
    Hooks().ExpectBox(QStringLiteral("Third?"), QMessageBox::Question, QMessageBox::Yes);
    CWorkerEnd end;
    std::vector<bool> answers;
    std::thread worker([&] {
        for (const wchar_t* question : {L"First?", L"Second?", L"Third?"})
            answers.push_back(CUserInterface::MessageBoxes().AskYesNo(question));
        // Signalled only after the last answer, so the wait cannot end while a question is still
        // open.
        end.Signal();
    });

    // Blocks the user-interface thread until the signal, while the worker's boxes are still
    // answered meanwhile.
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
    // The join ensures the end is signalled before the wait begins.
    std::thread([&end] { end.Signal(); }).join();

    CUserInterface::ModalWait().WaitForWorker(end);

    // No BusyChanged signal means the wait returned without entering the busy state.
    EXPECT_EQ(0, busyChanges) << "no wait at all";
    QObject::disconnect(connection);
}

TEST_F(ModalWaitTest, LongWaitSleepsInsteadOfPolling)
{
    CWorkerEnd end;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 100 ms timer over a 2 s wait would tick about twenty times; at least five are required.
    timer.start(100);
    std::thread worker([&end] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        end.Signal();
    });
    const double cpuBefore = ThreadCpuSeconds();

    CUserInterface::ModalWait().WaitForWorker(end);

    const double cpuUsed = ThreadCpuSeconds() - cpuBefore;
    worker.join();
    // Measured on the waiting thread alone; polling through the 2 s would use far more than 0.2
    // CPU seconds.
    EXPECT_LT(cpuUsed, 0.2) << "CPU seconds of the waiting thread over a 2 s wait";
    EXPECT_GE(ticks, 5) << "timers go on during the wait";
}

TEST_F(ModalWaitTest, NoWakeUpReachesALoopThatHasReturned)
{
    // Workers that end around the start of the wait, over and over: every early or late wake-up must find its
    // own wait, never a later loop.
    for (int i = 0; i < 200; ++i) {
        // Two hundred rounds in which the signal races the start of the wait.
        CWorkerEnd end;
        std::thread worker([&end] { end.Signal(); });
        CUserInterface::ModalWait().WaitForWorker(end);
        worker.join();
    }
    QEventLoop probe;
    bool timerQuit = false;
    // Only this timer should end the probe loop; a stale wake-up would end it first and leave
    // timerQuit false.
    QTimer::singleShot(50, &probe, [&] {
        timerQuit = true;
        probe.quit();
    });
    probe.exec();
    EXPECT_TRUE(timerQuit) << "a stale wake-up quit a loop that was not its own";
}

TEST_F(ModalWaitTest, WaitOffTheUserInterfaceThreadBlocksUntilTheEnd)
{
    CWorkerEnd end;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        CUserInterface::ModalWait().WaitForWorker(end);
        returned = true;
    });
    // After 50 ms the waiter must still be blocked, because nothing has been signalled.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    end.Signal();
    waiter.join();
    EXPECT_TRUE(returned);
}

TEST_F(ModalWaitTest, BoxAskedAfterTheEventLoopEndedGetsTheDefaultAnswer)
{
    // Asked while the user-interface thread serves no event loop, then closed under it.
    std::atomic<int> pendingAnswer{-1};
    // Asked while the user-interface thread serves no event loop, so the request stays queued.
    std::thread pending([&] { pendingAnswer = CUserInterface::MessageBoxes().AskYesNo(L"Pending?") ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Closes the boxes under the pending question; it gets the default answer No, that is 0.
    Boxes().Close();
    pending.join();

    // Starts as true, so false proves the late question was answered No.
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
    // Three warnings: the pending question, the late note and the late question.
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
    // Runs once exec has started, so the wait below happens inside the running event loop.
    QTimer::singleShot(0, [&] {
        worker = std::thread([&] {
            // The question comes 300 ms in, long after the quit at 50 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            answer = CUserInterface::MessageBoxes().AskYesNo(L"Keep the data?");
            end.Signal();
        });
        QTimer::singleShot(50, [] { QCoreApplication::quit(); });
        CUserInterface::ModalWait().WaitForWorker(end);
        // Records whether the worker had ended at the moment the wait returned.
        workerEndedBeforeTheWaitReturned = end.IsSignalled();
    });

    EXPECT_EQ(0, QCoreApplication::exec());
    worker.join();

    EXPECT_TRUE(workerEndedBeforeTheWaitReturned);
    // The question asked after the quit gets the default No and shows no box.
    EXPECT_FALSE(answer);
    EXPECT_TRUE(Hooks().Boxes().empty());
    EXPECT_EQ(1u, CountLog(L"answered No: Keep the data?"));
}
