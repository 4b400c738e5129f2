// FBC::BlobFactory, the maker of blob objects.
#pragma once

#include "dbclient/FBCIBlob.h"

namespace FBC {

// Loads the client library and makes a blob that is not open and has no id, bound to `database` and, unless
// null, to `transaction`. A null database throws FBC::LogicException.
Blob BlobFactory(Database database, Transaction transaction);

}  // namespace FBC
