// The watchdog's thread: probes of a server whose call runs long, cancels of calls it does not answer, the end.
#include "dbclient/CallWatchdog_p.h"

#include "dbclient/DPB_p.h"
#include "dbclient/FBCServerWait.h"
#include "dbclient/GDS_p.h"
#include "dbclient/StatusVector_p.h"
#include "dbclient/TerminationHandlers_p.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>

namespace fbc_internals {

namespace {

using Clock = CallWatchdog::Clock;

// The failures of a probe's attach that mean the server did not take it: no answer within the connect time, or no
// connection at all. Any other failure (a refused login, too many connections) is the server's own answer.
constexpr ISC_STATUS kNoAnswerCodes[] = {isc_connect_reject, isc_network_error, isc_net_read_err,
                                          isc_net_write_err, isc_lost_db_connection};
// How long past its connect time a probe's detach may run before it is cancelled: the client library counts the
// connect time in whole seconds from its own start.
constexpr std::chrono::seconds kProbeSlack{1};
// How soon a probe whose thread the system did not give is tried again.
constexpr std::chrono::milliseconds kProbeRetry{100};

std::mutex g_instanceMutex;
std::weak_ptr<CallWatchdog> g_instance;
// The process's end of waits in steady-clock ticks; 0 until set.
std::atomic<Clock::rep> g_endAt{0};

std::optional<Clock::time_point> EndAt() {
  const Clock::rep ticks = g_endAt.load();
  if (ticks == 0) {
    return std::nullopt;
  }
  return Clock::time_point(Clock::duration(ticks));
}

bool IsNoAnswer(const StatusVector& status) {
  return std::find(std::begin(kNoAnswerCodes), std::end(kNoAnswerCodes), status.EngineCode()) !=
         std::end(kNoAnswerCodes);
}

// How long a call runs before its first probe starts: a server that does not take the probe is then found out when
// the call has run the bound.
std::chrono::milliseconds FirstLook(const FBC::ServerWait& wait) {
  if (wait.IsGivenUp()) {
    return FBC::ServerWait::kGivenUpLook;
  }
  return wait.Bound() - FBC::ServerWait::ProbeTime(wait.Bound());
}

long WholeSeconds(std::chrono::milliseconds time) {
  return static_cast<long>(std::chrono::ceil<std::chrono::seconds>(time).count());
}

// When an attaching probe counts as unanswered. The connect time-out's error tells a server that does not take the
// connection at once; a server that took it and is merely slow with the rest of the attach is given the whole bound,
// so that a loaded live server is never judged dead. Once the owner has given up, the server gets the given-up probe
// time from then on, however long the probe's own connect time.
Clock::time_point ProbeDeadline(CallWatchdog::Probe& probe, const FBC::ServerWait& wait, Clock::time_point now) {
  Clock::time_point deadline = probe.started + std::max<Clock::duration>(wait.Bound(), probe.time + kProbeSlack);
  if (wait.IsGivenUp()) {
    if (!probe.givenUpAt) {
      probe.givenUpAt = now;
    }
    deadline = std::min(deadline, *probe.givenUpAt + FBC::ServerWait::kGivenUpProbe);
  }
  return deadline;
}

}  // namespace

std::shared_ptr<CallWatchdog> CallWatchdog::Acquire() {
  const std::lock_guard lock(g_instanceMutex);
  std::shared_ptr<CallWatchdog> watchdog = g_instance.lock();
  if (!watchdog) {
    watchdog = std::make_shared<CallWatchdog>();
    g_instance = watchdog;
  }
  return watchdog;
}

void CallWatchdog::Wake() {
  std::shared_ptr<CallWatchdog> watchdog;
  {
    const std::lock_guard lock(g_instanceMutex);
    watchdog = g_instance.lock();
  }
  if (watchdog) {
    const std::lock_guard lock(watchdog->m_mutex);
    watchdog->m_changed.notify_all();
  }
}

void CallWatchdog::EndAllAt(Clock::time_point at) {
  // Zero means "not set": a time at the clock's very start is moved a tick on.
  g_endAt = std::max<Clock::rep>(at.time_since_epoch().count(), 1);
  Wake();
}

bool CallWatchdog::HasEnded() {
  const std::optional<Clock::time_point> end = EndAt();
  return end && Clock::now() >= *end;
}

CallWatchdog::CallWatchdog() : m_thread([this] { Run(); }) {}

CallWatchdog::~CallWatchdog() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
    // A probe that detaches now may hang on a server that stopped answering meanwhile; nothing else would end it.
    for (const std::shared_ptr<Probe>& probe : m_probes) {
      if (probe->handle != 0) {
        StatusVector status;
        isc_db_handle handle = probe->handle;
        GDS::Call().fb_cancel_operation(status.Words(), &handle, fb_cancel_abort);
      }
    }
    m_changed.notify_all();
  }
  m_thread.join();
  // A probe still attaching ends within its connect time.
  for (const std::shared_ptr<Probe>& probe : m_probes) {
    probe->thread.join();
  }
}

