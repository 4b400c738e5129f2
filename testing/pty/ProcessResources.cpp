// Counts of this process's open descriptors and threads, read from /proc.
#include "testing/pty/ProcessResources.h"

#include <filesystem>
#include <system_error>

namespace {

std::size_t CountEntries(const char* folder)
{
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

}  // namespace

std::size_t CountOpenDescriptors()
{
    return CountEntries("/proc/self/fd");
}

std::size_t CountThreads()
{
    return CountEntries("/proc/self/task");
}
