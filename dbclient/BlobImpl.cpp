// Creating, writing, reading and measuring one Firebird blob in segments.
#include "dbclient/BlobImpl_p.h"

#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/GDS_p.h"
#include "dbclient/RB_p.h"
#include "dbclient/SQLExceptionImpl_p.h"
#include "dbclient/StatusVector_p.h"
#include "dbclient/TransactionImpl_p.h"
#include "dbclient/values/LogicExceptionImpl.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace fbc_internals {

namespace {

constexpr int kMaxSegmentBytes = 65535;
// Save and Load move whole values in segments of this size.
constexpr size_t kTransferBytes = 32767;
constexpr size_t kInfoBytes = 100;
constexpr const char* kBadSegmentSize = "Invalid segment size (max 64Kb-1)";

void CheckSegmentSize(const char* context, const void* bytes, int size) {
  if (size < 1 || size > kMaxSegmentBytes) {
    throw LogicExceptionImpl(context, "%s", kBadSegmentSize);
  }
  if (bytes == nullptr) {
    throw LogicExceptionImpl(context, "null buffer for a segment of %d bytes", size);
  }
}

// An information value as int; a blob of 2 GiB or more does not fit.
int InfoValue(const RB& result, uint8_t item) {
  const int64_t value = result.GetValue(item);
  if (value < 0 || value > std::numeric_limits<int>::max()) {
    throw LogicExceptionImpl("Blob::GetInfo", "item %u holds %lld, outside 0..%d", item,
                             static_cast<long long>(value), std::numeric_limits<int>::max());
  }
  return static_cast<int>(value);
}

}  // namespace

BlobImpl::BlobImpl(DatabaseImpl* database, TransactionImpl* transaction) {
  AttachDatabase(database);
  if (transaction != nullptr) {
    try {
      AttachTransaction(transaction);
    } catch (...) {
      // The destructor does not run for a failed constructor; leave the database's list by hand.
      m_linkedDatabase->DetachBlob(this);
      throw;
    }
  }
}

BlobImpl::~BlobImpl() {
  try {
    if (IsOpen()) {
      if (m_writeMode) {
        Cancel();
      } else {
        Close();
      }
    }
  } catch (...) {
    // The engine drops the handle with its transaction at the latest.
  }
  try {
    if (m_linkedTransaction != nullptr) {
      m_linkedTransaction->DetachBlob(this);
    }
    if (m_linkedDatabase != nullptr) {
      m_linkedDatabase->DetachBlob(this);
    }
  } catch (...) {
    // Detaching a non-null object does not throw; nothing is left to undo.
  }
}

bool BlobImpl::IsOpen() {
  if (m_handle == 0) {
    return false;
  }
  // The engine frees a blob handle when its transaction ends (commit, rollback, the attachment lost); a newer
  // transaction or attachment gets another handle value, so a mismatch means this handle is gone.
  const bool alive = m_linkedDatabase != nullptr && m_linkedTransaction != nullptr &&
                     m_linkedDatabase->EngineHandle() == m_openedOnDatabase &&
                     m_linkedTransaction->EngineHandle() == m_openedOnTransaction;
  if (!alive) {
    m_handle = 0;
    if (m_writeMode) {
      // What was being written went with the transaction.
      m_idAssigned = false;
      m_writeMode = false;
    }
  }
  return alive;
}

void BlobImpl::MarkOpened(isc_blob_handle handle) {
  m_handle = handle;
  m_openedOnDatabase = m_linkedDatabase->EngineHandle();
  m_openedOnTransaction = m_linkedTransaction->EngineHandle();
}

void BlobImpl::RequireClosedAndBound(const char* context) {
  if (IsOpen()) {
    throw LogicExceptionImpl(context, "Blob already opened.");
  }
  if (m_linkedDatabase == nullptr) {
    throw LogicExceptionImpl(context, "No Database is attached.");
  }
  if (m_linkedTransaction == nullptr) {
    throw LogicExceptionImpl(context, "No Transaction is attached.");
  }
}

void BlobImpl::RequireOpenable(const char* context) {
  RequireClosedAndBound(context);
  if (!m_idAssigned) {
    throw LogicExceptionImpl(context, "Blob Id is not assigned.");
  }
}

