/*
 * Tests how CDeviceType handles its device-type record. ResetTypeInfo creates the record,
 * StoreTypeInfo writes it into the type's memory-file blob, and ReadTypeInfo parses the blob back;
 * on a refusal GetTypeInfo returns null and GetTypeInfoError holds the reason. The schema-3 layout
 * is pinned byte by byte: a 23-byte class header (tag, schema, length-prefixed class name, class
 * reference) followed by 25 bytes of low-byte-first fields, 48 bytes in all.
 * CDeviceTypeInfoBlob::Read is checked directly on older schemas and broken blobs, and the same
 * blobs then go through CDeviceType. Further tests cover validation against the variables,
 * copying, lookup by id and a round trip through the database fixture.
 */
#include "devices/CDeviceType.h"

#include "database/tests/CdbLoggersFixture.h"
#include "devices/CDeviceTypeInfoBlob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Tag 0xFFFF, the schema, the name "CDeviceTypeInfo" and the class reference 0x8001.
Bytes ClassHeader(std::uint8_t schema)
{
    // Each value takes two bytes, low byte first: the tag 0xFF 0xFF, the schema, then the name
    // length 0x000F = 15, which matches the 15 characters of the name. The header comes to 2 + 2 +
    // 2 + 15 + 2 = 23 bytes.
    Bytes bytes = {0xFF, 0xFF, schema, 0x00, 0x0F, 0x00};
    for (const char c : std::string("CDeviceTypeInfo"))
        bytes.push_back(static_cast<std::uint8_t>(c));
    // The reference 0x8001 is written as 0x01 then 0x80 and sits at offsets 21 and 22.
    bytes.push_back(0x01);
    bytes.push_back(0x80);
    return bytes;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Label 7, date-time 0x01020304, time zone -1, daylight saving 9, no time-zone support, 6-byte time, unit set 1.
const Bytes kSchema3Fields = {
    0x07, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};

CDeviceTypeInfo SampleInfo()
{
    CDeviceTypeInfo info;
    info.m_labelVariableId = 7;
    info.m_dateTimeVariableId = 0x01020304;
    info.m_timeZoneVariableId = -1;
    info.m_dstVariableId = 9;
    info.m_timeZoneSupported = 0;
    info.m_dateTime6ByteSupported = 1;
    info.m_unitSet = 1;
    return info;
}

// Reads the whole memory file from its start. For an empty file the Read is skipped and the vector
// stays empty.
Bytes BlobOf(CDeviceType& type)
{
    CMemFile& file = type.GetMemFile();
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), bytes.size());
    return bytes;
}

// Truncates first, so a shorter blob replaces a longer one instead of leaving the longer one's
// tail behind.
void SetBlob(CDeviceType& type, const Bytes& bytes)
{
    CMemFile& file = type.GetMemFile();
    file.SetLength(0);
    file.Write(bytes.data(), bytes.size());
}

TEST(DeviceTypeInfoBlob, StoredInformationIsTheFortyEightByteObjectAndReadsBack)
{
    CDeviceType type;
    type.ResetTypeInfo();
    *type.GetTypeInfo() = SampleInfo();
    // The 100 bytes of 0xAA are longer than the 48-byte result, so the exact comparison below
    // shows that StoreTypeInfo replaces the whole blob rather than writing over its start.
    SetBlob(type, Bytes(100, 0xAA));
    type.StoreTypeInfo();
    EXPECT_EQ(BlobOf(type), Concat(ClassHeader(3), kSchema3Fields));
    EXPECT_EQ(BlobOf(type).size(), CDeviceTypeInfoBlob::kSize);

    type.ReadTypeInfo();
    ASSERT_NE(type.GetTypeInfo(), nullptr) << type.GetTypeInfoError();
    CDeviceTypeInfo expected = SampleInfo();
    // Reading back yields m_modified 0, so that is the only field set apart from the sample.
    expected.m_modified = 0;
    EXPECT_EQ(*type.GetTypeInfo(), expected);
}

