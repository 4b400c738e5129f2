// Waiting for a worker's end under the busy state in a local event loop that the worker's thread wakes.
#include "app/shell/CQtModalWait.h"

#include "app/shell/CBusyState.h"
#include "app/shell/CQtMessageBoxes.h"
#include "devices/CUserInterface.h"
#include "devices/CWorkerEnd.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <memory>

namespace {

// What a wake-up reaches: the loop while it runs, null once the wait has returned. Read and written on the
// user-interface thread only; the worker's thread only posts the call that reads it.
struct WaitingLoop {
    QEventLoop* loop = nullptr;
};

}

void CQtModalWait::WaitForWorker(CWorkerEnd& end)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        end.Wait();
        return;
    }
    if (end.IsSignalled())
        return;

    CBusyState::Guard busy;
    QEventLoop loop;
    auto waiting = std::make_shared<WaitingLoop>();
    waiting->loop = &loop;
    // Runs on the worker's thread: the quit is posted to the user-interface thread, so it cannot be lost between
    // the check below and the start of the loop, and it finds the loop gone when the wait has already returned.
    end.SetWakeUp([application, waiting] {
        QMetaObject::invokeMethod(
            application,
            [waiting] {
                if (waiting->loop != nullptr)
                    waiting->loop->quit();
            },
            Qt::QueuedConnection);
    });
    if (!end.IsSignalled())
        loop.exec();
    end.SetWakeUp(nullptr);
    waiting->loop = nullptr;
    if (!end.IsSignalled()) {
        // The application quits under the wait: no event loop will serve the worker's boxes any more.
        if (auto* boxes = dynamic_cast<CQtMessageBoxes*>(&CUserInterface::MessageBoxes()))
            boxes->Close();
        end.Wait();
    }
}
