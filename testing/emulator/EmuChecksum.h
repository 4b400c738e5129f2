// Checksums as an emulated logger computes them, bit by bit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The checksum bytes that end a frame over the covered bytes (address, function, payload), in the
// order the device puts them on the line: kind 0 CRC-16 (2 bytes), 1 XOR-8, 2 sum-8 complement,
// 3 CRC-8. Empty for an unknown kind.
std::vector<std::uint8_t> EmuChecksumBytes(std::uint8_t kind, bool bigEndian, std::span<const std::uint8_t> covered);

// The CRC-16 register over the bytes, continued from `start` (0xFFFF begins a new one).
std::uint16_t EmuCrc16(std::span<const std::uint8_t> bytes, std::uint16_t start = 0xFFFF);

// Number of checksum bytes of a kind: 2 for CRC-16, 1 for the others.
std::size_t EmuChecksumLength(std::uint8_t kind);
