// Archive records: the two checksum forms and the decoding of field values.
#include "comm/CArchRecordCodec.h"

#include "comm/ArchTime.h"
#include "comm/tests/ArchRecordTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

using Form = CArchRecordCodec::Form;
using Bytes = std::vector<std::uint8_t>;

// One-minute period, since 120 half-seconds is 60 s.
constexpr std::uint16_t kPeriod = 120;
const FBC::Timestamp kTime(2026, 12, 12, 11, 25, 0, 0);

// Builds a field descriptor; every omitted part defaults to 0.
CArchFieldDescr Field(std::int8_t kind, std::uint8_t divisor = 0, std::int8_t multiplier = 0,
                      std::uint8_t elementType = 0, std::uint8_t bits = 0)
{
    CArchFieldDescr field;
    field.m_kind = kind;
    field.m_divisorExponent = divisor;
    field.m_multiplierExponent = multiplier;
    field.m_elementType = elementType;
    field.m_bits = bits;
    return field;
}

// A record of the field bytes in the given checksum form, as a device writes it.
Bytes MakeRecord(const Bytes& data, Form form, const FBC::Timestamp& time = kTime, bool lowFirst = false)
{
    return arch_test::MakeRecord(data, form == Form::Time ? arch_test::ChecksumAt::Start : arch_test::ChecksumAt::End,
                                 time, kPeriod, lowFirst);
}

class CArchRecordCodecTest : public testing::Test
{
protected:
    // The descriptor's period must equal kPeriod so that the codec and MakeRecord compute the same
    // time checksum.
    CArchRecordCodecTest() { m_descr.m_period = kPeriod; }

    // Decodes a good record of `data` in the time form with a codec of the version.
    std::vector<double> DecodeValues(const Bytes& data, std::uint8_t protocolVersion = 1, bool bigEndian = false)
    {
        const CArchRecordCodec codec(m_descr, protocolVersion, bigEndian);
        const Bytes record = MakeRecord(data, Form::Time, kTime, protocolVersion >= 4 && bigEndian);
        std::vector<std::uint32_t> unsupported;
        std::vector<double> values;
        for (const auto& value : codec.Decode(record, Form::Time, unsupported))
            values.push_back(value.value);
        m_unsupported = unsupported;
        return values;
    }

    CArchiveDescr m_descr;
    std::vector<std::uint32_t> m_unsupported;
};

// Up to version 3, a good record of either form is recognised, and the result names the form that
// matched.
TEST_F(CArchRecordCodecTest, EitherFormIsAcceptedOnVersionsUpTo3)
{
    const CArchRecordCodec codec(m_descr, 3, true);    // byte order matters on version 4 only
    const Bytes data = {0xFA, 0x00, 0x01, 0x02};
    EXPECT_EQ(codec.CheckEitherForm(MakeRecord(data, Form::Time), kTime).form, Form::Time);
    EXPECT_EQ(codec.CheckEitherForm(MakeRecord(data, Form::TimeAndData), kTime).form, Form::TimeAndData);

    FBC::Timestamp later = kTime;
    // The time moves away from kTime, so the record's stored head checksum no longer equals the
    // checksum of the time being checked.
    later.Add(kPeriod * 5000);
    const CArchRecordCodec::CheckResult wrongTime = codec.CheckEitherForm(MakeRecord(data, Form::Time), later);
    // On failure the result still reports both checksums. timeChecksum is that of the time given,
    // and storedHead is what the record holds in its first two bytes, here the checksum of kTime.
    EXPECT_EQ(wrongTime.form, Form::None);
    EXPECT_EQ(wrongTime.timeChecksum, ArchTimeChecksum(later, kPeriod));
    EXPECT_EQ(wrongTime.storedHead, ArchTimeChecksum(kTime, kPeriod));

    Bytes corrupt = MakeRecord(data, Form::TimeAndData);
    // In the time-and-data form the record starts with the data, so this flips a data bit and the
    // trailing CRC no longer matches.
    corrupt[1] ^= 0x40;
    EXPECT_EQ(codec.CheckEitherForm(corrupt, kTime).form, Form::None);
    // A record of one byte, or of none, is too short for a two-byte checksum and matches no form.
    EXPECT_EQ(codec.CheckEitherForm(Bytes{0x12}, kTime).form, Form::None);
    EXPECT_EQ(codec.CheckEitherForm(Bytes{}, kTime).form, Form::None);
}

