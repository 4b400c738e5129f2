// Choosing the embedded engine's lock folder.
#include "dbclient/FBCLockFolder.h"

#include "foundation/AccountNames.h"
#include "foundation/SystemErrorText.h"
#include "foundation/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

LockFolder::Places LockFolder::ThisProcess() {
  Places places;
  if (const char* environment = std::getenv("FIREBIRD_LOCK"); environment != nullptr) {
    places.environment = environment;
  }
  places.commonFolder = kCommonFolder;
  places.ownFolder = std::string(kCommonFolder) + "-" + std::to_string(geteuid());
  places.privileged = geteuid() == 0;
  return places;
}

LockFolder LockFolder::Choose(const Places& places) {
  const std::string common = WithoutTrailingSlashes(places.commonFolder);
  if (!places.environment.empty()) {
    std::string path = WithoutTrailingSlashes(places.environment);
    const bool isPrivate = path != common;
    return LockFolder(Origin::Environment, std::move(path), isPrivate);
  }
  bool missing = false;
  if (Usable(common, missing) || (missing && places.privileged)) {
    return LockFolder(Origin::Common, common, false);
  }

  LockFolder own(Origin::Own, WithoutTrailingSlashes(places.ownFolder), true);
  const char* path = own.m_path.c_str();
  // The folder is made for this user alone; one that exists must be this user's and closed to other users, for the
  // engine's lock tables in it decide who may write the database.
  if (mkdir(path, 0700) != 0 && errno != EEXIST) {
    own.m_systemError = errno;
    own.m_problem = "it cannot be made: " + SystemText(own.m_systemError);
    return own;
  }
  struct stat status{};
  if (lstat(path, &status) != 0) {
    own.m_systemError = errno;
    own.m_problem = "it cannot be examined: " + SystemText(own.m_systemError);
  } else if (S_ISLNK(status.st_mode)) {
    own.m_problem = "it is a symbolic link, not a folder";
  } else if (!S_ISDIR(status.st_mode)) {
    own.m_problem = "it is not a folder";
  } else if (status.st_uid != geteuid()) {
    own.m_problem =
        "it belongs to the user '" + UserName(status.st_uid) + "' (" + std::to_string(status.st_uid) + ")";
  } else if ((status.st_mode & S_IWOTH) != 0 || ((status.st_mode & S_IWGRP) != 0 && status.st_gid != getegid())) {
    own.m_problem = "other users may write to it (mode " + ModeText(status.st_mode) + ")";
  } else if ((status.st_mode & S_IRWXU) != S_IRWXU) {
    own.m_problem = "its owner may not read, write and enter it (mode " + ModeText(status.st_mode) + ")";
  }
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
