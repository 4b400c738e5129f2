// Starting a worker thread, or running its work on the caller when no thread can be had.
#include "app/shell/WorkerStart.h"

#include <system_error>
#include <utility>

bool StartWorkerOrRunHere(std::thread& thread, std::function<void()> work)
{
    try {
        thread = std::thread(work);
        return true;
    } catch (const std::system_error&) {
        work();
        return false;
    }
}
