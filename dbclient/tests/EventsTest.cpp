// Database events: the request block, dispatching answers to handlers, limits, and delivery by the embedded engine.
#include "dbclient/EventsImpl_p.h"
#include "dbclient/FBCEventsFactory.h"
#include "dbclient/FBCSQLException.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/tests/EngineAccess.h"
#include "dbclient/tests/ErrorText.h"
#include "dbclient/values/FBCLogicException.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using fbc_internals::GDS;
using Bytes = std::vector<uint8_t>;
using Calls = std::vector<std::pair<std::string, uint32_t>>;
using namespace std::chrono_literals;

namespace {

fbc_internals::EventsImpl* Impl(const FBC::Events& events) {
  return static_cast<fbc_internals::EventsImpl*>(events.get());
}

// Records every call; optionally runs `action` inside the call.
struct RecordingHandler : FBC::IEventHandler {
  void OnEvent(FBC::Events events, const std::string& name, uint32_t count) override {
    calls.emplace_back(name, count);
    lastSet = events.get();
    if (action) {
      action();
    }
  }
  Calls calls;
  FBC::IEvents* lastSet = nullptr;
  std::function<void()> action;
};

// Polls `condition` until it holds or a generous bound has passed.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The event block with the counts of its entries replaced, in entry order.
Bytes WithCounts(Bytes block, const std::vector<uint32_t>& counts) {
  size_t offset = 1;
  for (uint32_t count : counts) {
    offset += 1 + block.at(offset);
    for (int i = 0; i < 4; ++i) {
      block.at(offset++) = static_cast<uint8_t>(count >> (8 * i));
    }
  }
  return block;
}

// A stand-in for the engine's event calls: it remembers the last request's callback and route and can refuse.
std::atomic<ISC_EVENT_CALLBACK> g_callback{nullptr};
std::atomic<void*> g_route{nullptr};
int g_queues = 0;
int g_cancels = 0;
bool g_refuseQueue = false;
bool g_refuseCancel = false;

ISC_STATUS ScriptedQueue(ISC_STATUS* status, isc_db_handle*, ISC_LONG* id, short, const ISC_UCHAR*,
                         ISC_EVENT_CALLBACK callback, void* route) {
  if (g_refuseQueue) {
    return FailAsNetworkError(status);
  }
  ++g_queues;
  *id = g_queues;
  g_callback = callback;
  g_route = route;
  status[0] = 1;
  status[1] = 0;
  return 0;
}

ISC_STATUS ScriptedCancel(ISC_STATUS* status, isc_db_handle*, ISC_LONG*) {
  if (g_refuseCancel) {
    return FailAsNetworkError(status);
  }
  ++g_cancels;
  status[0] = 1;
  status[1] = 0;
  return 0;
}

ISC_STATUS FailingDatabaseInfo(ISC_STATUS* status, isc_db_handle*, short, const ISC_SCHAR*, short, ISC_SCHAR*) {
  return FailAsNetworkError(status);
}

// Answers the last queued request with `block`.
void Answer(const Bytes& block) {
  g_callback.load()(g_route.load(), static_cast<ISC_USHORT>(block.size()), block.data());
}

// An event set on an attached database whose engine event calls are scripted, so answers come only when a test
// gives them.
class EventsOnScriptedEngine : public ::testing::Test {
 protected:
  EventsOnScriptedEngine() {
    g_callback = nullptr;
    g_route = nullptr;
    g_queues = 0;
    g_cancels = 0;
    g_refuseQueue = false;
    g_refuseCancel = false;
  }

  // Adds `names` and answers the first request with `counts`, which only records them.
  void AddAndRecord(const std::vector<std::string>& names, const std::vector<uint32_t>& counts) {
    for (const std::string& name : names) {
      m_events->Add(name, &m_handler);
    }
    Answer(WithCounts(Impl(m_events)->EventBlock(), counts));
    m_events->Dispatch();
    ASSERT_TRUE(m_handler.calls.empty());
  }

  EntryPointHook<decltype(GDS::isc_que_events)> m_queueHook{GDS::Call().isc_que_events, &ScriptedQueue};
  EntryPointHook<decltype(GDS::isc_cancel_events)> m_cancelHook{GDS::Call().isc_cancel_events, &ScriptedCancel};
  TemporaryDatabase m_temporary;
  RecordingHandler m_handler;
  FBC::Events m_events = FBC::EventsFactory(m_temporary.Database());
};

// An event set on the embedded engine and a second attachment that posts events.
class EventsOnEngine : public ::testing::Test {
 protected:
  EventsOnEngine() { m_poster->Connect(); }

