// The embedded engine's lock folder: which folder is chosen, when a folder of the user's own is refused, and the
// probe that tells whether the engine holds a database file for itself alone.
#include "dbclient/FBCLockFolder.h"
#include "dbclient/FileHold_p.h"
#include "foundation/tests/TempFolder.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using FBC::LockFolder;

namespace {

mode_t ModeOf(const fs::path& path) {
  struct stat status{};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// A folder that belongs to another user: root gives one away, anyone else finds root's own.
fs::path OtherUsersFolder(const TempFolder& folder) {
  if (geteuid() != 0) {
    return "/";
  }
  const fs::path given = folder.Path("given");
  fs::create_directory(given);
  EXPECT_EQ(chown(given.c_str(), 65534, 65534), 0);
  return given;
}

}  // namespace

TEST(LockFolderTest, ChoosesTheVariableThenTheCommonFolderThenTheUsersOwn) {
  TempFolder folder;
  const fs::path common = folder.Path("common");
  fs::create_directory(common);
  folder.Write("plain", "");
  const struct {
    const char* name;
    std::string environment;
    fs::path common;
    bool privileged;
    LockFolder::Origin origin;
    std::string path;
    bool isPrivate;
  } cases[] = {
      {"FIREBIRD_LOCK is taken as it is", folder.Text() + "set/", common, false, LockFolder::Origin::Environment,
       folder.Text() + "set", true},
      {"FIREBIRD_LOCK naming the common folder", common.string() + "/", common, false,
       LockFolder::Origin::Environment, common.string(), false},
      {"a common folder this user may use", "", common, false, LockFolder::Origin::Common, common.string(), false},
      {"no common folder yet, root", "", folder.Path("none"), true, LockFolder::Origin::Common,
       folder.Path("none").string(), false},
      {"no common folder yet, not root", "", folder.Path("none"), false, LockFolder::Origin::Own,
       folder.Path("own").string(), true},
      {"a common folder that is no folder", "", folder.Path("plain"), false, LockFolder::Origin::Own,
       folder.Path("own").string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder.Path("own"));
    const LockFolder chosen =
        LockFolder::Choose({c.environment, c.common.string(), folder.Path("own").string(), c.privileged});
    EXPECT_EQ(chosen.GetOrigin(), c.origin);
    EXPECT_EQ(chosen.Path(), c.path);
    EXPECT_EQ(chosen.IsPrivate(), c.isPrivate);
    EXPECT_EQ(chosen.Problem(), "");
    // Nothing is made but the user's own folder, and that one for this user alone.
    EXPECT_FALSE(folder.Exists("set"));
    EXPECT_FALSE(folder.Exists("none"));
    if (c.origin == LockFolder::Origin::Own) {
      EXPECT_EQ(ModeOf(folder.Path("own")), 0700u);
    } else {
      EXPECT_FALSE(folder.Exists("own"));
    }
  }
}

TEST(LockFolderTest, RefusesAnOwnFolderThatIsNotTheUsersAlone) {
  TempFolder folder;
  folder.Write("plain", "");
  const fs::path open = folder.Path("open");
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  const fs::path good = folder.Path("good");
  fs::create_directory(good);
  fs::permissions(good, fs::perms::owner_all);
  fs::create_directory_symlink(good, folder.Path("link"));
  const struct {
    const char* name;
    fs::path own;
    std::string problem;
    int systemError;
  } cases[] = {
      {"another user's folder", OtherUsersFolder(folder), "it belongs to the user ", 0},
      {"a folder every user may write to", open, "other users may write to it (mode 0777)", 0},
      {"a symbolic link", folder.Path("link"), "it is a symbolic link, not a folder", 0},
      {"a file", folder.Path("plain"), "it is not a folder", 0},
      {"a folder that cannot be made", folder.Path("missing/own"), "it cannot be made: No such file or directory",
       ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LockFolder chosen = LockFolder::Choose({"", folder.Text() + "plain", c.own.string(), false});
    EXPECT_EQ(chosen.GetOrigin(), LockFolder::Origin::Own);
    EXPECT_EQ(chosen.Path(), c.own.string());
    EXPECT_EQ(chosen.Problem().substr(0, c.problem.size()), c.problem) << chosen.Problem();
    EXPECT_EQ(chosen.SystemError(), c.systemError);
  }
  // What was there is left as it was.
  EXPECT_EQ(ModeOf(open), 0777u);
  EXPECT_TRUE(fs::is_symlink(folder.Path("link")));
  EXPECT_FALSE(folder.Exists("missing"));
}

// The engine in its Super mode (the one the program relies on with a lock folder of the user's own) holds each open
// database file under an exclusive flock; a file nobody holds, or holds shared, must not pass for one.
TEST(LockFolderTest, ProbeTellsAFileTheEngineHoldsFromOneNobodyHoldsAlone) {
  const TemporaryDatabase database;
  TempFolder folder;
  folder.Write("shared", "");
  folder.Write("free", "");
  const int sharedHold = open(folder.Path("shared").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(sharedHold, 0);
  ASSERT_EQ(flock(sharedHold, LOCK_SH), 0);
  const struct {
    const char* name;
    std::string path;
    bool held;
    int systemError;
  } cases[] = {
      {"the attached database", database.Path(), true, 0},
      {"a file held shared", folder.Path("shared").string(), false, 0},
      {"a file nobody holds", folder.Path("free").string(), false, 0},
      {"no file", folder.Path("none").string(), false, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int systemError = -1;
    EXPECT_EQ(fbc_internals::IsHeldExclusively(c.path, systemError), c.held);
    EXPECT_EQ(systemError, c.systemError);
  }
  close(sharedHold);
  // The probe took nothing from the engine: the database still works, and is still held.
  database.Database()->Disconnect();
  database.Database()->Connect();
  int systemError = 0;
  EXPECT_TRUE(fbc_internals::IsHeldExclusively(database.Path(), systemError));
}

namespace {

// The installed engine's root folder (plug-ins, messages), empty when none is found.
fs::path InstalledEngineRoot() {
  std::error_code error;
  for (fs::directory_iterator it("/usr/lib", error), end; !error && it != end; it.increment(error)) {
    const fs::path root = it->path() / "firebird" / "3.0";
    if (fs::exists(root / "plugins") && fs::exists(root / "firebird.msg")) {
      return root;
    }
  }
  return {};
}

// A root folder for the engine (FIREBIRD) that is the installed one but for its firebird.conf, which sets
// `serverMode`; the character-set module is copied, as the engine does not take it through a link.
void MakeEngineRoot(const fs::path& folder, const fs::path& installed, const std::string& serverMode) {
  fs::create_directory(folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(installed)) {
    const fs::path name = entry.path().filename();
    if (name != "firebird.conf" && name != "intl") {
      fs::create_symlink(entry.path(), folder / name);
    }
  }
  fs::copy(installed / "intl", folder / "intl");
  std::ofstream(folder / "firebird.conf") << "ServerMode = " << serverMode << "\n";
}

}  // namespace

// Under a lock folder other than the common one, an engine that opens database files shared would let programs of
// the common folder write the same file unseen: the attach is refused, naming the lock folder and why. The engine
// takes its configuration and its lock folder once, when the library loads, so each case runs in a process of its own.
TEST(LockFolderDeathTest, APrivateLockFolderTakesOnlyAnEngineThatHoldsItsFilesAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path installed = InstalledEngineRoot();
  ASSERT_FALSE(installed.empty()) << "no installed Firebird 3.0 engine";
  TempFolder folder;
  fs::create_directory(folder.Path("lock"));
  setenv("FIREBIRD_LOCK", folder.Path("lock").c_str(), 1);
  const auto attach = [] {
    try {
      const TemporaryDatabase database;
      std::fprintf(stderr, "attached\n");
    } catch (const std::exception& error) {
      std::fprintf(stderr, "refused: %s\n", error.what());
    }
    std::_Exit(0);
  };
  for (const char* mode : {"Super", "SuperClassic"}) {
    SCOPED_TRACE(mode);
    MakeEngineRoot(folder.Path(mode), installed, mode);
    setenv("FIREBIRD", folder.Path(mode).c_str(), 1);
    EXPECT_EXIT(attach(), ::testing::ExitedWithCode(0),
                std::string(mode) == "Super"
                    ? "^attached\n"
                    : "refused: .*Can not access lock files directory .*/lock\nthe engine does not hold the database "
                      "file '.*/test.fdb' for this program alone \\(ServerMode in firebird.conf is not Super\\)");
  }
  unsetenv("FIREBIRD");
  unsetenv("FIREBIRD_LOCK");
}
