// Blobs on the embedded engine: segments, whole values, info, refusals and the end of their owners.
#include "dbclient/BlobImpl_p.h"
#include "dbclient/FBCBlobFactory.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "dbclient/FBCSQLException.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/tests/EngineAccess.h"
#include "dbclient/tests/ErrorText.h"
#include "testing/firebird/TemporaryDatabase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using fbc_internals::BlobImpl;
using fbc_internals::GDS;

namespace {

// Reaches the implementation behind a public blob handle, for the id calls and link lists that
// FBC::Blob does not expose. The cast is unchecked.
BlobImpl* Impl(const FBC::Blob& blob) { return static_cast<BlobImpl*>(blob.get()); }

// Bytes 0..255 over and over, so binary zeros and every byte value are in the value.
std::string Pattern(size_t sizeBytes) {
  std::string bytes(sizeBytes, '\0');
  for (size_t i = 0; i < sizeBytes; ++i) {
    // Because 7 is odd, each run of 256 indices holds every byte value once. The i / 256 term
    // shifts each run by one: i = 1 gives 7, and i = 256 gives 1793 & 0xFF = 1.
    bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  }
  return bytes;
}

// Each field starts at -1, so an out-parameter that GetInfo leaves unwritten shows up in a failed
// comparison. The defaulted == lets EXPECT_EQ compare whole records.
struct Info {
  int size = -1;
  int largest = -1;
  int segments = -1;
  bool operator==(const Info&) const = default;
};

// gtest prints an Info through this when an EXPECT_EQ on two records fails.
std::ostream& operator<<(std::ostream& out, const Info& info) {
  return out << "{size " << info.size << ", largest " << info.largest << ", segments " << info.segments << "}";
}

// GetInfo refuses a blob that is not open, so callers open the blob first or are still writing it.
Info InfoOf(const FBC::Blob& blob) {
  Info info;
  blob->GetInfo(&info.size, &info.largest, &info.segments);
  return info;
}

// GetId succeeds only on a closed blob that this object created itself. Call it after Save or
// Close, never on a blob built from an id.
ISC_QUAD IdOf(const FBC::Blob& blob) {
  ISC_QUAD id{};
  Impl(blob)->GetId(&id);
  return id;
}

class BlobOnDatabase : public ::testing::Test {
 protected:
  // Every test starts with the transaction running, because Create, Save and Load all need one.
  void SetUp() override { m_tr->Start(); }

  // Each new blob joins the blob lists of both the fixture's database and its transaction.
  FBC::Blob NewBlob() { return FBC::BlobFactory(m_db, m_tr); }

  // A new blob object that takes `id` as a blob column would give it.
  FBC::Blob BlobWithId(const ISC_QUAD& id) {
    FBC::Blob blob = NewBlob();
    // SetId is refused while open and for a null id. It is applied here to a closed, new object.
    Impl(blob)->SetId(&id);
    return blob;
  }

  std::string LoadById(const ISC_QUAD& id) {
    // A fresh object does the load, so the result never depends on the state of the blob that
    // wrote the value.
    std::string data;
    BlobWithId(id)->Load(data);
    return data;
  }