  // Posts each name once, all in one committed transaction of the second attachment.
  void Post(const std::vector<std::string>& names) {
    std::string sql = "EXECUTE BLOCK AS BEGIN";
    for (const std::string& name : names) {
      sql += " POST_EVENT '" + name + "';";
    }
    sql += " END";
    FBC::Transaction tr = FBC::TransactionFactory(m_poster, 0, 0, 0, 0);
    tr->Start();
    ExecuteSql(m_poster, tr, sql);
    tr->Commit();
  }

  // Waits for the engine's first answer, which records the current counts and fires nothing; the request queued
  // afterwards waits for the next post.
  void AwaitFirstAnswer() {
    ASSERT_TRUE(WaitUntil([&] { return Impl(m_events)->IsTrapped(); }));
    m_events->Dispatch();
    EXPECT_TRUE(m_handler.calls.empty());
    EXPECT_TRUE(Impl(m_events)->IsQueued());
  }

  // Dispatches every answer until `done` holds or the bound has passed.
  bool DispatchUntil(const std::function<bool()>& done) {
    return WaitUntil([&] {
      m_events->Dispatch();
      return done();
    });
  }

  TemporaryDatabase m_temporary;
  FBC::Database m_poster = m_temporary.NewConnection();
  RecordingHandler m_handler;
  FBC::Events m_events = FBC::EventsFactory(m_temporary.Database());
};

}  // namespace

TEST_F(EventsOnScriptedEngine, BlockHoldsOneEntryPerAddWithTheHighestCount) {
  m_events->Add("A", &m_handler);
  const Bytes first = {1, 1, 'A', 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Impl(m_events)->EventBlock(), first);
  EXPECT_EQ(Impl(m_events)->ResultsBlock(), first);
  EXPECT_TRUE(Impl(m_events)->IsQueued());

  m_events->Add("BC", &m_handler);
  m_events->Add("A", &m_handler);
  const Bytes three = {1, 1, 'A', 0xFF, 0xFF, 0xFF, 0xFF, 2, 'B', 'C', 0xFF, 0xFF, 0xFF, 0xFF,
                       1, 'A', 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Impl(m_events)->EventBlock(), three);
  EXPECT_EQ(Impl(m_events)->ResultsBlock(), three);
  // Each Add withdraws the queued request and queues the grown block.
  EXPECT_EQ(g_queues, 3);
  EXPECT_EQ(g_cancels, 2);

  std::vector<std::string> names = {"stale"};
  m_events->List(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "BC", "A"}));
}

TEST_F(EventsOnScriptedEngine, DropRemovesTheFirstEntryOfTheName) {
  m_events->Add("A", &m_handler);
  m_events->Add("BC", &m_handler);
  RecordingHandler second;
  m_events->Add("A", &second);

  m_events->Drop("A");
  const Bytes left = {1, 2, 'B', 'C', 0xFF, 0xFF, 0xFF, 0xFF, 1, 'A', 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Impl(m_events)->EventBlock(), left);
  EXPECT_EQ(Impl(m_events)->ResultsBlock(), left);
  std::vector<std::string> names;
  m_events->List(names);
  EXPECT_EQ(names, (std::vector<std::string>{"BC", "A"}));

  // The remaining "A" keeps its own handler.
  Answer(WithCounts(left, {0, 0}));
  m_events->Dispatch();
  Answer(WithCounts(left, {0, 1}));
  m_events->Dispatch();
  EXPECT_TRUE(m_handler.calls.empty());
  EXPECT_EQ(second.calls, (Calls{{"A", 1}}));

  // An unknown name changes nothing but queues again.
  const int queues = g_queues;
  m_events->Drop("ZZ");
  m_events->List(names);
  EXPECT_EQ(names, (std::vector<std::string>{"BC", "A"}));
  EXPECT_EQ(g_queues, queues + 1);

  // Dropping the last entries leaves the version byte, still queued.
  m_events->Drop("A");
  m_events->Drop("BC");
  EXPECT_EQ(Impl(m_events)->EventBlock(), (Bytes{1}));
  EXPECT_TRUE(Impl(m_events)->IsQueued());
}

