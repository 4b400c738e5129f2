// The identity record of an emulated logger.
#include "testing/emulator/CEmuIdentity.h"

#include <algorithm>

// The record starts all zero, so every byte no field fills stays 0, including byte 20 when the
// information byte is sent.
std::array<std::uint8_t, 32> CEmuIdentity::Record() const
{
    std::array<std::uint8_t, 32> record{};
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 20), record.begin());
    std::size_t versionAt = 20;
    if (withInfoByte) {
        // Bits 0-5 hold the protocol version, 0x40 marks big-endian and 0x80 a virtual device, so
        // version 4 and big-endian give 0x44.
        record[21] = static_cast<std::uint8_t>((protocolVersion & 0x3F) | (bigEndian ? 0x40 : 0) | (virtualDevice ? 0x80 : 0));
        versionAt = 22;
    }
    std::copy_n(version.begin(), std::min(version.size(), record.size() - versionAt), record.begin() + static_cast<std::ptrdiff_t>(versionAt));
    return record;
}