  // Declaration order matters: m_db is initialised from m_temporary and m_tr from m_db, so they
  // must stay in this order.
  TemporaryDatabase m_temporary;
  FBC::Database m_db = m_temporary.Database();
  FBC::Transaction m_tr = FBC::TransactionFactory(m_db, 0, 0, 0, 0);
};

// Records the ids the engine hands out for new blobs, to look for them after the blob object is gone.
decltype(GDS::isc_create_blob2) g_realCreate = nullptr;
// These are globals because the hooks are plain function pointers with no context. Each test
// resets them before installing its hook.
std::vector<ISC_QUAD> g_createdIds;

ISC_STATUS RecordingCreate(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr, isc_blob_handle* blob,
                           ISC_QUAD* id, short bpbBytes, const ISC_SCHAR* bpb) {
  // The real call runs first because the engine fills *id. The id is recorded whatever the call
  // returns.
  const ISC_STATUS result = g_realCreate(status, db, tr, blob, id, bpbBytes, bpb);
  g_createdIds.push_back(*id);
  return result;
}

decltype(GDS::isc_close_blob) g_realClose = nullptr;
int g_closeCalls = 0;

// Counts each close and passes it through to the real entry point, so the blob really gets closed.
ISC_STATUS CountingClose(ISC_STATUS* status, isc_blob_handle* blob) {
  ++g_closeCalls;
  return g_realClose(status, blob);
}

// Fails every segment write with a network-error status and never reaches the engine.
ISC_STATUS FailingPut(ISC_STATUS* status, isc_blob_handle*, unsigned short, const ISC_SCHAR*) {
  return FailAsNetworkError(status);
}

ISC_STATUS FailingClose(ISC_STATUS* status, isc_blob_handle*) { return FailAsNetworkError(status); }

// The text of an SQL exception up to the engine's part.
std::string SqlHead(const FBC::SQLException& e) {
  const std::string text = e.what();
  // When the text has no blank line, npos + 2 wraps to 1, so the head is one character and the
  // comparison fails instead of throwing.
  return text.substr(0, text.find("\n\n") + 2);
}

}  // namespace

TEST_F(BlobOnDatabase, SaveAndLoadRoundTripValuesOfEverySegmentLayout) {
  struct Case {
    size_t sizeBytes;
    Info stored;
  };
  // Save writes segments of 32767 bytes and the rest.
  const Case cases[] = {
      {0, {0, 0, 0}},
      {1, {1, 1, 1}},
      {32767, {32767, 32767, 1}},
      {32768, {32768, 32767, 2}},
      {70000, {70000, 32767, 3}},
  };
  // Example: 70000 bytes become 32767 + 32767 + 4466, which is three segments with a largest of
  // 32767. 32768 bytes give two segments, the second of one byte.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeBytes);
    const std::string value = Pattern(c.sizeBytes);
    FBC::Blob written = NewBlob();
    written->Save(value);

    // A second object opened from the id reports what the engine stored, not what the writer
    // remembers.
    FBC::Blob read = BlobWithId(IdOf(written));
    read->Open();
    EXPECT_EQ(InfoOf(read), c.stored);
    read->Close();

    // Starting with other text checks that Load replaces the caller's string rather than appending
    // to it.
    std::string loaded = "left over";
    read->Load(loaded);
    EXPECT_EQ(loaded.size(), c.sizeBytes);
    EXPECT_TRUE(loaded == value);

    // The blob that wrote the value loads it as well.
    std::string again;
    // After Save the writer is closed and still holds its id, so it can load its own value.
    written->Load(again);
    EXPECT_TRUE(again == value);
  }
}

// 65535 bytes is the largest segment Write accepts, so the first segment sits exactly at the
// limit.
TEST_F(BlobOnDatabase, SegmentsWrittenOneByOneAreReadBackInOrder) {
  const std::string first = Pattern(65535);
  const std::string second = "tail";
  FBC::Blob blob = NewBlob();
  blob->Create();
  blob->Write(first.data(), static_cast<int>(first.size()));
  blob->Write(second.data(), static_cast<int>(second.size()));
  // GetInfo works on a blob still open for writing: 65535 + 4 gives a size of 65539 in 2 segments.
  EXPECT_EQ(InfoOf(blob), (Info{65539, 65535, 2}));
  blob->Close();

  FBC::Blob read = BlobWithId(IdOf(blob));
  read->Open();
  std::string whole(65535, '\0');
  EXPECT_EQ(read->Read(whole.data(), 65535), 65535);
  EXPECT_TRUE(whole == first);
  // A buffer smaller than the segment gets the segment in parts, without an error.
  char part[3] = {};
  EXPECT_EQ(read->Read(part, 3), 3);
  EXPECT_EQ(std::string(part, 3), "tai");
  // "tail" is 4 bytes, so a 3-byte buffer gets 3 and then 1. At the end Read keeps returning 0
  // rather than failing.
  EXPECT_EQ(read->Read(part, 3), 1);
  EXPECT_EQ(part[0], 'l');
  EXPECT_EQ(read->Read(part, 3), 0);
  EXPECT_EQ(read->Read(part, 3), 0);
  read->Close();
}

