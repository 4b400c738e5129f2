// FBC::DatabaseFactory, the maker of database objects.
#pragma once

#include <string>

#include "dbclient/FBCIDatabase.h"

namespace FBC {

// Loads the client library (throws FBC::LogicException when it cannot) and makes a detached database object that
// keeps these texts. An empty server means the embedded engine on a local file.
Database DatabaseFactory(const std::string& server, const std::string& database, const std::string& user,
                         const std::string& password, const std::string& role, const std::string& charset,
                         const std::string& createParams);

}  // namespace FBC
