// The bus master's check of raw archive records and the values they put into the record list.
#include "comm/CoQBus.h"

#include "comm/CDevArchRecordList.h"
#include "comm/CDevMap.h"
#include "comm/tests/ArchRecordTestSupport.h"
#include "foundation/ModulePath.h"
#include "testing/qbusstack/CEmulatedBusStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using arch_test::ChecksumAt;

// The bus address whose device entry SetDevice fills in; every record check in these tests passes
// it.
constexpr std::uint8_t kAddress = 5;
constexpr std::uint16_t kPeriod = 120;
const FBC::Timestamp kStart(2026, 12, 12, 11, 20, 0, 0);

CArchFieldDescr Field(std::int8_t kind, std::uint8_t elementType, std::uint32_t address, std::uint16_t index = 0xFFFF,
                      std::uint8_t channel = 0)
{
    CArchFieldDescr field;
    field.m_kind = kind;
    field.m_elementType = elementType;
    field.m_address = address;
    field.m_index = index;
    field.m_channel = channel;
    return field;
}

// Later(2) adds 2 * 120 * 5000 = 1,200,000 to kStart, which gives the time the test records carry
// for archive period 2.
FBC::Timestamp Later(int periods)
{
    FBC::Timestamp time = kStart;
    time.Add(std::int64_t{periods} * kPeriod * 5000);
    return time;
}

// PopRecord is called until it returns false, so the list is left empty. The case loop reuses one
// list, so this keeps values of one case out of the next.
std::vector<CoDevArchRecord> Drain(CDevArchRecordList& list)
{
    std::vector<CoDevArchRecord> values;
    CoDevArchRecord value;
    while (list.PopRecord(value))
        values.push_back(value);
    return values;
}

class CoQBusArchRecordsTest : public ::testing::Test
{
protected:
    // Loads the device map into the bus and gives it a 10-byte record layout with three fields.
    // Each value the checks produce is named through this map.
    CoQBusArchRecordsTest()
    {
        stack.UseDevMapLibrary();
        m_map = std::make_unique<CDevMap>("", "");
        m_map->LoadDm2(GetProgramFolder() + L"DevMaps/KT-100_1.02.dm2");
        stack.bus.SetCurrentDevMap(m_map.get());
        CArchiveDescr& descr = stack.bus.GetArchDescr();
        descr.m_period = kPeriod;
        // Temperature[1] (signed 16-bit, from 0x1A00), SerialNumber (unsigned 32-bit), a field of no variable.
        descr.m_fields = {Field(2, 3, 0x1A02, 3, 6), Field(8, 4, 0x100, 0, 2), Field(1, 3, 0x5000, 77, 4)};
        descr.m_recordSize = 10;
    }

    void SetDevice(std::uint8_t protocolVersion, bool bigEndian = false)
    {
        CQBusDeviceEntry& device = stack.bus.GetDevice(kAddress);
        device.protocolVersion = protocolVersion;
        device.bigEndian = bigEndian;
    }

    // Eight data bytes whose first byte varies per record. Read little-endian, Fields(0xFA) gives
    // 250, 0x04030201 and 7 for the three fields.
    static Bytes Fields(std::uint8_t first) { return {first, 0x00, 0x01, 0x02, 0x03, 0x04, 0x07, 0x00}; }

    // Joins the records end to end into the single buffer that CheckArchRecordsV3 takes.
    Bytes Records(const std::vector<Bytes>& records)
    {
        Bytes all;
        for (const Bytes& record : records)
            all.insert(all.end(), record.begin(), record.end());
        return all;
    }

    CEmulatedBusStack stack;
    std::unique_ptr<CDevMap> m_map;
    CDevArchRecordList list;
};

// The return value counts the leading bad records plus each good one, up to the first record that
// fails after a good one. For "first bad" that is 1 + 2 = 3. For "second bad" it is 1, so the
// third record is never decoded.
TEST_F(CoQBusArchRecordsTest, BadRecordsCountOnlyBeforeTheFirstGoodOne)
{
    SetDevice(2);
    const Bytes bad(10, 0x5A);
    struct Case {
        const char* name;
        std::vector<Bytes> records;
        std::uint32_t processed;
        std::vector<int> decodedPeriods;
    };
    const Case cases[] = {
        {"first bad",
         {bad, arch_test::MakeRecord(Fields(1), ChecksumAt::Start, Later(1), kPeriod),
          arch_test::MakeRecord(Fields(2), ChecksumAt::End, Later(2), kPeriod)},
         3,
         {1, 2}},
        {"second bad",
         {arch_test::MakeRecord(Fields(1), ChecksumAt::End, Later(0), kPeriod), bad,
          arch_test::MakeRecord(Fields(2), ChecksumAt::Start, Later(2), kPeriod)},
         1,
         {0}},
        {"all bad", {bad, bad}, 2, {}},
        {"right checksum for the wrong time",
         {arch_test::MakeRecord(Fields(1), ChecksumAt::Start, Later(0), kPeriod),
          arch_test::MakeRecord(Fields(2), ChecksumAt::Start, Later(5), kPeriod)},
         1,
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stack.bus.CheckArchRecordsV3(kAddress, Records(c.records), 100, kStart, list), c.processed);
        std::vector<int> periods;
        for (const CoDevArchRecord& value : Drain(list)) {
            // A record yields one value per field. The check on periods.back() keeps each decoded
            // period once, in order.
            for (int period = 0; period < 5; ++period) {
                if (value.GetTimestamp() == Later(period) && (periods.empty() || periods.back() != period))
                    periods.push_back(period);
            }
        }
        EXPECT_EQ(periods, c.decodedPeriods);
    }
    // Four cases give four matches of the line that carries the record number and start time
    // passed in.
    EXPECT_EQ(stack.CountOwn(L"  * recNo: 100 [12.12.2026 11:20:00]."), 4u);
    // The CHS(time) errors are 1 for "first bad", 1 for "second bad", 2 for "all bad" and 1 for
    // "wrong time": 5 in all.
    EXPECT_EQ(stack.CountOwn(L". ERROR. CHS(time): "), 5u);
}

