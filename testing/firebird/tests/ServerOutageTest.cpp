// The outage of the shared test server: its guardian is never left stopped.
#include "testing/firebird/LoopbackServer.h"

#include "testing/pty/WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The parent of the instance's server process now: its guardian; 0 when it cannot be read.
pid_t Guardian() {
  const char* instance = std::getenv("KELVARO_FB_INSTANCE");
  if (instance == nullptr) {
    return 0;
  }
  std::ifstream pidFile(std::string(instance) + "/firebird.pid");
  long server = 0;
  pidFile >> server;
  std::ifstream stat("/proc/" + std::to_string(server) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  if (!pidFile || close == std::string::npos) {
    return 0;
  }
  std::istringstream fields(line.substr(close + 1));
  char state = 0;
  long parent = 0;
  fields >> state >> parent;
  return fields ? static_cast<pid_t>(parent) : 0;
}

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
TEST(ServerOutageDeathTest, AProgramThatDiesDuringTheOutageLeavesTheServerRunning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(ServerTakesConnections()) << "test.sh starts the test server (scripts/firebird-server.sh)";
  const pid_t guardian = Guardian();
  ASSERT_GT(guardian, 1) << "KELVARO_FB_INSTANCE names no running instance";

  EXPECT_EXIT(
      {
        ServerOutage outage;
        std::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");

  const bool back = WaitUntil(ServerTakesConnections, std::chrono::seconds(30));
  // However this test ends, the tests after it find the guardian running.
  kill(guardian, SIGCONT);
  EXPECT_TRUE(back);
}
