// One QBus frame as the emulator sees it: header fields in host order, data bytes as on the line.
#pragma once

#include <cstdint>
#include <vector>

// Decoded request or reply to encode. Which fields count depends on the function code:
// memory access: memAddress, count, type, data (written or read bytes);
// 0x20 / 0x21 / 0x22: data (identity record, new address, geometry);
// 0x23: recordNumber, recordCount, data;
// 0x24: mode, day, halfSeconds, then wordA, wordB (mode bit 1) or recordCount, period, recordSize;
// 0x25 to 0x27: word1, word2, count, type, data.
// Data travels in the device's order: the emulator converts nothing inside it.
struct CEmuFrame {
    std::uint8_t address = 0;
    std::uint8_t function = 0;
    std::uint32_t memAddress = 0;
    std::uint8_t count = 0;
    std::uint8_t type = 0;
    std::uint32_t recordNumber = 0;
    std::uint32_t recordCount = 0;
    std::uint8_t mode = 0;
    std::uint16_t day = 0;
    std::uint32_t halfSeconds = 0;
    std::uint16_t wordA = 0;
    std::uint16_t wordB = 0;
    std::uint16_t period = 0;
    std::uint16_t recordSize = 0;
    std::uint16_t word1 = 0;
    std::uint16_t word2 = 0;
    std::vector<std::uint8_t> data;
};