std::list<CallWatchdog::Entry>::iterator CallWatchdog::Add(Entry entry) {
  const std::lock_guard lock(m_mutex);
  return m_entries.insert(m_entries.end(), std::move(entry));
}

void CallWatchdog::Remove(std::list<Entry>::iterator entry) {
  const std::lock_guard lock(m_mutex);
  m_entries.erase(entry);
}

void CallWatchdog::SetWait(std::list<Entry>::iterator entry, std::shared_ptr<FBC::ServerWait> wait) {
  const std::lock_guard lock(m_mutex);
  entry->wait = std::move(wait);
  m_changed.notify_all();
}

std::shared_ptr<FBC::ServerWait> CallWatchdog::Wait(std::list<Entry>::iterator entry) {
  const std::lock_guard lock(m_mutex);
  return entry->wait;
}

void CallWatchdog::SetHandle(std::list<Entry>::iterator entry, isc_db_handle handle) {
  const std::lock_guard lock(m_mutex);
  entry->handle = handle;
  entry->cancelled = false;
  entry->reason.clear();
  // An attachment made once the waits have ended is cancelled at once.
  if (handle != 0 && EndAt()) {
    m_changed.notify_all();
  }
}

bool CallWatchdog::WasCancelled(std::list<Entry>::iterator entry) {
  const std::lock_guard lock(m_mutex);
  return entry->cancelled;
}

void CallWatchdog::BeginCall(std::list<Entry>::iterator entry) {
  const std::lock_guard lock(m_mutex);
  if (entry->busy++ != 0) {
    return;
  }
  const Clock::time_point now = Clock::now();
  entry->busySince = now;
  entry->lastAnswer.reset();
  entry->probe.reset();
  // The watchdog sleeps until its next due time; it is woken only when this call is due before that, so a stream
  // of short calls costs it nothing.
  Clock::time_point due = now + FirstLook(*entry->wait);
  if (const std::optional<Clock::time_point> end = EndAt()) {
    due = std::min(due, std::max(*end, now));
  }
  if (due < m_wakeAt) {
    m_changed.notify_all();
  }
}

void CallWatchdog::EndCall(std::list<Entry>::iterator entry, StatusVector& status, bool released) {
  const std::lock_guard lock(m_mutex);
  if (--entry->busy == 0) {
    entry->probe.reset();
  }
  // The client library reports the closed end as a broken read (or, for a rollback, as done): the failure is named.
  if (entry->cancelled && status.HasError()) {
    status.Replace(isc_net_read_err, entry->reason);
  }
  if (released) {
    entry->handle = 0;
    entry->cancelled = false;
    entry->reason.clear();
  }
}

void CallWatchdog::Run() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    const Clock::time_point now = Clock::now();
    Clock::time_point wake = Clock::time_point::max();
    for (Entry& entry : m_entries) {
      Judge(entry, now, wake);
    }
    TendProbes(now, wake);
    m_wakeAt = wake;
    if (wake == Clock::time_point::max()) {
      m_changed.wait(lock);
    } else {
      m_changed.wait_until(lock, wake);
    }
  }
}

