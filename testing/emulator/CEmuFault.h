// A fault the emulator puts into one reply.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct CEmuFault {
    bool silence = false;               // the reply is not sent at all
    bool corruptChecksum = false;       // the reply's last checksum byte is inverted
    std::vector<std::uint8_t> leadingBytes;    // sent before the reply: stray bytes, idle zeros

    static CEmuFault Silence()
    {
        CEmuFault fault;
        fault.silence = true;
        return fault;
    }
    static CEmuFault CorruptChecksum()
    {
        CEmuFault fault;
        fault.corruptChecksum = true;
        return fault;
    }
    static CEmuFault Leading(std::vector<std::uint8_t> bytes)
    {
        CEmuFault fault;
        fault.leadingBytes = std::move(bytes);
        return fault;
    }
};
