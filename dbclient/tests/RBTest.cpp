// Reading information answers, including answers that are cut, malformed or lack their end tag.
#include "dbclient/RB_p.h"
#include "dbclient/values/FBCLogicException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using fbc_internals::RB;

namespace {

// A result buffer of exactly these bytes, as the engine would have filled it.
RB Answer(const std::vector<uint8_t>& bytes) {
  // RB(n) allocates exactly n bytes, and memcpy fills them. The buffer therefore holds only the
  // given answer, with no slack behind it.
  RB rb(bytes.size());
  std::memcpy(rb.Buffer(), bytes.data(), bytes.size());
  return rb;
}

std::string Message(const FBC::Exception& e) { return e.what(); }

}  // namespace

TEST(RB, NewBufferIsFilledWith0xFF) {
  // Bytes the engine never wrote read as 0xFF.
  RB rb(16);
  EXPECT_EQ(rb.Size(), 16);
  for (int i = 0; i < rb.Size(); ++i) {
    EXPECT_EQ(static_cast<uint8_t>(rb.Buffer()[i]), 0xFF);
  }
}

TEST(RB, ValuesAreLittleEndianAndSigned) {
  // Each item is a tag, a two-byte little-endian length, then the value. For example, 14, 4, 0,
  // 0x00, 0x10, 0, 0 has length 4 and value 0x1000 = 4096. The closing 1 is the end tag.
  const RB rb = Answer({32, 1, 0, 12,                  // ODS 12
                        14, 4, 0, 0x00, 0x10, 0, 0,    // page size 4096
                        34, 0, 0,                      // empty value
                        99, 2, 0, 0xFE, 0xFF,          // -2 in two bytes
                        98, 8, 0, 0, 0, 0, 0, 1, 0, 0, 0,  // 2^32 in eight bytes
                        1, 0xFF, 0xFF});
  EXPECT_EQ(rb.GetValue(32), 12);
  EXPECT_EQ(rb.GetValue(14), 4096);
  // A zero-length value reads as 0.
  EXPECT_EQ(rb.GetValue(34), 0);
  // The value is sign-extended from its own length, so FE FF gives -2 and not 65534.
  EXPECT_EQ(rb.GetValue(99), -2);
  EXPECT_EQ(rb.GetValue(98), int64_t{1} << 32);
}

TEST(RB, MissingTagsThrowTheirTexts) {
  // The answer holds only tag 32, so every lookup of any other tag throws. The two-argument
  // GetValue uses one message whether the tag or the subtag is missing.
  const RB rb = Answer({32, 1, 0, 12, 1});
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* context;
    const char* message;
  };
  std::string text;
  const Case cases[] = {
      {"GetValue", [&] { rb.GetValue(14); }, "RB::GetValue", "Token not found."},
      {"GetCountValue", [&] { rb.GetCountValue(25); }, "RB::GetCountValue", "Token not found."},
      {"GetString", [&] { rb.GetString(53, text); }, "RB::GetString", "Token not found."},
      {"missing tag", [&] { rb.GetValue(4, 5); }, "RB::GetValue", "Token/Subtoken not found."},
      {"missing subtag", [&] { rb.GetValue(32, 5); }, "RB::GetValue", "Token/Subtoken not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // SCOPED_TRACE labels any failure with its case name. ADD_FAILURE is reached only when the
      // call returns normally.
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const FBC::LogicException& e) {
      EXPECT_STREQ(e.Context(), c.context);
      EXPECT_EQ(Message(e), std::string("*** FBC::LogicException ***\nContext: ") + c.context + "\nMessage: " +
                                c.message + "\n\n");
    }
  }
}

TEST(RB, SubtagIsFoundInsideItsCluster) {
  // A statement's record counts: sub-clusters for selected (13), inserted (14) and updated (15) rows.
  const RB rb = Answer({23, 17, 0, 13, 4, 0, 7, 0, 0, 0, 14, 4, 0, 3, 0, 0, 0, 1, 0, 0, 1});
  // Cluster 23 has a length of 17 and holds sub-items in the same tag, length and value form.
  // Sub-item 13 carries 7 and sub-item 14 carries 3, while 15 is absent and throws.
  EXPECT_EQ(rb.GetValue(23, 13), 7);
  EXPECT_EQ(rb.GetValue(23, 14), 3);
  EXPECT_THROW(rb.GetValue(23, 15), FBC::LogicException);
}

TEST(RB, CountValueSumsEveryTable) {
  // The value of tag 25 is a series of six-byte records: a two-byte table id and a four-byte
  // count. Twelve bytes make two records, so the sum is 5 + 0x100 = 261. Tag 26 has length 0 and
  // sums to 0.
  const RB rb = Answer({25, 12, 0, 1, 0, 5, 0, 0, 0, 2, 0, 0x00, 0x01, 0, 0,  // tables 1 and 2: 5 + 256
                        26, 0, 0,                                              // no table
                        1});
  EXPECT_EQ(rb.GetCountValue(25), 261);
  EXPECT_EQ(rb.GetCountValue(26), 0);
  // A length that is not a whole number of records is refused, not read past.
  const RB odd = Answer({25, 7, 0, 1, 0, 5, 0, 0, 0, 9, 1});
  // A length of 7 leaves one byte after the first six-byte record, so the call throws instead of
  // reading a partial record.
  EXPECT_THROW(odd.GetCountValue(25), FBC::LogicException);
}

TEST(RB, GetStringCopiesTheExactBytes) {
  // GetString returns the value's length and replaces the old content. The NUL and quote bytes are
  // kept as they are.
  const RB rb = Answer({53, 4, 0, 'a', 0, 'b', '\'', 1});
  std::string text = "old";
  EXPECT_EQ(rb.GetString(53, text), 4);
  EXPECT_EQ(text, std::string("a\0b'", 4));
}

TEST(RB, MalformedAnswersAreRefusedWithoutReadingPastTheEnd) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // Looking up tag 14 makes the reader walk the items from the start, so each fault is met on the
  // way. In "length past the end", 5 bytes minus the 3-byte header of item 32 leaves 2 bytes
  // against the 9 it claims. A 2 where the end tag belongs is reported as an answer that did not
  // fit.
  const Case cases[] = {
      {"no end tag", {32, 1, 0, 12}, "the result buffer of 4 bytes ends without its end tag"},
      {"cut cluster header", {32, 1, 0, 12, 14, 4}, "the result buffer of 6 bytes ends without its end tag"},
      {"length past the end", {32, 9, 0, 12, 1}, "item 32 at byte 0 claims 9 bytes, 2 left"},
      {"answer cut by the engine", {32, 1, 0, 12, 2}, "the answer did not fit the result buffer of 5 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Use ASan-visible storage of exactly the answer's size.
    const RB rb = Answer(c.bytes);
    // Every refusal here uses the bare context "RB", unlike the missing-tag errors, which name the
    // method.
    try {
      rb.GetValue(14);
      ADD_FAILURE() << "no exception";
    } catch (const FBC::LogicException& e) {
      EXPECT_EQ(Message(e), std::string("*** FBC::LogicException ***\nContext: RB\nMessage: ") + c.message + "\n\n");
    }
  }
}

TEST(RB, SubclusterLongerThanItsClusterIsRefused) {
  // Sub-item 13 claims 9 bytes, but only 4 remain in its 7-byte cluster after its own header, so
  // it is refused.
  const RB rb = Answer({23, 7, 0, 13, 9, 0, 7, 0, 0, 0, 1});
  EXPECT_THROW(rb.GetValue(23, 13), FBC::LogicException);
}
