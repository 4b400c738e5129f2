// Probing a file's flock holds.
#include "dbclient/FileHold_p.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace fbc_internals {

bool IsHeldExclusively(const std::string& path, int& systemError) {
  systemError = 0;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    systemError = errno;
    return false;
  }
  // A shared hold is refused only while some other open holds the file exclusively.
  bool held = false;
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    flock(fd, LOCK_UN);
  } else if (errno == EWOULDBLOCK) {
    held = true;
  } else {
    systemError = errno;
  }
  close(fd);
  return held;
}

}  // namespace fbc_internals
