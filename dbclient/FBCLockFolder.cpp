// Choosing the embedded engine's lock folder.
#include "dbclient/FBCLockFolder.h"

#include "foundation/AccountNames.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

namespace FBC {

namespace {

namespace fs = std::filesystem;
using Kind = LockFolderRefusal::Kind;

constexpr const char* kCommonFolder = "/tmp/firebird";

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

// `path` with its existing parts resolved (symbolic links followed, ".", ".." and doubled slashes gone) and the
// missing rest normalized as written; empty, with `error` set, when its existing parts cannot be followed.
std::string Resolved(const std::string& path, int& error) {
  std::error_code code;
  const fs::path resolved = fs::weakly_canonical(path, code);
  if (code) {
    error = code.value();
    return {};
  }
  return WithoutTrailingSlashes(resolved.string());
}

// Whether this process may use the folder at `path` as the engine would: a folder it can list, enter and write.
// `missing` tells a folder that does not exist from one that cannot be used.
bool Usable(const std::string& path, bool& missing) {
  struct stat status{};
  missing = false;
  if (stat(path.c_str(), &status) != 0) {
    missing = errno == ENOENT;
    return false;
  }
  return S_ISDIR(status.st_mode) && faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) == 0;
}

// The account the Firebird server runs as; the engine gives it the lock folders it makes when run by root.
std::optional<uid_t> ServerUser() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwnam_r("firebird", &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_uid;
  }
  return std::nullopt;
}

// Who may own a lock folder and who else may write to it.
enum class Rules {
  Own,    // the user's own folder: this user's, written by nobody else (by the group only when it is the user's own)
  Named,  // one FIREBIRD_LOCK names: this user's, root's or the server's, written by nobody outside its group
};

// Whether accounts outside `rules` may write to a folder of this status.
bool OpenToOthers(const struct stat& status, Rules rules) {
  const bool groupOpen = rules == Rules::Own && (status.st_mode & S_IWGRP) != 0 && status.st_gid != getegid();
  return (status.st_mode & S_IWOTH) != 0 || groupOpen;
}

LockFolderRefusal RefusalOf(Kind kind, int systemError = 0) {
  LockFolderRefusal refusal;
  refusal.kind = kind;
  refusal.systemError = systemError;
  return refusal;
}

LockFolderRefusal OwnerRefusal(Kind kind, uid_t owner) {
  LockFolderRefusal refusal = RefusalOf(kind);
  refusal.owner = owner;
  refusal.ownerName = UserName(owner);
  return refusal;
}

LockFolderRefusal ModeRefusal(Kind kind, mode_t mode) {
  LockFolderRefusal refusal = RefusalOf(kind);
  refusal.mode = mode & 07777;
  return refusal;
}

// Examines every folder that `path` (resolved, absolute) lies in, from the root down: whoever may change one could
// put another folder in the place of the next, and so of the lock folder, between the check and the engine's first
// lock file. Each must belong to this user or root (or, for a named folder, the server's account) and be closed to
// others as the lock folder is, unless the sticky bit keeps others from removing or renaming what is not theirs.
// The walk stops at the first part that does not exist or is no folder: the lock folder cannot be made there either.
LockFolderRefusal ExaminedParents(const fs::path& path, Rules rules, const LockFolder::Places& places) {
  fs::path parent;
  for (auto part = path.begin(); part != path.end() && std::next(part) != path.end(); ++part) {
    parent /= *part;
    struct stat status{};
    LockFolderRefusal refusal;
    if (lstat(parent.c_str(), &status) != 0) {
      if (errno == ENOENT) {
        return {};
      }
      refusal = RefusalOf(Kind::ParentCannotExamine, errno);
    } else if (S_ISLNK(status.st_mode)) {
      // The path was resolved a moment ago: a link was put in the folder's place since.
      refusal = RefusalOf(Kind::ParentCannotExamine, ENOTDIR);
    } else if (!S_ISDIR(status.st_mode)) {
      return {};
    } else if (const uid_t owner = status.st_uid;
               owner != places.user && owner != 0 && !(rules == Rules::Named && owner == places.serverUser)) {
      refusal = OwnerRefusal(Kind::ParentOtherOwner, owner);
    } else if ((status.st_mode & S_ISVTX) == 0 && OpenToOthers(status, rules)) {
      refusal = ModeRefusal(Kind::ParentOthersMayWrite, status.st_mode);
    }
    if (refusal.Refused()) {
      refusal.path = parent.string();
      return refusal;
    }
  }
  return {};
}