TEST_F(BlobOnDatabase, SegmentSizesOutsideTheLimitsAreRefusedAndChangeNothing) {
  const std::string big(65536, 'x');
  const std::string refused = LogicText("Blob::Write", "Invalid segment size (max 64Kb-1)");
  FBC::Blob blob = NewBlob();
  blob->Create();
  // Zero, negative and oversized sizes are all refused before anything reaches the engine.
  for (int size : {0, -1, 65536, 1 << 30}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(ErrorOf([&] { blob->Write(big.data(), size); }), refused);
  }
  EXPECT_EQ(ErrorOf([&] { blob->Write(nullptr, 4); }),
            LogicText("Blob::Write", "null buffer for a segment of 4 bytes"));
  // The refusals left the blob open for writing, so a valid segment still goes in.
  blob->Write("kept", 4);
  blob->Close();

  FBC::Blob read = BlobWithId(IdOf(blob));
  read->Open();
  std::string buffer(65536, '\0');
  // Read accepts up to 65535, as Write does, and refuses the same sizes.
  for (int size : {0, -1, 65536}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(ErrorOf([&] { read->Read(buffer.data(), size); }),
              LogicText("Blob::Read", "Invalid segment size (max 64Kb-1)"));
  }
  EXPECT_EQ(ErrorOf([&] { read->Read(nullptr, 4); }),
            LogicText("Blob::Read", "null buffer for a segment of 4 bytes"));
  // Nothing was consumed by the refused reads.
  EXPECT_EQ(read->Read(buffer.data(), 65535), 4);
  EXPECT_EQ(buffer.substr(0, 4), "kept");
  read->Close();
}