TEST_F(EventsOnScriptedEngine, ClearForgetsEverythingAndAnEmptySetDoesNothing) {
  m_events->Add("A", &m_handler);
  m_events->Clear();
  EXPECT_TRUE(Impl(m_events)->EventBlock().empty());
  EXPECT_TRUE(Impl(m_events)->ResultsBlock().empty());
  EXPECT_FALSE(Impl(m_events)->IsQueued());
  EXPECT_EQ(g_cancels, 1);

  // An answered request needs no withdrawal; its answer goes with the entries.
  m_events->Add("A", &m_handler);
  Answer(WithCounts(Impl(m_events)->EventBlock(), {0}));
  m_events->Clear();
  EXPECT_FALSE(Impl(m_events)->IsTrapped());
  EXPECT_EQ(g_queues, 2);
  EXPECT_EQ(g_cancels, 1);

  std::vector<std::string> names = {"stale"};
  m_events->List(names);
  EXPECT_TRUE(names.empty());
  m_events->Dispatch();
  m_events->Drop("A");
  m_events->Clear();
  EXPECT_EQ(g_queues, 2);
  EXPECT_EQ(g_cancels, 1);

  m_events->Add("B", &m_handler);
  EXPECT_EQ(Impl(m_events)->EventBlock(), (Bytes{1, 1, 'B', 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(EventsOnScriptedEngine, NamesAndBlockSizeAreLimited) {
  m_events->Add(std::string(127, 'N'), &m_handler);
  const Bytes before = Impl(m_events)->EventBlock();
  ASSERT_EQ(before.size(), 1u + 1 + 127 + 4);

  struct Case {
    const char* name;
    std::function<void()> call;
    std::string text;
  };
  const Case cases[] = {
      {"empty name", [&] { m_events->Add("", &m_handler); },
       LogicText("Events::Add", "Zero length event names not permitted")},
      {"128 bytes", [&] { m_events->Add(std::string(128, 'N'), &m_handler); },
       LogicText("Events::Add", "Event name is too long")},
      {"no handler", [&] { m_events->Add("A", nullptr); },
       LogicText("Events::Add", "Can't add event 'A' without a handler")},
      {"drop an empty name", [&] { m_events->Drop(""); },
       LogicText("EventsImpl::Drop", "Zero length event names not permitted")},
      {"drop 128 bytes", [&] { m_events->Drop(std::string(128, 'N')); },
       LogicText("EventsImpl::Drop", "Event name is too long")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.call), c.text);
    EXPECT_EQ(Impl(m_events)->EventBlock(), before);
  }
  EXPECT_EQ(g_queues, 1);
}

TEST_F(EventsOnScriptedEngine, TheBlockMayReachButNotPass32766Bytes) {
  // 248 entries of 127 bytes take 1 + 248 * 132 = 32737 bytes; a 24-byte name fills the block exactly.
  for (int i = 0; i < 248; ++i) {
    m_events->Add(std::string(127, static_cast<char>('A' + i % 26)), &m_handler);
  }
  m_events->Add(std::string(24, 'Z'), &m_handler);
  const Bytes full = Impl(m_events)->EventBlock();
  ASSERT_EQ(full.size(), 32766u);

  EXPECT_EQ(ErrorOf([&] { m_events->Add("Y", &m_handler); }),
            LogicText("Events::Add", "Can't add this event, the events list would overflow IB/FB limitation"));
  EXPECT_EQ(Impl(m_events)->EventBlock(), full);
  std::vector<std::string> names;
  m_events->List(names);
  EXPECT_EQ(names.size(), 249u);
}

TEST_F(EventsOnScriptedEngine, DispatchRunsTheHandlersOfGrownCountsWithTheGrowth) {
  RecordingHandler b;
  RecordingHandler c;
  m_events->Add("A", &m_handler);
  m_events->Add("B", &b);
  m_events->Add("C", &c);
  const Bytes block = Impl(m_events)->EventBlock();

  // Before an answer, Dispatch only keeps the request queued.
  m_events->Dispatch();
  EXPECT_EQ(g_queues, 3);

  Answer(WithCounts(block, {0, 5, 2}));
  EXPECT_TRUE(Impl(m_events)->IsTrapped());
  EXPECT_FALSE(Impl(m_events)->IsQueued());
  m_events->Dispatch();
  EXPECT_TRUE(m_handler.calls.empty() && b.calls.empty() && c.calls.empty());
  EXPECT_EQ(Impl(m_events)->EventBlock(), WithCounts(block, {0, 5, 2}));
  EXPECT_TRUE(Impl(m_events)->IsQueued());

  // A grows by 2, B stays, C shrinks: only A fires, and every count is taken as seen.
  Answer(WithCounts(block, {2, 5, 1}));
  m_events->Dispatch();
  EXPECT_EQ(m_handler.calls, (Calls{{"A", 2}}));
  EXPECT_EQ(m_handler.lastSet, m_events.get());
  EXPECT_TRUE(b.calls.empty() && c.calls.empty());
  EXPECT_EQ(Impl(m_events)->EventBlock(), WithCounts(block, {2, 5, 1}));

  m_events->Dispatch();
  EXPECT_EQ(m_handler.calls.size(), 1u);
}

TEST_F(EventsOnScriptedEngine, AHandlerThatThrowsStopsTheDispatchAndTheNextOneGoesOn) {
  RecordingHandler b;
  m_events->Add("A", &m_handler);
  m_events->Add("B", &b);
  Answer(WithCounts(Impl(m_events)->EventBlock(), {0, 0}));
  m_events->Dispatch();

  m_handler.action = [] { throw std::runtime_error("handler failed"); };
  Answer(WithCounts(Impl(m_events)->EventBlock(), {1, 3}));
  EXPECT_THROW(m_events->Dispatch(), std::runtime_error);
  EXPECT_EQ(m_handler.calls, (Calls{{"A", 1}}));
  EXPECT_TRUE(b.calls.empty());
  EXPECT_FALSE(Impl(m_events)->IsQueued());

  // A's post counts as seen; B's is still waiting.
  m_handler.action = nullptr;
  m_events->Dispatch();
  EXPECT_EQ(m_handler.calls.size(), 1u);
  EXPECT_EQ(b.calls, (Calls{{"B", 3}}));
  EXPECT_TRUE(Impl(m_events)->IsQueued());
}

TEST_F(EventsOnScriptedEngine, AHandlerMayClearTheSetOrDropTheLastHandleOnIt) {
  RecordingHandler b;
  m_events->Add("A", &m_handler);
  m_events->Add("B", &b);
  Answer(WithCounts(Impl(m_events)->EventBlock(), {0, 0}));
  m_events->Dispatch();

  m_handler.action = [&] { m_events->Clear(); };
  Answer(WithCounts(Impl(m_events)->EventBlock(), {1, 1}));
  m_events->Dispatch();
  EXPECT_EQ(m_handler.calls, (Calls{{"A", 1}}));
  EXPECT_TRUE(b.calls.empty());
  EXPECT_TRUE(Impl(m_events)->EventBlock().empty());
  EXPECT_FALSE(Impl(m_events)->IsQueued());

  m_handler.calls.clear();
  m_handler.action = nullptr;
  AddAndRecord({"A"}, {1});
  m_handler.action = [&] { m_events.clear(); };
  fbc_internals::EventsImpl* set = Impl(m_events);
  Answer(WithCounts(set->EventBlock(), {2}));
  set->Dispatch();
  EXPECT_EQ(m_handler.calls, (Calls{{"A", 1}}));
  EXPECT_FALSE(m_events);
}

TEST_F(EventsOnScriptedEngine, UnusableAnswersAreIgnoredOrRefused) {
  AddAndRecord({"AB"}, {7});
  const Bytes block = Impl(m_events)->EventBlock();

  g_callback.load()(g_route.load(), 0, block.data());
  g_callback.load()(g_route.load(), static_cast<ISC_USHORT>(block.size()), nullptr);
  g_callback.load()(nullptr, static_cast<ISC_USHORT>(block.size()), block.data());
  EXPECT_TRUE(Impl(m_events)->IsQueued());
  EXPECT_FALSE(Impl(m_events)->IsTrapped());

  // A longer answer is cut to the block's size.
  Bytes longer = WithCounts(block, {9});
  longer.insert(longer.end(), 100, 0xEE);
  Answer(longer);
  EXPECT_EQ(Impl(m_events)->ResultsBlock(), WithCounts(block, {9}));
  // A second answer to the same request is not taken.
  Answer(WithCounts(block, {20}));
  EXPECT_EQ(Impl(m_events)->ResultsBlock(), WithCounts(block, {9}));
  m_events->Dispatch();
  EXPECT_EQ(m_handler.calls, (Calls{{"AB", 2}}));

  // An answer whose entry does not match the block is refused, not read past its end.
  Bytes wrongLength = WithCounts(block, {10});
  wrongLength[1] = 3;
  Answer(wrongLength);
  EXPECT_EQ(ErrorOf([&] { m_events->Dispatch(); }),
            LogicText("EventsImpl::FireActions", "Internal buffer size error"));
  EXPECT_EQ(m_handler.calls.size(), 1u);
}

TEST_F(EventsOnScriptedEngine, AnAnswerToAWithdrawnRequestReachesNothing) {
  AddAndRecord({"A"}, {0});
  void* withdrawn = g_route.load();
  m_events->Drop("none");
  ASSERT_NE(g_route.load(), withdrawn);

  const Bytes late = WithCounts(Impl(m_events)->EventBlock(), {4});
  g_callback.load()(withdrawn, static_cast<ISC_USHORT>(late.size()), late.data());
  EXPECT_FALSE(Impl(m_events)->IsTrapped());
  EXPECT_TRUE(Impl(m_events)->IsQueued());

  // After the set is gone its last request's answer touches no memory of it.
  m_events.clear();
  Answer(late);
}

TEST_F(EventsOnScriptedEngine, AnswersRacingWithCancelAndDestructionTouchNothing) {
  AddAndRecord({"A"}, {0});
  const Bytes answer = WithCounts(Impl(m_events)->EventBlock(), {1});
  std::atomic<bool> stop{false};
  std::atomic<int> answers{0};
  std::thread library([&] {
    while (!stop) {
      g_callback.load()(g_route.load(), static_cast<ISC_USHORT>(answer.size()), answer.data());
      ++answers;
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return answers > 0; }));
  for (int i = 0; i < 200; ++i) {
    m_events->Drop("none");
    m_events->Dispatch();
  }
  m_events.clear();
  const int afterDestruction = answers;
  ASSERT_TRUE(WaitUntil([&] { return answers > afterDestruction + 100; }));
  stop = true;
  library.join();
  // Every answer carries the same count, so at most one of them fires.
  EXPECT_LE(m_handler.calls.size(), 1u);
}

TEST_F(EventsOnScriptedEngine, RefusedQueueAndCancelKeepTheEntries) {
  m_events->Add("A", &m_handler);

  g_refuseCancel = true;
  try {
    m_events->Add("B", &m_handler);
    ADD_FAILURE() << "no exception";
  } catch (const FBC::SQLException& e) {
    EXPECT_STREQ(e.Context(), "EventsImpl::Cancel");
  }
  EXPECT_TRUE(Impl(m_events)->IsQueued());
  std::vector<std::string> names;
  m_events->List(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A"}));
  g_refuseCancel = false;

  g_refuseQueue = true;
  try {
    m_events->Add("B", &m_handler);
    ADD_FAILURE() << "no exception";
  } catch (const FBC::SQLException& e) {
    EXPECT_STREQ(e.Context(), "EventsImpl::Queue");
  }
  EXPECT_FALSE(Impl(m_events)->IsQueued());
  m_events->List(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));

  g_refuseQueue = false;
  m_events->Dispatch();
  EXPECT_TRUE(Impl(m_events)->IsQueued());
}

TEST(Events, FactoryAndDatabaseLinkRefuseWhatIsMissing) {
  EXPECT_EQ(ErrorOf([] { FBC::EventsFactory(FBC::Database()); }),
            LogicText("EventsImpl::AttachDatabase", "Can't attach a null Database object."));

  TemporaryDatabase temporary;
  FBC::Database db = temporary.NewConnection();
  FBC::Events events = FBC::EventsFactory(db);
  EXPECT_EQ(events->DatabasePtr().get(), db.get());
  RecordingHandler handler;
  // Not attached yet: the entry stays and is queued by a later Dispatch. The engine's first answer may come before
  // the look, and ends the request it answers.
  EXPECT_EQ(ErrorOf([&] { events->Add("A", &handler); }),
            LogicText("EventsImpl::Queue", "Database is not connected"));
  db->Connect();
  events->Dispatch();
  EXPECT_TRUE(Impl(events)->IsQueued() || Impl(events)->IsTrapped());
}

TEST_F(EventsOnEngine, FirstAnswerFiresNothingAndAPostFiresOnceWithItsCount) {
  m_events->Add("ALPHA", &m_handler);
  AwaitFirstAnswer();

  Post({"ALPHA", "ALPHA"});
  ASSERT_TRUE(DispatchUntil([&] { return !m_handler.calls.empty(); }));
  EXPECT_EQ(m_handler.calls, (Calls{{"ALPHA", 2}}));
  EXPECT_EQ(m_handler.lastSet, m_events.get());
  EXPECT_TRUE(Impl(m_events)->IsQueued());

  Post({"ALPHA"});
  ASSERT_TRUE(DispatchUntil([&] { return m_handler.calls.size() == 2; }));
  EXPECT_EQ(m_handler.calls.back(), (std::pair<std::string, uint32_t>{"ALPHA", 1}));
}

TEST_F(EventsOnEngine, SeveralEventsAtOnceFireTheirOwnHandlers) {
  RecordingHandler beta;
  RecordingHandler gamma;
  m_events->Add("ALPHA", &m_handler);
  m_events->Add("BETA", &beta);
  m_events->Add("GAMMA", &gamma);
  AwaitFirstAnswer();

  Post({"ALPHA", "GAMMA", "OTHER"});
  ASSERT_TRUE(DispatchUntil([&] { return !m_handler.calls.empty() && !gamma.calls.empty(); }));
  EXPECT_EQ(m_handler.calls, (Calls{{"ALPHA", 1}}));
  EXPECT_EQ(gamma.calls, (Calls{{"GAMMA", 1}}));
  EXPECT_TRUE(beta.calls.empty());
}

TEST_F(EventsOnEngine, DroppedAndClearedEventsNoLongerFire) {
  RecordingHandler beta;
  m_events->Add("ALPHA", &m_handler);
  m_events->Add("BETA", &beta);
  AwaitFirstAnswer();

  m_events->Drop("ALPHA");
  Post({"ALPHA", "BETA"});
  ASSERT_TRUE(DispatchUntil([&] { return !beta.calls.empty(); }));
  EXPECT_EQ(beta.calls, (Calls{{"BETA", 1}}));
  EXPECT_TRUE(m_handler.calls.empty());

  // The engine takes a block without entries.
  m_events->Drop("BETA");
  EXPECT_TRUE(Impl(m_events)->IsQueued());

  m_events->Clear();
  EXPECT_FALSE(Impl(m_events)->IsQueued());
  Post({"BETA"});
  // Added again, the event's first answer records the posts made meanwhile and fires nothing.
  m_events->Add("BETA", &beta);
  AwaitFirstAnswer();
  EXPECT_EQ(beta.calls.size(), 1u);
}

TEST_F(EventsOnEngine, DestroyingAQueuedSetWithdrawsItsRequest) {
  m_events->Add("ALPHA", &m_handler);
  AwaitFirstAnswer();
  m_events.clear();
  Post({"ALPHA"});

  // The attachment goes on working and takes new requests.
  m_events = FBC::EventsFactory(m_temporary.Database());
  m_events->Add("ALPHA", &m_handler);
  AwaitFirstAnswer();
}

TEST_F(EventsOnEngine, DisconnectClearsAndUnbindsTheSet) {
  m_events->Add("ALPHA", &m_handler);
  AwaitFirstAnswer();
  m_temporary.Database()->Disconnect();

  EXPECT_FALSE(Impl(m_events)->IsQueued());
  EXPECT_TRUE(Impl(m_events)->EventBlock().empty());
  EXPECT_EQ(Impl(m_events)->LinkedDatabase(), nullptr);
  EXPECT_EQ(ErrorOf([&] { m_events->DatabasePtr(); }), LogicText("Events::DatabasePtr", "No Database is attached."));
  EXPECT_EQ(ErrorOf([&] { m_events->Add("ALPHA", &m_handler); }),
            LogicText("EventsImpl::Queue", "Database is not connected"));
  m_events->Clear();
}

TEST_F(EventsOnEngine, ARequestEndedWithItsAttachmentIsQueuedAgainAfterReconnecting) {
  FBC::Database db = m_temporary.Database();
  m_events->Add("ALPHA", &m_handler);
  AwaitFirstAnswer();
  {
    // A failed liveness probe drops the attachment without unbinding the set.
    Impl(db)->SetProbeInterval(std::chrono::milliseconds(0));
    EntryPointHook<decltype(GDS::isc_database_info)> hook(GDS::Call().isc_database_info, &FailingDatabaseInfo);
    ASSERT_FALSE(db->Connected());
  }
  // The old request went with its attachment; Dispatch queues on the new one.
  db->Connect();
  m_events->Dispatch();
  EXPECT_TRUE(Impl(m_events)->IsQueued());
  Post({"ALPHA"});
  ASSERT_TRUE(DispatchUntil([&] { return !m_handler.calls.empty(); }));
  EXPECT_EQ(m_handler.calls, (Calls{{"ALPHA", 1}}));
}
