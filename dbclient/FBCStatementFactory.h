// FBC::StatementFactory, the maker of statement objects.
#pragma once

#include <string>

#include "dbclient/FBCIStatement.h"

namespace FBC {

// Loads the client library and makes a statement on `database` and, unless null, `transaction`; a non-empty
// `sql` is prepared at once. A null database or a failed prepare throws, and nothing is left registered with
// the database or the transaction.
Statement StatementFactory(Database database, Transaction transaction, const std::string& sql = std::string());

}  // namespace FBC
