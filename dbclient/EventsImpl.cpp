// Registering database events, queuing them with the engine and running their handlers.
#include "dbclient/EventsImpl_p.h"

#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/GDS_p.h"
#include "dbclient/SQLExceptionImpl_p.h"
#include "dbclient/StatusVector_p.h"
#include "dbclient/values/LogicExceptionImpl.h"

#include <algorithm>
#include <unordered_map>

namespace fbc_internals {

namespace {

constexpr uint8_t kBlockVersion = 1;
constexpr size_t kCountBytes = 4;
// Length byte and count around the name.
constexpr size_t kEntryOverhead = 1 + kCountBytes;
constexpr uint8_t kUnseenCount = 0xFF;

// Leads the client library's answers to the sets waiting for them. A route is opened for each queued request
// and closed when its answer arrives, when the request is withdrawn or when the set dies. Tokens are never
// reused, so a late answer finds no route rather than another request.
class AnswerRoutes {
 public:
  uint64_t Open(EventsImpl* events) {
    std::lock_guard lock(m_mutex);
    m_routes.emplace(++m_lastToken, events);
    return m_lastToken;
  }

  void Close(uint64_t token) {
    std::lock_guard lock(m_mutex);
    m_routes.erase(token);
  }

  bool IsOpen(uint64_t token) {
    std::lock_guard lock(m_mutex);
    return m_routes.contains(token);
  }

