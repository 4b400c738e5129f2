// FBC::TransactionFactory, the maker of transaction objects.
#pragma once

#include <cstdint>

#include "dbclient/FBCITransaction.h"

namespace FBC {

// Loads the client library and makes a transaction over `database` with these parameters (as
// ITransaction::AttachDatabase); a null database throws FBC::LogicException.
Transaction TransactionFactory(Database database, int32_t access, int32_t isolation, int32_t lockResolution,
                               int32_t flags);

}  // namespace FBC
