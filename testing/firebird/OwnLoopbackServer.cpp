// A server instance of one test program's own: started and removed with the test server's script, stopped at will.
#include "testing/firebird/OwnLoopbackServer.h"

#include "testing/firebird/LoopbackServer.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kScript = KELVARO_FIREBIRD_SERVER_SCRIPT;

// `text` as one word of a shell command line.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string Line(std::FILE* stream) {
  char buffer[4096];
  if (std::fgets(buffer, sizeof buffer, stream) == nullptr) {
    return {};
  }
  std::string line = buffer;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  return line;
}

// Continues the instance's server and removes the instance; nothing to do once the folder is gone.
std::string StopCommand(const std::string& instance) {
  // Running this twice is harmless: once the folder is gone it exits at once. A stopped server is
  // continued first so the script can stop it, and a missing pid file is silenced.
  return "[ -d " + Quoted(instance) + " ] || exit 0; kill -CONT $(cat " + Quoted(instance + "/firebird.pid") +
         " 2>/dev/null) 2>/dev/null; source " + Quoted(kScript) + "; KELVARO_FB_INSTANCE=" + Quoted(instance) +
         "; kelvaro_stop_firebird_server";
}

}  // namespace

OwnLoopbackServer::OwnLoopbackServer() {
  // The script's own output goes to stderr, so stdout carries only the two lines printf writes:
  // the host, then the instance folder, read in that order below.
  const std::string start = "bash -c " +
                            Quoted("source " + Quoted(kScript) + " && kelvaro_start_firebird_server >&2 </dev/null "
                                   "&& printf '%s\\n%s\\n' \"$KELVARO_FB_SERVER\" \"$KELVARO_FB_INSTANCE\"");
  // The pclose deleter closes the pipe and reaps the shell even if something throws before the
  // explicit pclose.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> output(popen(start.c_str(), "r"), &pclose);
  if (!output) {
    throw std::runtime_error(std::string("cannot run the test server's script: ") + std::strerror(errno));
  }
  m_host = Line(output.get());
  m_instance = Line(output.get());
  // The pointer is released before the explicit pclose, so the deleter does not close the stream a
  // second time.
  const int status = pclose(output.release());
  if (status != 0 || m_host.empty() || m_instance.empty()) {
    // Whatever was made goes.
    if (!m_instance.empty()) {
      // If the folder was already printed, the half-made instance is removed before throwing.
      std::system(("bash -c " + Quoted(StopCommand(m_instance))).c_str());
    }
    throw std::runtime_error(std::string("the test program's own Firebird server did not start (") + kScript +
                             "; its output is above)");
  }
  // Should this process end without its destructors, the watcher continues the server and removes the instance.
  const std::string watch = "while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 1; done; " +
                            StopCommand(m_instance);
  // setsid and the trailing & detach the watcher, so system returns at once. The watcher polls
  // this pid each second and outlives this process.
  std::system(("setsid bash -c " + Quoted(watch) + " </dev/null >/dev/null 2>&1 &").c_str());

  LoopbackServer::UseInstance(m_host, m_instance);
}

OwnLoopbackServer::~OwnLoopbackServer() {
  // The process is pointed back at the environment's instance before this one is removed, so no
  // later lookup names a deleted folder.
  LoopbackServer::UseInstance("", "");
  std::system(("bash -c " + Quoted(StopCommand(m_instance))).c_str());
}

pid_t OwnLoopbackServer::ServerPid() const {
  std::ifstream file(m_instance + "/firebird.pid");
  long pid = 0;
  file >> pid;
  // The result is 0 when the pid file is missing or holds no number, which Stopped rejects.
  return file ? static_cast<pid_t>(pid) : 0;
}

OwnLoopbackServer::Stopped::Stopped(const OwnLoopbackServer& server, std::chrono::seconds atMost)
    : m_pid(server.ServerPid()) {
  if (m_pid <= 0) {
    throw std::runtime_error("no server process id in the instance's firebird.pid");
  }
  if (kill(m_pid, SIGSTOP) != 0) {
    throw std::runtime_error("cannot stop the server process " + std::to_string(m_pid) + ": " +
                             std::strerror(errno));
  }
  // The thread waits up to atMost for m_continued. If Continue has not set it by then, the thread
  // sends SIGCONT itself. The predicate also covers a notify that came before the wait began.
  m_limit = std::thread([this, atMost] {
    std::unique_lock lock(m_mutex);
    if (!m_continueAsked.wait_for(lock, atMost, [this] { return m_continued; })) {
      kill(m_pid, SIGCONT);
    }
  });
}

// Continue always joins m_limit here; destroying a joinable std::thread would call std::terminate.
OwnLoopbackServer::Stopped::~Stopped() { Continue(); }

void OwnLoopbackServer::Stopped::Continue() {
  {
    const std::lock_guard lock(m_mutex);
    if (m_continued) {
      return;
    }
    // The flag is set under the mutex so the waiting thread's predicate sees it, and a second
    // Continue returns early.
    m_continued = true;
  }
  m_continueAsked.notify_all();
  m_limit.join();
  // This SIGCONT may repeat the one the thread already sent after atMost, which does no harm.
  kill(m_pid, SIGCONT);
}