void BlobImpl::CreateHandle(const char* context) {
  // Filled into locals so that a refused create keeps the previous id.
  isc_blob_handle handle = 0;
  ISC_QUAD id{};
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_create_blob2(status.Words(), &m_linkedDatabase->EngineHandle(),
                                 &m_linkedTransaction->EngineHandle(), &handle, &id, 0, nullptr);
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, context, "isc_create_blob failed.");
  }
  MarkOpened(handle);
  m_id = id;
  m_idAssigned = true;
  m_writeMode = true;
}

void BlobImpl::OpenHandle(const char* context) {
  isc_blob_handle handle = 0;
  ISC_QUAD id = m_id;
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_open_blob2(status.Words(), &m_linkedDatabase->EngineHandle(),
                               &m_linkedTransaction->EngineHandle(), &handle, &id, 0, nullptr);
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, context, "isc_open_blob2 failed.");
  }
  MarkOpened(handle);
  m_writeMode = false;
}

void BlobImpl::CloseHandle(const char* context) {
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_close_blob(status.Words(), &m_handle);
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, context, "isc_close_blob failed.");
  }
  m_handle = 0;
}

unsigned short BlobImpl::GetSegment(const char* context, char* buffer, unsigned short size) {
  unsigned short delivered = 0;
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_get_segment(status.Words(), &m_handle, &delivered, size, buffer);
  });
  if (status.HasError()) {
    // Two answers that report no fault: the end of the blob, and a segment that goes on in the next read.
    if (status.Words()[1] == isc_segstr_eof) {
      return 0;
    }
    if (status.Words()[1] != isc_segment) {
      throw SQLExceptionImpl(status, context, "isc_get_segment failed.");
    }
  }
  return std::min(delivered, size);
}

void BlobImpl::PutSegment(const char* context, const char* data, unsigned short size) {
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_put_segment(status.Words(), &m_handle, size, data);
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, context, "isc_put_segment failed.");
  }
}

void BlobImpl::Create() {
  static constexpr const char* kContext = "Blob::Create";
  RequireClosedAndBound(kContext);
  CreateHandle(kContext);
}

void BlobImpl::Open() {
  static constexpr const char* kContext = "Blob::Open";
  RequireOpenable(kContext);
  OpenHandle(kContext);
}

void BlobImpl::Close() {
  if (!IsOpen()) {
    return;
  }
  CloseHandle("Blob::Close");
}

void BlobImpl::Cancel() {
  static constexpr const char* kContext = "Blob::Cancel";
  if (!IsOpen()) {
    return;
  }
  if (!m_writeMode) {
    throw LogicExceptionImpl(kContext, "Can't cancel a Blob opened for read");
  }
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_cancel_blob(status.Words(), &m_handle);
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, kContext, "isc_cancel_blob failed.");
  }
  m_handle = 0;
  m_idAssigned = false;
  // The discarded blob's id must not reach a row through GetId.
  m_writeMode = false;
}

int BlobImpl::Read(void* buffer, int size) {
  static constexpr const char* kContext = "Blob::Read";
  if (!IsOpen()) {
    throw LogicExceptionImpl(kContext, "The Blob is not opened");
  }
  if (m_writeMode) {
    throw LogicExceptionImpl(kContext, "Can't read from Blob opened for write");
  }
  CheckSegmentSize(kContext, buffer, size);
  return GetSegment(kContext, static_cast<char*>(buffer), static_cast<unsigned short>(size));
}

void BlobImpl::Write(const void* data, int size) {
  static constexpr const char* kContext = "Blob::Write";
  if (!IsOpen()) {
    throw LogicExceptionImpl(kContext, "The Blob is not opened");
  }
  if (!m_writeMode) {
    throw LogicExceptionImpl(kContext, "Can't write to Blob opened for read");
  }
  CheckSegmentSize(kContext, data, size);
  PutSegment(kContext, static_cast<const char*>(data), static_cast<unsigned short>(size));
}

void BlobImpl::GetInfo(int* size, int* largest, int* segments) {
  static constexpr const char* kContext = "Blob::GetInfo";
  if (!IsOpen()) {
    throw LogicExceptionImpl(kContext, "The Blob is not opened");
  }
  const char items[] = {isc_info_blob_total_length, isc_info_blob_max_segment, isc_info_blob_num_segments};
  RB result(kInfoBytes);
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_blob_info(status.Words(), &m_handle, sizeof items, items, result.Size(), result.Buffer());
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, kContext, "isc_blob_info failed.");
  }
  // Read all three before storing any, so a missing item leaves the caller's values untouched.
  const int total = InfoValue(result, isc_info_blob_total_length);
  const int maxSegment = InfoValue(result, isc_info_blob_max_segment);
  const int count = InfoValue(result, isc_info_blob_num_segments);
  if (size != nullptr) {
    *size = total;
  }
  if (largest != nullptr) {
    *largest = maxSegment;
  }
  if (segments != nullptr) {
    *segments = count;
  }
}

