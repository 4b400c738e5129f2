// FBC::ServerWait, how long calls on server attachments wait for a database server that does not answer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace FBC {

// The waits of one owner's server attachments (the owner makes them in turn and hands each this object). A call on a
// server attachment that has not returned within the answer bound is judged: a second attachment to the same database
// (the probe) is made, and when the server does not take it within the probe time the call is cancelled from the
// client side (fb_cancel_operation, fb_cancel_abort: the client's end of the attachment is closed). The cancelled call
// fails as a lost connection (isc_net_read_err, with a line that says how long the server did not answer), and so do
// the attachment's later calls. A call on a server that takes the probe goes on however long it runs, and is judged
// again a bound later. Calls of the embedded engine are never judged. Shared; any thread may use it.
class ServerWait {
 public:
  static constexpr std::chrono::seconds kDefaultBound{15};
  static constexpr std::chrono::seconds kShortestBound{2};
  // A call of an owner that gave up waiting is judged once it has run this long, with a probe of 1 s.
  static constexpr std::chrono::milliseconds kGivenUpLook{200};
  static constexpr std::chrono::seconds kGivenUpProbe{1};
  // The longest time a server gets to take a connection, whatever the bound: an attach cannot be cancelled, and the
  // program's start and end wait for one under way.
  static constexpr std::chrono::seconds kLongestConnectTime{3};

  // The bound of every wait of the process, from its next look at a call on: 15 s until set; a shorter one than
  // kShortestBound is taken as kShortestBound. Any thread.
  static void SetProcessBound(std::chrono::milliseconds bound);
  static std::chrono::milliseconds ProcessBound();
  // The time a server gets to take a connection, the probe's and every server attachment's (the client library's
  // connect time-out): an eighth of the bound in whole seconds, rounded up, at least 1 s and at most
  // kLongestConnectTime.
  static std::chrono::seconds ProbeTime(std::chrono::milliseconds bound);
  // The end of the process's waits: from `within` on, every server attachment is cancelled without a probe (a call
  // in it fails at once, as do its later ones), and a new one is refused without calling the engine
  // (isc_connect_reject). For the program's end; nothing undoes it. Any thread.
  static void EndAllWaitsWithin(std::chrono::milliseconds within);

  ServerWait() = default;
  ServerWait(const ServerWait&) = delete;
  ServerWait& operator=(const ServerWait&) = delete;

  // The process's bound.
  std::chrono::milliseconds Bound() const { return ProcessBound(); }
  // From now on calls are judged once they have run kGivenUpLook, with a probe of kGivenUpProbe, including a call
  // that waits at this moment: a server that does not answer at once no longer holds the owner. Any thread.
  void GiveUp();
  bool IsGivenUp() const { return m_givenUp.load(); }
  // The time a server gets to take a connection of this owner: kGivenUpProbe once given up, else the probe time of
  // the bound.
  std::chrono::seconds ConnectTime() const { return IsGivenUp() ? kGivenUpProbe : ProbeTime(Bound()); }
  // How many calls of this owner were cancelled because the server did not take their probe: each such cancel
  // followed an attach that the server did not take. Any thread.
  std::uint64_t UnansweredCalls() const { return m_unanswered.load(); }
  // Counts one such cancel; the watchdog's.
  void NoteUnansweredCall() { ++m_unanswered; }

 private:
  std::atomic<bool> m_givenUp{false};
  std::atomic<std::uint64_t> m_unanswered{0};
};

}  // namespace FBC
