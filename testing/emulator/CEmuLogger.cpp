// One emulated logger on the slave side of QBus.
#include "testing/emulator/CEmuLogger.h"

#include <cstdio>

namespace {

// Prints at least two uppercase hex digits after 0x, so 0x2A gives "0x2A" and 0x1C0 gives "0x1C0".
std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

} // namespace

// Big-endian and the protocol version only count when the identity sends its information byte; the
// version is cut to the 6 bits that byte carries, else 0.
CEmuLogger::CEmuLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind)
    : m_address(address)
    , m_format{checksumKind, identity.withInfoByte && identity.bigEndian,
               static_cast<std::uint8_t>(identity.withInfoByte ? identity.protocolVersion & 0x3F : 0)}
{
    const auto record = identity.Record();
    m_identityRecord.assign(record.begin(), record.end());
}

CEmuMemory& CEmuLogger::Memory(std::uint8_t function)
{
    // Selects by the high nibble: 0x1x gives area 12, 0x4x gives area 42, and every other code,
    // 0x02 and 0x03 included, gives area 02.
    switch (function & 0xF0) {
    case 0x10:
        return m_memory12;
    case 0x40:
        return m_memory42;
    default:
        return m_memory02;
    }
}

CEmuLogger::Outcome CEmuLogger::Receive(std::uint8_t byte, std::vector<std::uint8_t>& reply, std::uint8_t& address)
{
    // While no frame is open, any byte other than the start byte is dropped, so the receiver
    // resynchronises on the next start byte.
    if (m_buffer.empty() && byte != CEmuFrameCodec::kStart)
        return Outcome::Pending;
    m_buffer.push_back(byte);

    std::size_t length = 0;
    switch (CEmuFrameCodec::RequestLength(m_buffer, m_format, length)) {
    case CEmuFrameCodec::Length::NeedMore:
        return Outcome::Pending;
    case CEmuFrameCodec::Length::Invalid:
        NoteUnexpected("address " + std::to_string(m_buffer[1]) + ": function " + Hex(m_buffer[2]) +
                       " is no request; frame dropped");
        // The whole partial frame is dropped; the next frame must begin with a fresh start byte.
        m_buffer.clear();
        return Outcome::Pending;
    case CEmuFrameCodec::Length::Known:
        // The length can be known before every byte has come, so the frame waits until the buffer
        // reaches it.
        if (m_buffer.size() < length)
            return Outcome::Pending;
        break;
    }

    const std::vector<std::uint8_t> frame = std::move(m_buffer);
    // A moved-from vector is left in an unspecified state, so it is cleared to start the next
    // frame empty.
    m_buffer.clear();
    address = frame[1];
    const bool identify = frame[2] == 0x20;
    // A broadcast is taken only for identification; a broadcast with any other function counts as
    // Foreign.
    if (address != m_address && !(address == kBroadcast && identify))
        return Outcome::Foreign;

    // The checksum is only checked for frames this device accepts. A bad one is counted and gets
    // the 0xF0 reply, and the request is not recorded.
    if (!CEmuFrameCodec::ChecksumMatches(frame, m_format)) {
        ++m_badChecksums;
        reply = CEmuFrameCodec::EncodeBadChecksumReply(m_address, m_format);
        return Outcome::Answered;
    }
    const CEmuFrame request = CEmuFrameCodec::DecodeRequest(frame, m_format);
    m_requests.push_back(request);
    const std::vector<CEmuFrame> packets = AnswerPackets(request);
    if (packets.empty())
        return Outcome::Silent;
    // The caller's vector may still hold bytes, so it is emptied before the packets are appended
    // back to back.
    reply.clear();
    for (const CEmuFrame& packet : packets) {
        const std::vector<std::uint8_t> bytes = CEmuFrameCodec::EncodeReply(packet, m_format);
        reply.insert(reply.end(), bytes.begin(), bytes.end());
    }
    return Outcome::Answered;
}

std::vector<CEmuFrame> CEmuLogger::Serve(const CEmuFrame& request)
{
    // Serve skips framing, the address check and the checksum; the request is still recorded like
    // one from the line.
    m_requests.push_back(request);
    return AnswerPackets(request);
}

std::vector<CEmuFrame> CEmuLogger::AnswerPackets(const CEmuFrame& request)
{
    std::optional<CEmuFrame> answer = Answer(request);
    if (!answer)
        return {};
    return {std::move(*answer)};
}

std::optional<CEmuFrame> CEmuLogger::Answer(const CEmuFrame& request)
{
    // Unless a case changes it, the reply carries this device's address and the request's function
    // code.
    CEmuFrame reply;
    reply.address = m_address;
    reply.function = request.function;
    switch (request.function) {
    case 0x20:
        reply.data = m_identityRecord;
        return reply;
    case 0x21: {
        // An empty data field makes at() throw std::out_of_range. Values 0 and 247-255 are refused
        // and the device stays silent.
        const std::uint8_t newAddress = request.data.at(0);
        if (newAddress < 1 || newAddress > 246) {
            NoteUnexpected("address " + std::to_string(m_address) + ": address change to " +
                           std::to_string(newAddress) + ", expected 1..246");
            return std::nullopt;
        }
        // From here on, Receive only takes frames for the new address, and the reply already comes
        // from it.
        m_address = newAddress;
        reply.address = newAddress;
        reply.data = {newAddress};
        return reply;
    }
    default:
        if (CEmuFrameCodec::IsMemoryRead(request.function) || CEmuFrameCodec::IsMemoryWrite(request.function))
            return AnswerMemory(request);
        NoteUnexpected("address " + std::to_string(m_address) + ": function " + Hex(request.function) +
                       " is not emulated");
        return std::nullopt;
    }
}

std::optional<CEmuFrame> CEmuLogger::AnswerMemory(const CEmuFrame& request)
{
    const std::string where = "address " + std::to_string(m_address) + ": function " + Hex(request.function);
    const std::size_t size = CEmuFrameCodec::ElementSize(request.type);
    if (size == 0) {
        NoteUnexpected(where + " with invalid element type " + std::to_string(request.type));
        return std::nullopt;
    }
    // Command addresses are checked before any memory area, so every memory function reaches them;
    // the reply's address is set to this device.
    if (CEmuCommandRegisters::IsCommandAddress(request.memAddress)) {
        std::string why;
        std::optional<CEmuFrame> reply = m_commands.Answer(request, size, why);
        if (!reply) {
            NoteUnexpected(where + ": " + why);
            return std::nullopt;
        }
        reply->address = m_address;
        return reply;
    }
    // Copying the request keeps its type, count and memory address in the reply; the data is then
    // replaced for a read and cleared for a write.
    CEmuFrame reply = request;
    reply.address = m_address;
    CEmuMemory& memory = Memory(request.function);
    // The byte count is elements times element size, e.g. 3 elements of a 4-byte type give 12
    // bytes; a write stores the length of its data instead.
    const std::size_t count = request.count * size;
    const bool done = CEmuFrameCodec::IsMemoryRead(request.function)
                          ? memory.Read(request.memAddress, count, reply.data)
                          : memory.Write(request.memAddress, request.data);
    if (!done) {
        NoteUnexpected(where + ": " + std::to_string(count) + " bytes at " + Hex(request.memAddress) +
                       " do not fit a memory area of " + std::to_string(memory.Size()) + " bytes");
        return std::nullopt;
    }
    if (CEmuFrameCodec::IsMemoryWrite(request.function))
        reply.data.clear();
    return reply;
}
