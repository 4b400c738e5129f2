// The slave side's QBus frame codec.
#include "testing/emulator/CEmuFrameCodec.h"

#include "testing/emulator/EmuChecksum.h"

#include <algorithm>

namespace {

// Every frame begins with these three bytes; field reading starts right after them.
constexpr std::size_t kHeader = 3;    // start byte, address, function
constexpr std::size_t kDateTime = 6;

// Multi-byte fields in the device's order.
struct FieldWriter {
    std::vector<std::uint8_t>& out;
    bool bigEndian;

    // Writes the low width bytes of value, most significant first when bigEndian. For example,
    // 0x1234 at width 2 gives 12 34, or 34 12 little-endian.
    void Put(std::uint64_t value, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (bigEndian ? width - 1 - i : i);
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
};

// Reads fields in order from just after the header, moving pos past each. The frame must be as
// long as RequestLength said, since nothing here checks bounds.
struct FieldReader {
    std::span<const std::uint8_t> frame;
    bool bigEndian;
    std::size_t pos = kHeader;

    std::uint64_t Get(std::size_t width)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::uint64_t byte = frame[pos + i];
            value |= byte << (8 * (bigEndian ? width - 1 - i : i));
        }
        pos += width;
        return value;
    }

    std::vector<std::uint8_t> Take(std::size_t count)
    {
        std::vector<std::uint8_t> bytes(frame.begin() + static_cast<std::ptrdiff_t>(pos),
                                        frame.begin() + static_cast<std::ptrdiff_t>(pos + count));
        pos += count;
        return bytes;
    }
};

bool IsMemory(std::uint8_t function)
{
    return CEmuFrameCodec::IsMemoryRead(function) || CEmuFrameCodec::IsMemoryWrite(function);
}

// The checksum covers every byte after the start byte and is appended in the format's kind and
// byte order.
std::vector<std::uint8_t> Finish(std::vector<std::uint8_t> frame, const CEmuFormat& format)
{
    const std::span<const std::uint8_t> covered(frame.data() + 1, frame.size() - 1);
    const std::vector<std::uint8_t> checksum = EmuChecksumBytes(format.checksumKind, format.bigEndian, covered);
    frame.insert(frame.end(), checksum.begin(), checksum.end());
    return frame;
}

} // namespace

bool CEmuFrameCodec::IsMemoryRead(std::uint8_t function)
{
    return function == 0x02 || function == 0x12 || function == 0x42;
}

bool CEmuFrameCodec::IsMemoryWrite(std::uint8_t function)
{
    return function == 0x03 || function == 0x13 || function == 0x43;
}

// Element widths by type code; an unlisted type (7, or 10 and above) is 0 wide, so its data counts
// as no bytes.
std::size_t CEmuFrameCodec::ElementSize(std::uint8_t type)
{
    switch (type) {
    case 0:
    case 1:
        return 1;
    case 2:
    case 3:
        return 2;
    case 4:
    case 5:
    case 6:
        return 4;
    case 8:
        return 6;
    case 9:
        return 8;
    default:
        return 0;
    }
}

// Only 0x02 and 0x03 under protocol version 0 carry a 2-byte address; every other memory function
// uses 4 bytes.
std::size_t CEmuFrameCodec::AddressWidth(std::uint8_t function, const CEmuFormat& format)
{
    return (function == 0x02 || function == 0x03) && format.protocolVersion == 0 ? 2 : 4;
}

// Gives the whole frame length, checksum included, once the bytes that fix it have arrived.
// NeedMore asks for more bytes and Invalid is returned for an unknown function.
CEmuFrameCodec::Length CEmuFrameCodec::RequestLength(std::span<const std::uint8_t> buffer, const CEmuFormat& format,
                                                     std::size_t& length)
{
    if (buffer.size() < kHeader)
        return Length::NeedMore;
    const std::uint8_t function = buffer[2];
    const std::size_t checksum = EmuChecksumLength(format.checksumKind);
    std::size_t payload = 0;
    if (IsMemoryRead(function)) {
        payload = AddressWidth(function, format) + 2;
    } else if (IsMemoryWrite(function) || function == 0x27) {
        // count and type sit right before the data
        const std::size_t countAt = kHeader + (function == 0x27 ? 4 : AddressWidth(function, format));
        if (buffer.size() < countAt + 2)
            return Length::NeedMore;
        // For example, a 0x13 write with a 4-byte address has count at 7; count 3 of type 2 gives
        // payload 4+2+6 = 12, so length is 15 plus the checksum.
        payload = countAt - kHeader + 2 + buffer[countAt] * ElementSize(buffer[countAt + 1]);
    } else {
        switch (function) {
        case 0x20:
        case 0x22:
            payload = 0;
            break;
        case 0x21:
            payload = 1;
            break;
        case 0x23:
            payload = 8;
            break;
        case 0x24:
            // Mode, then day (2) and half seconds (4), then 4 bytes either way.
            payload = 1 + kDateTime + 4;    // two words in mode 2, a record count otherwise
            break;
        case 0x25:
        case 0x26:
            payload = 4;
            break;
        default:
            return Length::Invalid;
        }
    }
    length = kHeader + payload + checksum;
    return Length::Known;
}

