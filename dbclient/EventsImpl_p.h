// fbc_internals::EventsImpl, the set of database events behind FBC::IEvents.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "dbclient/DependentLink_p.h"
#include "dbclient/FBCIEventHandler.h"
#include "dbclient/FBCIEvents.h"
#include "dbclient/RefCounted_p.h"

namespace fbc_internals {

class DatabaseImpl;

// Keeps the event block sent to the engine (the counts the application has seen), the engine's last answer in
// the same layout and one handler per entry. The client library answers a queued request on its own thread;
// the answer reaches the set through a process-wide route opened for that one request, so an answer that comes
// after a cancel, after a newer request was queued or after the set is gone touches nothing. Everything else
// runs on the thread that owns the database objects.
class EventsImpl : public RefCounted<FBC::IEvents>, public EventsLink {
 public:
  // Attaches `database`; null throws FBC::LogicException.
  explicit EventsImpl(DatabaseImpl* database);
  ~EventsImpl() override;

  void Add(const std::string& name, FBC::IEventHandler* handler) override;
  void Drop(const std::string& name) override;
  void List(std::vector<std::string>& names) override;
  void Clear() override;
  void Dispatch() override;
  FBC::Database DatabasePtr() override;

  // Queues the event block unless a request is queued on the current attachment. A detached database throws
  // FBC::LogicException, an engine refusal FBC::SQLException; either leaves the set idle with its entries.
  void Queue();
  // Withdraws the queued request, if any. A request whose attachment has gone is forgotten without asking the
  // engine. An engine refusal throws FBC::SQLException and leaves the request queued.
  void Cancel();
  // Clears the set before its database detaches; never throws.
  void EndUse() override;

  // The state as tests see it.
  std::vector<uint8_t> EventBlock() const { return m_events; }
  std::vector<uint8_t> ResultsBlock() const;
  bool IsQueued() const;
  bool IsTrapped() const;

 private:
  // The client library's notification; `route` is the request's token.
  static void OnAnswer(void* route, ISC_USHORT length, const ISC_UCHAR* block);

  void AttachDatabase(DatabaseImpl* database);
  // Copies the answer into the results block; called on the client library's thread.
  void TakeAnswer(ISC_USHORT length, const ISC_UCHAR* block);
  // Runs the handlers of the grown counts of a trapped answer.
  void FireActions();
  // Closes the request's route and marks the set idle, without an engine call.
  void ForgetRequest();
  // ForgetRequest when the queued request's attachment has ended (detached, or replaced by a new one).
  void ForgetEndedRequest();
  // Drops every entry, handler and answer; the request must be withdrawn or forgotten first.
  void ForgetEntries();
  // The name checks of Add and Drop.
  void CheckName(const char* context, const std::string& name) const;

  std::vector<FBC::IEventHandler*> m_handlers;
  std::vector<uint8_t> m_events;
  // Changes with every Add, Drop and Clear, so that a dispatch sees a handler change the set.
  uint64_t m_generation = 0;
  ISC_LONG m_eventId = 0;
  // The route token of the queued request (0 when none) and the attachment it was queued on.
  uint64_t m_route = 0;
  isc_db_handle m_queuedOn = 0;

  // Guards what the client library's thread writes: the results block and the two flags.
  mutable std::mutex m_answerMutex;
  std::vector<uint8_t> m_results;
  bool m_queued = false;
  bool m_trapped = false;
};

}  // namespace fbc_internals
