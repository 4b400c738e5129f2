// The factory of statement objects.
#include "dbclient/FBCStatementFactory.h"

#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/GDS_p.h"
#include "dbclient/StatementImpl_p.h"
#include "dbclient/TransactionImpl_p.h"

#include <memory>

namespace FBC {

// Both handles' objects are cast to their implementation types without a check, so they must come
// from this binding; a null transaction passes through as a null pointer.
Statement StatementFactory(Database database, Transaction transaction, const std::string& sql) {
  fbc_internals::GDS::Call();
  auto statement = std::make_unique<fbc_internals::StatementImpl>(
      static_cast<fbc_internals::DatabaseImpl*>(database.get()),
      static_cast<fbc_internals::TransactionImpl*>(transaction.get()), sql);
  // Ownership passes to the handle only after the constructor, which may prepare sql and throw,
  // has returned.
  return Statement(statement.release());
}

}  // namespace FBC