// The codec built here is reused after m_checksumLayout changes below, and its expected results
// follow the new layout. So it must read the descriptor when checking rather than keep the layout
// it saw at construction.
TEST_F(CArchRecordCodecTest, Version4ChecksOnlyTheLayoutsForm)
{
    const Bytes data = {1, 2, 3, 4};
    m_descr.m_checksumLayout = CArchiveDescr::kChecksumOfTimeAndDataLast;
    const CArchRecordCodec codec(m_descr, 4, false);
    EXPECT_EQ(codec.CheckLayoutForm(MakeRecord(data, Form::TimeAndData), kTime).form, Form::TimeAndData);
    EXPECT_EQ(codec.CheckLayoutForm(MakeRecord(data, Form::Time), kTime).form, Form::None);

    m_descr.m_checksumLayout = CArchiveDescr::kChecksumOfTimeFirst;
    EXPECT_EQ(codec.CheckLayoutForm(MakeRecord(data, Form::Time), kTime).form, Form::Time);
    EXPECT_EQ(codec.CheckLayoutForm(MakeRecord(data, Form::TimeAndData), kTime).form, Form::None);

    // A big-endian device of version 4 stores the checksum low byte first.
    m_descr.m_checksumLayout = CArchiveDescr::kChecksumOfTimeAndDataLast;
    const CArchRecordCodec bigEndian(m_descr, 4, true);
    EXPECT_EQ(bigEndian.CheckLayoutForm(MakeRecord(data, Form::TimeAndData, kTime, true), kTime).form,
              Form::TimeAndData);
    // The same record with the checksum high byte first fails on the big-endian version-4 codec.
    EXPECT_EQ(bigEndian.CheckLayoutForm(MakeRecord(data, Form::TimeAndData, kTime, false), kTime).form, Form::None);
}

