// OwnLoopbackServer, a throwaway Firebird server instance on 127.0.0.1 for one test program alone, which the test may
// stop and continue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>

// Starts an instance of its own with scripts/firebird-server.sh (its own folder and port, as test.sh's) and points
// the process at it for its life (LoopbackServer::UseInstance), so LoopbackServer, TemporaryServerDatabase and
// everything else that asks LoopbackServer use it; the environment's instance is used again when it goes.
// The destructor continues the server if it is stopped and removes the instance. A watcher process of its own does
// the same should the test program die without its destructors (a crash, a time-out's kill), so no stopped server
// or orphaned instance is left behind. Throws std::runtime_error, with the script's output, when the instance does
// not start.
class OwnLoopbackServer {
 public:
  OwnLoopbackServer();
  ~OwnLoopbackServer();
  OwnLoopbackServer(const OwnLoopbackServer&) = delete;
  OwnLoopbackServer& operator=(const OwnLoopbackServer&) = delete;

  // "127.0.0.1/<port>".
  const std::string& Host() const { return m_host; }
  // The server process of the instance now (its guardian starts a new one after a crash).
  pid_t ServerPid() const;

  // The server process stopped (SIGSTOP) for as long as this object lives, or until Continue: its connections stay
  // open and nothing answers on them. The destructor continues it whatever happened meanwhile, and a thread of its
  // own does once `atMost` has passed, so code that waits for as long as the server is stopped (on the test's own
  // thread, too) ends and fails the test instead of holding it.
  class Stopped {
   public:
    static constexpr std::chrono::seconds kAtMost{60};

    // Throws std::runtime_error when the process cannot be stopped.
    explicit Stopped(const OwnLoopbackServer& server, std::chrono::seconds atMost = kAtMost);
    ~Stopped();
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;

    // SIGCONT, once; later calls do nothing. The thread that owns the object.
    void Continue();

   private:
    pid_t m_pid;
    std::mutex m_mutex;
    std::condition_variable m_continueAsked;
    bool m_continued = false;
    std::thread m_limit;
  };

 private:
  std::string m_host;
  std::string m_instance;
};