void CallWatchdog::Judge(Entry& entry, Clock::time_point now, Clock::time_point& wake) {
  if (entry.handle == 0 || entry.cancelled) {
    return;
  }
  if (const std::optional<Clock::time_point> end = EndAt()) {
    if (now >= *end) {
      Cancel(entry, "the program is ending; the attachment to the database " + entry.target.database +
                        " was closed without waiting for the server");
      return;
    }
    wake = std::min(wake, *end);
  }
  if (entry.busy == 0) {
    return;
  }
  const FBC::ServerWait& wait = *entry.wait;
  const bool givenUp = wait.IsGivenUp();
  const std::chrono::seconds probeTime = wait.ConnectTime();
  const auto cancelUnanswered = [&] {
    const long seconds = WholeSeconds(givenUp ? FBC::ServerWait::kGivenUpLook + probeTime : wait.Bound());
    Cancel(entry, "the database " + entry.target.database + " did not answer for " + std::to_string(seconds) +
                      " s; the call was cancelled");
    entry.wait->NoteUnansweredCall();
  };
  if (entry.probe) {
    Probe& probe = *entry.probe;
    switch (probe.state) {
      case Probe::State::Attaching: {
        const Clock::time_point deadline = ProbeDeadline(probe, wait, now);
        if (now >= deadline) {
          cancelUnanswered();
        } else {
          wake = std::min(wake, deadline);
        }
        return;
      }
      case Probe::State::NoAnswer:
        cancelUnanswered();
        return;
      case Probe::State::Answered:
        entry.lastAnswer = probe.answered;
        entry.probe.reset();
        break;
    }
  }
  const Clock::time_point look = entry.lastAnswer.value_or(entry.busySince) + FirstLook(wait);
  if (now < look) {
    wake = std::min(wake, look);
    return;
  }
  if (!StartProbe(entry, probeTime, now)) {
    wake = std::min(wake, now + kProbeRetry);
    return;
  }
  wake = std::min(wake, ProbeDeadline(*entry.probe, wait, now));
}

bool CallWatchdog::StartProbe(Entry& entry, std::chrono::seconds time, Clock::time_point now) {
  auto probe = std::make_shared<Probe>();
  probe->started = now;
  probe->time = time;
  try {
    // The thread gets copies: the entry may go while the probe runs.
    probe->thread = std::thread([this, probe, target = entry.target]() { RunProbe(probe, target); });
  } catch (const std::system_error&) {
    // No thread now (the process or the system at its limit): the call is not judged until one can be made.
    return false;
  }
  entry.probe = probe;
  m_probes.push_back(std::move(probe));
  return true;
}

void CallWatchdog::RunProbe(const std::shared_ptr<Probe>& probe, const Target& target) {
  StatusVector status;
  isc_db_handle handle = 0;
  try {
    DPB dpb;
    dpb.Insert(isc_dpb_user_name, target.user);
    dpb.Insert(isc_dpb_password, target.password);
    if (!target.role.empty()) {
      dpb.Insert(isc_dpb_sql_role_name, target.role);
    }
    dpb.InsertNumber(isc_dpb_connect_timeout, static_cast<uint32_t>(probe->time.count()));
    const KeepTerminationHandlers keepHandlers;
    GDS::Call().isc_attach_database(status.Words(), static_cast<short>(target.database.size()),
                                    target.database.c_str(), &handle, static_cast<short>(dpb.Size()), dpb.Data());
  } catch (...) {
    // The attachment's own texts were accepted by the engine already; a probe that cannot be asked tells nothing.
    handle = 0;
  }
  {
    const std::lock_guard lock(m_mutex);
    const bool answered = status.HasError() ? !IsNoAnswer(status) : handle != 0;
    probe->state = answered ? Probe::State::Answered : Probe::State::NoAnswer;
    probe->answered = Clock::now();
    probe->handle = handle;
    probe->detachStarted = probe->answered;
    m_changed.notify_all();
  }
  if (handle != 0) {
    // After a cancel the detach releases the handle without the server.
    StatusVector ignored;
    isc_db_handle detached = handle;
    GDS::Call().isc_detach_database(ignored.Words(), &detached);
  }
  const std::lock_guard lock(m_mutex);
  probe->handle = 0;
  probe->finished = true;
  m_changed.notify_all();
}

void CallWatchdog::Cancel(Entry& entry, std::string reason) {
  StatusVector status;
  isc_db_handle handle = entry.handle;
  GDS::Call().fb_cancel_operation(status.Words(), &handle, fb_cancel_abort);
  entry.cancelled = true;
  entry.reason = std::move(reason);
  entry.probe.reset();
}

void CallWatchdog::TendProbes(Clock::time_point now, Clock::time_point& wake) {
  for (auto it = m_probes.begin(); it != m_probes.end();) {
    Probe& probe = **it;
    if (probe.finished) {
      // Its thread has nothing left to do but return.
      probe.thread.join();
      it = m_probes.erase(it);
      continue;
    }
    if (probe.handle != 0 && !probe.detachCancelled) {
      const Clock::time_point deadline = probe.detachStarted + probe.time + kProbeSlack;
      if (now >= deadline) {
        StatusVector status;
        isc_db_handle handle = probe.handle;
        GDS::Call().fb_cancel_operation(status.Words(), &handle, fb_cancel_abort);
        probe.detachCancelled = true;
      } else {
        wake = std::min(wake, deadline);
      }
    }
    ++it;
  }
}

}  // namespace fbc_internals
