// fbc_internals::AttachmentWatch, one server attachment's calls under the process's watchdog.
#pragma once

#include <ibase.h>

#include <list>
#include <memory>
#include <string>

#include "dbclient/CallWatchdog_p.h"

namespace FBC {
class ServerWait;
}

namespace fbc_internals {

class StatusVector;

// One server attachment's calls under the process's watchdog. Owned by its DatabaseImpl and used on the attachment's
// thread. The handle the watchdog cancels with is set here right after the attach and cleared under the lock that
// ends the call releasing the attachment (RunReleasing), and the watchdog cancels only under that lock: a cancel
// never uses a handle released by an earlier call. One made while the releasing call returns may name the handle
// that call has just released; the client library numbers handles in sequence, so it refuses that number as unknown.
class AttachmentWatch {
 public:
  // The probe attaches to `target` ("server:database") as `user` with `password` and `role`; the waits are judged
  // by a ServerWait of the process's bound until SetWait.
  AttachmentWatch(std::string target, std::string user, std::string password, std::string role);
  ~AttachmentWatch();
  AttachmentWatch(const AttachmentWatch&) = delete;
  AttachmentWatch& operator=(const AttachmentWatch&) = delete;

  void SetWait(std::shared_ptr<FBC::ServerWait> wait);
  // The seconds a server gets to take a connection under the current wait.
  int ConnectSeconds();
  void SetHandle(isc_db_handle handle);
  // Whether a call was cancelled since the last SetHandle: the attachment's client end is closed.
  bool WasCancelled();

  // Runs `call`, one engine call that fills `status`, as a watched call.
  template <class Call>
  void Run(StatusVector& status, Call&& call) {
    Watched(status, call, false);
  }
  // Runs `call`, the engine call that releases the attachment (detach or drop); the handle is cleared with its end,
  // whatever the outcome.
  template <class Call>
  void RunReleasing(StatusVector& status, Call&& call) {
    Watched(status, call, true);
  }

 private:
  template <class Call>
  void Watched(StatusVector& status, Call& call, bool releases) {
    m_watchdog->BeginCall(m_entry);
    try {
      call();
    } catch (...) {
      m_watchdog->EndCall(m_entry, status, releases);
      throw;
    }
    m_watchdog->EndCall(m_entry, status, releases);
  }

  std::shared_ptr<CallWatchdog> m_watchdog;
  std::list<CallWatchdog::Entry>::iterator m_entry;
};

}  // namespace fbc_internals
