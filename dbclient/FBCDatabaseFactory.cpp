// The factory of database objects.
#include "dbclient/FBCDatabaseFactory.h"

#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/GDS_p.h"

#include <memory>

namespace FBC {

Database DatabaseFactory(const std::string& server, const std::string& database, const std::string& user,
                         const std::string& password, const std::string& role, const std::string& charset,
                         const std::string& createParams) {
  // Loads the client library first, so a library that cannot load throws before any database
  // object is allocated.
  fbc_internals::GDS::Call();
  // Owned by the unique_ptr until release hands the pointer to the Database handle that is
  // returned.
  auto impl = std::make_unique<fbc_internals::DatabaseImpl>(server, database, user, password, role, charset,
                                                            createParams);
  return Database(impl.release());
}

}  // namespace FBC
