// Reaching the test server on 127.0.0.1.
#include "testing/firebird/LoopbackServer.h"

#include "dbclient/FBCServiceFactory.h"

#include <stdexcept>

FBC::Service LoopbackServer::ConnectAdmin() {
  try {
    FBC::Service service = FBC::ServiceFactory(kHost, kAdminUser, kAdminPassword);
    service->Connect();
    return service;
  } catch (const std::exception& error) {
    throw std::runtime_error(Unreachable(error));
  }
}

std::string LoopbackServer::Unreachable(const std::exception& error) {
  return std::string("The Firebird server on ") + kHost + " could not be reached as " + kAdminUser +
         " with the test password; scripts/firebird-server.sh starts it (test.sh runs that). Engine said:\n" +
         error.what();
}
