// Known vectors of the four QBus checksum kinds.
#include "comm/QBusChecksum.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(QBusChecksumTest, CrcCheckValues)
{
    EXPECT_EQ(CalcCRC16(0xFFFF, Bytes("123456789")), 0x4B37);
    EXPECT_EQ(CalcCRC8(0xFF, Bytes("123456789")), 0x0B);
    const std::vector<std::uint8_t> identify = {0x05, 0x20};
    EXPECT_EQ(CalcCRC16(0xFFFF, identify), 0x3803);
}

TEST(QBusChecksumTest, RunningValueContinuesAcrossCalls)
{
    const auto all = Bytes("123456789");
    EXPECT_EQ(CalcCRC16(CalcCRC16(0xFFFF, all.first(4)), all.subspan(4)), 0x4B37);
    EXPECT_EQ(CalcCRC8(CalcCRC8(0xFF, all.first(1)), all.subspan(1)), 0x0B);
    EXPECT_EQ(CalcSum8(CalcSum8(0, all.first(5)), all.subspan(5)), CalcSum8(0, all));
}

TEST(QBusChecksumTest, XorAndSumOfKnownBytes)
{
    const std::vector<std::uint8_t> bytes = {0x05, 0x20};
    EXPECT_EQ(CalcXor8(0, bytes), 0x25);
    // The line carries the complement of the sum: covered bytes adding up to 0x25 end with 0xDA.
    EXPECT_EQ(0xFF - CalcSum8(0, bytes), 0xDA);
    const std::vector<std::uint8_t> wraps = {0xF0, 0x20};
    EXPECT_EQ(CalcSum8(0, wraps), 0x10);
    EXPECT_EQ(CalcXor8(0x5A, {}), 0x5A);
}

} // namespace