TEST_F(CoQBusArchRecordsTest, ValuesOfVersions0To3AreNamedByAddress)
{
    SetDevice(1);
    const Bytes record = arch_test::MakeRecord(Fields(0xFA), ChecksumAt::Start, kStart, kPeriod);
    // Device version 1 decodes through the V3 check, little-endian.
    ASSERT_EQ(stack.bus.CheckArchRecordsV3(kAddress, record, 7, kStart, list), 1u);
    const std::vector<CoDevArchRecord> values = Drain(list);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].m_value, 250.0);
    EXPECT_EQ(values[0].m_name, "Temperature");
    // The channel is 1, not the field's channel 6. The address is the field's 0x1A02, so below
    // version 4 the value is named by its address.
    EXPECT_EQ(values[0].m_channel, 1);
    EXPECT_EQ(values[0].m_address, 0x1A02u);
    EXPECT_EQ(values[1].m_value, 0x04030201);
    EXPECT_EQ(values[1].m_name, "SerialNumber");
    EXPECT_EQ(values[1].m_channel, 0);
    EXPECT_EQ(values[2].m_value, 7.0);
    EXPECT_EQ(values[2].m_name, "");
    EXPECT_EQ(values[2].m_channel, 0);
    EXPECT_EQ(values[2].m_address, 0x5000u);
    EXPECT_EQ(values[2].GetTimestamp(), kStart);
}

TEST_F(CoQBusArchRecordsTest, ValuesOfVersion4AreNamedByIndexInTheDevicesByteOrder)
{
    // This device is big-endian, so the same values are laid out high byte first: 00 FA gives 250
    // and 01 02 03 04 gives 0x01020304.
    SetDevice(4, true);
    stack.bus.GetArchDescr().m_checksumLayout = CArchiveDescr::kChecksumOfTimeAndDataLast;
    const Bytes fields{0x00, 0xFA, 0x01, 0x02, 0x03, 0x04, 0x00, 0x07};
    const Bytes record = arch_test::MakeRecord(fields, ChecksumAt::End, kStart, kPeriod, true);
    ASSERT_TRUE(stack.bus.CheckArchRecordV4(kAddress, record, kStart, list));
    const std::vector<CoDevArchRecord> values = Drain(list);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].m_value, 250.0);
    EXPECT_EQ(values[0].m_name, "Temperature");
    EXPECT_EQ(values[0].m_channel, 6);
    // On version 4 the address is the field's index 3 and the channel is the field's own 6, unlike
    // the version 1 case.
    EXPECT_EQ(values[0].m_address, 3u);
    EXPECT_EQ(values[1].m_value, 0x01020304);
    EXPECT_EQ(values[1].m_name, "SerialNumber");
    EXPECT_EQ(values[1].m_channel, 2);
    EXPECT_EQ(values[2].m_name, "");
    EXPECT_EQ(values[2].m_channel, 0);
    EXPECT_EQ(values[2].m_address, 77u);

    // The other form, or the checksum in the other byte order, is a bad record.
    EXPECT_FALSE(stack.bus.CheckArchRecordV4(kAddress, arch_test::MakeRecord(fields, ChecksumAt::Start, kStart, kPeriod, true),
                                             kStart, list));
    EXPECT_FALSE(stack.bus.CheckArchRecordV4(kAddress, arch_test::MakeRecord(fields, ChecksumAt::End, kStart, kPeriod, false),
                                             kStart, list));
    // Neither rejected record adds a value, and Drain already emptied the list after the good one.
    EXPECT_EQ(list.GetCount(), 0u);
    // Only the accepted record logs the OK line with the time+data checksum.
    EXPECT_EQ(stack.CountOwn(L"  * record [12.12.2026 11:20:00]. OK. CHS(time+data): "), 1u);
}

TEST_F(CoQBusArchRecordsTest, UnsupportedFieldIsLoggedAndTheOthersDecoded)
{
    SetDevice(2);
    CArchiveDescr& descr = stack.bus.GetArchDescr();
    // A kind-12 field of element type 0 goes in as the second field. Its size 0 is what the logged
    // message reports.
    descr.m_fields.insert(descr.m_fields.begin() + 1, Field(12, 0, 0x300));
    const Bytes record = arch_test::MakeRecord(Fields(3), ChecksumAt::Start, kStart, kPeriod);
    ASSERT_EQ(stack.bus.CheckArchRecordsV3(kAddress, record, 0, kStart, list), 1u);
    // The unsupported field yields no value, while the other three fields are still decoded.
    EXPECT_EQ(Drain(list).size(), 3u);
    const std::wstring message = L"Unsupported fiels size - 0 - was found while reading archive from the device";
    EXPECT_EQ(stack.CountOwn(message), 1u);
    // The message is counted once in each of the two logs the stack keeps.
    EXPECT_EQ(stack.CountShared(message), 1u);
}

}
