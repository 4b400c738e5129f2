/*
 * Builds the identity block and writes it into a device's 0x12 memory area: EmuIdentityBlock
 * computes the 16 bytes, and WriteEmuIdentityBlock places them, spoiling the CRC on request.
 */
#include "testing/emulator/EmuIdentityBlock.h"

#include "testing/emulator/EmuChecksum.h"

#include <algorithm>
#include <span>

std::array<std::uint8_t, 16> EmuIdentityBlock(const std::string& serialNumber)
{
    std::array<std::uint8_t, 16> block{};
    // A longer serial number is cut; a shorter one leaves zero bytes up to byte 13.
    std::copy_n(serialNumber.begin(), std::min<std::size_t>(serialNumber.size(), 14), block.begin());
    // The CRC covers all 14 bytes, zero padding included.
    const std::uint16_t crc = EmuCrc16(std::span<const std::uint8_t>(block.data(), 14));
    block[14] = static_cast<std::uint8_t>(crc >> 8);
    block[15] = static_cast<std::uint8_t>(crc & 0xFF);
    return block;
}

void WriteEmuIdentityBlock(CEmuLogger& device, std::uint32_t address, const std::string& serialNumber, bool goodCrc)
{
    std::array<std::uint8_t, 16> block = EmuIdentityBlock(serialNumber);
    if (!goodCrc)
        block[15] ^= 0xFF;
    // Whether the write fitted the area is not checked.
    device.Memory(0x12).Write(address, block);
}
