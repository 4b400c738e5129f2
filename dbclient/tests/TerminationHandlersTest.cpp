// The process's own SIGTERM and SIGINT handlers against the client library's, which it installs on its first
// attachment.
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void OnTermination(int) {}

void SetHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

// The file of the signal's handler: "ours" for this test's, "default", or the library that holds it.
std::string HandlerOf(int signalNumber) {
  struct sigaction action {};
  sigaction(signalNumber, nullptr, &action);
  if (action.sa_handler == OnTermination) {
    return "ours";
  }
  if (action.sa_handler == SIG_DFL) {
    return "default";
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(action.sa_handler), &info) == 0 || info.dli_fname == nullptr) {
    return "unknown";
  }
  const std::string file = info.dli_fname;
  return file.substr(file.rfind('/') + 1);
}

}  // namespace

// The library installs its handlers once per process, so the case runs in a process of its own.
TEST(TerminationHandlersDeathTest, FirstAttachmentKeepsTheProcessHandlerAndLeavesTheDefaultToTheLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetHandler(SIGTERM, OnTermination);
        SetHandler(SIGINT, SIG_DFL);
        { const TemporaryDatabase database; }
        std::fprintf(stderr, "SIGTERM: %s, SIGINT: %s\n", HandlerOf(SIGTERM).c_str(), HandlerOf(SIGINT).c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "SIGTERM: ours, SIGINT: libfbclient\\.so");
}
