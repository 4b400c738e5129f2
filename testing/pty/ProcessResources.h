// Counts of this process's open descriptors and threads, for tests that check nothing is left behind.
#pragma once

#include <cstddef>

std::size_t CountOpenDescriptors();
std::size_t CountThreads();
