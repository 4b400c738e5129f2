// What an emulated logger says about itself when identified.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The fields of the 32-byte identity record of function 0x20.
struct CEmuIdentity {
    std::string name = "EMULOGGER";    // at most 20 bytes are sent
    std::string version = "1.00";      // at most 10 bytes (12 without an information byte)
    std::uint8_t protocolVersion = 0;    // 0..63
    bool bigEndian = false;
    bool virtualDevice = false;
    bool withInfoByte = true;    // false: the version starts at byte 20 and no flags are sent

    // Name in bytes 0-19, then 0x00 and the information byte, then the version, zero-padded.
    std::array<std::uint8_t, 32> Record() const;
};