TEST_F(BlobOnDatabase, MisuseIsRefusedWithItsText) {
  FBC::Blob fresh = NewBlob();
  FBC::Blob writing = NewBlob();
  writing->Create();
  FBC::Blob written = NewBlob();
  written->Save("value");
  FBC::Blob reading = BlobWithId(IdOf(written));
  reading->Open();
  FBC::Blob fromColumn = BlobWithId(IdOf(written));
  // A blob built with a null transaction still records its database, which the checks below rely
  // on.
  FBC::Blob withoutTransaction = FBC::BlobFactory(m_db, FBC::Transaction());
  const ISC_QUAD id = IdOf(written);
  ISC_QUAD out{};
  char buffer[8] = {};
  // Failed Load calls must leave this string as it is.
  std::string data = "untouched";

  struct Case {
    const char* name;
    std::function<void()> call;
    std::string text;
  };
  const Case cases[] = {
      {"factory without a database", [&] { FBC::BlobFactory(FBC::Database(), m_tr); },
       LogicText("Blob::AttachDatabase", "Can't attach a NULL Database object.")},
      {"create while open", [&] { writing->Create(); }, LogicText("Blob::Create", "Blob already opened.")},
      {"create without a transaction", [&] { withoutTransaction->Create(); },
       LogicText("Blob::Create", "No Transaction is attached.")},
      {"save while open", [&] { reading->Save("x"); }, LogicText("Blob::Save", "Blob already opened.")},
      {"save without a transaction", [&] { withoutTransaction->Save("x"); },
       LogicText("Blob::Save", "No Transaction is attached.")},
      {"open while open", [&] { reading->Open(); }, LogicText("Blob::Open", "Blob already opened.")},
      {"open without an id", [&] { fresh->Open(); }, LogicText("Blob::Open", "Blob Id is not assigned.")},
      {"load without an id", [&] { fresh->Load(data); }, LogicText("Blob::Load", "Blob Id is not assigned.")},
      {"load while open", [&] { writing->Load(data); }, LogicText("Blob::Load", "Blob already opened.")},
      {"read when not open", [&] { written->Read(buffer, 8); }, LogicText("Blob::Read", "The Blob is not opened")},
      {"read while writing", [&] { writing->Read(buffer, 8); },
       LogicText("Blob::Read", "Can't read from Blob opened for write")},
      {"write when not open", [&] { fresh->Write("x", 1); }, LogicText("Blob::Write", "The Blob is not opened")},
      {"write while reading", [&] { reading->Write("x", 1); },
       LogicText("Blob::Write", "Can't write to Blob opened for read")},
      {"cancel while reading", [&] { reading->Cancel(); },
       LogicText("Blob::Cancel", "Can't cancel a Blob opened for read")},
      {"info when not open", [&] { written->GetInfo(nullptr, nullptr, nullptr); },
       LogicText("Blob::GetInfo", "The Blob is not opened")},
      {"transaction of a blob without one", [&] { withoutTransaction->TransactionPtr(); },
       LogicText("Blob::TransactionPtr", "No Transaction is attached.")},
      {"set id while open", [&] { Impl(reading)->SetId(&id); },
       LogicText("BlobImpl::SetId", "Can't set Id on an opened BlobImpl.")},
      {"set a null id", [&] { Impl(fresh)->SetId(nullptr); },
       LogicText("BlobImpl::SetId", "Null Id reference detected.")},
      {"get id while open", [&] { Impl(writing)->GetId(&out); },
       LogicText("BlobImpl::GetId", "Can't get Id on an opened BlobImpl.")},
      {"get id of a blob from a column", [&] { Impl(fromColumn)->GetId(&out); },
       LogicText("BlobImpl::GetId", "Can only get Id of a newly created Blob.")},
      {"get id of a fresh blob", [&] { Impl(fresh)->GetId(&out); },
       LogicText("BlobImpl::GetId", "Can only get Id of a newly created Blob.")},
      {"get id into null", [&] { Impl(written)->GetId(nullptr); },
       LogicText("BlobImpl::GetId", "Null Id reference detected.")},
      {"attach a null transaction", [&] { Impl(fresh)->AttachTransaction(nullptr); },
       LogicText("Blob::AttachTransaction", "Can't attach a NULL Transaction object.")},
  };
  // Each case runs alone and compares the full exception text, context included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.call), c.text);
  }

  // The refused calls left every blob as it was.
  EXPECT_EQ(data, "untouched");
  // The refused calls did not consume anything from the reader: it still yields the five bytes of
  // "value".
  EXPECT_EQ(reading->Read(buffer, 8), 5);
  writing->Write("abc", 3);
  writing->Close();
  EXPECT_EQ(LoadById(IdOf(writing)), "abc");
  EXPECT_EQ(LoadById(IdOf(written)), "value");
  EXPECT_EQ(withoutTransaction->DatabasePtr().get(), m_db.get());
  EXPECT_EQ(written->TransactionPtr().get(), m_tr.get());
}

TEST_F(BlobOnDatabase, CloseAndCancelOfAClosedBlobDoNothing) {
  // Close and Cancel on a blob that was never opened, or that Save already closed, do nothing and
  // throw nothing.
  FBC::Blob blob = NewBlob();
  EXPECT_NO_THROW(blob->Close());
  EXPECT_NO_THROW(blob->Cancel());
  blob->Save("value");
  EXPECT_NO_THROW(blob->Close());
  EXPECT_NO_THROW(blob->Cancel());
  EXPECT_EQ(LoadById(IdOf(blob)), "value");
}