TEST(DeviceTypeInfoBlob, OlderSchemasReadWithoutTheUnitSet)
{
    struct Case {
        const char* name;
        Bytes blob;
    };
    // Label 7, (schema 1: an unused 0x55555555), date-time 8, time zone 9, daylight saving 10, flags 0 and 1.
    const Case cases[] = {
        {"schema 1", Concat(ClassHeader(1), {7, 0, 0, 0, 0x55, 0x55, 0x55, 0x55, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0,
                                                0, 0, 0, 0, 1, 0, 0, 0})},
        {"schema 2", Concat(ClassHeader(2), {7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0})},
    };
    // Schema 1 carries an extra four-byte word after the label, which is skipped. Neither older
    // schema has the one-byte unit set, so both give 7, 8, 9 and 10 with unit set 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceType type;
        SetBlob(type, c.blob);
        type.ReadTypeInfo();
        ASSERT_NE(type.GetTypeInfo(), nullptr) << type.GetTypeInfoError();
        CDeviceTypeInfo expected;
        expected.m_labelVariableId = 7;
        expected.m_dateTimeVariableId = 8;
        expected.m_timeZoneVariableId = 9;
        expected.m_dstVariableId = 10;
        expected.m_timeZoneSupported = 0;
        expected.m_dateTime6ByteSupported = 1;
        expected.m_unitSet = 0;
        expected.m_modified = 0;
        EXPECT_EQ(*type.GetTypeInfo(), expected);
    }
}

