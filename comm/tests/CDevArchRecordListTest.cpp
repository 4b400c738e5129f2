// The archive record queue between the download worker and the archive-save worker.
#include "comm/CDevArchRecordList.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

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
    EXPECT_EQ(list.GetCount(), 0u);
}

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
