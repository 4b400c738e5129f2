// The embedded engine's lock folder: which folder is chosen, when a folder of the user's own or one FIREBIRD_LOCK
// names is refused, and the probe that tells whether the engine holds a database file for itself alone.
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
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using FBC::LockFolder;

namespace {

mode_t ModeOf(const fs::path& path) {
  struct stat status{};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Whether the folder holds nothing.
bool IsEmptyFolder(const fs::path& path) {
  return fs::is_directory(path) && fs::is_empty(path);
}

// The places of this user, FIREBIRD_LOCK naming `environment`.
LockFolder::Places PlacesOf(const std::string& environment, const fs::path& common, const fs::path& own,
                            bool privileged) {
  return {.environment = environment,
          .commonFolder = common.string(),
          .ownFolder = own.string(),
          .user = geteuid(),
          .privileged = privileged,
          .serverUser = std::nullopt};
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
    std::string made;
  } cases[] = {
      {"FIREBIRD_LOCK naming a folder not there yet", folder.Text() + "set/", common, false,
       LockFolder::Origin::Environment, folder.Text() + "set", true, "set"},
      {"FIREBIRD_LOCK naming the common folder", common.string() + "/", common, false,
       LockFolder::Origin::Environment, common.string(), false, ""},
      {"FIREBIRD_LOCK naming the common folder not there yet, root", folder.Text() + "none", folder.Path("none"),
       true, LockFolder::Origin::Environment, folder.Path("none").string(), false, ""},
      {"a common folder this user may use", "", common, false, LockFolder::Origin::Common, common.string(), false,
       ""},
      {"no common folder yet, root", "", folder.Path("none"), true, LockFolder::Origin::Common,
       folder.Path("none").string(), false, ""},
      {"no common folder yet, not root", "", folder.Path("none"), false, LockFolder::Origin::Own,
       folder.Path("own").string(), true, "own"},
      {"a common folder that is no folder", "", folder.Path("plain"), false, LockFolder::Origin::Own,
       folder.Path("own").string(), true, "own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder.Path("own"));
    fs::remove(folder.Path("set"));
    const LockFolder chosen = LockFolder::Choose(PlacesOf(c.environment, c.common, folder.Path("own"), c.privileged));
    EXPECT_EQ(chosen.GetOrigin(), c.origin);
    EXPECT_EQ(chosen.Path(), c.path);
    EXPECT_EQ(chosen.IsPrivate(), c.isPrivate);
    EXPECT_EQ(chosen.Problem(), "");
    // Nothing is made but the chosen folder when it is not the common one, and that one for this user alone: the
    // engine makes the common folder for root.
    for (const char* name : {"set", "own"}) {
      EXPECT_EQ(folder.Exists(name), c.made == name) << name;
    }
    EXPECT_FALSE(folder.Exists("none"));
    if (!c.made.empty()) {
      EXPECT_EQ(ModeOf(folder.Path(c.made)), 0700u);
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
    const LockFolder chosen = LockFolder::Choose(PlacesOf("", folder.Path("plain"), c.own, false));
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

// Another process that may write to the folder FIREBIRD_LOCK names could make the engine's lock tables in it before
// this user does and so share them; a link could be turned to another folder at any time. Such a folder is refused,
// naming why, and gets nothing.
TEST(LockFolderTest, RefusesAFolderTheVariableNamesThatOthersMayWriteOrThatIsNoFolder) {
  TempFolder folder;
  folder.Write("plain", "");
  const fs::path open = folder.Path("open");
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  const fs::path sticky = folder.Path("sticky");
  fs::create_directory(sticky);
  fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
  const fs::path good = folder.Path("good");
  fs::create_directory(good);
  fs::permissions(good, fs::perms::owner_all);
  fs::create_directory_symlink(good, folder.Path("link"));
  // The common folder is "common", not there, unless a case names it.
  const fs::path common = folder.Path("common");
  const struct {
    const char* name;
    fs::path named;
    fs::path common;
    std::string problem;
    int systemError;
  } cases[] = {
      {"a folder every user may write to", open, common, "other users may write to it (mode 0777)", 0},
      {"a folder every user may add to, if not remove from", sticky, common,
       "other users may write to it (mode 1777)", 0},
      {"a symbolic link to a good folder", folder.Path("link"), common, "it is a symbolic link, not a folder", 0},
      {"a file", folder.Path("plain"), common, "it is not a folder", 0},
      {"a folder that cannot be made", folder.Path("missing/lock"), common,
       "it cannot be made: No such file or directory", ENOENT},
      {"the common folder not there yet, not root", common, common,
       "it does not exist, and a folder made by one user would shut the Firebird server and the other users out of "
       "it",
       0},
      {"the common folder that is no folder", folder.Path("plain"), folder.Path("plain"),
       "it is not a folder this user may read, write and enter", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LockFolder chosen = LockFolder::Choose(PlacesOf(c.named.string(), c.common, folder.Path("own"), false));
    EXPECT_EQ(chosen.GetOrigin(), LockFolder::Origin::Environment);
    EXPECT_EQ(chosen.Path(), c.named.string());
    EXPECT_EQ(chosen.Problem(), c.problem);
    EXPECT_EQ(chosen.SystemError(), c.systemError);
  }
  // What was there is left as it was, and nothing else is made.
  EXPECT_EQ(ModeOf(open), 0777u);
  EXPECT_EQ(ModeOf(sticky), 01777u);
  EXPECT_TRUE(IsEmptyFolder(open));
  EXPECT_TRUE(IsEmptyFolder(sticky));
  EXPECT_TRUE(fs::is_symlink(folder.Path("link")));
  EXPECT_TRUE(IsEmptyFolder(good));
  for (const char* name : {"missing", "common", "own"}) {
    EXPECT_FALSE(folder.Exists(name)) << name;
  }
}

// The owners a folder FIREBIRD_LOCK names may have: the user, root (a folder an administrator made for a group) or
// the Firebird server's account (the server package's /tmp/firebird, and the folders the engine makes when root
// runs it); no other account. Only root can give folders away.
TEST(LockFolderTest, TakesAFolderTheVariableNamesFromTheUserRootOrTheServerAlone) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root can make folders that belong to other accounts";
  }
  constexpr uid_t kUser = 65534;
  constexpr uid_t kServer = 65533;
  constexpr uid_t kAnother = 65532;
  TempFolder folder;
  // A folder of `owner` and the group `group` with `mode`.
  const auto make = [&folder](const char* name, uid_t owner, gid_t group, fs::perms mode) {
    const fs::path path = folder.Path(name);
    fs::create_directory(path);
    EXPECT_EQ(chown(path.c_str(), owner, group), 0) << name;
    fs::permissions(path, mode);
    return path;
  };
  const fs::perms groupFolder = fs::perms::owner_all | fs::perms::group_all;
  const struct {
    const char* name;
    fs::path named;
    std::optional<uid_t> server;
    std::string problem;
  } cases[] = {
      {"a folder of the user's", make("users", kUser, kUser, fs::perms::owner_all), std::nullopt, ""},
      {"a folder root made for a group", make("roots", 0, kUser, groupFolder), std::nullopt, ""},
      {"a folder of the server's account, as the package makes /tmp/firebird",
       make("servers", kServer, kServer, groupFolder), kServer, ""},
      {"a folder of the same account, where the machine has no server", folder.Path("servers"), std::nullopt,
       "it belongs to the user "},
      {"a folder of another account", make("another", kAnother, kAnother, fs::perms::owner_all), kServer,
       "it belongs to the user "},
      {"a folder root made open to everyone", make("open", 0, 0, fs::perms::all), kServer,
       "other users may write to it (mode 0777)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LockFolder::Places places = PlacesOf(c.named.string(), folder.Path("common"), folder.Path("own"), false);
    places.user = kUser;
    places.serverUser = c.server;
    const LockFolder chosen = LockFolder::Choose(places);
    EXPECT_EQ(chosen.Path(), c.named.string());
    EXPECT_EQ(chosen.Problem().substr(0, c.problem.size()), c.problem) << chosen.Problem();
    EXPECT_EQ(chosen.Problem().empty(), c.problem.empty()) << chosen.Problem();
    EXPECT_TRUE(IsEmptyFolder(c.named));
  }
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
  const auto attach = [&folder] {
    try {
      const TemporaryDatabase database;
      std::fprintf(stderr, "attached\n");
    } catch (const std::exception& error) {
      std::fprintf(stderr, "refused: %s\n", error.what());
    }
    // The child's own temporary folder goes: _Exit runs no destructor.
    std::error_code ignored;
    fs::remove_all(folder.Path(), ignored);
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

// A folder FIREBIRD_LOCK names that is refused stops the attach before the engine starts: the error names the folder
// and why, and the folder gets nothing. A folder of the Firebird server's account, as its package makes
// /tmp/firebird, is used (only root can give one to that account, and only where the machine has it).
TEST(LockFolderDeathTest, TheEngineStartsOnlyInAFolderTheVariableNamesThatPassesTheChecks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  fs::create_directory(folder.Path("open"));
  fs::permissions(folder.Path("open"), fs::perms::all);
  struct Case {
    const char* name;
    fs::path named;
    std::string said;
  };
  std::vector<Case> cases = {
      {"a folder every user may write to", folder.Path("open"),
       "^refused: .*Can not access lock files directory .*/open\nother users may write to it \\(mode 0777\\)\n+"
       "entries 0\n"},
  };
  if (const std::optional<uid_t> server = LockFolder::ThisProcess().serverUser; server && geteuid() == 0) {
    const fs::path servers = folder.Path("servers");
    fs::create_directory(servers);
    ASSERT_EQ(chown(servers.c_str(), *server, static_cast<gid_t>(-1)), 0);
    fs::permissions(servers, fs::perms::owner_all | fs::perms::group_all);
    cases.push_back({"a folder of the server's account", servers, "^attached\nentries [1-9][0-9]*\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("FIREBIRD_LOCK", c.named.c_str(), 1);
    EXPECT_EXIT(
        {
          try {
            const TemporaryDatabase database;
            std::fprintf(stderr, "attached\n");
          } catch (const std::exception& error) {
            std::fprintf(stderr, "refused: %s\n", error.what());
          }
          std::error_code error;
          const auto entries = std::distance(fs::directory_iterator(c.named, error), fs::directory_iterator());
          std::fprintf(stderr, "entries %ld\n", static_cast<long>(entries));
          // The child's own temporary folder goes: _Exit runs no destructor.
          fs::remove_all(folder.Path(), error);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), c.said);
  }
  unsetenv("FIREBIRD_LOCK");
}