bool CEmuFrameCodec::ChecksumMatches(std::span<const std::uint8_t> frame, const CEmuFormat& format)
{
    const std::size_t checksum = EmuChecksumLength(format.checksumKind);
    if (frame.size() < kHeader + checksum)
        return false;
    // Covered bytes exclude the start byte and the trailing checksum, matching Finish.
    const auto covered = frame.subspan(1, frame.size() - 1 - checksum);
    const std::vector<std::uint8_t> expected = EmuChecksumBytes(format.checksumKind, format.bigEndian, covered);
    const auto received = frame.last(checksum);
    // The size check keeps a kind whose bytes differ from its stated length from matching.
    return expected.size() == checksum && std::equal(expected.begin(), expected.end(), received.begin());
}

CEmuFrame CEmuFrameCodec::DecodeRequest(std::span<const std::uint8_t> frame, const CEmuFormat& format)
{
    CEmuFrame request;
    request.address = frame[1];
    request.function = frame[2];
    FieldReader in{frame, format.bigEndian};
    const std::uint8_t function = request.function;
    if (IsMemory(function)) {
        request.memAddress = static_cast<std::uint32_t>(in.Get(AddressWidth(function, format)));
        request.count = static_cast<std::uint8_t>(in.Get(1));
        request.type = static_cast<std::uint8_t>(in.Get(1));
        // Only writes carry data; a read has just address, count and type.
        if (IsMemoryWrite(function))
            request.data = in.Take(request.count * ElementSize(request.type));
        return request;
    }
    switch (function) {
    case 0x21:
        request.data = in.Take(1);
        break;
    case 0x23:
        request.recordNumber = static_cast<std::uint32_t>(in.Get(4));
        request.recordCount = static_cast<std::uint32_t>(in.Get(4));
        break;
    case 0x24:
        request.mode = static_cast<std::uint8_t>(in.Get(1));
        request.day = static_cast<std::uint16_t>(in.Get(2));
        request.halfSeconds = static_cast<std::uint32_t>(in.Get(4));
        // Only mode 2 reads two words; any other mode reads a 4-byte record count.
        if (request.mode == 2) {
            request.wordA = static_cast<std::uint16_t>(in.Get(2));
            request.wordB = static_cast<std::uint16_t>(in.Get(2));
        } else {
            request.recordCount = static_cast<std::uint32_t>(in.Get(4));
        }
        break;
    case 0x25:
    case 0x26:
    case 0x27:
        request.word1 = static_cast<std::uint16_t>(in.Get(2));
        request.word2 = static_cast<std::uint16_t>(in.Get(2));
        if (function == 0x27) {
            request.count = static_cast<std::uint8_t>(in.Get(1));
            request.type = static_cast<std::uint8_t>(in.Get(1));
            request.data = in.Take(request.count * ElementSize(request.type));
        }
        break;
    default:
        break;
    }
    return request;
}

std::vector<std::uint8_t> CEmuFrameCodec::EncodeReply(const CEmuFrame& reply, const CEmuFormat& format)
{
    std::vector<std::uint8_t> frame = {kStart, reply.address, reply.function};
    FieldWriter out{frame, format.bigEndian};
    const std::uint8_t function = reply.function;
    bool withData = true;
    if (IsMemory(function)) {
        out.Put(reply.memAddress, AddressWidth(function, format));
        out.Put(reply.count, 1);
        out.Put(reply.type, 1);
        // A memory-write reply echoes the header fields but carries no data.
        withData = IsMemoryRead(function);
    } else {
        switch (function) {
        case 0x23:
            out.Put(reply.recordNumber, 4);
            out.Put(reply.recordCount, 4);
            break;
        case 0x24:
            out.Put(reply.mode, 1);
            out.Put(reply.day, 2);
            out.Put(reply.halfSeconds, 4);
            if ((reply.mode & 0x02) != 0) {
                out.Put(reply.wordA, 2);
                out.Put(reply.wordB, 2);
            } else {
                out.Put(reply.recordCount, 4);
                // A record count of 0xFFFFFFFF is sent without period and record size.
                if (reply.recordCount != 0xFFFFFFFF) {
                    out.Put(reply.period, 2);
                    out.Put(reply.recordSize, 2);
                }
            }
            break;
        case 0x25:
        case 0x26:
        case 0x27:
            out.Put(reply.word1, 2);
            out.Put(reply.word2, 2);
            // A 0x26 reply with both words 0xFFFF leaves out count and type but still appends
            // data.
            if (function == 0x27 || (function == 0x26 && !(reply.word1 == 0xFFFF && reply.word2 == 0xFFFF))) {
                out.Put(reply.count, 1);
                out.Put(reply.type, 1);
            }
            // 0x27 replies echo words, count and type only; 0x20 to 0x22 and other functions send
            // just the header plus data.
            withData = function != 0x27;
            break;
        default:
            break;
        }
    }
    if (withData)
        frame.insert(frame.end(), reply.data.begin(), reply.data.end());
    return Finish(std::move(frame), format);
}

// A reply of header and checksum alone, with kBadChecksum in the function byte.
std::vector<std::uint8_t> CEmuFrameCodec::EncodeBadChecksumReply(std::uint8_t address, const CEmuFormat& format)
{
    return Finish({kStart, address, kBadChecksum}, format);
}
