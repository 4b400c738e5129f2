// Counts of this process's open descriptors and threads, for tests that check nothing is left behind, and the
// state of one of its threads, for tests that wait until a thread blocks.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

std::size_t CountOpenDescriptors();
std::size_t CountThreads();
// The ids of this process's threads, sorted.
std::vector<pid_t> ThreadIds();
// Whether thread `tid` of this process is asleep (state 'S' in /proc: blocked on a lock, a condition or I/O); false
// when it runs or has ended.
bool IsThreadSleeping(pid_t tid);
