// The ordered end of the client library: the embedded engine and its plug-ins are unloaded inside the program, not
// by the library's exit handler while the process exits.
#include "dbclient/FBCClientLibraryShutdown.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The loaded modules of the Firebird installation's plug-in folders (engine, character sets), one name a line.
std::string LoadedPlugIns() {
  std::string names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        if (name.find("/firebird/") != std::string::npos) {
          *static_cast<std::string*>(data) += name.substr(name.rfind('/') + 1) + '\n';
        }
        return 0;
      },
      &names);
  return names;
}

}  // namespace

// The shutdown is final for the process, so each case runs in a process of its own.
TEST(ClientLibraryShutdownDeathTest, UnloadsTheEngineBeforeItGoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string afterTheDetach;
        {
          const FBC::ClientLibraryShutdown shutdown;
          { const TemporaryDatabase database; }
          // Left to the library's exit handler, these would be unloaded while the process exits.
          afterTheDetach = LoadedPlugIns();
        }
        std::fprintf(stderr, "after the detach:\n%safter the shutdown:\n%s.\n", afterTheDetach.c_str(),
                     LoadedPlugIns().c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "after the detach:\nlibEngine12.so\n(.*\n)*after the shutdown:\n\\.\n");
}

TEST(ClientLibraryShutdownDeathTest, LoadsNothingWhenNothingWasLoaded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        { const FBC::ClientLibraryShutdown shutdown; }
        std::fprintf(stderr, "client loaded: %d\n", dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD) != nullptr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "client loaded: 0");
}