// Data are little-endian here. The expected values follow raw / 10^divisor × 10^multiplier: 0x00FA
// = 250, divided by 10 gives 25, and with multiplier -1 gives 2.5. 0xFF9C = -100, divided by 100
// gives -1. Kinds 0 and 7 return the raw value whatever exponents they carry.
TEST_F(CArchRecordCodecTest, ScalingOfKinds1To5)
{
    struct Case {
        const char* name;
        CArchFieldDescr field;
        Bytes data;
        double expected;
    };
    const Case cases[] = {
        {"divisor 1", Field(2, 1, 0), {0xFA, 0x00}, 25.0},
        {"divisor 1, multiplier -1", Field(2, 1, -1), {0xFA, 0x00}, 2.5},
        {"multiplier 2", Field(1, 0, 2), {0x03, 0x00}, 300.0},
        {"negative value scaled", Field(5, 2, 0), {0x9C, 0xFF}, -1.0},
        {"kind 0 is not scaled", Field(0, 3, 3), {0x07, 0x00}, 7.0},
        {"kind 7 is not scaled", Field(7, 1, 0), {0xFA, 0x00}, 250.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_descr.m_fields = {c.field};
        EXPECT_EQ(DecodeValues(c.data), std::vector<double>{c.expected});
    }
}

// Size comes from kind and bits, as in CArchiveDescrTest; kind 3 with 12 bits takes two bytes. The
// interpretation of a kind-8 field comes from its element type, using the codes of
// GetVariableTypeSize: 4 is unsigned, 5 is signed and 6 is float.
TEST_F(CArchRecordCodecTest, SignednessBySizeKindAndVersion)
{
    struct Case {
        const char* name;
        CArchFieldDescr field;
        std::uint8_t protocolVersion;
        bool bigEndian;
        Bytes data;
        double expected;
    };
    // 3.25 is exact in float, so the exact double comparison holds after the conversion.
    const float pi = 3.25f;
    const std::uint32_t piBits = std::bit_cast<std::uint32_t>(pi);
    const Case cases[] = {
        {"1 byte kind 3 unsigned", Field(3), 1, false, {0xFF}, 255.0},
        {"1 byte kind 4 unsigned", Field(4), 1, false, {0x80}, 128.0},
        {"1 byte kind 6 signed", Field(6), 1, false, {0xFF}, -1.0},
        {"2 bytes kind 3 signed below version 4", Field(3, 0, 0, 0, 12), 3, false, {0xFF, 0xFF}, -1.0},
        {"2 bytes kind 3 unsigned on version 4", Field(3, 0, 0, 0, 12), 4, false, {0xFF, 0xFF}, 65535.0},
        {"2 bytes kind 0 signed on version 4", Field(0), 4, false, {0xFE, 0xFF}, -2.0},
        {"4 bytes unsigned", Field(8, 0, 0, 4), 1, false, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {"4 bytes signed", Field(8, 0, 0, 5), 1, false, {0xFE, 0xFF, 0xFF, 0xFF}, -2.0},
        {"4 bytes float",
         Field(8, 0, 0, 6),
         1,
         false,
         {static_cast<std::uint8_t>(piBits), static_cast<std::uint8_t>(piBits >> 8),
          static_cast<std::uint8_t>(piBits >> 16), static_cast<std::uint8_t>(piBits >> 24)},
         3.25},
        {"big-endian version 4, 2 bytes", Field(2, 1, 0), 4, true, {0x00, 0xFA}, 25.0},
        {"big-endian version 4, 4 bytes", Field(8, 0, 0, 5), 4, true, {0xFF, 0xFF, 0xFF, 0xFE}, -2.0},
        {"big-endian flag ignored below version 4", Field(2, 1, 0), 3, true, {0xFA, 0x00}, 25.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_descr.m_fields = {c.field};
        EXPECT_EQ(DecodeValues(c.data, c.protocolVersion, c.bigEndian), std::vector<double>{c.expected});
    }
}

// Raw 0xFC19 (-999) marks a missing value for either kind, and both such fields give no value. Raw
// -998 is scaled: -998 / 10^2 × 10^3 = -9980.
TEST_F(CArchRecordCodecTest, MissingValueMarkerIsTestedBeforeScaling)
{
    // -999 = 0xFC19, -998 = 0xFC1A.
    m_descr.m_fields = {Field(1, 2, 3), Field(1, 2, 3), Field(2, 1, 0)};
    EXPECT_EQ(DecodeValues({0x19, 0xFC, 0x1A, 0xFC, 0x19, 0xFC}), (std::vector<double>{-9980.0}));
    // A value that becomes -999 only by scaling is kept.
    m_descr.m_fields = {Field(2, 1, 0)};
    // Raw 0xD8FA is -9990; dividing by 10 gives -999, which is returned as a value.
    EXPECT_EQ(DecodeValues({0xFA, 0xD8}), std::vector<double>{-999.0});
}

TEST_F(CArchRecordCodecTest, FieldsWithoutValueKeepTheOffsetsOfTheOthers)
{
    // The kind-8 field with element type 9 still takes its four bytes and is listed by its index
    // 0. The size-0 kind-9 field takes no bytes, gives no value and is not listed. So Field(1)
    // reads 0x0005 and Field(6) reads 0xFE as -2.
    m_descr.m_fields = {Field(8, 0, 0, 9), Field(1), Field(9), Field(6)};    // 4 bytes, 2, unsupported, 1
    EXPECT_EQ(DecodeValues({1, 2, 3, 4, 0x05, 0x00, 0xFE}), (std::vector<double>{5.0, -2.0}));
    EXPECT_EQ(m_unsupported, std::vector<std::uint32_t>{0});
}

TEST_F(CArchRecordCodecTest, FieldsBeyondTheRecordGiveNoValue)
{
    // The geometry promises more fields than the device's record holds.
    m_descr.m_fields = {Field(1), Field(8, 0, 0, 4), Field(6)};
    // Field(1) uses bytes 0 and 1. The four-byte field would need bytes 2 to 5 of a four-byte
    // record and gives nothing, and the field after it gives nothing either.
    EXPECT_EQ(DecodeValues({0x05, 0x00, 0x01, 0x02}), std::vector<double>{5.0});
}

// In the time form the fields begin after the two-byte head checksum; in the time-and-data form
// they begin at byte 0. Both forms must yield the same values.
TEST_F(CArchRecordCodecTest, FieldsStartAfterTheHeadChecksumOrAtTheRecordStart)
{
    m_descr.m_fields = {Field(1), Field(1)};
    const CArchRecordCodec codec(m_descr, 2, false);
    const Bytes data = {0x01, 0x00, 0x02, 0x00};
    std::vector<std::uint32_t> unsupported;
    for (const Form form : {Form::Time, Form::TimeAndData}) {
        const auto values = codec.Decode(MakeRecord(data, form), form, unsupported);
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0].value, 1.0);
        EXPECT_EQ(values[1].value, 2.0);
        // Each value points back at its descriptor inside m_descr, not at a copy.
        EXPECT_EQ(values[1].field, &m_descr.m_fields[1]);
    }
    // Form::None decodes nothing, even from a good record.
    EXPECT_TRUE(codec.Decode(MakeRecord(data, Form::Time), Form::None, unsupported).empty());
}

}
