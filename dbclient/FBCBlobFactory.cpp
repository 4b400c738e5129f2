// The factory of blob objects.
#include "dbclient/FBCBlobFactory.h"

#include "dbclient/BlobImpl_p.h"
#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/GDS_p.h"
#include "dbclient/TransactionImpl_p.h"

#include <memory>

namespace FBC {

Blob BlobFactory(Database database, Transaction transaction) {
  fbc_internals::GDS::Call();
  // Owned here until the handle takes its first reference; a refused attach frees it.
  auto blob = std::make_unique<fbc_internals::BlobImpl>(
      static_cast<fbc_internals::DatabaseImpl*>(database.get()),
      static_cast<fbc_internals::TransactionImpl*>(transaction.get()));
  return Blob(blob.release());
}

}  // namespace FBC
