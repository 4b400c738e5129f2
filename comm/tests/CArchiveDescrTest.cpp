// Archive geometry: field sizes by kind and the record size and count they give.
#include "comm/CArchiveDescr.h"

#include <gtest/gtest.h>

namespace {

// Builds a field descriptor with only the kind and bit count set.
CArchFieldDescr Field(std::int8_t kind, std::uint8_t bits = 0)
{
    CArchFieldDescr field;
    field.m_kind = kind;
    field.m_bits = bits;
    return field;
}

// Kinds -1, 0, 1, 2, 5 and 7 take two bytes. Kinds 3 and 4 take one byte up to 8 bits and two
// above that, and a bit count of 0 keeps one byte. Kind 6 stays at one byte even with 12 bits.
// Kind 8 takes four bytes, and other kinds take none.
TEST(CArchiveDescrTest, FieldSizeFollowsKindAndBits)
{
    struct Case {
        std::int8_t kind;
        std::uint8_t bits;
        std::uint32_t size;
    };
    const Case cases[] = {
        {-1, 0, 2}, {0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {5, 0, 2}, {7, 0, 2},
        {3, 8, 1},  {3, 9, 2}, {4, 0, 1}, {4, 16, 2}, {6, 12, 1}, {8, 0, 4},
        {9, 0, 0},  {-2, 0, 0}, {127, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " bits " << int{c.bits});
        EXPECT_EQ(Field(c.kind, c.bits).GetSize(), c.size);
    }
}

// m_memSize acts as an end address: 0x1064 - 0x1000 = 100 bytes. The fields give 2 + 1 + 4 + 0 = 9
// bytes a record, and 100 / 9 truncates to 11 records.
TEST(CArchiveDescrTest, GeometryFromFieldsAndMemoryRange)
{
    CArchiveDescr descr;
    descr.m_memStart = 0x1000;
    descr.m_memSize = 0x1000 + 100;
    descr.m_fields = {Field(1), Field(3), Field(8), Field(9)};    // 2 + 1 + 4 + 0
    descr.ComputeGeometry();
    EXPECT_EQ(descr.m_recordSize, 9);
    EXPECT_EQ(descr.m_recordCount, 11u);

    // When the end lies below the start, the record count is 0 but the record size is still
    // computed.
    descr.m_memSize = 0x800;    // end before start
    descr.ComputeGeometry();
    EXPECT_EQ(descr.m_recordSize, 9);
    EXPECT_EQ(descr.m_recordCount, 0u);
}

// Each case starts from stale geometry (size 12, count 5), which must be cleared to zero rather
// than left as it was.
TEST(CArchiveDescrTest, GeometryOfFieldsWithoutBytesIsZero)
{
    struct Case {
        const char* name;
        std::vector<CArchFieldDescr> fields;
    };
    const Case cases[] = {
        {"no fields", {}},
        {"only unsupported kinds", {Field(9), Field(10)}},
        {"record beyond 16 bits", std::vector<CArchFieldDescr>(16384, Field(8))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArchiveDescr descr;
        descr.m_memSize = 0x10000;
        descr.m_recordSize = 12;
        descr.m_recordCount = 5;
        descr.m_fields = c.fields;
        descr.ComputeGeometry();
        EXPECT_EQ(descr.m_recordSize, 0);
        EXPECT_EQ(descr.m_recordCount, 0u);
    }
}

// Every field is set to a nonzero value first, so each zero afterwards shows that Reset cleared
// it.
TEST(CArchiveDescrTest, ResetClearsEverything)
{
    CArchiveDescr descr;
    descr.m_memStart = 1;
    descr.m_memSize = 2;
    descr.m_period = 3;
    descr.m_recordSize = 4;
    descr.m_recordCount = 5;
    descr.m_memAreaFlag = 6;
    descr.m_checksumLayout = CArchiveDescr::kChecksumOfTimeAndDataLast;
    descr.m_fields = {Field(1)};
    descr.Reset();
    EXPECT_EQ(descr.m_memStart, 0u);
    EXPECT_EQ(descr.m_memSize, 0u);
    EXPECT_EQ(descr.m_period, 0);
    EXPECT_EQ(descr.m_recordSize, 0);
    EXPECT_EQ(descr.m_recordCount, 0u);
    EXPECT_EQ(descr.m_memAreaFlag, 0);
    EXPECT_EQ(descr.m_checksumLayout, 0);
    EXPECT_TRUE(descr.m_fields.empty());
}

}
