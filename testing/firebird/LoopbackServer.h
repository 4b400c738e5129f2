// LoopbackServer, the throwaway Firebird server instance on 127.0.0.1 that test.sh starts for the tests that need a
// real server.
#pragma once

#include <chrono>
#include <exception>
#include <string>

#include <sys/types.h>

#include "dbclient/FBCIService.h"

// The address and administrator account of the test server. scripts/firebird-server.sh starts an instance of its
// own on a free port, sets its administrator password and exports its address in KELVARO_FB_SERVER
// ("127.0.0.1/<port>") and its folder in KELVARO_FB_INSTANCE.
class LoopbackServer {
 public:
  static constexpr const char* kAdminUser = "SYSDBA";
  static constexpr const char* kAdminPassword = "pondlarix";

  // The server name to give the client library: the instance of UseInstance, else KELVARO_FB_SERVER, or
  // "127.0.0.1" (the server on the client's default port) when the tests run outside test.sh.
  static std::string Host();
  // Points the process at the instance on `host` with its folder `folder` in place of the one the environment names;
  // an empty host points it back. The environment is left as it is, so any thread may call it.
  static void UseInstance(const std::string& host, const std::string& folder);

  // A service-manager session attached as the administrator. Throws std::runtime_error saying that the server
  // is not reachable, with the engine's text, so a test fails with a clear message when it is not running.
  static FBC::Service ConnectAdmin();

  // Kills the instance's server process as a crash would and waits until its guardian has started a new one.
  // With a downtime, the guardian is held stopped that long first, so the server stays down. Throws
  // std::runtime_error when the tests do not run on an instance of their own (neither UseInstance nor
  // KELVARO_FB_INSTANCE names one: the machine's own server is never killed), or when no new process appears
  // within 30 s.
  static void KillServerProcess(std::chrono::seconds downtime = std::chrono::seconds(0));
  // The guardian of the instance's server process now: that process's parent, checked to be a Firebird guardian.
  // Throws std::runtime_error as KillServerProcess does, and when the parent is no guardian.
  static pid_t Guardian();

  // The message of a test whose first contact with the server failed with `error`.
  static std::string Unreachable(const std::exception& error);
};

// The test server down for as long as this object says: its process killed as a crash would, gone once the
// constructor returns, and its guardian held stopped, so that no new server starts until Restore (or the
// destructor) lets the guardian go on. A watcher process of its own continues the guardian should the test program
// die during the outage without its destructors (a crash, a time-out's kill), so no later test meets a dead server.
// Runs only on test.sh's instance, as KillServerProcess.
class ServerOutage {
 public:
  // Throws std::runtime_error as KillServerProcess does, when the watcher cannot be started, or when the killed
  // process is still there after 10 s.
  ServerOutage();
  // Restores the server when Restore did not; a failure is then ignored.
  ~ServerOutage();
  ServerOutage(const ServerOutage&) = delete;
  ServerOutage& operator=(const ServerOutage&) = delete;

  // Lets the guardian go on and waits until it has started a new server process; throws std::runtime_error
  // when none appears within 30 s. Once only.
  void Restore();

 private:
  std::string m_pidFile;
  pid_t m_server = 0;
  pid_t m_guardian = 0;
  // This end of the watcher's socket: closed without a word (the process ended), it has the watcher continue the
  // guardian.
  int m_watcher = -1;
  bool m_restored = false;
};
