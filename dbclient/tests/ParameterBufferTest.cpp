// The bytes of the database, transaction and service parameter buffers, and their refusals.
#include "dbclient/DPB_p.h"
#include "dbclient/IISPB_p.h"
#include "dbclient/TPB_p.h"
#include "dbclient/values/FBCLogicException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fbc_internals::DPB;
using fbc_internals::IISPB;
using fbc_internals::TPB;
using Bytes = std::vector<uint8_t>;

// The DPB starts with the byte 1. Each text item is its tag, one length byte, then the text's
// bytes, so tag 28 with "SYSDBA" becomes 28, 6 and six letters. The size is 1 + (2 + 6) + (2 + 9)
// = 20.
TEST(ParameterBuffer, DpbStartsWithVersionOneAndHoldsUserAndPassword) {
  DPB dpb;
  dpb.Insert(28, "SYSDBA");
  dpb.Insert(29, "pondlarix");
  EXPECT_EQ(dpb.Bytes(), (Bytes{1, 28, 6, 'S', 'Y', 'S', 'D', 'B', 'A', 29, 9, 'p', 'o', 'n', 'd', 'l', 'a', 'r', 'i',
                                'x'}));
  EXPECT_EQ(dpb.Size(), 11u + 9u);
}

// An empty text still writes its tag and a zero length byte, so the item is present with no value
// bytes.
TEST(ParameterBuffer, DpbKeepsAnEmptyPasswordItem) {
  DPB dpb;
  dpb.Insert(29, "");
  EXPECT_EQ(dpb.Bytes(), (Bytes{1, 29, 0}));
}

// The TPB starts with the byte 3, and an Insert with only a tag adds that one byte.
TEST(ParameterBuffer, TpbStartsWithVersionThree) {
  TPB tpb;
  tpb.Insert(9);
  EXPECT_EQ(tpb.Bytes(), (Bytes{3, 9}));
}

// A single length byte can count at most 255. A 256-byte text throws, and the buffer stays equal
// to the snapshot taken before the call.
TEST(ParameterBuffer, TextThatDoesNotFitItsLengthIsRefusedAndNothingIsWritten) {
  DPB dpb;
  dpb.Insert(28, "SYSDBA");
  const Bytes before = dpb.Bytes();
  EXPECT_THROW(dpb.Insert(29, std::string(256, 'p')), FBC::LogicException);
  EXPECT_EQ(dpb.Bytes(), before);

  // 255 bytes fit, and the item adds its tag, its length byte and the 255 bytes.
  dpb.Insert(29, std::string(255, 'p'));
  EXPECT_EQ(dpb.Size(), before.size() + 2 + 255);

  TPB tpb;
  tpb.Insert(9);
  // A 300-byte name in a reservation is refused the same way, so the TPB keeps only its version
  // byte and the earlier tag.
  EXPECT_THROW(tpb.InsertReservation(10, std::string(300, 'T'), 4), FBC::LogicException);
  EXPECT_EQ(tpb.Bytes(), (Bytes{3, 9}));
}

// The IISPB writes no header of its own, so the two leading 2s come from the test. A width-2
// string writes its length low byte first (6, 0). InsertQuad writes four bytes little-endian:
// 0x01020304 becomes 4, 3, 2, 1, and -2 becomes FE FF FF FF.
TEST(ParameterBuffer, ServiceBufferWritesEveryByteItself) {
  IISPB spb;
  spb.Insert(2);
  spb.Insert(2);
  spb.InsertString(28, 2, "SYSDBA");
  spb.InsertByte(107, 1);
  spb.InsertQuad(5, 0x01020304);
  spb.InsertQuad(6, -2);
  spb.InsertString(106, 1, "db");
  EXPECT_EQ(spb.Bytes(), (Bytes{2, 2, 28, 6, 0, 'S', 'Y', 'S', 'D', 'B', 'A', 107, 1, 5, 4, 3, 2, 1, 6, 0xFE, 0xFF,
                                0xFF, 0xFF, 106, 2, 'd', 'b'}));
}

// Only widths 1 and 2 are accepted. The refusal carries the context "IISPB::IISPB".
TEST(ParameterBuffer, ServiceStringLengthRules) {
  IISPB spb;
  try {
    spb.InsertString(28, 3, "SYSDBA");
    FAIL() << "width 3 accepted";
  } catch (const FBC::LogicException& e) {
    EXPECT_STREQ(e.Context(), "IISPB::IISPB");
    EXPECT_STREQ(e.what(), "*** FBC::LogicException ***\nContext: IISPB::IISPB\nMessage: Invalid length parameter\n\n");
  }
  // A text longer than its width can count is refused: 256 bytes for one byte, 65536 bytes for
  // two. None of the refusals writes anything, so the size stays 0.
  EXPECT_THROW(spb.InsertString(28, 1, std::string(256, 'x')), FBC::LogicException);
  EXPECT_THROW(spb.InsertString(28, 2, std::string(65536, 'x')), FBC::LogicException);
  EXPECT_EQ(spb.Size(), 0u);

  // 300 is 0x012C, so after the tag the length is stored as 0x2C and then 0x01.
  spb.InsertString(28, 2, std::string(300, 'x'));
  ASSERT_EQ(spb.Size(), 3u + 300u);
  EXPECT_EQ(spb.Bytes()[1], 300 & 0xFF);
  EXPECT_EQ(spb.Bytes()[2], 300 >> 8);
}
