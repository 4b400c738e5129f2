// Scheduling of the thread that plays the far end of a line.
#include "testing/pty/FarEndScheduling.h"

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <cstring>
#include <mutex>

void ScheduleAheadOfOrdinaryThreads()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    const int refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (refused == 0)
        return;
    // The thread keeps the ordinary scheduling; the test output says so once, since the far end's pace may then
    // depend on the machine's load.
    static std::once_flag told;
    std::call_once(told, [refused] {
        std::fprintf(stderr, "Real-time scheduling of the line's far end was refused (%s): its threads run as ordinary "
                             "threads.\n",
                     std::strerror(refused));
    });
}
