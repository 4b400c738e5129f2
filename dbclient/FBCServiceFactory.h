// FBC::ServiceFactory, the maker of service-manager sessions.
#pragma once

#include <string>

#include "dbclient/FBCIService.h"

namespace FBC {

// Loads the client library (throws FBC::LogicException when it cannot) and makes a session, not attached yet,
// that keeps these texts. An empty server means the local server.
Service ServiceFactory(const std::string& server, const std::string& user, const std::string& password);

}  // namespace FBC
