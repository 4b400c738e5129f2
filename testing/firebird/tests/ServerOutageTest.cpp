// The outage of the shared test server: its guardian is never left stopped.
#include "testing/firebird/LoopbackServer.h"

#include "testing/pty/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <string>

namespace {

bool ServerTakesConnections() {
  try {
    LoopbackServer::ConnectAdmin()->Disconnect();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// Reproduces a suite whose every test after a restart test met a dead server: the restart test died (a crash, or
// ctest's time-out) while its outage held the shared server's guardian stopped, and nothing continued the guardian.
// Also in a program with many descriptors open, whose watcher's socket lay above descriptor 9: the shell's
// redirection refused it, and no watcher ran.
TEST(ServerOutageDeathTest, AProgramThatDiesDuringTheOutageLeavesTheServerRunning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(ServerTakesConnections()) << "test.sh starts the test server (scripts/firebird-server.sh)";
  const pid_t guardian = LoopbackServer::Guardian();

  for (const int opened : {0, 16}) {
    SCOPED_TRACE(std::to_string(opened) + " more descriptors open");
    EXPECT_EXIT(
        {
          for (int i = 0; i < opened; ++i) {
            open("/dev/null", O_RDONLY);
          }
          ServerOutage outage;
          std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    const bool back = WaitUntil(ServerTakesConnections, std::chrono::seconds(30));
    // However this test ends, the tests after it find the guardian running.
    kill(guardian, SIGCONT);
    EXPECT_TRUE(back);
  }
}
