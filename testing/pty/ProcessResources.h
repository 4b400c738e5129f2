// Counts of this process's open descriptors and threads, for tests that check nothing is left behind, the state of
// one of its threads, for tests that wait until a thread blocks, and a spell in which no new thread can start.
#pragma once

#include <sys/types.h>

#include <pthread.h>

#include <cstddef>
#include <vector>

std::size_t CountOpenDescriptors();
std::size_t CountThreads();
// The ids of this process's threads, sorted.
std::vector<pid_t> ThreadIds();
// Whether thread `tid` of this process is asleep (state 'S' in /proc: blocked on a lock, a condition or I/O); false
// when it runs or has ended.
bool IsThreadSleeping(pid_t tid);

// While it lives, a thread started without attributes of its own (std::thread) fails to start, as when the system
// has none to give: its default stack is made larger than any memory can hold. Threads started before keep running.
class CThreadStartsFail
{
public:
    CThreadStartsFail();
    ~CThreadStartsFail();
    CThreadStartsFail(const CThreadStartsFail&) = delete;
    CThreadStartsFail& operator=(const CThreadStartsFail&) = delete;

private:
    pthread_attr_t m_saved;
};