TEST_F(BlobOnDatabase, CancelDiscardsTheBlobAndItsId) {
  GDS& gds = GDS::Call();
  g_realCreate = gds.isc_create_blob2;
  g_createdIds.clear();
  // Records the id of every blob created from here on, so the id that Cancel discards can still be
  // looked up.
  EntryPointHook hook(gds.isc_create_blob2, &RecordingCreate);

  FBC::Blob blob = NewBlob();
  blob->Create();
  blob->Write("gone", 4);
  blob->Cancel();
  ASSERT_EQ(g_createdIds.size(), 1u);
  ISC_QUAD out{};
  EXPECT_EQ(ErrorOf([&] { Impl(blob)->GetId(&out); }),
            LogicText("BlobImpl::GetId", "Can only get Id of a newly created Blob."));
  // Cancel drops the id as well, so the object behaves like a fresh blob.
  EXPECT_EQ(ErrorOf([&] { blob->Open(); }), LogicText("Blob::Open", "Blob Id is not assigned."));
  // The engine no longer knows the discarded id.
  EXPECT_THROW(LoadById(g_createdIds[0]), FBC::SQLException);

  // The object is ready for a new blob.
  blob->Save("next");
  EXPECT_EQ(LoadById(IdOf(blob)), "next");
}

TEST_F(BlobOnDatabase, DestroyingABlobOpenForWritingStoresNothing) {
  GDS& gds = GDS::Call();
  g_realCreate = gds.isc_create_blob2;
  g_createdIds.clear();
  EntryPointHook hook(gds.isc_create_blob2, &RecordingCreate);

  // The first blob is closed before it is destroyed, and the second is destroyed while still open.
  FBC::Blob closed = NewBlob();
  closed->Create();
  closed->Write("kept", 4);
  closed->Close();
  closed.clear();
  FBC::Blob open = NewBlob();
  open->Create();
  open->Write("lost", 4);
  open.clear();

  ASSERT_EQ(g_createdIds.size(), 2u);
  // The ids arrive in creation order, so index 0 is the closed blob and index 1 the open one.
  EXPECT_EQ(LoadById(g_createdIds[0]), "kept");
  try {
    LoadById(g_createdIds[1]);
    FAIL() << "the blob left open was stored";
  } catch (const FBC::SQLException& e) {
    EXPECT_STREQ(e.Context(), "Blob::Load");
  }
}

TEST_F(BlobOnDatabase, DestroyingABlobOpenForReadingClosesIt) {
  FBC::Blob written = NewBlob();
  written->Save("value");
  FBC::Blob reading = BlobWithId(IdOf(written));
  reading->Open();
  GDS& gds = GDS::Call();
  g_realClose = gds.isc_close_blob;
  // Only the destruction is counted: it must close the reading blob exactly once.
  g_closeCalls = 0;
  {
    EntryPointHook hook(gds.isc_close_blob, &CountingClose);
    reading.clear();
  }
  EXPECT_EQ(g_closeCalls, 1);
  EXPECT_EQ(LoadById(IdOf(written)), "value");
}

TEST_F(BlobOnDatabase, FailedLoadKeepsTheCallersString) {
  // An id that no blob in this database was given, so opening it fails.
  const ISC_QUAD bogus{0x7FFF, 0x7FFF};
  FBC::Blob blob = BlobWithId(bogus);
  std::string data = "untouched";
  try {
    blob->Load(data);
    FAIL() << "a bogus id loaded";
  } catch (const FBC::SQLException& e) {
    EXPECT_EQ(SqlHead(e), "*** FBC::SQLException ***\nContext: Blob::Load\nMessage: isc_open_blob2 failed.\n\n");
  }
  // Load opens the blob before it touches the caller's string, so the failed open leaves the
  // string as it was.
  EXPECT_EQ(data, "untouched");
  // Still closed: a valid id opens at once.
  FBC::Blob written = NewBlob();
  written->Save("value");
  const ISC_QUAD id = IdOf(written);
  // SetId is refused while open, so this call succeeding shows the failed Load left the blob
  // closed.
  Impl(blob)->SetId(&id);
  blob->Load(data);
  EXPECT_EQ(data, "value");
}

