// The factory of service-manager sessions.
#include "dbclient/FBCServiceFactory.h"

#include "dbclient/GDS_p.h"
#include "dbclient/ServiceImpl_p.h"

#include <memory>

namespace FBC {

// Loading comes first, so a missing library throws before any session is built; the session stays
// owned by the unique_ptr until the Service handle takes it.
Service ServiceFactory(const std::string& server, const std::string& user, const std::string& password) {
  fbc_internals::GDS::Call();
  auto impl = std::make_unique<fbc_internals::ServiceImpl>(server, user, password);
  return Service(impl.release());
}

}  // namespace FBC
