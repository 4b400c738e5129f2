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
    EXPECT_EQ(chosen.Refusal().Text(), "");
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
    EXPECT_TRUE(chosen.Refusal().Text().starts_with(c.problem)) << chosen.Refusal().Text();
    EXPECT_EQ(chosen.Refusal().systemError, c.systemError);
  }
  // What was there is left as it was.
  EXPECT_EQ(ModeOf(open), 0777u);
  EXPECT_TRUE(fs::is_symlink(folder.Path("link")));
  EXPECT_FALSE(folder.Exists("missing"));
}

// Another process that may write to the folder FIREBIRD_LOCK names could make the engine's lock tables in it before
// this user does and so share them. Such a folder is refused, naming why, and gets nothing; a link is judged as the
// folder it leads to.
TEST(LockFolderTest, RefusesAFolderTheVariableNamesThatOthersMayWriteOrThatIsNoFolder) {
  TempFolder folder;
  folder.Write("plain", "");
  const fs::path open = folder.Path("open");
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  const fs::path sticky = folder.Path("sticky");
  fs::create_directory(sticky);
  fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
  fs::create_directory_symlink(open, folder.Path("link"));
  fs::create_symlink(folder.Path("loop"), folder.Path("loop"));
  // The common folder is "common", not there, unless a case names it.
  const fs::path common = folder.Path("common");
  const struct {
    const char* name;
    fs::path named;
    fs::path common;
    fs::path judged;
    std::string problem;
    int systemError;
  } cases[] = {
      {"a folder every user may write to", open, common, open, "other users may write to it (mode 0777)", 0},
      {"a folder every user may add to, if not remove from", sticky, common, sticky,
       "other users may write to it (mode 1777)", 0},
      {"a symbolic link to a folder every user may write to", folder.Path("link"), common, open,
       "other users may write to it (mode 0777)", 0},
      {"a file", folder.Path("plain"), common, folder.Path("plain"), "it is not a folder", 0},
      {"a folder that cannot be made", folder.Path("missing/lock"), common, folder.Path("missing/lock"),
       "it cannot be made: No such file or directory", ENOENT},
      {"a path through a file", folder.Path("plain/lock"), common, folder.Path("plain/lock"),
       "it cannot be made: Not a directory", ENOTDIR},
      {"a path through a link to itself", folder.Path("loop/lock"), common, folder.Path("loop/lock"),
       "its path cannot be followed: Too many levels of symbolic links", ELOOP},
      {"the common folder not there yet, not root", common, common, common,
       "it does not exist, and a folder made by one user would shut the Firebird server and the other users out of "
       "it",
       0},
      {"the common folder that is no folder", folder.Path("plain"), folder.Path("plain"), folder.Path("plain"),
       "it is not a folder this user may read, write and enter", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LockFolder chosen = LockFolder::Choose(PlacesOf(c.named.string(), c.common, folder.Path("own"), false));
    EXPECT_EQ(chosen.GetOrigin(), LockFolder::Origin::Environment);
    EXPECT_EQ(chosen.Path(), c.judged.string());
    EXPECT_EQ(chosen.Refusal().Text(), c.problem);
    EXPECT_EQ(chosen.Refusal().systemError, c.systemError);
  }
  // What was there is left as it was, and nothing else is made.
  EXPECT_EQ(ModeOf(open), 0777u);
  EXPECT_EQ(ModeOf(sticky), 01777u);
  EXPECT_TRUE(IsEmptyFolder(open));
  EXPECT_TRUE(IsEmptyFolder(sticky));
  EXPECT_TRUE(fs::is_symlink(folder.Path("link")));
  for (const char* name : {"missing", "common", "own"}) {
    EXPECT_FALSE(folder.Exists(name)) << name;
  }
}

// FIREBIRD_LOCK is compared with the common folder and examined as the folder it resolves to, however it is
// written, and a usable one is taken by that path, so the engine gets the folder that was examined.
TEST(LockFolderTest, TheVariableIsJudgedAsTheFolderItResolvesTo) {
  TempFolder folder;
  const fs::path common = folder.Path("common");
  fs::create_directory(common);
  const fs::path good = folder.Path("good");
  fs::create_directory(good);
  fs::permissions(good, fs::perms::owner_all);
  // Another account's folder every user may write to, beside the test's folder (in /tmp itself, as the system's
  // temporary folder is): root gives one away; anyone else has an open folder of the user's own.
  const fs::path open = folder.Path().parent_path() / (folder.Path().filename().string() + "-open");
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  if (geteuid() == 0) {
    EXPECT_EQ(chown(open.c_str(), 65534, 65534), 0);
  }
  fs::create_directory(folder.Path("sub"));
  fs::create_directory_symlink(folder.Path(), folder.Path("here"));
  const std::string openProblem =
      geteuid() == 0 ? "it belongs to the user " : "other users may write to it (mode 0777)";
  const std::string dir = folder.Path().string();
  const std::string tmp = folder.Path().parent_path().string();
  const std::string openName = open.filename().string();
  const struct {
    const char* name;
    std::string named;
    fs::path judged;
    bool isPrivate;
    std::string problem;
  } cases[] = {
      {"the common folder with '/./'", dir + "/./common", common, false, ""},
      {"the common folder with a doubled slash", dir + "//common", common, false, ""},
      {"the common folder through '..'", dir + "/sub/../common/", common, false, ""},
      {"the common folder through a link", dir + "/here/common", common, false, ""},
      {"a folder of the user's with '/./'", dir + "/./good", good, true, ""},
      {"another account's open folder with '/./'", tmp + "/./" + openName, open, true, openProblem},
      {"another account's open folder with a doubled slash", tmp + "//" + openName + "/", open, true, openProblem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LockFolder chosen = LockFolder::Choose(PlacesOf(c.named, common, folder.Path("own"), false));
    EXPECT_EQ(chosen.GetOrigin(), LockFolder::Origin::Environment);
    EXPECT_EQ(chosen.Path(), c.judged.string());
    EXPECT_EQ(chosen.IsPrivate(), c.isPrivate);
    EXPECT_TRUE(chosen.Refusal().Text().starts_with(c.problem)) << chosen.Refusal().Text();
    EXPECT_EQ(chosen.Refusal().Refused(), !c.problem.empty()) << chosen.Refusal().Text();
  }
  EXPECT_TRUE(IsEmptyFolder(open));
  EXPECT_FALSE(folder.Exists("own"));
  std::error_code ignored;
  fs::remove_all(open, ignored);

  // The machine's own common folder, whatever its state, is judged the same however FIREBIRD_LOCK writes it.
  const LockFolder::Places machine = LockFolder::ThisProcess();
  LockFolder::Places plain = machine;
  plain.environment = "/tmp/firebird";
  const LockFolder expected = LockFolder::Choose(plain);
  for (const char* spelling : {"/tmp/./firebird", "/tmp//firebird", "/tmp/firebird/"}) {
    SCOPED_TRACE(spelling);
    LockFolder::Places places = machine;
    places.environment = spelling;
    const LockFolder chosen = LockFolder::Choose(places);
    EXPECT_EQ(chosen.Path(), expected.Path());
    EXPECT_FALSE(chosen.IsPrivate());
    EXPECT_EQ(chosen.Refusal().Text(), expected.Refusal().Text());
  }
}

// A relative FIREBIRD_LOCK would mean whatever folder a program was started in: it is refused, and nothing is made
// in the working folder.
TEST(LockFolderTest, ARelativeVariableIsRefusedAndNothingIsMadeInTheWorkingFolder) {
  TempFolder folder;
  fs::create_directory(folder.Path("work"));
  const fs::path before = fs::current_path();
  fs::current_path(folder.Path("work"));
  const struct {
    const char* named;
    const char* path;
  } cases[] = {{"lock", "lock"}, {"./lock/", "./lock"}, {"../lock", "../lock"}, {"firebird", "firebird"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const LockFolder chosen =
        LockFolder::Choose(PlacesOf(c.named, folder.Path("firebird"), folder.Path("own"), false));
    EXPECT_EQ(chosen.GetOrigin(), LockFolder::Origin::Environment);
    EXPECT_EQ(chosen.Path(), c.path);
    EXPECT_EQ(chosen.Refusal().kind, FBC::LockFolderRefusal::Kind::NotFullPath);
  }
  fs::current_path(before);
  EXPECT_TRUE(IsEmptyFolder(folder.Path("work")));
  EXPECT_FALSE(folder.Exists("lock"));
  EXPECT_FALSE(folder.Exists("own"));
}

// Whoever may change a folder the lock folder lies in could put another folder in its place between the check and
// the engine's first lock file: such a lock folder is refused, naming that folder and why, and nothing is made in it.
// The sticky bit lets others in, as it keeps them from removing or renaming what is not theirs.
TEST(LockFolderTest, AFolderInAFolderOthersMayChangeIsRefusedAndNothingIsMadeInIt) {
  TempFolder folder;
  const auto make = [&folder](const char* name, fs::perms mode) {
    const fs::path path = folder.Path(name);
    fs::create_directories(path);
    fs::permissions(path, mode);
    return path;
  };
  const fs::path open = make("open", fs::perms::all);
  const fs::path mine = make("open/mine", fs::perms::owner_all);
  const fs::path sticky = make("sticky", fs::perms::all | fs::perms::sticky_bit);
  make("deep", fs::perms::all);
  make("deep/closed", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  struct Case {
    const char* name;
    fs::path named;
    fs::path own;
    std::string problem;
  };
  std::vector<Case> cases = {
      {"the user's folder in a folder every user may write to", mine, {},
       "other users may write to the folder '" + open.string() + "' it lies in (mode 0777) and so put another folder "
       "in its place"},
      {"a missing folder in a folder every user may write to", open / "new", {},
       "other users may write to the folder '" + open.string() + "' it lies in (mode 0777) and so put another folder "
       "in its place"},
      {"a folder two levels below a folder every user may write to", folder.Path("deep/closed/lock"), {},
       "other users may write to the folder '" + folder.Path("deep").string() + "' it lies in (mode 0777) and so "
       "put another folder in its place"},
      {"the own folder in a folder every user may write to", {}, open / "own",
       "other users may write to the folder '" + open.string() + "' it lies in (mode 0777) and so put another folder "
       "in its place"},
      {"a missing folder in a sticky folder every user may write to", sticky / "new", {}, ""},
      {"the own folder in a sticky folder every user may write to", {}, sticky / "own", ""},
  };
  // Only root can give a folder to another account or group.
  if (geteuid() == 0) {
    const fs::path theirs = make("theirs", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    const fs::path group = make("group", fs::perms::owner_all | fs::perms::group_all);
    EXPECT_EQ(chown(group.c_str(), 0, 65534), 0);
    cases.push_back({"a folder in another account's folder", theirs / "lock", {},
                     "the folder '" + theirs.string() + "' it lies in belongs to the user "});
    cases.push_back({"a folder FIREBIRD_LOCK names in a folder of a group's", group / "lock", {}, ""});
    cases.push_back({"the own folder in a folder of a group not the user's", {}, group / "own",
                     "other users may write to the folder '" + group.string() + "' it lies in (mode 0770)"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LockFolder chosen = LockFolder::Choose(
        PlacesOf(c.named.string(), folder.Path("common"), c.own.empty() ? folder.Path("own") : c.own, false));
    EXPECT_EQ(chosen.Path(), c.named.empty() ? c.own.string() : c.named.string());
    EXPECT_TRUE(chosen.Refusal().Text().starts_with(c.problem)) << chosen.Refusal().Text();
    EXPECT_EQ(chosen.Refusal().Refused(), !c.problem.empty()) << chosen.Refusal().Text();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(open), fs::directory_iterator()), 1) << "only mine is in it";
  EXPECT_TRUE(IsEmptyFolder(mine));
  EXPECT_TRUE(IsEmptyFolder(folder.Path("deep/closed")));
  EXPECT_TRUE(fs::is_directory(sticky / "new"));
  EXPECT_TRUE(fs::is_directory(sticky / "own"));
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
    EXPECT_TRUE(chosen.Refusal().Text().starts_with(c.problem)) << chosen.Refusal().Text();
    EXPECT_EQ(chosen.Refusal().Refused(), !c.problem.empty()) << chosen.Refusal().Text();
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

namespace {

// Attaches a new temporary database with FIREBIRD_LOCK set to `named`, in a process of its own (the engine takes its
// lock folder once, when the library loads), and says on its standard error what came of it: "attached" with the
// FIREBIRD_LOCK the engine got, or "refused" with the error; then how many entries the folder `judged` holds.
void ExpectAttachUnder(const TempFolder& folder, const fs::path& named, const fs::path& judged,
                       const std::string& said) {
  setenv("FIREBIRD_LOCK", named.c_str(), 1);
  EXPECT_EXIT(
      {
        try {
          const TemporaryDatabase database;
          std::fprintf(stderr, "attached, FIREBIRD_LOCK=%s\n", std::getenv("FIREBIRD_LOCK"));
        } catch (const std::exception& error) {
          std::fprintf(stderr, "refused: %s\n", error.what());
        }
        std::error_code error;
        const auto entries = std::distance(fs::directory_iterator(judged, error), fs::directory_iterator());
        std::fprintf(stderr, "entries %ld\n", static_cast<long>(entries));
        // The child's own temporary folder goes: _Exit runs no destructor.
        fs::remove_all(folder.Path(), error);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), said);
  unsetenv("FIREBIRD_LOCK");
}

}  // namespace

// A folder FIREBIRD_LOCK names that is refused stops the attach before the engine starts: the error names the folder
// and why, and the folder gets nothing. A usable one is given to the engine by its resolved path, the folder that was
// examined.
TEST(LockFolderDeathTest, TheEngineStartsOnlyInAFolderTheVariableNamesThatPassesTheChecks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  for (const char* name : {"wide", "open"}) {
    fs::create_directory(folder.Path(name));
    fs::permissions(folder.Path(name), fs::perms::all);
  }
  fs::create_directory(folder.Path("open/mine"));
  fs::permissions(folder.Path("open/mine"), fs::perms::owner_all);
  fs::create_directory(folder.Path("good"));
  fs::permissions(folder.Path("good"), fs::perms::owner_all);
  const struct {
    const char* name;
    fs::path named;
    fs::path judged;
    std::string said;
  } cases[] = {
      {"a folder every user may write to", folder.Path("wide"), folder.Path("wide"),
       "^refused: .*Can not access lock files directory .*/wide\nother users may write to it \\(mode 0777\\)\n+"
       "entries 0\n"},
      {"the user's folder in a folder every user may write to", folder.Path("open/mine"), folder.Path("open/mine"),
       "^refused: .*Can not access lock files directory .*/open/mine\nother users may write to the folder '.*/open' "
       "it lies in \\(mode 0777\\) and so put another folder in its place\n+entries 0\n"},
      {"a folder of the user's, written with '/./'", folder.Path().string() + "/./good", folder.Path("good"),
       "^attached, FIREBIRD_LOCK=[^.]*/good\nentries [1-9][0-9]*\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAttachUnder(folder, c.named, c.judged, c.said);
  }
}

// A folder of the Firebird server's account, as its package makes /tmp/firebird, is used.
TEST(LockFolderDeathTest, TheEngineStartsInAFolderOfTheServersAccountTheVariableNames) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::optional<uid_t> server = LockFolder::ThisProcess().serverUser;
  if (!server || geteuid() != 0) {
    GTEST_SKIP() << "a folder of the Firebird server's account needs "
                 << (!server ? "that account ('firebird'), which this machine lacks" : "root to give the folder to it");
  }
  TempFolder folder;
  const fs::path servers = folder.Path("servers");
  fs::create_directory(servers);
  ASSERT_EQ(chown(servers.c_str(), *server, static_cast<gid_t>(-1)), 0);
  fs::permissions(servers, fs::perms::owner_all | fs::perms::group_all);
  ExpectAttachUnder(folder, servers, servers, "^attached, FIREBIRD_LOCK=.*/servers\nentries [1-9][0-9]*\n");
}
