// The factory of transaction objects.
#include "dbclient/FBCTransactionFactory.h"

#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/GDS_p.h"
#include "dbclient/TransactionImpl_p.h"

#include <memory>

namespace FBC {

Transaction TransactionFactory(Database database, int32_t access, int32_t isolation, int32_t lockResolution,
                               int32_t flags) {
  fbc_internals::GDS::Call();
  // Owned here until the handle takes its first reference; a refused attach frees it.
  auto transaction = std::make_unique<fbc_internals::TransactionImpl>(
      static_cast<fbc_internals::DatabaseImpl*>(database.get()), access, isolation, lockResolution, flags);
  return Transaction(transaction.release());
}

}  // namespace FBC
