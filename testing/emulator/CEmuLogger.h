// One emulated logger on the slave side of QBus: its framing, identity, address and memory.
#pragma once

#include "testing/emulator/CEmuCommandRegisters.h"
#include "testing/emulator/CEmuFrame.h"
#include "testing/emulator/CEmuFrameCodec.h"
#include "testing/emulator/CEmuIdentity.h"
#include "testing/emulator/CEmuMemory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reads the line byte by byte as a device of its format would, answers the requests addressed
// to it (and broadcast identification), and records what it handled and what it was asked and
// cannot answer. This version answers identification (0x20), address change (0x21) and memory
// reads and writes (0x02/0x03, 0x12/0x13, 0x42/0x43); a request with a wrong checksum gets the
// 0xF0 reply. Device models derive from it and override Answer. Used under the lock of the
// CLoggerEmulator that owns it.
class CEmuLogger
{
public:
    static constexpr std::uint8_t kBroadcast = 255;

    CEmuLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind);
    virtual ~CEmuLogger() = default;
    CEmuLogger(const CEmuLogger&) = delete;
    CEmuLogger& operator=(const CEmuLogger&) = delete;

    std::uint8_t Address() const { return m_address; }
    const CEmuFormat& Format() const { return m_format; }
    // Frame shape without touching the identity record, e.g. a device that answers in another kind.
    void SetFormat(const CEmuFormat& format) { m_format = format; }
    // Raw data of the identification reply, of any length (for malformed records).
    void SetIdentityRecord(std::vector<std::uint8_t> record) { m_identityRecord = std::move(record); }

    // The memory area that a memory function code selects: 0x02/0x03, 0x12/0x13 or 0x42/0x43.
    CEmuMemory& Memory(std::uint8_t function);
    // The command addresses (0xFF000000 and up), reached by every memory function.
    CEmuCommandRegisters& Commands() { return m_commands; }

    enum class Outcome {
        Pending,     // no complete frame yet (or a stray byte outside a frame)
        Foreign,     // a complete frame for another address
        Answered,    // reply holds the reply frame
        Silent,      // a request for this device that it does not answer
    };
    // Takes one byte from the line. address is that of the frame completed by this byte.
    Outcome Receive(std::uint8_t byte, std::vector<std::uint8_t>& reply, std::uint8_t& address);

    // Forgets a partly received frame.
    void ResetReceiver() { m_buffer.clear(); }

    // Answers a request that a composed device has already taken from the line: recorded, then the reply
    // packets (empty keeps the device silent).
    std::vector<CEmuFrame> Serve(const CEmuFrame& request);

    // Requests that arrived whole with a right checksum, in order.
    const std::vector<CEmuFrame>& Requests() const { return m_requests; }
    // Requests it could not answer and frames it could not read, as readable lines.
    const std::vector<std::string>& Unexpected() const { return m_unexpected; }
    std::size_t BadChecksumCount() const { return m_badChecksums; }

protected:
    // The reply fields for a request addressed to this device; nullopt keeps it silent (and
    // should note why with NoteUnexpected).
    virtual std::optional<CEmuFrame> Answer(const CEmuFrame& request);
    // Every packet of the reply, sent back to back; empty keeps the device silent. The base answers
    // with the one packet of Answer; models whose replies span several packets override it.
    virtual std::vector<CEmuFrame> AnswerPackets(const CEmuFrame& request);

    void NoteUnexpected(std::string text) { m_unexpected.push_back(std::move(text)); }
    void SetAddress(std::uint8_t address) { m_address = address; }

private:
    std::optional<CEmuFrame> AnswerMemory(const CEmuFrame& request);

    std::uint8_t m_address;
    CEmuFormat m_format;
    std::vector<std::uint8_t> m_identityRecord;
    CEmuMemory m_memory02;
    CEmuMemory m_memory12;
    CEmuMemory m_memory42;
    CEmuCommandRegisters m_commands;
    std::vector<std::uint8_t> m_buffer;
    std::vector<CEmuFrame> m_requests;
    std::vector<std::string> m_unexpected;
    std::size_t m_badChecksums = 0;
};