void BlobImpl::Save(const std::string& data) {
  static constexpr const char* kContext = "Blob::Save";
  RequireClosedAndBound(kContext);
  CreateHandle(kContext);
  for (size_t offset = 0; offset < data.size(); offset += kTransferBytes) {
    const size_t bytes = std::min(data.size() - offset, kTransferBytes);
    PutSegment(kContext, data.data() + offset, static_cast<unsigned short>(bytes));
  }
  CloseHandle(kContext);
}

void BlobImpl::Load(std::string& data) {
  static constexpr const char* kContext = "Blob::Load";
  RequireOpenable(kContext);
  OpenHandle(kContext);
  // Filled apart from `data`, so a failed read leaves the caller's string as it was. Segments arrive in a buffer
  // on the stack: most values are short, and a heap buffer of a whole segment for each would cost more than
  // the read.
  std::string loaded;
  std::array<char, kTransferBytes> segment;
  while (const unsigned short delivered =
             GetSegment(kContext, segment.data(), static_cast<unsigned short>(kTransferBytes))) {
    loaded.append(segment.data(), delivered);
  }
  CloseHandle(kContext);
  data.swap(loaded);
}

FBC::Database BlobImpl::DatabasePtr() {
  if (m_linkedDatabase == nullptr) {
    throw LogicExceptionImpl("Blob::DatabasePtr", "No Database is attached.");
  }
  return FBC::Database(m_linkedDatabase);
}

FBC::Transaction BlobImpl::TransactionPtr() {
  if (m_linkedTransaction == nullptr) {
    throw LogicExceptionImpl("Blob::TransactionPtr", "No Transaction is attached.");
  }
  return FBC::Transaction(m_linkedTransaction);
}

void BlobImpl::AttachDatabase(DatabaseImpl* database) {
  static constexpr const char* kContext = "Blob::AttachDatabase";
  if (database == nullptr) {
    throw LogicExceptionImpl(kContext, "Can't attach a NULL Database object.");
  }
  if (IsOpen()) {
    throw LogicExceptionImpl(kContext, "Can't attach a Database while the Blob is opened.");
  }
  // Registered with the new one first: if that fails, the old link still stands.
  database->AttachBlob(this);
  if (m_linkedDatabase != nullptr) {
    m_linkedDatabase->DetachBlob(this);
  }
  m_linkedDatabase = database;
}

void BlobImpl::AttachTransaction(TransactionImpl* transaction) {
  static constexpr const char* kContext = "Blob::AttachTransaction";
  if (transaction == nullptr) {
    throw LogicExceptionImpl(kContext, "Can't attach a NULL Transaction object.");
  }
  if (IsOpen()) {
    throw LogicExceptionImpl(kContext, "Can't attach a Transaction while the Blob is opened.");
  }
  transaction->AttachBlob(this);
  if (m_linkedTransaction != nullptr) {
    m_linkedTransaction->DetachBlob(this);
  }
  m_linkedTransaction = transaction;
}

void BlobImpl::SetId(const ISC_QUAD* id) {
  static constexpr const char* kContext = "BlobImpl::SetId";
  if (IsOpen()) {
    throw LogicExceptionImpl(kContext, "Can't set Id on an opened BlobImpl.");
  }
  if (id == nullptr) {
    throw LogicExceptionImpl(kContext, "Null Id reference detected.");
  }
  m_id = *id;
  m_idAssigned = true;
}

void BlobImpl::GetId(ISC_QUAD* id) {
  static constexpr const char* kContext = "BlobImpl::GetId";
  if (IsOpen()) {
    throw LogicExceptionImpl(kContext, "Can't get Id on an opened BlobImpl.");
  }
  if (!m_writeMode || !m_idAssigned) {
    throw LogicExceptionImpl(kContext, "Can only get Id of a newly created Blob.");
  }
  if (id == nullptr) {
    throw LogicExceptionImpl(kContext, "Null Id reference detected.");
  }
  *id = m_id;
}

}  // namespace fbc_internals
