// The process's bound of server waits, an owner's given-up wait and the end of all waits.
#include "dbclient/FBCServerWait.h"

#include "dbclient/CallWatchdog_p.h"

#include <algorithm>

namespace FBC {

namespace {

// Kept as a millisecond count in an atomic so any thread reads or changes the bound without a
// lock; it starts at 15000.
std::atomic<std::chrono::milliseconds::rep> g_processBoundMs{
    std::chrono::milliseconds(ServerWait::kDefaultBound).count()};

}  // namespace

void ServerWait::SetProcessBound(std::chrono::milliseconds bound) {
  // Raises a too-short bound: 500 ms becomes 2000 ms. The watchdog is then woken so a call already
  // waiting is judged against the new bound.
  g_processBoundMs = std::max(bound, std::chrono::milliseconds(kShortestBound)).count();
  fbc_internals::CallWatchdog::Wake();
}

std::chrono::milliseconds ServerWait::ProcessBound() { return std::chrono::milliseconds(g_processBoundMs.load()); }

std::chrono::seconds ServerWait::ProbeTime(std::chrono::milliseconds bound) {
  // An eighth of the bound, rounded up to whole seconds and clamped to 1–3 s: 15 s gives 1875 ms,
  // so 2 s; 2 s gives 1 s; 60 s gives 8 s, held at 3 s.
  return std::clamp(std::chrono::ceil<std::chrono::seconds>(bound / 8), std::chrono::seconds(1), kLongestConnectTime);
}

void ServerWait::EndAllWaitsWithin(std::chrono::milliseconds within) {
  fbc_internals::CallWatchdog::EndAllAt(fbc_internals::CallWatchdog::Clock::now() + within);
}

void ServerWait::GiveUp() {
  // The flag is set before the wake, so the woken watchdog sees it.
  m_givenUp = true;
  fbc_internals::CallWatchdog::Wake();
}

}  // namespace FBC
