// Tests of the blob holder and the memory and disk files under it.
#include "database/CBinaryData.h"
#include "database/CDiskFile.h"

#include "foundation/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// Byte i is i * 7 + 3 truncated to a char (3, 10, 17, ...), so neighbouring bytes differ and any
// shifted or dropped byte breaks the comparison.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

// Rewinds, then reads GetLength bytes in one call and checks the count returned, so the whole file
// comes back whatever the position was; the position is left at the end.
std::string ReadAll(CFile& file)
{
    file.SeekToBegin();
    std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
    EXPECT_EQ(file.Read(bytes.data(), bytes.size()), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

TEST(BinaryDataTest, AssignmentCopiesEveryByteAndKeepsTheSourcePosition)
{
    CBinaryData source;
    source.SetColumnName("TEXT");
    source.SetBufferSize(100);
    const std::string bytes = Pattern(600);
    source.GetMemFile().Write(bytes.data(), bytes.size());
    // The source's position is moved to 250 so the test can check that assignment neither copies
    // it to the target nor changes it.
    source.GetMemFile().Seek(250);

    CBinaryData copy;
    copy.GetMemFile().Write("old", 3);
    // The target already holds three bytes; after assignment it must hold exactly the source's
    // 600, with the position at the end (600) rather than the source's 250.
    copy = source;

    EXPECT_EQ(copy.GetColumnName(), "TEXT");
    EXPECT_EQ(copy.GetBufferSize(), 100);
    EXPECT_EQ(copy.GetMemFile().GetPosition(), 600u);
    EXPECT_EQ(source.GetMemFile().GetPosition(), 250u);
    EXPECT_EQ(ReadAll(copy.GetMemFile()), bytes);
}

TEST(BinaryDataTest, AssignmentFromAnEmptyHolderEmptiesAndSelfAssignmentKeepsTheBytes)
{
    CBinaryData holder;
    holder.GetMemFile().Write("abc", 3);
    CBinaryData& same = holder;
    // Self-assignment through a reference must leave the three bytes intact.
    holder = same;
    EXPECT_EQ(ReadAll(holder.GetMemFile()), "abc");

    // Assigning a temporary empty holder must leave a zero-length file.
    holder = CBinaryData();
    EXPECT_EQ(holder.GetMemFile().GetLength(), 0u);
}

TEST(BinaryDataTest, SetBufferSizeAlwaysLeavesAnEmptyFile)
{
    for (const std::int32_t size : {256, 64, 0}) {
        SCOPED_TRACE(size);
        CBinaryData holder;
        holder.GetMemFile().Write("abcdef", 6);
        holder.SetBufferSize(size);
        EXPECT_EQ(holder.GetMemFile().GetLength(), 0u);
        EXPECT_EQ(holder.GetMemFile().GetPosition(), 0u);
        // Sizes below 1 are expected to read back as 1: 0 gives 1, 64 gives 64, 256 gives 256.
        EXPECT_EQ(holder.GetBufferSize(), size < 1 ? 1 : size);
    }
}

TEST(MemFileTest, WritesOverwriteAndExtendAtThePosition)
{
    CMemFile file(4);
    ASSERT_TRUE(file.Write("abcdef", 6));
    ASSERT_TRUE(file.Seek(4));
    // Writing at position 4 overwrites "ef" and appends one byte: length 7, contents "abcdXYZ".
    ASSERT_TRUE(file.Write("XYZ", 3));
    EXPECT_EQ(file.GetLength(), 7u);
    EXPECT_EQ(ReadAll(file), "abcdXYZ");

    char rest[4] = {};
    // At the end a read returns 0 bytes, and seeking to 8, one past the length 7, fails.
    EXPECT_EQ(file.Read(rest, sizeof rest), 0);
    EXPECT_FALSE(file.Seek(8));

    // Shrinking to 2 pulls the position back to 2; growing again to 4 pads with zero bytes.
    ASSERT_TRUE(file.SetLength(2));
    EXPECT_EQ(file.GetPosition(), 2u);
    ASSERT_TRUE(file.SetLength(4));
    EXPECT_EQ(ReadAll(file), std::string("ab\0\0", 4));
}

TEST(DiskFileTest, RoundTripAndErrors)
{
    TempFolder temp;
    CDiskFile file;
    // Opening a missing file for reading fails and reports the C errno value ENOENT.
    EXPECT_FALSE(file.Open(temp.Wide() + L"missing.bin", CDiskFile::Mode::Read));
    EXPECT_EQ(file.GetLastError(), ENOENT);

    ASSERT_TRUE(file.Open(temp.Wide() + L"data.bin", CDiskFile::Mode::Create));
    const std::string bytes = Pattern(1000);
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
    EXPECT_EQ(ReadAll(file), bytes);
    // Truncating to 10 moves the position to the new end, and after Close the file on disk holds
    // exactly the first 10 bytes.
    ASSERT_TRUE(file.SetLength(10));
    EXPECT_EQ(file.GetPosition(), 10u);
    file.Close();
    EXPECT_EQ(temp.Read("data.bin"), bytes.substr(0, 10));

    ASSERT_TRUE(file.Open(temp.Wide() + L"data.bin", CDiskFile::Mode::Read));
    // A file opened for reading refuses writes but still reads its 10 bytes.
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(ReadAll(file), bytes.substr(0, 10));
}

}  // namespace
