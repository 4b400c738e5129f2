// The identity block as the emulator lays it into EEPROM.
#include "testing/emulator/EmuIdentityBlock.h"

#include "comm/QBusChecksum.h"

#include <gtest/gtest.h>

#include <span>

TEST(EmuIdentityBlockTest, SerialNumberPaddedAndCrcHighByteFirst)
{
    // Serials of 7, 14, 16 and 0 characters: the first 14 bytes hold the serial cut at 14 and
    // padded with zeros.
    for (const std::string serial : {"SN-0042", "12345678901234", "1234567890123456", ""}) {
        SCOPED_TRACE(serial);
        const auto block = EmuIdentityBlock(serial);
        const std::string stored(reinterpret_cast<const char*>(block.data()), serial.size() < 14 ? serial.size() : 14);
        EXPECT_EQ(stored, serial.substr(0, 14));
        for (std::size_t i = serial.size(); i < 14; ++i)
            EXPECT_EQ(block[i], 0) << i;
        // The last two bytes are a CRC-16 from seed 0xFFFF over those 14 bytes, high byte first.
        const std::uint16_t crc = CalcCRC16(0xFFFF, std::span<const std::uint8_t>(block.data(), 14));
        EXPECT_EQ(block[14], crc >> 8);
        EXPECT_EQ(block[15], crc & 0xFF);
    }
}

TEST(EmuIdentityBlockTest, WrittenIntoEepromWithGoodOrBrokenCrc)
{
    CEmuIdentity identity;
    CEmuLogger device(1, identity, 0);
    // Both blocks go into memory area 0x12 at their two addresses; false makes the second block's
    // checksum not match its first 14 bytes.
    WriteEmuIdentityBlock(device, kEmuKX5IdentityBlockAddress, "KX-1");
    WriteEmuIdentityBlock(device, kEmuIdentityBlockAddress, "KX-2", false);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(device.Memory(0x12).Read(kEmuKX5IdentityBlockAddress, 16, bytes));
    const auto good = EmuIdentityBlock("KX-1");
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(good.begin(), good.end()));
    ASSERT_TRUE(device.Memory(0x12).Read(kEmuIdentityBlockAddress, 16, bytes));
    const std::uint16_t crc = CalcCRC16(0xFFFF, std::span<const std::uint8_t>(bytes.data(), 14));
    EXPECT_NE((bytes[14] << 8) | bytes[15], crc);
}
