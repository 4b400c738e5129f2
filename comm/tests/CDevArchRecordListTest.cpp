// The archive record queue between the download worker and the archive-save worker.
#include "comm/CDevArchRecordList.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Every field is derived from number, so the consumer can rebuild the expected record for
// comparison.
CoDevArchRecord Record(std::uint32_t number)
{
    CoDevArchRecord record;
    record.m_value = number * 0.5;
    record.m_address = number;
    record.m_timestamp.SetDate(static_cast<std::int32_t>(number % 2958000));
    record.m_name = "t" + std::to_string(number % 7);
    record.m_channel = static_cast<std::uint8_t>(number);
    return record;
}

// A single producer pushes a million records while this thread pops them. Order and content must
// be kept exactly. The 10 s wait ends the loop if the producer stalls, so the test fails instead
// of hanging.
TEST(CDevArchRecordListTest, CarriesAMillionValuesAcrossThreadsInOrder)
{
    constexpr std::uint32_t kCount = 1000000;
    CDevArchRecordList list;
    std::thread producer([&list] {
        for (std::uint32_t i = 0; i < kCount; ++i)
            list.PushRecord(Record(i));
    });
    std::uint32_t received = 0;
    std::uint32_t outOfOrder = 0;
    CoDevArchRecord record;
    while (received < kCount && list.WaitPopRecord(record, 10s)) {
        const CoDevArchRecord expected = Record(received);
        if (record.m_address != received || record.m_value != expected.m_value || record.m_name != expected.m_name
            || record.m_channel != expected.m_channel || record.GetTimestamp() != expected.m_timestamp)
            ++outOfOrder;
        ++received;
    }
    producer.join();
    EXPECT_EQ(received, kCount);
    EXPECT_EQ(outOfOrder, 0u);
    // Every pushed record was taken, so the list is empty.
    EXPECT_EQ(list.GetCount(), 0u);
}

// The values of one archive record come out together while the producer goes on appending, so a consumer
// never holds part of a record; a record partly taken value by value gives the rest of it.
TEST(CDevArchRecordListTest, AWholeRecordIsTakenWholeWhileTheProducerAppends)
{
    constexpr std::uint32_t kRecords = 100000;
    constexpr std::uint32_t kFields = 4;
    CDevArchRecordList list;
    std::thread producer([&list] {
        for (std::uint32_t i = 0; i < kRecords; ++i) {
            std::vector<CoDevArchRecord> values;
            for (std::uint32_t field = 0; field < kFields; ++field)
                values.push_back(Record(i * kFields + field));
            list.PushWholeRecord(std::move(values));
        }
    });
    std::uint32_t received = 0;
    std::uint32_t broken = 0;
    std::vector<CoDevArchRecord> values;
    // Each pop must give exactly four values with consecutive addresses from one PushWholeRecord
    // call.
    while (received < kRecords && list.WaitPopWholeRecord(values, 10s)) {
        bool whole = values.size() == kFields;
        for (std::uint32_t field = 0; whole && field < kFields; ++field)
            whole = values[field].m_address == received * kFields + field;
        broken += whole ? 0 : 1;
        ++received;
    }
    producer.join();
    EXPECT_EQ(received, kRecords);
    EXPECT_EQ(broken, 0u);

    // The empty whole record adds nothing to the count. The single PushRecord counts as a whole
    // record of its own, which gives 2.
    list.PushWholeRecord({Record(1), Record(2), Record(3)});
    list.PushWholeRecord({});
    list.PushRecord(Record(4));
    EXPECT_EQ(list.GetWholeRecordCount(), 2u);
    CoDevArchRecord first;
    // Taking one value out of a whole record leaves it counted, and the next PopWholeRecord yields
    // only its remaining values 2 and 3.
    ASSERT_TRUE(list.PopRecord(first));
    EXPECT_EQ(list.GetWholeRecordCount(), 2u);
    ASSERT_TRUE(list.PopWholeRecord(values));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].m_address, 2u);
    EXPECT_EQ(values[1].m_address, 3u);
    ASSERT_TRUE(list.PopWholeRecord(values));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].m_address, 4u);
    // With nothing left, PopWholeRecord returns false and leaves the vector as it was.
    EXPECT_FALSE(list.PopWholeRecord(values));
    EXPECT_EQ(values[0].m_address, 4u);
    EXPECT_EQ(list.GetWholeRecordCount(), 0u);
}

// Pops from an empty list return false, with or without waiting, and leave the target record
// untouched.
TEST(CDevArchRecordListTest, EmptyListGivesNothingAndKeepsTheTarget)
{
    CDevArchRecordList list;
    CoDevArchRecord record = Record(5);
    EXPECT_FALSE(list.PopRecord(record));
    EXPECT_FALSE(list.WaitPopRecord(record, 1ms));
    EXPECT_EQ(record.m_address, 5u);

    list.PushRecord(Record(1));
    list.PushRecord(Record(2));
    EXPECT_EQ(list.GetCount(), 2u);
    ASSERT_TRUE(list.PopRecord(record));
    EXPECT_EQ(record.m_address, 1u);
    EXPECT_EQ(list.GetCount(), 1u);
}

// The consumer blocks in WaitPopRecord until the push wakes it; the 60 s limit only bounds a
// failure.
TEST(CDevArchRecordListTest, WaitingConsumerWakesOnPush)
{
    CDevArchRecordList list;
    CoDevArchRecord record;
    std::thread consumer([&] { EXPECT_TRUE(list.WaitPopRecord(record, 60s)); });
    list.PushRecord(Record(42));
    consumer.join();
    EXPECT_EQ(record.m_address, 42u);
}

}
