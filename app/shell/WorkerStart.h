// Starting a worker thread with the fallback every worker start of the user interface has.
#pragma once

#include <functional>
#include <thread>

// Starts `work` on a new thread held by `thread` (which must not hold one). When the system gives no thread, the
// work runs on the caller instead, which then blocks for the whole of it; `thread` stays empty. Returns whether
// the work got a thread of its own.
bool StartWorkerOrRunHere(std::thread& thread, std::function<void()> work);