// Checks the folders `path` lies in, makes the folder for this user alone when it is missing, then examines what
// is there: the engine's lock tables in it decide who may write the databases opened under it, so nobody outside
// `rules` may plant or change them, and a symbolic link could be turned to another folder at any time.
LockFolderRefusal MadeAndExamined(const std::string& path, Rules rules, const LockFolder::Places& places) {
  if (LockFolderRefusal parents = ExaminedParents(path, rules, places); parents.Refused()) {
    return parents;
  }
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return RefusalOf(Kind::CannotMake, errno);
  }
  struct stat status{};
  if (lstat(path.c_str(), &status) != 0) {
    return RefusalOf(Kind::CannotExamine, errno);
  }
  if (S_ISLNK(status.st_mode)) {
    return RefusalOf(Kind::SymbolicLink);
  }
  if (!S_ISDIR(status.st_mode)) {
    return RefusalOf(Kind::NotFolder);
  }
  const uid_t owner = status.st_uid;
  const bool ownerTrusted =
      owner == places.user || (rules == Rules::Named && (owner == 0 || owner == places.serverUser));
  if (!ownerTrusted) {
    return OwnerRefusal(Kind::OtherOwner, owner);
  }
  // The sticky bit does not close a folder: others may still make the engine's files in it before this user does.
  if (OpenToOthers(status, rules)) {
    return ModeRefusal(Kind::OthersMayWrite, status.st_mode);
  }
  if (rules == Rules::Own && (status.st_mode & S_IRWXU) != S_IRWXU) {
    return ModeRefusal(Kind::OwnerMayNotUse, status.st_mode);
  }
  if (rules == Rules::Named && faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
    return ModeRefusal(Kind::UserMayNotUse, status.st_mode);
  }
  return {};
}

}  // namespace

LockFolder::Places LockFolder::ThisProcess() {
  Places places;
  if (const char* environment = std::getenv("FIREBIRD_LOCK"); environment != nullptr) {
    places.environment = environment;
  }
  places.commonFolder = kCommonFolder;
  places.user = geteuid();
  places.ownFolder = std::string(kCommonFolder) + "-" + std::to_string(places.user);
  places.privileged = places.user == 0;
  places.serverUser = ServerUser();
  return places;
}

LockFolder LockFolder::Choose(const Places& places) {
  int error = 0;
  std::string common = Resolved(places.commonFolder, error);
  if (common.empty()) {
    common = WithoutTrailingSlashes(places.commonFolder);
  }
  bool missing = false;
  if (!places.environment.empty()) {
    const std::string given = WithoutTrailingSlashes(places.environment);
    // A relative path would be taken by the engine in whatever folder a program starts in.
    if (given.front() != '/') {
      LockFolder named(Origin::Environment, given, true);
      named.m_refusal = RefusalOf(Kind::NotFullPath);
      return named;
    }
    const std::string path = Resolved(given, error);
    if (path.empty()) {
      LockFolder named(Origin::Environment, given, true);
      named.m_refusal = RefusalOf(Kind::CannotResolve, error);
      return named;
    }
    LockFolder named(Origin::Environment, path, path != common);
    if (path != common) {
      named.m_refusal = MadeAndExamined(path, Rules::Named, places);
    } else if (!Usable(common, missing) && !(missing && places.privileged)) {
      // The folder every Firebird process of the machine shares is taken as when FIREBIRD_LOCK is unset, and is
      // never made by an ordinary user.
      named.m_refusal = RefusalOf(missing ? Kind::CommonMissing : Kind::CommonNotUsable);
    }
    return named;
  }
  if (Usable(common, missing) || (missing && places.privileged)) {
    return LockFolder(Origin::Common, common, false);
  }
  // The own folder itself is examined as it is, a link included; the folders it lies in are resolved.
  const fs::path own = WithoutTrailingSlashes(places.ownFolder);
  std::string path = own.string();
  if (own.has_parent_path() && own.has_filename()) {
    if (const std::string parent = Resolved(own.parent_path().string(), error); !parent.empty()) {
      path = (fs::path(parent) / own.filename()).string();
    }
  }
  LockFolder chosen(Origin::Own, path, true);
  chosen.m_refusal = MadeAndExamined(chosen.m_path, Rules::Own, places);
  return chosen;
}

const LockFolder& LockFolder::Engine() {
  static const LockFolder chosen = [] {
    LockFolder folder = Choose(ThisProcess());
    if (folder.m_origin != Origin::Common && !folder.m_refusal.Refused()) {
      setenv("FIREBIRD_LOCK", folder.m_path.c_str(), 1);
    }
    return folder;
  }();
  return chosen;
}

}  // namespace FBC
