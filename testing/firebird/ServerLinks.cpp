// Cutting the process's connections to the test server.
#include "testing/firebird/ServerLinks.h"

#include "testing/firebird/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The link's target of /proc/self/fd/<fd>, "socket:[<inode>]" for a socket; empty when it cannot be read.
std::string FdTarget(const std::filesystem::path& fd) {
  // The error_code overload of read_symlink does not throw, so a descriptor that closes between
  // the listing and this read yields an empty string, which every caller skips because it lacks
  // the "socket:" prefix.
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(fd, error);
  return error ? std::string() : target.string();
}

// The test server's port: Host() is "127.0.0.1/<port>", or "127.0.0.1" for the default 3050.
int ServerPort() {
  const std::string host = LoopbackServer::Host();
  const std::size_t slash = host.find('/');
  return slash == std::string::npos ? 3050 : std::atoi(host.c_str() + slash + 1);
}

// True only when the descriptor has a peer and that peer is an IPv4 or IPv6 address on `port`, so
// unconnected and Unix-domain sockets count as false.
bool ConnectedToPort(int fd, int port) {
  sockaddr_storage peer{};
  socklen_t length = sizeof(peer);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return false;
  }
  if (peer.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port) == port;
  }
  if (peer.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port) == port;
  }
  return false;
}

}  // namespace

// The snapshot is taken once, here, and CutNew leaves alone every socket it holds.
ServerLinks::ServerLinks() : m_before(Sockets()) {}

int ServerLinks::CutNew() const {
  const int port = ServerPort();
  int cut = 0;
  std::error_code error;
  // If /proc/self/fd cannot be opened, the iterator starts at its end and CutNew returns 0.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string target = FdTarget(entry.path());
    // Sockets are told apart by their "socket:[<inode>]" text, so only those absent from the
    // snapshot go on.
    if (target.rfind("socket:", 0) != 0 || m_before.count(target) != 0) {
      continue;
    }
    // Each entry's name is the descriptor number.
    const int fd = std::atoi(entry.path().filename().c_str());
    // Shutdown rather than close leaves the descriptor with its owner, while its reads and writes
    // fail, and only a successful shutdown is counted.
    if (ConnectedToPort(fd, port) && shutdown(fd, SHUT_RDWR) == 0) {
      ++cut;
    }
  }
  return cut;
}

std::set<std::string> ServerLinks::Sockets() {
  std::set<std::string> sockets;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string target = FdTarget(entry.path());
    if (target.rfind("socket:", 0) == 0) {
      sockets.insert(target);
    }
  }
  return sockets;
}
