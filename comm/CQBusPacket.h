// One QBus packet, request or reply, with the state of the machine that builds or parses it.
#pragma once

#include <array>
#include <cstdint>

// Passive record of the header fields and data of one packet. The owning CQBusQuery drives the
// builder or parser over it; the bus master fills a request's fields and reads a reply's fields.
// Every multi-byte field is held in host order: the builder and parser apply the device's byte
// order on the line. Used by the one thread that owns the query.
class CQBusPacket
{
public:
    static constexpr std::uint32_t kMaxData = 1024;
    static constexpr std::uint32_t kReplyFlag = 0x80000000u;

    // Start values and checksum kinds.
    static constexpr std::uint32_t kChecksumCrc16 = 0;
    static constexpr std::uint32_t kChecksumXor8 = 1;
    static constexpr std::uint32_t kChecksumSum8 = 2;
    static constexpr std::uint32_t kChecksumCrc8 = 3;

    // Diagnostic values of m_error.
    enum Error : std::uint8_t {
        ErrNone = 0,
        ErrChecksumKind,
        ErrFunction,
        ErrDataSize,
        ErrUnexpectedByte,
        ErrMismatch,
        ErrType,
        ErrMode,
        ErrChecksum,
    };

    // Clears every field; the running checksum gets the CRC-16 start value.
    void Reset();

    // s = 0 clears the reply flag as well; any other state keeps it. Restarts the field index.
    void SetState(std::uint32_t state);

    // Reply expected, parser idle: the state the master sets before it reads a reply.
    void SetReplyIdle()
    {
        m_state = kReplyFlag;
        m_fieldIndex = 0;
    }

    bool IsReply() const { return (m_state & kReplyFlag) != 0; }
    std::uint32_t StateBits() const { return m_state & ~kReplyFlag; }

    // False for an unknown kind, which leaves the checksum unchanged and marks m_error.
    bool InitChecksum(std::uint32_t checksumKind);

    // Adds one byte to the running checksum; false for an unknown kind.
    bool UpdateChecksum(std::uint32_t checksumKind, std::uint8_t byte);

    std::uint32_t m_state = 0;
    std::uint8_t m_error = ErrNone;
    std::uint8_t m_address = 0;
    std::uint8_t m_function = 0;
    std::uint8_t m_count = 0;
    std::uint8_t m_type = 0;
    std::uint8_t m_mode = 0;
    std::uint32_t m_memAddress = 0;
    std::uint32_t m_dataLength = 0;
    std::uint32_t m_recordNumber = 0;
    std::uint32_t m_recordCount = 0;
    std::uint16_t m_word1 = 0;
    std::uint16_t m_word2 = 0;
    std::uint16_t m_period = 0;
    std::uint16_t m_recordSize = 0;
    std::uint16_t m_wordA = 0;
    std::uint16_t m_wordB = 0;
    std::uint16_t m_dateDay = 0;            // device date-time of function 0x24: day number
    std::uint32_t m_dateHalfSeconds = 0;    // and half-seconds within the day
    std::array<std::uint8_t, kMaxData> m_data{};
    std::uint16_t m_checksum = 0xFFFF;
    std::uint32_t m_fieldIndex = 0;
};