TEST_F(BlobOnDatabase, FailedEngineCallsLeaveTheBlobOpen) {
  GDS& gds = GDS::Call();
  FBC::Blob blob = NewBlob();
  {
    EntryPointHook hook(gds.isc_put_segment, &FailingPut);
    try {
      blob->Save("value");
      FAIL() << "the failed write was not reported";
    } catch (const FBC::SQLException& e) {
      EXPECT_EQ(SqlHead(e), "*** FBC::SQLException ***\nContext: Blob::Save\nMessage: isc_put_segment failed.\n\n");
      // The engine code is the one the fake put into the status vector.
      EXPECT_EQ(e.EngineCode(), isc_network_error);
    }
  }
  // The failed segment write left the blob open for writing, so Create is refused until Cancel
  // drops it.
  EXPECT_EQ(ErrorOf([&] { blob->Create(); }), LogicText("Blob::Create", "Blob already opened."));
  blob->Cancel();

  blob->Create();
  blob->Write("value", 5);
  {
    EntryPointHook hook(gds.isc_close_blob, &FailingClose);
    try {
      blob->Close();
      FAIL() << "the failed close was not reported";
    } catch (const FBC::SQLException& e) {
      EXPECT_EQ(SqlHead(e), "*** FBC::SQLException ***\nContext: Blob::Close\nMessage: isc_close_blob failed.\n\n");
    }
  }
  // The failed close also kept the blob open, so a later write appends to "value" and the value
  // stored is "values".
  blob->Write("s", 1);
  blob->Close();
  EXPECT_EQ(LoadById(IdOf(blob)), "values");
}

TEST_F(BlobOnDatabase, BlobOpenWhenItsTransactionEndsIsNoLongerOpen) {
  FBC::Blob writing = NewBlob();
  writing->Create();
  writing->Write("lost", 4);
  // Committing ends the transaction while the blob is still open for writing.
  m_tr->Commit();
  m_tr->Start();

  // The engine dropped the handle with the transaction; what was written went with it.
  EXPECT_EQ(ErrorOf([&] { writing->Write("x", 1); }), LogicText("Blob::Write", "The Blob is not opened"));
  // The blob counts as closed once its transaction ends, so Close does nothing and Save can start
  // a new blob.
  EXPECT_NO_THROW(writing->Close());
  writing->Save("new");
  EXPECT_EQ(LoadById(IdOf(writing)), "new");

  FBC::Blob reading = BlobWithId(IdOf(writing));
  reading->Open();
  // A rollback ends an open reader in the same way as a commit ends a writer.
  m_tr->Rollback();
  m_tr->Start();
  EXPECT_EQ(ErrorOf([&] { reading->GetInfo(nullptr, nullptr, nullptr); }),
            LogicText("Blob::GetInfo", "The Blob is not opened"));
}

TEST(BlobOwners, DisconnectAndDestructionOfTheOwnersUnbindTheBlob) {
  TemporaryDatabase temporary;
  FBC::Database db = temporary.Database();
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 0, 0, 0);
  tr->Start();
  FBC::Blob open = FBC::BlobFactory(db, tr);
  open->Create();
  open->Write("lost", 4);
  FBC::Blob closed = FBC::BlobFactory(db, tr);
  closed->Save("value");

  // Disconnecting unbinds the database from every blob, open or closed, and the open one stops
  // being open.
  db->Disconnect();
  for (const FBC::Blob* blob : {&open, &closed}) {
    EXPECT_EQ(ErrorOf([&] { (*blob)->DatabasePtr(); }), LogicText("Blob::DatabasePtr", "No Database is attached."));
    EXPECT_EQ(ErrorOf([&] { (*blob)->Create(); }), LogicText("Blob::Create", "No Database is attached."));
  }
  EXPECT_EQ(ErrorOf([&] { open->Write("x", 1); }), LogicText("Blob::Write", "The Blob is not opened"));

  // The transaction goes first; the blobs then outlive the database object as well.
  tr.clear();
  EXPECT_EQ(ErrorOf([&] { open->TransactionPtr(); }),
            LogicText("Blob::TransactionPtr", "No Transaction is attached."));
  // Here the blobs outlive both owners. Their destruction must not reach back into either owner.
  db.clear();
  open.clear();
  closed.clear();
}

