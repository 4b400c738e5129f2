// Reaching the test server instance on 127.0.0.1.
#include "testing/firebird/LoopbackServer.h"

#include "dbclient/FBCServiceFactory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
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

// The instance UseInstance named, in place of the environment's; empty when none.
std::mutex g_instanceMutex;
std::string g_host;
std::string g_folder;

// The instance's value: the one UseInstance gave, else the environment's; empty when neither names one.
std::string InstanceValue(const std::string& given, const char* variable) {
  {
    const std::lock_guard lock(g_instanceMutex);
    if (!g_host.empty()) {
      return given;
    }
  }
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

// The pid file of test.sh's instance; throws when the tests do not run on it.
std::string InstancePidFile() {
  const std::string instance = InstanceValue(g_folder, "KELVARO_FB_INSTANCE");
  if (instance.empty()) {
    throw std::runtime_error(
        "KELVARO_FB_INSTANCE is not set: this test kills the test server's process and runs only on the instance "
        "that test.sh starts");
  }
  return instance + "/firebird.pid";
}

pid_t RunningServer(const std::string& pidFile) {
  const pid_t server = ReadPid(pidFile);
  if (server <= 0) {
    throw std::runtime_error("no server process id in " + pidFile);
  }
  return server;
}

void Signal(pid_t pid, int signal, const std::string& what) {
  if (kill(pid, signal) != 0) {
    throw std::runtime_error(what + std::to_string(pid) + ": " + std::strerror(errno));
  }
}

// Whether the process has ended: no longer listed, or a zombie its stopped parent has not reaped.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return true;
  }
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Whether the server answers a service connection: a new process listens a moment after it starts.
bool TakesConnections() {
  try {
    LoopbackServer::ConnectAdmin()->Disconnect();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Until the guardian has started a server process other than `old` and it takes connections; throws after 30 s.
void WaitForNewServer(const std::string& pidFile, pid_t old) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const pid_t current = ReadPid(pidFile);
    if (current > 0 && current != old && kill(current, 0) == 0 && TakesConnections()) {
      return;
    }
    if (std::chrono::steady_clock::now() >= end) {
      throw std::runtime_error("no new server process took connections within 30 s of killing " +
                               std::to_string(old) + " (" + pidFile + ")");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// Starts a process of its own session that continues the guardian should the calling process end while the
// returned socket is open: the socket's end then closes with no word on it. A word first (ReleaseGuardianWatcher)
// sends the watcher away without a signal, so that it cannot continue a guardian that a later outage stopped. Only
// the caller holds that end (it is closed in every program the process starts). Started without a shell's
// redirection, which takes no descriptor above 9. Throws std::runtime_error when the socket pair or the watcher
// cannot be had.
int StartGuardianWatcher(pid_t guardian) {
  int ends[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error(std::string("a socket pair for the guardian's watcher: ") + std::strerror(errno));
  }
  // The watcher's failure to start, as an errno; end of file once it runs.
  int report[2] = {-1, -1};
  const auto fail = [&ends, &report](const std::string& what) {
    for (const int fd : {ends[0], ends[1], report[0], report[1]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    return std::runtime_error(what);
  };
  if (pipe2(report, O_CLOEXEC) != 0) {
    throw fail(std::string("a pipe for the guardian's watcher: ") + std::strerror(errno));
  }
  const std::string command = "read -r word || kill -CONT " + std::to_string(guardian);
  const pid_t child = fork();
  if (child < 0) {
    throw fail(std::string("forking the guardian's watcher: ") + std::strerror(errno));
  }
  if (child == 0) {
    // Only calls safe after a fork until exec. The watcher's parent ends at once, so nobody waits for the watcher,
    // and the watcher gets the socket's end as its standard input, the one descriptor of it that outlives exec.
    const auto abandon = [&report] {
      const int error = errno;
      (void)!write(report[1], &error, sizeof error);
      _exit(127);
    };
    const pid_t watcher = fork();
    if (watcher < 0) {
      abandon();
    }
    if (watcher > 0) {
      _exit(0);
    }
    const int null = open("/dev/null", O_WRONLY);
    if (setsid() < 0 || dup2(ends[0], STDIN_FILENO) < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0 ||
        dup2(null, STDERR_FILENO) < 0) {
      abandon();
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    abandon();
  }
  close(report[1]);
  report[1] = -1;
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got = 0;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (got != 0) {
    throw fail(std::string("starting the guardian's watcher: ") + std::strerror(got > 0 ? error : errno));
  }
  close(report[0]);
  close(ends[0]);
  return ends[1];
}

// Sends the watcher away with a word and closes the socket; a watcher already gone costs nothing (no SIGPIPE).
void ReleaseGuardianWatcher(int& socket) {
  if (socket < 0) {
    return;
  }
  static constexpr char kWord[] = "restored\n";
  while (send(socket, kWord, sizeof kWord - 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
  close(socket);
  socket = -1;
}

}  // namespace

std::string LoopbackServer::Host() {
  const std::string server = InstanceValue(g_host, "KELVARO_FB_SERVER");
  return server.empty() ? "127.0.0.1" : server;
}

void LoopbackServer::UseInstance(const std::string& host, const std::string& folder) {
  const std::lock_guard lock(g_instanceMutex);
  g_host = host;
  g_folder = folder;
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
  if (downtime.count() > 0) {
    ServerOutage outage;
    std::this_thread::sleep_for(downtime);
    outage.Restore();
    return;
  }
  const std::string pidFile = InstancePidFile();
  const pid_t old = RunningServer(pidFile);
  Signal(old, SIGKILL, "killing the server process ");
  WaitForNewServer(pidFile, old);
}

pid_t LoopbackServer::Guardian() {
  const pid_t server = RunningServer(InstancePidFile());
  const pid_t guardian = ParentPid(server);
  if (guardian <= 1 || CommandName(guardian) != "fbguard") {
    throw std::runtime_error("the parent " + std::to_string(guardian) + " of the server process " +
                             std::to_string(server) + " is no Firebird guardian");
  }
  return guardian;
}

ServerOutage::ServerOutage() : m_pidFile(InstancePidFile()) {
  // Held stopped, the guardian starts no new server until it is continued.
  m_guardian = LoopbackServer::Guardian();
  m_server = RunningServer(m_pidFile);
  m_watcher = StartGuardianWatcher(m_guardian);
  try {
    Signal(m_guardian, SIGSTOP, "stopping the guardian ");
    Signal(m_server, SIGKILL, "killing the server process ");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Gone(m_server)) {
      if (std::chrono::steady_clock::now() >= end) {
        throw std::runtime_error("the server process " + std::to_string(m_server) + " outlived its kill by 10 s");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } catch (...) {
    kill(m_guardian, SIGCONT);
    ReleaseGuardianWatcher(m_watcher);
    throw;
  }
}

ServerOutage::~ServerOutage() {
  try {
    Restore();
  } catch (const std::exception&) {
    // The test has failed already or fails on the server it cannot reach.
  }
  ReleaseGuardianWatcher(m_watcher);
}

void ServerOutage::Restore() {
  if (m_restored) {
    return;
  }
  m_restored = true;
  Signal(m_guardian, SIGCONT, "continuing the guardian ");
  ReleaseGuardianWatcher(m_watcher);
  WaitForNewServer(m_pidFile, m_server);
}

std::string LoopbackServer::Unreachable(const std::exception& error) {
  return "The Firebird server on " + Host() + " could not be reached as " + kAdminUser +
         " with the test password; test.sh starts a test server instance (scripts/firebird-server.sh). "
         "Engine said:\n" + error.what();
}
