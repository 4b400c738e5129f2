// Checksums as an emulated logger computes them, bit by bit.
#include "testing/emulator/EmuChecksum.h"

namespace {

std::uint8_t Crc8(std::span<const std::uint8_t> bytes)
{
    // The CRC-8 register starts all ones and takes each byte least significant bit first, XORing
    // 0x8C whenever a 1 is shifted out.
    std::uint8_t crc = 0xFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : static_cast<std::uint8_t>(crc >> 1);
    }
    return crc;
}

} // namespace

std::uint16_t EmuCrc16(std::span<const std::uint8_t> bytes, std::uint16_t start)
{
    // Each byte is XORed into the low bits and shifted right eight times, XORing 0xA001 whenever a
    // 1 falls out; passing the result back as `start` continues over split data.
    std::uint16_t crc = start;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::size_t EmuChecksumLength(std::uint8_t kind)
{
    // An unknown kind also gives 1 here, though EmuChecksumBytes returns nothing for it.
    return kind == 0 ? 2 : 1;
}

std::vector<std::uint8_t> EmuChecksumBytes(std::uint8_t kind, bool bigEndian, std::span<const std::uint8_t> covered)
{
    switch (kind) {
    case 0: {
        // A little-endian logger sends the CRC's high byte first, a big-endian one its low byte.
        const std::uint16_t crc = EmuCrc16(covered);
        const auto high = static_cast<std::uint8_t>(crc >> 8);
        const auto low = static_cast<std::uint8_t>(crc & 0xFF);
        return bigEndian ? std::vector<std::uint8_t>{low, high} : std::vector<std::uint8_t>{high, low};
    }
    case 1: {
        std::uint8_t value = 0;
        // The XOR of every covered byte; nothing covered gives 0.
        for (const std::uint8_t byte : covered)
            value ^= byte;
        return {value};
    }
    case 2: {
        // The sum is cut to its low byte before the complement: bytes 0x01 and 0x02 give 0xFF -
        // 0x03 = 0xFC.
        unsigned sum = 0;
        for (const std::uint8_t byte : covered)
            sum += byte;
        return {static_cast<std::uint8_t>(0xFF - (sum & 0xFF))};
    }
    case 3:
        return {Crc8(covered)};
    default:
        return {};
    }
}
