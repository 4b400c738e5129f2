// Zero-filled temporary blocks and the buffer without a block.
#include "foundation/CSmartTempBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

// A fresh 64-byte block reads as zeros, and Zero clears it again after every byte is set to a
// non-zero pattern.
TEST(CSmartTempBuffer, BlockIsZeroFilledAndZeroedAgain)
{
    CSmartTempBuffer buffer(64);
    ASSERT_TRUE(buffer.IsValid());
    EXPECT_EQ(buffer.GetSize(), 64);
    auto* bytes = static_cast<unsigned char*>(buffer.GetBuffer());
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    std::memset(bytes, 0xA5, 64);
    buffer.Zero();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(CSmartTempBuffer, SizeThatIsNotPositiveGivesNoBlock)
{
    // Zero, negative and the smallest int sizes all give a null block of size 0, and Zero on such
    // a buffer must not fault.
    for (int size : {0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(size);
        CSmartTempBuffer buffer(size);
        EXPECT_FALSE(buffer.IsValid());
        EXPECT_EQ(buffer.GetBuffer(), nullptr);
        EXPECT_EQ(buffer.GetSize(), 0);
        buffer.Zero();
    }
}