TEST(BlobOwners, BlobDestroyedFirstLeavesItsOwnersLists) {
  using fbc_internals::BlobLink;
  TemporaryDatabase temporary;
  FBC::Database db = temporary.Database();
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 0, 0, 0);
  tr->Start();
  FBC::Blob writing = FBC::BlobFactory(db, tr);
  writing->Create();
  FBC::Blob closed = FBC::BlobFactory(db, tr);
  closed->Save("kept");
  FBC::Blob idle = FBC::BlobFactory(db, tr);
  BlobLink* const writingLink = Impl(writing);
  BlobLink* const closedLink = Impl(closed);
  BlobLink* const idleLink = Impl(idle);
  // Each list keeps its blobs in the order they were attached.
  ASSERT_EQ(Impl(db)->Blobs(), (std::vector<BlobLink*>{writingLink, closedLink, idleLink}));
  ASSERT_EQ(Impl(tr)->Blobs(), (std::vector<BlobLink*>{writingLink, closedLink, idleLink}));

  // Each leaves both lists, open or not, and only its own entry goes.
  writing.clear();
  EXPECT_EQ(Impl(db)->Blobs(), (std::vector<BlobLink*>{closedLink, idleLink}));
  EXPECT_EQ(Impl(tr)->Blobs(), (std::vector<BlobLink*>{closedLink, idleLink}));
  idle.clear();
  closed.clear();
  EXPECT_TRUE(Impl(db)->Blobs().empty());
  EXPECT_TRUE(Impl(tr)->Blobs().empty());
  // Both lists are now empty, so the transaction can end and the database disconnect with no blob
  // left in them.
  tr->Commit();
  tr.clear();
  db->Disconnect();
}

TEST(BlobInTable, ValuesSurviveStoringAndCommitting) {
  TemporaryDatabase temporary;
  FBC::Database db = temporary.Database();
  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 0, 0, 0);
  tr->Start();
  // The table must be committed before rows can be inserted into it in a new transaction.
  FBC::StatementFactory(db, tr)->ExecuteImmediate("CREATE TABLE B (ID INTEGER NOT NULL, V BLOB SUB_TYPE 0)");
  tr->Commit();

  const size_t sizes[] = {0, 1, 32767, 70000};
  tr->Start();
  FBC::Statement insert = FBC::StatementFactory(db, tr, "INSERT INTO B (ID, V) VALUES (?, ?)");
  // Each row's ID is its size, so the select below can find each value again.
  for (size_t sizeBytes : sizes) {
    FBC::Blob blob = FBC::BlobFactory(db, tr);
    blob->Save(Pattern(sizeBytes));
    insert->Set(1, static_cast<int32_t>(sizeBytes));
    // Binding the blob passes the id that Save gave it as the column value.
    insert->Set(2, blob);
    insert->Execute();
  }
  tr->Commit();

  // Read back through a fresh attachment, so nothing comes from this one's memory.
  FBC::Database other = temporary.NewConnection();
  other->Connect();
  FBC::Transaction readTr = FBC::TransactionFactory(other, 1, 0, 0, 0);
  readTr->Start();
  FBC::Statement select = FBC::StatementFactory(other, readTr, "SELECT V FROM B WHERE ID = ?");
  for (size_t sizeBytes : sizes) {
    SCOPED_TRACE(sizeBytes);
    select->Set(1, static_cast<int32_t>(sizeBytes));
    select->Execute();
    ASSERT_TRUE(select->Fetch());
    FBC::Blob blob = FBC::BlobFactory(other, readTr);
    EXPECT_FALSE(select->Get(1, blob));
    blob->Open();
    int size = -1;
    blob->GetInfo(&size, nullptr, nullptr);
    EXPECT_EQ(size, static_cast<int>(sizeBytes));
    blob->Close();
    std::string loaded;
    blob->Load(loaded);
    EXPECT_TRUE(loaded == Pattern(sizeBytes));
    ISC_QUAD id{};
    // A blob read from a column holds an id it did not create, so GetId refuses it.
    EXPECT_EQ(ErrorOf([&] { Impl(blob)->GetId(&id); }),
              LogicText("BlobImpl::GetId", "Can only get Id of a newly created Blob."));
  }
  readTr->Commit();
  other->Disconnect();
}
