// Reaching the test server instance on 127.0.0.1.
#include "testing/firebird/LoopbackServer.h"

#include "dbclient/FBCServiceFactory.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// The process id written in the instance's pid file, or 0 when the file holds none.
pid_t ReadPid(const std::string& pidFile) {
  std::ifstream file(pidFile);
  long pid = 0;
  file >> pid;
  return file ? static_cast<pid_t>(pid) : 0;
}

// The parent process id of `pid` from /proc, or 0 when it cannot be read.
pid_t ParentPid(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name in parentheses may hold blanks: the fields after it start past the last ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) {
    return 0;
  }
  std::istringstream fields(line.substr(close + 1));
  char state = 0;
  long parent = 0;
  fields >> state >> parent;
  return fields ? static_cast<pid_t>(parent) : 0;
}

std::string CommandName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::string LoopbackServer::Host() {
  const char* server = std::getenv("KELVARO_FB_SERVER");
  return server != nullptr && *server != '\0' ? server : "127.0.0.1";
}

FBC::Service LoopbackServer::ConnectAdmin() {
  try {
    FBC::Service service = FBC::ServiceFactory(Host(), kAdminUser, kAdminPassword);
    service->Connect();
    return service;
  } catch (const std::exception& error) {
    throw std::runtime_error(Unreachable(error));
  }
}

void LoopbackServer::KillServerProcess(std::chrono::seconds downtime) {
  const char* instance = std::getenv("KELVARO_FB_INSTANCE");
  if (instance == nullptr || *instance == '\0') {
    throw std::runtime_error(
        "KELVARO_FB_INSTANCE is not set: this test kills the test server's process and runs only on the instance "
        "that test.sh starts");
  }
  const std::string pidFile = std::string(instance) + "/firebird.pid";
  const pid_t old = ReadPid(pidFile);
  if (old <= 0) {
    throw std::runtime_error("no server process id in " + pidFile);
  }
  // The guardian is the server's parent; held stopped, it starts no new server until it is continued.
  const pid_t guardian = downtime.count() > 0 ? ParentPid(old) : 0;
  if (downtime.count() > 0 && CommandName(guardian) != "fbguard") {
    throw std::runtime_error("the parent " + std::to_string(guardian) + " of the server process " +
                             std::to_string(old) + " is no Firebird guardian");
  }
  if (guardian > 1 && kill(guardian, SIGSTOP) != 0) {
    throw std::runtime_error("stopping the guardian " + std::to_string(guardian) + ": " + std::strerror(errno));
  }
  if (kill(old, SIGKILL) != 0) {
    const int error = errno;
    if (guardian > 1) {
      kill(guardian, SIGCONT);
    }
    throw std::runtime_error("killing the server process " + std::to_string(old) + ": " + std::strerror(error));
  }
  if (guardian > 1) {
    std::this_thread::sleep_for(downtime);
    kill(guardian, SIGCONT);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const pid_t current = ReadPid(pidFile);
    if (current > 0 && current != old && kill(current, 0) == 0) {
      return;
    }
    if (std::chrono::steady_clock::now() >= end) {
      throw std::runtime_error("the guardian started no new server process within 30 s of killing " +
                               std::to_string(old) + " (" + pidFile + ")");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

std::string LoopbackServer::Unreachable(const std::exception& error) {
  return "The Firebird server on " + Host() + " could not be reached as " + kAdminUser +
         " with the test password; test.sh starts a test server instance (scripts/firebird-server.sh). "
         "Engine said:\n" + error.what();
}
