// Choosing the embedded engine's lock folder.
#include "dbclient/FBCLockFolder.h"

#include "foundation/AccountNames.h"
#include "foundation/SystemErrorText.h"
#include "foundation/Utf8.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace FBC {

namespace {

constexpr const char* kCommonFolder = "/tmp/firebird";

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

std::string SystemText(int error) {
  return WideToUtf8(GetSystemErrorText(error));
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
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

// Why a folder cannot hold this user's lock tables, with the operating system's error behind it.
struct Refusal {
  std::string problem;
  int systemError = 0;
};

// Who may own a lock folder and who else may write to it.
enum class Rules {
  Own,    // the user's own folder: this user's, written by nobody else (by the group only when it is the user's own)
  Named,  // one FIREBIRD_LOCK names: this user's, root's or the server's, written by nobody outside its group
};

// Makes the folder at `path` for this user alone when it is missing, then examines what is there: the engine's lock
// tables in it decide who may write the databases opened under it, so nobody outside `rules` may plant or change
// them, and a symbolic link could be turned to another folder at any time.
Refusal MadeAndExamined(const std::string& path, Rules rules, const LockFolder::Places& places) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    const int error = errno;
    return {"it cannot be made: " + SystemText(error), error};
  }
  struct stat status{};
  if (lstat(path.c_str(), &status) != 0) {
    const int error = errno;
    return {"it cannot be examined: " + SystemText(error), error};
  }
  if (S_ISLNK(status.st_mode)) {
    return {"it is a symbolic link, not a folder"};
  }
  if (!S_ISDIR(status.st_mode)) {
    return {"it is not a folder"};
  }
  const uid_t owner = status.st_uid;
  const bool ownerTrusted =
      owner == places.user || (rules == Rules::Named && (owner == 0 || owner == places.serverUser));
  if (!ownerTrusted) {
    return {"it belongs to the user '" + UserName(owner) + "' (" + std::to_string(owner) + ")"};
  }
  // The sticky bit does not close a folder: others may still make the engine's files in it before this user does.
  const bool groupOpen = rules == Rules::Own && (status.st_mode & S_IWGRP) != 0 && status.st_gid != getegid();
  if ((status.st_mode & S_IWOTH) != 0 || groupOpen) {
    return {"other users may write to it (mode " + ModeText(status.st_mode) + ")"};
  }
  if (rules == Rules::Own && (status.st_mode & S_IRWXU) != S_IRWXU) {
    return {"its owner may not read, write and enter it (mode " + ModeText(status.st_mode) + ")"};
  }
  if (rules == Rules::Named && faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
    return {"this user may not read, write and enter it (mode " + ModeText(status.st_mode) + ")"};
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
  const std::string common = WithoutTrailingSlashes(places.commonFolder);
  bool missing = false;
  if (!places.environment.empty()) {
    std::string path = WithoutTrailingSlashes(places.environment);
    LockFolder named(Origin::Environment, path, path != common);
    Refusal refusal;
    if (path != common) {
      refusal = MadeAndExamined(path, Rules::Named, places);
    } else if (!Usable(common, missing) && !(missing && places.privileged)) {
      // The folder every Firebird process of the machine shares is taken as when FIREBIRD_LOCK is unset, and is
      // never made by an ordinary user.
      refusal.problem = missing ? "it does not exist, and a folder made by one user would shut the Firebird server "
                                  "and the other users out of it"
                                : "it is not a folder this user may read, write and enter";
    }
    named.m_problem = std::move(refusal.problem);
    named.m_systemError = refusal.systemError;
    return named;
  }
  if (Usable(common, missing) || (missing && places.privileged)) {
    return LockFolder(Origin::Common, common, false);
  }
  LockFolder own(Origin::Own, WithoutTrailingSlashes(places.ownFolder), true);
  Refusal refusal = MadeAndExamined(own.m_path, Rules::Own, places);
  own.m_problem = std::move(refusal.problem);
  own.m_systemError = refusal.systemError;
  return own;
}

const LockFolder& LockFolder::Engine() {
  static const LockFolder chosen = [] {
    LockFolder folder = Choose(ThisProcess());
    if (folder.m_origin == Origin::Own && folder.m_problem.empty()) {
      setenv("FIREBIRD_LOCK", folder.m_path.c_str(), 1);
    }
    return folder;
  }();
  return chosen;
}

}  // namespace FBC
