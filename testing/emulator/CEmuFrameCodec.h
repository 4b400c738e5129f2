// The slave side's QBus frame codec: splits and decodes requests, encodes replies.
#pragma once

#include "testing/emulator/CEmuFrame.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// How one device shapes its frames.
struct CEmuFormat {
    std::uint8_t checksumKind = 0;    // 0 CRC-16, 1 XOR-8, 2 sum-8, 3 CRC-8
    bool bigEndian = false;
    std::uint8_t protocolVersion = 0;    // 0: 2-byte addresses in functions 0x02 and 0x03
};

// Stateless; written from the frame layout alone, apart from the master's builder and parser.
class CEmuFrameCodec
{
public:
    static constexpr std::uint8_t kStart = 0x50;
    static constexpr std::uint8_t kBadChecksum = 0xF0;

    enum class Length { NeedMore, Known, Invalid };

    // Length of the request frame at the front of buffer (buffer[0] is the start byte), known as
    // soon as the bytes that fix it have arrived. Invalid for a function code no request carries.
    static Length RequestLength(std::span<const std::uint8_t> buffer, const CEmuFormat& format, std::size_t& length);

    // True when the last checksum bytes of frame are right for the rest of it.
    static bool ChecksumMatches(std::span<const std::uint8_t> frame, const CEmuFormat& format);

    // Decodes a whole request frame whose length RequestLength gave.
    static CEmuFrame DecodeRequest(std::span<const std::uint8_t> frame, const CEmuFormat& format);

    // The whole reply frame for a reply's fields; the data must have the length its counts give.
    static std::vector<std::uint8_t> EncodeReply(const CEmuFrame& reply, const CEmuFormat& format);

    // The reply that says a request arrived with a wrong checksum.
    static std::vector<std::uint8_t> EncodeBadChecksumReply(std::uint8_t address, const CEmuFormat& format);

    // Byte size of one element of a type code; 0 for an invalid code.
    static std::size_t ElementSize(std::uint8_t type);

    // Width of the memory address of a memory function for the format.
    static std::size_t AddressWidth(std::uint8_t function, const CEmuFormat& format);

    static bool IsMemoryRead(std::uint8_t function);
    static bool IsMemoryWrite(std::uint8_t function);
};
