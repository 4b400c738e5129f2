// The four QBus checksum kinds, table-driven.
#include "comm/QBusChecksum.h"

#include <array>

namespace {

// Reflected CRC-16 step for one byte value: shift right eight times, XORing 0xA001 whenever the
// bit shifted out is 1. Index 0 gives 0.
constexpr std::uint16_t ReflectedCrc16Entry(std::uint8_t index)
{
    std::uint16_t value = index;
    for (int bit = 0; bit < 8; ++bit)
        value = (value & 1) != 0 ? static_cast<std::uint16_t>((value >> 1) ^ 0xA001) : static_cast<std::uint16_t>(value >> 1);
    return value;
}

// The usual 256-entry reflected table split into its low and high bytes.
constexpr std::array<std::uint8_t, 256> MakeCrc16Table(bool highByte)
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const std::uint16_t entry = ReflectedCrc16Entry(static_cast<std::uint8_t>(i));
        // Each entry is stored as two bytes so that CalcCRC16 can update its low and high bytes
        // separately.
        table[i] = static_cast<std::uint8_t>(highByte ? entry >> 8 : entry & 0xFF);
    }
    return table;
}

// The same bitwise construction as the CRC-16 entries, with the 8-bit reflected polynomial 0x8C.
constexpr std::array<std::uint8_t, 256> MakeCrc8Table()
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        std::uint8_t value = static_cast<std::uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? static_cast<std::uint8_t>((value >> 1) ^ 0x8C) : static_cast<std::uint8_t>(value >> 1);
        table[i] = value;
    }
    return table;
}

// All three tables are built at compile time by the constexpr makers.
constexpr auto kCrc16Low = MakeCrc16Table(false);
constexpr auto kCrc16High = MakeCrc16Table(true);
constexpr auto kCrc8 = MakeCrc8Table();

} // namespace

// The CRC is kept as separate low and high bytes. For each input byte, index = low XOR byte, the
// new low byte is the old high byte XOR the low half of the table entry, and the new high byte is
// the high half. This matches crc = (crc >> 8) ^ T[(crc ^ byte) & 0xFF] without 16-bit shifts. An
// empty span returns crc unchanged.
std::uint16_t CalcCRC16(std::uint16_t crc, std::span<const std::uint8_t> bytes)
{
    std::uint8_t high = static_cast<std::uint8_t>(crc >> 8);
    std::uint8_t low = static_cast<std::uint8_t>(crc & 0xFF);
    for (const std::uint8_t byte : bytes) {
        const std::uint8_t index = low ^ byte;
        low = high ^ kCrc16Low[index];
        high = kCrc16High[index];
    }
    return static_cast<std::uint16_t>((high << 8) | low);
}

std::uint8_t CalcCRC8(std::uint8_t crc, std::span<const std::uint8_t> bytes)
{
    // One lookup per byte: the running value XOR the byte picks the next value.
    for (const std::uint8_t byte : bytes)
        crc = kCrc8[crc ^ byte];
    return crc;
}

std::uint8_t CalcXor8(std::uint8_t value, std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t byte : bytes)
        value ^= byte;
    return value;
}

std::uint8_t CalcSum8(std::uint8_t sum, std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t byte : bytes)
        sum = static_cast<std::uint8_t>(sum + byte);
    return sum;
}
