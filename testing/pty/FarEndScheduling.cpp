// Scheduling of the thread that plays the far end of a line.
#include "testing/pty/FarEndScheduling.h"

#include <pthread.h>
#include <sched.h>

void ScheduleAheadOfOrdinaryThreads()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    // Refused without the right: the thread keeps the ordinary scheduling.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}
