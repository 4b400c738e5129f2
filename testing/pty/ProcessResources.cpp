// Counts of this process's open descriptors and threads and the state of a thread, read from /proc; failing thread starts.
#include "testing/pty/ProcessResources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// An error opening or advancing the folder stops the count, which then returns what was counted, 0
// if the folder could not be opened.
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

std::vector<pid_t> ThreadIds()
{
    std::vector<pid_t> ids;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ids.push_back(static_cast<pid_t>(std::stol(it->path().filename().string())));
    // Sorted so that two snapshots can be compared directly.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool IsThreadSleeping(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // "<tid> (<name>) <state> ...": the name may hold blanks and parentheses of its own.
    const std::size_t nameEnd = stat.rfind(')');
    // The state is the character after the blank that follows the last ')', where 'S' means
    // sleeping. A thread that is gone leaves the text empty, so the result is false.
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] == 'S';
}

CThreadStartsFail::CThreadStartsFail()
{
    // The process-wide defaults are saved so the destructor can restore them.
    if (pthread_getattr_default_np(&m_saved) != 0)
        throw std::runtime_error("the default thread attributes cannot be read");
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    // A default stack of 1 << 46 bytes (64 TiB) makes every thread start that uses the default
    // attributes fail to get its stack.
    pthread_attr_setstacksize(&huge, std::size_t{1} << 46);
    const int set = pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
    if (set != 0)
        throw std::runtime_error("the default thread stack cannot be set");
}

CThreadStartsFail::~CThreadStartsFail()
{
    // The defaults are restored first, then the saved copy is released.
    pthread_setattr_default_np(&m_saved);
    pthread_attr_destroy(&m_saved);
}
