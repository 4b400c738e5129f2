// fbc_internals::BlobImpl, the blob behind FBC::IBlob.
#pragma once

#include <ibase.h>

#include "dbclient/DependentLink_p.h"
#include "dbclient/FBCIBlob.h"
#include "dbclient/RefCounted_p.h"

namespace fbc_internals {

class DatabaseImpl;
class TransactionImpl;

// Holds the 8-byte id that a BLOB column stores and, while open, the engine's blob handle. Registered with its
// database and transaction, which clear the links when they go first. The engine ends an open blob when its
// transaction ends or its attachment goes; the blob notices on its next call and counts as not open (a blob
// that was being written is then discarded, as by Cancel).
class BlobImpl : public RefCounted<FBC::IBlob>, public BlobLink {
 public:
  // Attaches `database` (null throws) and, unless null, `transaction`.
  BlobImpl(DatabaseImpl* database, TransactionImpl* transaction);
  ~BlobImpl() override;

  void Create() override;
  void Open() override;
  void Close() override;
  void Cancel() override;
  int Read(void* buffer, int size) override;
  void Write(const void* data, int size) override;
  void GetInfo(int* size, int* largest, int* segments) override;
  void Save(const std::string& data) override;
  void Load(std::string& data) override;
  FBC::Database DatabasePtr() override;
  FBC::Transaction TransactionPtr() override;

  // Leave the previous database or transaction and join this one; null or an open blob is refused.
  void AttachDatabase(DatabaseImpl* database);
  void AttachTransaction(TransactionImpl* transaction);

  // Takes the id read from a blob column; refused while open or for a null id. Write mode is kept.
  void SetId(const ISC_QUAD* id);
  // Gives the id of a blob this object created and closed, for a parameter or a blob column; refused while
  // open, for a blob that was not created here (or was cancelled) and for a null destination.
  void GetId(ISC_QUAD* id);

  // Nothing to end: the engine's handle goes with the transaction, and the next call notices.
  void EndUse() override {}

 private:
  // True while the engine handle is usable. A handle whose transaction or attachment has ended is dropped here.
  bool IsOpen();
  // The refusals shared by Create and Save; Open and Load also need an id.
  void RequireClosedAndBound(const char* context);
  void RequireOpenable(const char* context);
  // Engine calls; each leaves the handle as it was when the engine refuses.
  void CreateHandle(const char* context);
  void OpenHandle(const char* context);
  void CloseHandle(const char* context);
  // The bytes delivered, 0 at the end of the blob; a segment longer than `size` is no error.
  unsigned short GetSegment(const char* context, char* buffer, unsigned short size);
  void PutSegment(const char* context, const char* data, unsigned short size);
  // Remembers the engine handles the blob handle belongs to.
  void MarkOpened(isc_blob_handle handle);

  bool m_idAssigned = false;
  ISC_QUAD m_id{};
  isc_blob_handle m_handle = 0;
  bool m_writeMode = false;
  isc_db_handle m_openedOnDatabase = 0;
  isc_tr_handle m_openedOnTransaction = 0;
};

}  // namespace fbc_internals
