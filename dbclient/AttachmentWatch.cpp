// One server attachment's side of the watchdog.
#include "dbclient/AttachmentWatch_p.h"

#include "dbclient/FBCServerWait.h"

#include <utility>

namespace fbc_internals {

// Acquire shares the process's single watchdog and creates it if none is alive, so every
// attachment is judged by one thread; the default ServerWait applies until SetWait.
AttachmentWatch::AttachmentWatch(std::string target, std::string user, std::string password, std::string role)
    : m_watchdog(CallWatchdog::Acquire()) {
  CallWatchdog::Entry entry;
  entry.target = {std::move(target), std::move(user), std::move(password), std::move(role)};
  entry.wait = std::make_shared<FBC::ServerWait>();
  // The watchdog keeps entries in a std::list, so this iterator stays valid until the destructor
  // removes it.
  m_entry = m_watchdog->Add(std::move(entry));
}

AttachmentWatch::~AttachmentWatch() { m_watchdog->Remove(m_entry); }

void AttachmentWatch::SetWait(std::shared_ptr<FBC::ServerWait> wait) { m_watchdog->SetWait(m_entry, std::move(wait)); }

int AttachmentWatch::ConnectSeconds() {
  // Wait hands back a shared copy taken under the watchdog's lock, so a concurrent SetWait cannot
  // free it mid-read.
  return static_cast<int>(m_watchdog->Wait(m_entry)->ConnectTime().count());
}

void AttachmentWatch::SetHandle(isc_db_handle handle) { m_watchdog->SetHandle(m_entry, handle); }

bool AttachmentWatch::WasCancelled() { return m_watchdog->WasCancelled(m_entry); }

}  // namespace fbc_internals
