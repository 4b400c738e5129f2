// The factory of event sets.
#include "dbclient/FBCEventsFactory.h"

#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/EventsImpl_p.h"
#include "dbclient/GDS_p.h"

#include <memory>

namespace FBC {

Events EventsFactory(Database database) {
  fbc_internals::GDS::Call();
  // Owned here until the handle takes its first reference; a refused attach frees it.
  auto events =
      std::make_unique<fbc_internals::EventsImpl>(static_cast<fbc_internals::DatabaseImpl*>(database.get()));
  return Events(events.release());
}

}  // namespace FBC
