// Calls through a server that stops answering (its process stopped with SIGSTOP): cancelled past the answer bound as
// a lost connection, at once when the owner gives up, never on a server that answers. On a server instance of the
// test program's own, which it stops and continues.
#include "dbclient/FBCDatabaseFactory.h"
#include "dbclient/FBCSQLException.h"
#include "dbclient/FBCServerWait.h"
#include "dbclient/FBCServiceFactory.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "testing/firebird/OwnLoopbackServer.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <ibase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The bound the tests give the process: the shortest there is, so a hung call is cancelled after 2 s.
constexpr auto kBound = FBC::ServerWait::kShortestBound;
// The longest bound a user may set.
constexpr auto kLongestBound = 3600s;
// Far longer than anything here should take: only a call that is never cancelled reaches it.
constexpr auto kHang = 60s;
// What a busy machine may add to a wait that ends on time.
constexpr auto kBusyMachine = 3s;

// How a call ended: its engine code (0 for success), its text, and how long it ran.
struct Outcome {
  int32_t engineCode = 0;
  std::string text;
  Clock::duration took{};
};

class ServerWaitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_server = std::make_unique<OwnLoopbackServer>(); }
  static void TearDownTestSuite() { s_server.reset(); }

  void SetUp() override {
    FBC::ServerWait::SetProcessBound(kBound);
    m_database.emplace();
    FBC::Database setup = m_database->Database();
    FBC::Transaction transaction = FBC::TransactionFactory(setup, 0, 1, 1, 0);
    transaction->Start();
    FBC::StatementFactory(setup, transaction)->Execute("create table T (ID integer not null primary key)");
    transaction->Commit();
  }

  void TearDown() override {
    m_database.reset();
    FBC::ServerWait::SetProcessBound(FBC::ServerWait::kDefaultBound);
  }

  // A new attachment to the test database, its write transaction started.
  struct Attachment {
    FBC::Database database;
    FBC::Transaction transaction;
  };
  Attachment Attach(std::shared_ptr<FBC::ServerWait> wait = nullptr) {
    Attachment attachment;
    attachment.database = m_database->NewConnection();
    if (wait) {
      attachment.database->SetServerWait(std::move(wait));
    }
    attachment.database->Connect();
    attachment.transaction = FBC::TransactionFactory(attachment.database, 0, 1, 1, 0);
    attachment.transaction->Start();
    return attachment;
  }

  // Runs `sql` on the attachment on a thread of its own; the outcome comes once the call has returned.
  static std::future<Outcome> Run(Attachment& attachment, const std::string& sql) {
    return std::async(std::launch::async, [&attachment, sql] {
      Outcome outcome;
      const Clock::time_point start = Clock::now();
      try {
        FBC::StatementFactory(attachment.database, attachment.transaction)->Execute(sql);
      } catch (const FBC::SQLException& error) {
        outcome.engineCode = error.EngineCode();
        outcome.text = error.what();
      }
      outcome.took = Clock::now() - start;
      return outcome;
    });
  }

  static std::unique_ptr<OwnLoopbackServer> s_server;
  std::optional<TemporaryServerDatabase> m_database;
};

std::unique_ptr<OwnLoopbackServer> ServerWaitTest::s_server;

}  // namespace

// Reproduces a save worker blocked for as long as the server was stopped: the insert waiting for a stopped server is
// cancelled once it has run the bound, fails as a lost connection that names the wait, and leaves the attachment dead
// and detachable at once; the uncommitted row is not stored, and the server, continued, is used as before.
TEST_F(ServerWaitTest, ACallTheServerLeavesUnansweredIsCancelledAfterTheBoundAsALostConnection) {
  Attachment attachment = Attach();
  // The server is continued before the call's thread is waited for, whatever fails.
  std::future<Outcome> insert;
  OwnLoopbackServer::Stopped stopped(*s_server);
  insert = Run(attachment, "insert into T (ID) values (1)");
  ASSERT_EQ(std::future_status::ready, insert.wait_for(kHang)) << "the insert was never cancelled";
  const Outcome outcome = insert.get();
  EXPECT_EQ(isc_net_read_err, outcome.engineCode) << outcome.text;
  EXPECT_NE(std::string::npos, outcome.text.find("did not answer for 2 s; the call was cancelled")) << outcome.text;
  EXPECT_GE(outcome.took, kBound - 100ms);
  EXPECT_FALSE(attachment.database->Connected());
  attachment.transaction.clear();
  EXPECT_NO_THROW(attachment.database->Disconnect());

  stopped.Continue();
  Attachment again = Attach();
  FBC::Statement count = FBC::StatementFactory(again.database, again.transaction);
  count->Execute("select count(*) from T");
  int32_t rows = -1;
  for (FBC::Row row; count->Fetch(row);) {
    row->Get(1, rows);
  }
  EXPECT_EQ(0, rows);
}

