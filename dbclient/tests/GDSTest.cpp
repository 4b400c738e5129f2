// Finding and binding the client library, with stand-in libraries in a temporary program folder.
#include "dbclient/GDS_p.h"
#include "dbclient/values/FBCLogicException.h"
#include "foundation/ModulePath.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using fbc_internals::GDS;

namespace {

// Each test gets a fresh folder from mkdtemp, which replaces XXXXXX inside the string's own
// buffer. TearDown removes the folder and everything in it.
class GDSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelvaro-gds-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
  }
  void TearDown() override { fs::remove_all(m_folder); }

  // Puts a copy of `library` at `name` in the folder, replacing what was there by a new file.
  std::string Install(const char* library, const char* name) {
    const fs::path target = m_folder / name;
    // With default options copy_file fails when the target exists, so the old file is removed
    // first and a new file takes its place.
    fs::remove(target);
    fs::copy_file(library, target);
    return target.string();
  }

  fs::path m_folder;
};

// Returns the exception's text, or "loaded" when Load throws nothing.
std::string LoadError(GDS& gds) {
  try {
    gds.Load();
  } catch (const FBC::LogicException& e) {
    return e.what();
  }
  return "loaded";
}

// The file an entry point of a loaded library comes from.
std::string FileOf(void* entryPoint) {
  Dl_info info{};
  // dladdr returns 0 when the address lies in no loaded object. Otherwise dli_fname is the path
  // that object was loaded from.
  return dladdr(entryPoint, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

}  // namespace

TEST_F(GDSTest, NoLoadableCandidateGivesTheLoadText) {
  // Neither candidate exists, so Load fails, IsReady stays false and the API level stays 0.
  GDS gds([this] { return std::vector<std::string>{(m_folder / "libfbclient.so.2").string(), "libnothere.so.7"}; });
  EXPECT_EQ(LoadError(gds),
            "*** FBC::LogicException ***\nContext: GDS::Call()\nMessage: Can't find or load FBCLIENT.DLL or GDS32.DLL\n\n");
  EXPECT_FALSE(gds.IsReady());
  EXPECT_EQ(gds.ClientApiLevel(), 0);
}

// A failed bind caches nothing: a second Load gives the same text, and once the file is repaired
// the same GDS object binds it.
TEST_F(GDSTest, MissingEntryPointIsNamedAndTheNextCallSearchesAgain) {
  const std::string path = Install(KELVARO_STUB_CLIENT_WITHOUT_SERVICE_QUERY, "libfbclient.so.2");
  GDS gds([path] { return std::vector<std::string>{path}; });
  const std::string expected =
      "*** FBC::LogicException ***\nContext: GDS:gds()\nMessage: Entry-point isc_service_query not found\n\n";
  EXPECT_EQ(LoadError(gds), expected);
  EXPECT_FALSE(gds.IsReady());
  EXPECT_EQ(LoadError(gds), expected);

  // The installation is repaired: the next call binds the new file.
  Install(KELVARO_STUB_CLIENT_COMPLETE, "libfbclient.so.2");
  EXPECT_EQ(LoadError(gds), "loaded");
  EXPECT_TRUE(gds.IsReady());
  EXPECT_EQ(gds.ClientApiLevel(), 60);
  EXPECT_NE(gds.isc_service_query, nullptr);
}

TEST_F(GDSTest, FirstLoadableCandidateWins) {
  const std::string first = Install(KELVARO_STUB_CLIENT_COMPLETE, "first.so");
  const std::string second = Install(KELVARO_STUB_CLIENT_WITHOUT_SERVICE_QUERY, "second.so");
  // missing.so is skipped and first.so binds, so second.so is never tried. dladdr confirms which
  // file the entry point came from.
  GDS gds([&] { return std::vector<std::string>{(m_folder / "missing.so").string(), first, second}; });
  ASSERT_EQ(LoadError(gds), "loaded");
  EXPECT_EQ(FileOf(reinterpret_cast<void*>(gds.isc_attach_database)), first);
}

// The program folder (with its trailing slash) comes first, then FIREBIRD's lib folder for the
// .so.2 name only, then bare names for the system loader. The folder and variable are reset
// afterwards so later tests see neither.
TEST(GDSSearch, ProgramFolderThenFirebirdRootThenSystem) {
  SetProgramFolder(L"/opt/kelvaro/");
  setenv("FIREBIRD", "/srv/firebird", 1);
  EXPECT_EQ(GDS::DefaultCandidates(),
            (std::vector<std::string>{"/opt/kelvaro/libfbclient.so.2", "/opt/kelvaro/libfbclient.so",
                                      "/srv/firebird/lib/libfbclient.so.2", "libfbclient.so.2", "libfbclient.so"}));
  unsetenv("FIREBIRD");
  SetProgramFolder(L"");
  EXPECT_EQ(GDS::DefaultCandidates().back(), "libfbclient.so");
}

// Call returns one process-wide instance, the same address each time, bound from the default
// candidates.
TEST(GDSSearch, ProcessLoaderBindsTheInstalledClient) {
  GDS& gds = GDS::Call();
  EXPECT_TRUE(gds.IsReady());
  EXPECT_EQ(gds.ClientApiLevel(), 60);
  EXPECT_EQ(&GDS::Call(), &gds);
}