TEST(DeviceTypeInfoBlob, BadBlobsAreRefusedWithWhatWasFound)
{
    // Each variant below changes one part of this 48-byte blob: bytes 0 and 1 are the tag, 2 the
    // schema, 4 and 5 the name length, 6 the first letter of the name and 21 the low byte of the
    // class reference.
    const Bytes good = Concat(ClassHeader(3), kSchema3Fields);
    // Gives a name length of 7 followed by "CDevice", keeping the same reference and fields.
    Bytes otherClass = {0xFF, 0xFF, 0x03, 0x00, 0x07, 0x00, 'C', 'D', 'e', 'v', 'i', 'c', 'e', 0x01, 0x80};
    otherClass.insert(otherClass.end(), kSchema3Fields.begin(), kSchema3Fields.end());
    Bytes lowerCaseClass = good;
    lowerCaseClass[6] = 'c';
    Bytes otherTag = good;
    otherTag[0] = 0x01;
    otherTag[1] = 0x80;
    Bytes otherReference = good;
    otherReference[21] = 0x02;
    Bytes newerSchema = good;
    newerSchema[2] = 4;
    Bytes longName = good;
    longName[4] = 0xFF;
    longName[5] = 0xFF;
    Bytes overlong = good;
    overlong.push_back(0);

    struct Case {
        const char* name;
        Bytes blob;
        const wchar_t* error;
    };
    // Offsets in the expected texts follow the layout: the name starts at 6, the reference at 21
    // and the fields at 23, four bytes each. A 30-byte cut therefore lands in the date-time field
    // at 27..30, and a 47-byte cut stops just before the unit-set byte at 47. Each text only has
    // to appear as a substring.
    const Case cases[] = {
        {"empty", {}, L"Device-type blob is empty"},
        {"one byte", {0xFF}, L"blob of 1 bytes ends inside the class tag at offset 0, which needs 2 bytes"},
        {"cut in the name", Bytes(good.begin(), good.begin() + 10),
            L"ends inside the class name at offset 6, which needs 15 bytes"},
        {"cut before the reference", Bytes(good.begin(), good.begin() + 21), L"ends inside the class reference"},
        {"cut in a field", Bytes(good.begin(), good.begin() + 30), L"ends inside the date-time variable at offset 27"},
        {"no unit set", Bytes(good.begin(), good.begin() + 47), L"ends inside the unit set at offset 47"},
        {"another class", otherClass, L"holds the class 'CDevice', expected 'CDeviceTypeInfo'"},
        {"letter case of the class", lowerCaseClass, L"holds the class 'cDeviceTypeInfo'"},
        {"another tag", otherTag, L"starts with the tag 0x8001, expected the new-class tag 0xFFFF"},
        {"another class reference", otherReference, L"class reference 0x8002, expected 0x8001"},
        {"newer schema", newerSchema, L"schema 4, expected 3 or below"},
        {"name longer than the blob", longName, L"ends inside the class name at offset 6, which needs 65535 bytes"},
        {"bytes after the fields", overlong, L"of 49 bytes goes on after its fields, which end at 48 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the sample means any field written by a failing Read would show in the
        // comparison below: a refused blob leaves the record untouched.
        CDeviceTypeInfo info = SampleInfo();
        std::wstring error;
        EXPECT_FALSE(CDeviceTypeInfoBlob::Read(c.blob, info, error));
        EXPECT_NE(error.find(c.error), std::wstring::npos) << error;
        EXPECT_EQ(info, SampleInfo());

        // An empty blob is not an error for CDeviceType, which gives no record and an empty error
        // text, as the next test shows.
        if (c.blob.empty())
            continue;
        CDeviceType type;
        type.ResetTypeInfo();
        SetBlob(type, c.blob);
        // After a reset, a refused blob drops the record and reports exactly the error text that
        // Read produced.
        type.ReadTypeInfo();
        EXPECT_EQ(type.GetTypeInfo(), nullptr);
        EXPECT_EQ(type.GetTypeInfoError(), error);
    }
}

TEST(DeviceType, EmptyBlobGivesNoInformationAndStoringNothingKeepsTheBlob)
{
    CDeviceType type;
    type.ResetTypeInfo();
    type.ReadTypeInfo();
    EXPECT_EQ(type.GetTypeInfo(), nullptr);
    EXPECT_TRUE(type.GetTypeInfoError().empty());

    // With no record held, StoreTypeInfo leaves the existing blob as it is.
    SetBlob(type, {1, 2, 3});
    type.StoreTypeInfo();
    EXPECT_EQ(BlobOf(type), (Bytes{1, 2, 3}));
}

TEST(DeviceType, ResetGivesTheDefaults)
{
    CDeviceType type;
    // ResetTypeInfo returns the record it installs, the same pointer that GetTypeInfo then gives;
    // a new record counts as modified.
    const CDeviceTypeInfo* info = type.ResetTypeInfo();
    ASSERT_EQ(info, type.GetTypeInfo());
    EXPECT_EQ(info->m_labelVariableId, 0);
    EXPECT_EQ(info->m_dstVariableId, 0);
    EXPECT_EQ(info->m_timeZoneSupported, 1);
    EXPECT_EQ(info->m_dateTime6ByteSupported, 1);
    EXPECT_EQ(info->m_unitSet, 0);
    EXPECT_EQ(info->m_modified, 1);
    type.DeleteTypeInfo();
    EXPECT_EQ(type.GetTypeInfo(), nullptr);
}

// Builds a type with id 5 holding one variable per given id, named "v" plus the id, in the order
// given.
CDeviceType TypeWithVariables(std::initializer_list<std::int32_t> ids)
{
    CDeviceType type(CDBDeviceTypeDescr(5, 4, L"KT-100", L"1.01", 1, 0));
    for (const std::int32_t id : ids)
        type.m_variables.push_back(CDBDevVarDescr(id, 5, L"v" + std::to_wstring(id), 6, 1, 100 + id, 0));
    return type;
}

TEST(DeviceType, ValidationClearsVariablesThatAreGoneAndMarksTheChange)
{
    CDeviceType type = TypeWithVariables({1, 2, 3, 4});
    CDeviceTypeInfo* info = type.ResetTypeInfo();
    info->m_labelVariableId = 1;
    info->m_dateTimeVariableId = 2;
    info->m_timeZoneVariableId = 3;
    info->m_dstVariableId = 0;
    info->m_modified = 0;
    // Every referenced id exists, and the daylight-saving id 0 is not treated as a missing
    // variable, so validation changes nothing and m_modified stays 0.
    type.ValidateTypeInfo();
    EXPECT_EQ(info->m_modified, 0);

    type.m_variables.remove_if([](const CDBDevVarDescr& v) { return v.m_id == 2; });
    // Only the date-time field, which pointed at the removed id 2, is cleared to 0, and the change
    // is recorded by setting m_modified to 1.
    type.ValidateTypeInfo();
    EXPECT_EQ(info->m_labelVariableId, 1);
    EXPECT_EQ(info->m_dateTimeVariableId, 0);
    EXPECT_EQ(info->m_timeZoneVariableId, 3);
    EXPECT_EQ(info->m_modified, 1);
}

TEST(DeviceType, CopyHasItsOwnInformationAndTheVariablesButNoBlob)
{
    CDeviceType type = TypeWithVariables({3, 1, 2});
    *type.ResetTypeInfo() = SampleInfo();
    type.StoreTypeInfo();

    // The copy takes the descriptor fields, its own record equal to the source's and the variables
    // in their order. Its blob stays empty even though the source had just stored one.
    CDeviceType copy(type);
    EXPECT_EQ(copy.m_id, 5);
    EXPECT_EQ(copy.m_devName, L"KT-100");
    EXPECT_EQ(copy.GetMemFile().GetLength(), 0u);
    ASSERT_NE(copy.GetTypeInfo(), nullptr);
    EXPECT_NE(copy.GetTypeInfo(), type.GetTypeInfo());
    EXPECT_EQ(*copy.GetTypeInfo(), SampleInfo());
    std::vector<std::int32_t> ids;
    for (const CDBDevVarDescr& variable : copy.m_variables)
        ids.push_back(variable.m_id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 1, 2}));

    type.DeleteTypeInfo();
    // A source without a record gives a copy without one.
    CDeviceType copyWithout(type);
    EXPECT_EQ(copyWithout.GetTypeInfo(), nullptr);
}

