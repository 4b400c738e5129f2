// FBC::EventsFactory, the maker of event sets.
#pragma once

#include "dbclient/FBCIEvents.h"

namespace FBC {

// Loads the client library and makes an empty event set on `database`; a null database throws
// FBC::LogicException.
Events EventsFactory(Database database);

}  // namespace FBC
