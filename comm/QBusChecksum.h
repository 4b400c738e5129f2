// The four QBus checksum kinds: CRC-16, CRC-8, XOR-8 and sum-8.
#pragma once

#include <cstdint>
#include <span>

// Each function continues a running value over a run of bytes and returns the new value.
// Start values: 0xFFFF for the CRC-16, 0xFF for the CRC-8, 0 for XOR-8 and sum-8.

// CRC-16/MODBUS (reflected polynomial 0xA001, no final XOR); "123456789" from 0xFFFF gives 0x4B37.
std::uint16_t CalcCRC16(std::uint16_t crc, std::span<const std::uint8_t> bytes);

// CRC-8 of the Dallas/Maxim polynomial (reflected 0x8C) started at 0xFF; "123456789" gives 0x0B.
std::uint8_t CalcCRC8(std::uint8_t crc, std::span<const std::uint8_t> bytes);

// Exclusive-or of the bytes.
std::uint8_t CalcXor8(std::uint8_t value, std::span<const std::uint8_t> bytes);

// Sum of the bytes modulo 256. The byte sent on the line is 0xFF minus the sum.
std::uint8_t CalcSum8(std::uint8_t sum, std::span<const std::uint8_t> bytes);