  // Closes the route and runs `deliver` on its set under the lock, so the set cannot die meanwhile.
  template <class Deliver>
  void Take(uint64_t token, Deliver deliver) {
    std::lock_guard lock(m_mutex);
    auto found = m_routes.find(token);
    if (found == m_routes.end()) {
      return;
    }
    EventsImpl* events = found->second;
    m_routes.erase(found);
    deliver(events);
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<uint64_t, EventsImpl*> m_routes;
  uint64_t m_lastToken = 0;
};

AnswerRoutes& Routes() {
  // Never destroyed: the client library's thread may still answer while static objects are destroyed.
  static AnswerRoutes* const routes = new AnswerRoutes();
  return *routes;
}

// The count of an entry, least significant byte first.
uint32_t ReadCount(const std::vector<uint8_t>& block, size_t offset) {
  uint32_t count = 0;
  for (size_t i = kCountBytes; i-- > 0;) {
    count = (count << 8) | block[offset + i];
  }
  return count;
}

// The size of the entry at `offset`, 0 when it does not fit into the block.
size_t EntrySize(const std::vector<uint8_t>& block, size_t offset) {
  if (offset >= block.size()) {
    return 0;
  }
  const size_t size = block[offset] + kEntryOverhead;
  return offset + size <= block.size() ? size : 0;
}

}  // namespace

EventsImpl::EventsImpl(DatabaseImpl* database) { AttachDatabase(database); }

EventsImpl::~EventsImpl() {
  try {
    Clear();
  } catch (...) {
    // A request the engine would not withdraw loses its route below, so its answer cannot reach freed memory.
  }
  ForgetRequest();
  if (DatabaseImpl* database = LinkedDatabase()) {
    database->DetachEventsImpl(this);
  }
}

void EventsImpl::AttachDatabase(DatabaseImpl* database) {
  if (database == nullptr) {
    throw LogicExceptionImpl("EventsImpl::AttachDatabase", "Can't attach a null Database object.");
  }
  if (DatabaseImpl* previous = LinkedDatabase()) {
    previous->DetachEventsImpl(this);
  }
  m_linkedDatabase = database;
  database->AttachEventsImpl(this);
}

void EventsImpl::CheckName(const char* context, const std::string& name) const {
  if (name.empty()) {
    throw LogicExceptionImpl(context, "Zero length event names not permitted");
  }
  if (name.size() > FBC::IEvents::kMaxNameBytes) {
    throw LogicExceptionImpl(context, "Event name is too long");
  }
}

void EventsImpl::Add(const std::string& name, FBC::IEventHandler* handler) {
  static constexpr const char* kContext = "Events::Add";
  CheckName(kContext, name);
  if (m_events.size() + name.size() + kEntryOverhead > FBC::IEvents::kMaxBlockBytes) {
    throw LogicExceptionImpl(kContext, "Can't add this event, the events list would overflow IB/FB limitation");
  }
  if (handler == nullptr) {
    throw LogicExceptionImpl(kContext, "Can't add event '%s' without a handler", name.c_str());
  }
  Cancel();

  const size_t oldSize = m_events.size();
  if (m_events.empty()) {
    m_events.push_back(kBlockVersion);
  }
  m_events.push_back(static_cast<uint8_t>(name.size()));
  m_events.insert(m_events.end(), name.begin(), name.end());
  // The highest count: the engine's first answer is below it for every entry and so fires nothing.
  m_events.insert(m_events.end(), kCountBytes, kUnseenCount);
  {
    std::lock_guard lock(m_answerMutex);
    m_results.insert(m_results.end(), m_events.begin() + static_cast<ptrdiff_t>(oldSize), m_events.end());
  }
  m_handlers.push_back(handler);
  ++m_generation;
  Queue();
}

void EventsImpl::Drop(const std::string& name) {
  CheckName("EventsImpl::Drop", name);
  if (m_events.size() <= 1) {
    return;
  }
  Cancel();

  size_t offset = 1;
  for (size_t index = 0; index < m_handlers.size(); ++index) {
    const size_t size = EntrySize(m_events, offset);
    if (size == 0) {
      break;
    }
    if (m_events[offset] == name.size() &&
        std::equal(name.begin(), name.end(), m_events.begin() + static_cast<ptrdiff_t>(offset + 1))) {
      const auto first = static_cast<ptrdiff_t>(offset);
      const auto last = static_cast<ptrdiff_t>(offset + size);
      m_events.erase(m_events.begin() + first, m_events.begin() + last);
      {
        std::lock_guard lock(m_answerMutex);
        m_results.erase(m_results.begin() + first, m_results.begin() + last);
      }
      m_handlers.erase(m_handlers.begin() + static_cast<ptrdiff_t>(index));
      ++m_generation;
      break;
    }
    offset += size;
  }
  Queue();
}

void EventsImpl::List(std::vector<std::string>& names) {
  names.clear();
  size_t offset = 1;
  for (size_t index = 0; index < m_handlers.size(); ++index) {
    const size_t size = EntrySize(m_events, offset);
    if (size == 0) {
      break;
    }
    names.emplace_back(m_events.begin() + static_cast<ptrdiff_t>(offset + 1),
                       m_events.begin() + static_cast<ptrdiff_t>(offset + size - kCountBytes));
    offset += size;
  }
}

void EventsImpl::Clear() {
  Cancel();
  ForgetEntries();
}

void EventsImpl::EndUse() {
  try {
    Cancel();
  } catch (...) {
    // The attachment is about to end, and its requests with it.
    ForgetRequest();
  }
  ForgetEntries();
}

void EventsImpl::ForgetEntries() {
  m_handlers.clear();
  m_events.clear();
  ++m_generation;
  std::lock_guard lock(m_answerMutex);
  m_results.clear();
  m_trapped = false;
}

void EventsImpl::Dispatch() {
  if (m_events.empty()) {
    return;
  }
  // A handler may release the caller's handle on the set; this one keeps the set alive until the end.
  const FBC::Events self(this);
  FireActions();
  // A handler may have cleared the set; an empty set has nothing to queue.
  if (!m_events.empty()) {
    Queue();
  }
}

void EventsImpl::FireActions() {
  std::vector<uint8_t> answer;
  {
    std::lock_guard lock(m_answerMutex);
    if (!m_trapped) {
      return;
    }
    answer = m_results;
  }
  const uint64_t generation = m_generation;
  size_t offset = 1;
  for (size_t index = 0; index < m_handlers.size(); ++index) {
    const size_t size = EntrySize(m_events, offset);
    if (size == 0 || EntrySize(answer, offset) != size) {
      throw LogicExceptionImpl("EventsImpl::FireActions", "Internal buffer size error");
    }
    const size_t countOffset = offset + size - kCountBytes;
    const uint32_t seen = ReadCount(m_events, countOffset);
    const uint32_t now = ReadCount(answer, countOffset);
    if (now != seen) {
      // Seen before the handler runs, so a handler that throws does not see the same posts again.
      std::copy_n(answer.begin() + static_cast<ptrdiff_t>(countOffset), kCountBytes,
                  m_events.begin() + static_cast<ptrdiff_t>(countOffset));
    }
    if (now > seen) {
      const std::string name(m_events.begin() + static_cast<ptrdiff_t>(offset + 1),
                             m_events.begin() + static_cast<ptrdiff_t>(countOffset));
      m_handlers[index]->OnEvent(FBC::Events(this), name, now - seen);
      if (m_generation != generation) {
        // The handler added, dropped or cleared; that change queued the set anew.
        return;
      }
    }
    offset += size;
  }
}

FBC::Database EventsImpl::DatabasePtr() {
  if (LinkedDatabase() == nullptr) {
    throw LogicExceptionImpl("Events::DatabasePtr", "No Database is attached.");
  }
  return FBC::Database(LinkedDatabase());
}

void EventsImpl::Queue() {
  ForgetEndedRequest();
  if (IsQueued()) {
    return;
  }
  DatabaseImpl* database = LinkedDatabase();
  if (database == nullptr || database->EngineHandle() == 0) {
    throw LogicExceptionImpl("EventsImpl::Queue", "Database is not connected");
  }
  // The route opens before the call: the answer may come before isc_que_events returns.
  m_route = Routes().Open(this);
  m_queuedOn = database->EngineHandle();
  m_eventId = 0;
  {
    std::lock_guard lock(m_answerMutex);
    m_trapped = false;
    m_queued = true;
  }
  StatusVector status;
  DatabaseImpl::RunWatched(database, status, [&] {
    GDS::Call().isc_que_events(status.Words(), &database->EngineHandle(), &m_eventId,
                               static_cast<short>(m_events.size()), m_events.data(), &EventsImpl::OnAnswer,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(m_route)));
  });
  if (status.HasError()) {
    ForgetRequest();
    throw SQLExceptionImpl(status, "EventsImpl::Queue", "isc_que_events failed");
  }
}

void EventsImpl::Cancel() {
  ForgetEndedRequest();
  if (!IsQueued()) {
    return;
  }
  // Still queued means queued on the database's live attachment.
  DatabaseImpl* database = LinkedDatabase();
  StatusVector status;
  DatabaseImpl::RunWatched(database, status, [&] {
    GDS::Call().isc_cancel_events(status.Words(), &database->EngineHandle(), &m_eventId);
  });
  // An answer that arrived meanwhile ended the request already; the engine may then refuse the cancel.
  if (status.HasError() && Routes().IsOpen(m_route)) {
    throw SQLExceptionImpl(status, "EventsImpl::Cancel", "isc_cancel_events failed");
  }
  ForgetRequest();
}

void EventsImpl::ForgetEndedRequest() {
  // A request ends with the attachment it was queued on; the engine knows nothing of it on a new one.
  DatabaseImpl* database = LinkedDatabase();
  if (IsQueued() && (database == nullptr || database->EngineHandle() != m_queuedOn)) {
    ForgetRequest();
  }
}

void EventsImpl::ForgetRequest() {
  Routes().Close(m_route);
  m_route = 0;
  m_queuedOn = 0;
  m_eventId = 0;
  std::lock_guard lock(m_answerMutex);
  m_queued = false;
  m_trapped = false;
}

void EventsImpl::OnAnswer(void* route, ISC_USHORT length, const ISC_UCHAR* block) {
  if (route == nullptr || length == 0 || block == nullptr) {
    return;
  }
  try {
    Routes().Take(reinterpret_cast<uintptr_t>(route),
                  [length, block](EventsImpl* events) { events->TakeAnswer(length, block); });
  } catch (...) {
    // Nothing may leave into the client library; a lost answer is asked for again by the next queue.
  }
}

void EventsImpl::TakeAnswer(ISC_USHORT length, const ISC_UCHAR* block) {
  std::lock_guard lock(m_answerMutex);
  if (!m_queued) {
    return;
  }
  std::copy_n(block, std::min<size_t>(length, m_results.size()), m_results.begin());
  m_trapped = true;
  m_queued = false;
}

std::vector<uint8_t> EventsImpl::ResultsBlock() const {
  std::lock_guard lock(m_answerMutex);
  return m_results;
}

bool EventsImpl::IsQueued() const {
  std::lock_guard lock(m_answerMutex);
  return m_queued;
}

bool EventsImpl::IsTrapped() const {
  std::lock_guard lock(m_answerMutex);
  return m_trapped;
}

}  // namespace fbc_internals
