// Tests of the device-type row: copy construction leaves the blob behind, assignment carries it.
#include "database/CDBDeviceTypeDescr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Rewinds the blob's memory file and reads all of it, checking the read returned the full length.
std::string Bytes(CBinaryData& data)
{
    CMemFile& file = data.GetMemFile();
    file.SeekToBegin();
    std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
    EXPECT_EQ(file.Read(bytes.data(), bytes.size()), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

CDBDeviceTypeDescr MakeType()
{
    // The source gets buffer size 100, a 300-byte blob and position 10, each different from a new
    // object, so the tests can tell what a copy took from it.
    CDBDeviceTypeDescr type(5, 4, L"Термолог", L"1.02", 1, 0);
    type.SetBufferSize(100);
    const std::string blob(300, 'x');
    type.GetMemFile().Write(blob.data(), blob.size());
    type.GetMemFile().Seek(10);
    return type;
}

void ExpectSameColumns(const CDBDeviceTypeDescr& copy, const CDBDeviceTypeDescr& source)
{
    EXPECT_EQ(copy.m_id, source.m_id);
    EXPECT_EQ(copy.m_protocolVers, source.m_protocolVers);
    EXPECT_EQ(copy.GetName(), source.GetName());
    EXPECT_EQ(copy.GetVersion(), source.GetVersion());
    EXPECT_EQ(copy.m_hasVars, source.m_hasVars);
    EXPECT_EQ(copy.m_hasTemplate, source.m_hasTemplate);
}

TEST(DBDeviceTypeDescrTest, CopyConstructionCopiesTheColumnsButNotTheBlob)
{
    CDBDeviceTypeDescr source = MakeType();
    const CDBDeviceTypeDescr copy(source);
    ExpectSameColumns(copy, source);
    EXPECT_EQ(copy.GetMemFile().GetLength(), 0u);
    // A copy-constructed row starts with a fresh blob: empty, buffer size 256 and column name
    // DATA, as the test expects of a new object.
    EXPECT_EQ(copy.GetBufferSize(), 256);
    EXPECT_EQ(copy.GetColumnName(), "DATA");
    // Making the copy must not move the source's position.
    EXPECT_EQ(source.GetMemFile().GetPosition(), 10u);
}

TEST(DBDeviceTypeDescrTest, AssignmentCopiesTheColumnsAndTheBlob)
{
    CDBDeviceTypeDescr source = MakeType();
    // The target starts with other columns and 5 stale bytes, all of which assignment must
    // replace.
    CDBDeviceTypeDescr copy(9, 1, L"old", L"0.1", 0, 1);
    copy.GetMemFile().Write("stale", 5);
    copy = source;
    ExpectSameColumns(copy, source);
    EXPECT_EQ(copy.GetBufferSize(), 100);
    // The source's position stays at 10 after the copy.
    EXPECT_EQ(source.GetMemFile().GetPosition(), 10u);
    // Bytes rewinds the copy's file first, so all 300 bytes are read whatever position assignment
    // left.
    EXPECT_EQ(Bytes(copy), std::string(300, 'x'));
}

}
