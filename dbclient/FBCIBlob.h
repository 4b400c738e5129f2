// FBC::IBlob, one blob of a Firebird database read or written in segments, and its handle FBC::Blob.
#pragma once

#include <string>

#include "dbclient/FBCIDatabase.h"
#include "dbclient/FBCITransaction.h"
#include "dbclient/FBCPtr.h"

namespace FBC {

// Made by BlobFactory on a database and a transaction and held through FBC::Blob handles. Segment access is
// Create or Open, then Write or Read, then Close (or Cancel a written blob); Save and Load move a whole string.
// A blob that was created and closed hands its id to a statement parameter or a row; a blob column read from a
// row gives its id to a blob, which then opens it. Destroying an open blob cancels what was being written and
// closes what was being read. The engine ends a blob with its transaction or attachment; the blob is not open
// afterwards. One thread at a time. Every failure throws an FBC::Exception; a refused call changes nothing and
// a failed engine call leaves the blob open or closed as it was.
class IBlob {
 public:
  // Starts a new, empty blob for writing on the attached database and transaction (which must be started).
  // Refused while open.
  virtual void Create() = 0;
  // Opens the blob whose id this object holds for reading. Refused while open or without an id.
  virtual void Open() = 0;
  // Ends reading or writing; does nothing when not open. The id stays, so a written blob can be stored.
  virtual void Close() = 0;
  // Discards a blob open for writing and forgets its id; does nothing when not open; refused when reading.
  virtual void Cancel() = 0;
  // Reads at most `size` bytes (1..65535) of the next segment into `buffer` and returns how many came; 0 at the
  // end of the blob. A segment longer than `size` is delivered over several reads. Refused unless open for
  // reading.
  virtual int Read(void* buffer, int size) = 0;
  // Writes `size` bytes (1..65535) as one segment. Refused unless open for writing.
  virtual void Write(const void* data, int size) = 0;
  // The open blob's total length in bytes, its largest segment and its number of segments; each may be null.
  virtual void GetInfo(int* size, int* largest, int* segments) = 0;
  // Creates a new blob holding `data` byte for byte (an empty string gives an empty blob) and closes it.
  // Refused while open. A failure after the blob was created leaves it open for writing.
  virtual void Save(const std::string& data) = 0;
  // Replaces `data` with the whole blob this object's id names, binary zeros included, and closes it. Refused
  // while open or without an id.
  virtual void Load(std::string& data) = 0;
  // Throws when none is attached (the database disconnected or the transaction went away).
  virtual Database DatabasePtr() = 0;
  virtual Transaction TransactionPtr() = 0;

  virtual IBlob* AddRef() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~IBlob() = default;
};

using Blob = Ptr<IBlob>;

}  // namespace FBC