TEST(DeviceType, VariablesAreFoundById)
{
    const CDeviceType type = TypeWithVariables({1, 2});
    EXPECT_EQ(type.FindVariableById(2).m_varName, L"v2");
    // A missing id gives back a default descriptor with id 0 and address -1.
    const CDBDevVarDescr missing = type.FindVariableById(7);
    EXPECT_EQ(missing.m_id, 0);
    EXPECT_EQ(missing.m_varAddr, -1);
}

using DeviceTypeDatabaseTest = CdbLoggersFixture;

TEST_F(DeviceTypeDatabaseTest, StoredInformationSurvivesTheDatabase)
{
    // The descriptor starts with id 0; SaveDeviceType returns the id the database assigns, which
    // must be positive.
    CDeviceType type(CDBDeviceTypeDescr(0, 4, L"KT-100", L"1.01", 1, 0));
    *type.ResetTypeInfo() = SampleInfo();
    type.StoreTypeInfo();
    const std::int32_t id = m_db.SaveDeviceType(type);
    ASSERT_GT(id, 0);

    CDBDeviceTypeDescr row;
    ASSERT_TRUE(m_db.FindDeviceType(L"KT-100", L"1.01", row));
    // A type built from the found row has no blob until LoadDeviceTypeData fills it, and the
    // loaded bytes must equal the 48 that were stored.
    CDeviceType read(row);
    EXPECT_EQ(read.GetMemFile().GetLength(), 0u);
    ASSERT_TRUE(m_db.LoadDeviceTypeData(read));
    EXPECT_EQ(BlobOf(read), Concat(ClassHeader(3), kSchema3Fields));
    read.ReadTypeInfo();
    ASSERT_NE(read.GetTypeInfo(), nullptr) << read.GetTypeInfoError();
    CDeviceTypeInfo expected = SampleInfo();
    expected.m_modified = 0;
    EXPECT_EQ(*read.GetTypeInfo(), expected);
}

}
