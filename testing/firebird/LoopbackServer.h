// LoopbackServer, the Firebird server on 127.0.0.1 that test.sh starts for the tests that need a real server.
#pragma once

#include <exception>
#include <string>

#include "dbclient/FBCIService.h"

// The address and administrator account of the test server (scripts/firebird-server.sh sets the password).
class LoopbackServer {
 public:
  static constexpr const char* kHost = "127.0.0.1";
  static constexpr const char* kAdminUser = "SYSDBA";
  static constexpr const char* kAdminPassword = "pondlarix";

  // A service-manager session attached as the administrator. Throws std::runtime_error saying that the server
  // is not reachable, with the engine's text, so a test fails with a clear message when it is not running.
  static FBC::Service ConnectAdmin();

  // The message of a test whose first contact with the server failed with `error`.
  static std::string Unreachable(const std::exception& error);
};
