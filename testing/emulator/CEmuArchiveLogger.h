// An emulated logger with a measurement archive: geometry, structure and records on request.
#pragma once

#include "testing/emulator/CEmuArchive.h"
#include "testing/emulator/CEmuLogger.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Serves its archive the way its protocol version does:
// - version 0: the ring as memory (functions 0x12, or 0x42 with the memory-area flag) from memStart;
//   the geometry (start, end, flag) as 9 bytes at address 6 of the 0x12 area; the period in the
//   variable "arch_Period" of the 0x02 area;
// - versions 1 to 3: geometry by 0x22, records by number with 0x23;
// - version 4 and later: records by time with 0x24 mode 1, structure with 0x24 mode 2.
// Versions 0 to 3 keep the record structure in the 0x02 area at the addresses of "arch_struct"
// (6-byte descriptors on version 0, 10-byte ones later) and "arch_points" (scaling bytes); the device
// map given to the master must name the same addresses. Replies longer than a packet come in several
// packets back to back. Requests it does not serve are noted as unexpected, and so are requests of
// records that run across the ring's end.
class CEmuArchiveLogger : public CEmuLogger
{
public:
    struct Layout {
        std::uint32_t memStart = 0x8000;        // first byte of the ring
        bool memAreaFlag = false;               // version 0: the ring lies in the 0x42 area, else 0x12
        std::uint32_t archStructAddress = 0x0100;
        std::uint32_t archPointsAddress = 0x0200;
        std::uint32_t archPeriodAddress = 0x0010;
        std::size_t recordsPerPacket = 0;       // 0: as many as 1024 data bytes hold
    };

    CEmuArchiveLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind,
                      CEmuArchive archive, const Layout& layout);

    // The archive; the structure in memory follows changes of its fields only after WriteStructure.
    CEmuArchive& Archive() { return m_archive; }
    void WriteStructure();

    // After `packets` more reply packets the device falls silent for good, in the middle of a reply
    // when it comes to that.
    void StopAnsweringAfter(std::size_t packets) { m_packetsLeft = packets; }
    // The next request by time is answered with the packet that says the structure has changed.
    void ReportStructureChange() { m_structureChanged = true; }
    // Requests of records by number or by time are answered with this many records more than asked.
    void SendExtraRecords(std::uint32_t extra) { m_extraRecords = extra; }
    // Reply packets sent so far.
    std::size_t PacketsSent() const { return m_packetsSent; }

protected:
    std::vector<CEmuFrame> AnswerPackets(const CEmuFrame& request) override;

private:
    std::uint32_t RingEnd() const;
    std::size_t RecordsPerPacket() const;
    std::vector<CEmuFrame> AnswerGeometry(const CEmuFrame& request);
    std::vector<CEmuFrame> AnswerRecordsByNumber(const CEmuFrame& request);
    std::vector<CEmuFrame> AnswerRecordsByTime(const CEmuFrame& request);
    std::vector<CEmuFrame> AnswerStructure(const CEmuFrame& request);
    std::optional<std::vector<CEmuFrame>> AnswerRingMemory(const CEmuFrame& request);
    CEmuFrame ReplyTo(const CEmuFrame& request) const;
    std::vector<std::uint8_t> DeviceWord(std::uint16_t value) const;

    CEmuArchive m_archive;
    Layout m_layout;
    std::optional<std::size_t> m_packetsLeft;
    bool m_silent = false;
    bool m_structureChanged = false;
    std::uint32_t m_extraRecords = 0;
    std::size_t m_packetsSent = 0;
};
