// The 16-byte identity block that loggers keep in EEPROM: the serial number and its CRC-16.
#pragma once

#include "testing/emulator/CEmuLogger.h"

#include <array>
#include <cstdint>
#include <string>

// Where the block lies in the EEPROM area (functions 0x12/0x13): 32, or 288 on a KX5 logger.
inline constexpr std::uint32_t kEmuIdentityBlockAddress = 32;
inline constexpr std::uint32_t kEmuKX5IdentityBlockAddress = 288;

// Bytes 0-13 the serial number (code page 1251, cut to 14 bytes, zero-padded), bytes 14 and 15 the
// CRC-16/MODBUS of bytes 0-13, high byte first.
std::array<std::uint8_t, 16> EmuIdentityBlock(const std::string& serialNumber);

// Writes the block into the device's EEPROM at `address`; with `goodCrc` false the CRC's low byte is inverted,
// so the block no longer checks.
void WriteEmuIdentityBlock(CEmuLogger& device, std::uint32_t address, const std::string& serialNumber,
                           bool goodCrc = true);
