// fbc_internals::CallWatchdog, the process's judge of the calls on server attachments.
#pragma once

#include <ibase.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace FBC {
class ServerWait;
}

namespace fbc_internals {

class StatusVector;

// One thread that judges the calls of every watched server attachment as FBC::ServerWait describes: it starts the
// probes, cancels a call whose server does not take its probe, and, once the process's waits end, every attachment
// (its running call, or the next). It
// runs while an AttachmentWatch exists (the watches share it) and is stopped and joined, with its probes, when the
// last one goes. Everything it keeps is guarded by one lock; the attachments' threads take it at the start and the
// end of each call.
class CallWatchdog {
 public:
  using Clock = std::chrono::steady_clock;

  // One probe: a thread that attaches to the database of a call being judged, tells whether the server took the
  // attachment, and detaches.
  struct Probe {
    enum class State { Attaching, Answered, NoAnswer };
    State state = State::Attaching;
    Clock::time_point started;
    std::chrono::seconds time{1};
    // When the watchdog first found the owner given up while the probe attached.
    std::optional<Clock::time_point> givenUpAt;
    Clock::time_point answered;
    // The probe's own attachment while it detaches (the watchdog cancels a detach that hangs), else 0.
    isc_db_handle handle = 0;
    Clock::time_point detachStarted;
    bool detachCancelled = false;
    bool finished = false;
    std::thread thread;
  };

  // Where a probe attaches: "server:database", with the attachment's account.
  struct Target {
    std::string database;
    std::string user;
    std::string password;
    std::string role;
  };

  // One watched attachment.
  struct Entry {
    Target target;
    std::shared_ptr<FBC::ServerWait> wait;
    isc_db_handle handle = 0;
    // Calls of the attachment running now, and since when one has run.
    int busy = 0;
    Clock::time_point busySince;
    // When the last probe of the running call was answered.
    std::optional<Clock::time_point> lastAnswer;
    std::shared_ptr<Probe> probe;
    // Set by a cancel until the next handle: the attachment's client end is closed, and why.
    bool cancelled = false;
    std::string reason;
  };

  // The process's watchdog, started when there is none.
  static std::shared_ptr<CallWatchdog> Acquire();
  // Makes the running watchdog (if any) look at its calls again: a wait was given up, or the waits end.
  static void Wake();
  // From `at` on every watched attachment is cancelled without a probe (the process's end).
  static void EndAllAt(Clock::time_point at);
  // Whether that time has come: no new server attachment is made then.
  static bool HasEnded();

  CallWatchdog();
  // Stops the thread and joins it and the probes.
  ~CallWatchdog();
  CallWatchdog(const CallWatchdog&) = delete;
  CallWatchdog& operator=(const CallWatchdog&) = delete;

  std::list<Entry>::iterator Add(Entry entry);
  void Remove(std::list<Entry>::iterator entry);
  void SetWait(std::list<Entry>::iterator entry, std::shared_ptr<FBC::ServerWait> wait);
  std::shared_ptr<FBC::ServerWait> Wait(std::list<Entry>::iterator entry);
  void SetHandle(std::list<Entry>::iterator entry, isc_db_handle handle);
  bool WasCancelled(std::list<Entry>::iterator entry);
  void BeginCall(std::list<Entry>::iterator entry);
  // A call of a cancelled attachment that failed gets the reason in its status. With `released` the call has let
  // the attachment go: its handle is cleared under the same lock.
  void EndCall(std::list<Entry>::iterator entry, StatusVector& status, bool released);

 private:
  void Run();
  // Looks at one entry's running call; `wake` becomes the earliest time something is due.
  void Judge(Entry& entry, Clock::time_point now, Clock::time_point& wake);
  // False when the system gives no thread for it; nothing is started then.
  bool StartProbe(Entry& entry, std::chrono::seconds time, Clock::time_point now);
  void RunProbe(const std::shared_ptr<Probe>& probe, const Target& target);
  // Cancels the running call of the entry, under the lock.
  void Cancel(Entry& entry, std::string reason);
  // Joins finished probes and cancels a probe's detach that hangs.
  void TendProbes(Clock::time_point now, Clock::time_point& wake);

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::list<Entry> m_entries;
  std::list<std::shared_ptr<Probe>> m_probes;
  Clock::time_point m_wakeAt = Clock::time_point::max();
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace fbc_internals