// A server that does not take a connection refuses the attach within the probe time, as no server answering: the
// database's and the service manager's, under the shortest bound and under the longest a user may set, where the
// probe time is the longest connect time, not an eighth of the bound.
TEST_F(ServerWaitTest, AnAttachToAStoppedServerFailsWithinTheProbeTime) {
  const struct {
    const char* name;
    std::chrono::seconds bound;
    bool service;
  } cases[] = {
      {"the database, the shortest bound", kBound, false},
      {"the database, the longest bound", kLongestBound, false},
      {"the service manager, the longest bound", kLongestBound, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FBC::ServerWait::SetProcessBound(c.bound);
    const auto probeTime = FBC::ServerWait::ProbeTime(c.bound);
    FBC::Database database = m_database->NewConnection();
    FBC::Service service =
        FBC::ServiceFactory(LoopbackServer::Host(), LoopbackServer::kAdminUser, LoopbackServer::kAdminPassword);
    std::future<Outcome> attach;
    OwnLoopbackServer::Stopped stopped(*s_server);
    attach = std::async(std::launch::async, [&] {
      Outcome outcome;
      const Clock::time_point start = Clock::now();
      try {
        if (c.service) {
          service->Connect();
        } else {
          database->Connect();
        }
      } catch (const FBC::SQLException& error) {
        outcome.engineCode = error.EngineCode();
        outcome.text = error.what();
      }
      outcome.took = Clock::now() - start;
      return outcome;
    });
    ASSERT_EQ(std::future_status::ready, attach.wait_for(kHang)) << "the attach was never given up";
    const Outcome outcome = attach.get();
    EXPECT_EQ(isc_connect_reject, outcome.engineCode) << outcome.text;
    // The server got the probe time; the client library counts it in whole seconds.
    EXPECT_GE(outcome.took, probeTime - 100ms);
    EXPECT_LT(outcome.took, probeTime + kBusyMachine) << outcome.took / 1ms << " ms";
  }
}

// Abort in the download dialog: once the owner gives up, a call the stopped server leaves unanswered is cancelled
// within about a second and a half (judged after 0.2 s, then a probe of 1 s), long before the bound of 15 s, where the
// call would be cancelled without giving up.
TEST_F(ServerWaitTest, GivingUpCancelsTheWaitingCallLongBeforeTheBound) {
  FBC::ServerWait::SetProcessBound(FBC::ServerWait::kDefaultBound);
  auto wait = std::make_shared<FBC::ServerWait>();
  Attachment attachment = Attach(wait);
  std::future<Outcome> insert;
  OwnLoopbackServer::Stopped stopped(*s_server);
  insert = Run(attachment, "insert into T (ID) values (1)");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(std::future_status::timeout, insert.wait_for(0s)) << "the insert ended before the server was given up";
  const Clock::time_point givenUp = Clock::now();
  wait->GiveUp();
  ASSERT_EQ(std::future_status::ready, insert.wait_for(kHang)) << "the insert was never cancelled";
  const auto took = Clock::now() - givenUp;
  EXPECT_EQ(isc_net_read_err, insert.get().engineCode);
  EXPECT_LT(took, FBC::ServerWait::kGivenUpLook + FBC::ServerWait::kGivenUpProbe + kBusyMachine)
      << "the insert ended " << took / 1ms << " ms after the owner gave up";
}

// A statement that runs longer than the bound on a server that answers (a structure update, a long delete) is never
// cancelled: the probe's attachment is taken, and the statement ends by itself.
TEST_F(ServerWaitTest, AStatementLongerThanTheBoundOnALiveServerIsNotCancelled) {
  Attachment attachment = Attach();
  // Busy for three bounds by the server's clock ('NOW' is read anew at every turn), however fast the machine.
  std::future<Outcome> busy = Run(attachment,
                                  "execute block as declare started timestamp; begin "
                                  "started = cast('NOW' as timestamp); "
                                  "while (datediff(millisecond from started to cast('NOW' as timestamp)) < 6000) do "
                                  "started = started; end");
  ASSERT_EQ(std::future_status::ready, busy.wait_for(kHang));
  const Outcome outcome = busy.get();
  EXPECT_EQ(0, outcome.engineCode) << outcome.text;
  EXPECT_GE(outcome.took, 3 * kBound);
  EXPECT_TRUE(attachment.database->Connected());
  EXPECT_NO_THROW(attachment.transaction->Commit());
}
