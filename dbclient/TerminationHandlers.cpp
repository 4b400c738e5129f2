// The process's own termination handlers kept across the client library's first attachment.
#include "dbclient/TerminationHandlers_p.h"

#include <atomic>
#include <cstddef>
#include <iterator>

namespace fbc_internals {

namespace {

// The order here matches the two slots of m_before; index i refers to the same signal in both.
constexpr int kSignals[] = {SIGTERM, SIGINT};

std::mutex g_watchMutex;
std::atomic<bool> g_libraryHandlersSeen{false};

bool IsHandler(const struct sigaction& action) {
  if ((action.sa_flags & SA_SIGINFO) != 0) {
    return action.sa_sigaction != nullptr;
  }
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

bool SameHandler(const struct sigaction& a, const struct sigaction& b) {
  return a.sa_handler == b.sa_handler && (a.sa_flags & SA_SIGINFO) == (b.sa_flags & SA_SIGINFO);
}

}  // namespace

KeepTerminationHandlers::KeepTerminationHandlers() {
  // Once the library's handlers have been seen, later attachments skip both the lock and the
  // snapshot.
  if (g_libraryHandlersSeen.load()) {
    return;
  }
  // The lock stays held in m_watch until the destructor has compared and restored the handlers.
  // This makes the snapshot-and-compare sequences run one at a time.
  m_watch = std::unique_lock(g_watchMutex);
  // This is checked again under the lock, because another holder may have seen the library's
  // handlers while this one waited.
  if (g_libraryHandlersSeen.load()) {
    m_watch.unlock();
    return;
  }
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &m_before[i]);
  }
}

KeepTerminationHandlers::~KeepTerminationHandlers() {
  // Without the lock no snapshot was taken, so there is nothing to compare.
  if (!m_watch.owns_lock()) {
    return;
  }
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction now {};
    sigaction(kSignals[i], nullptr, &now);
    if (SameHandler(now, m_before[i])) {
      continue;
    }
    // Any change counts as the library's install, even for a signal whose earlier disposition is
    // then left alone.
    g_libraryHandlersSeen = true;
    // A default or ignored disposition is not put back, so the library's handler stays in that
    // case.
    if (IsHandler(m_before[i])) {
      sigaction(kSignals[i], &m_before[i], nullptr);
    }
  }
}

}  // namespace fbc_internals
