// fbc_internals::KeepTerminationHandlers, the process's own SIGTERM and SIGINT handlers kept across an attachment.
#pragma once

#include <signal.h>

#include <mutex>

namespace fbc_internals {

// Put around a library call that attaches (database or service). On its first attachment the client library installs
// SIGTERM and SIGINT handlers of its own, which shut the engine down on a thread of the library while the program
// is still ending in its own order; a handler the process had then is put back. A default or ignored disposition
// is left to the library. Until the library has been seen to install its handlers, these calls run one at a time,
// so that none takes the library's handler for the process's own.
class KeepTerminationHandlers {
 public:
  KeepTerminationHandlers();
  ~KeepTerminationHandlers();
  KeepTerminationHandlers(const KeepTerminationHandlers&) = delete;
  KeepTerminationHandlers& operator=(const KeepTerminationHandlers&) = delete;

 private:
  std::unique_lock<std::mutex> m_watch;
  struct sigaction m_before[2] = {};
};

}  // namespace fbc_internals
