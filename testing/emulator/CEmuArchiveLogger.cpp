// An emulated logger with a measurement archive.
#include "testing/emulator/CEmuArchiveLogger.h"

#include "testing/emulator/CEmuFrameCodec.h"

#include <algorithm>
#include <string>

namespace {

// This caps the data bytes in one reply packet and is the basis for RecordsPerPacket.
constexpr std::uint32_t kMaxData = 1024;
constexpr std::uint32_t kGeometryAddress = 6;
// The value 0xFFFFFFFF is sent as the record count of a by-time packet that carries no records.
constexpr std::uint32_t kNoRecords = 0xFFFFFFFF;
constexpr std::uint16_t kEndOfList = 0xFFFF;
// These are the mode values of function 0x24: records by time, structure, and the reply saying the
// structure has changed.
constexpr std::uint8_t kModeRecords = 1;
constexpr std::uint8_t kModeStructure = 2;
constexpr std::uint8_t kModeStructureChanged = 4;

// Writes `width` bytes, least significant first, and drops the higher bytes of the value.
void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

CEmuArchiveLogger::CEmuArchiveLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind,
                                     CEmuArchive archive, const Layout& layout)
    : CEmuLogger(address, identity, checksumKind)
    , m_archive(std::move(archive))
    , m_layout(layout)
{
    // Device order must be set before any record is built. WriteStructure runs here so the
    // structure is in memory before the first request arrives.
    m_archive.SetDeviceOrder(Format().bigEndian && Format().protocolVersion >= 4);
    WriteStructure();
}

std::uint32_t CEmuArchiveLogger::RingEnd() const
{
    // This is one past the last byte of the ring. Example: memStart 0x8000, capacity 100 and
    // records of 10 bytes give 0x8000 + 1000 = 0x83E8.
    return m_layout.memStart + static_cast<std::uint32_t>(m_archive.Capacity() * m_archive.RecordSize());
}

std::size_t CEmuArchiveLogger::RecordsPerPacket() const
{
    // Example: records of 10 bytes fit 102 to a packet, and a recordsPerPacket set in the layout
    // can only lower that number.
    const std::size_t fit = kMaxData / m_archive.RecordSize();
    return m_layout.recordsPerPacket == 0 ? fit : std::min(fit, m_layout.recordsPerPacket);
}

void CEmuArchiveLogger::WriteStructure()
{
    // Versions 0 to 3 read their structure from memory: descriptors, an end marker (kind 0 for records
    // that begin with the time checksum, 0xFF for those that end with the checksum of time and data),
    // and one scaling byte per field.
    const bool shortDescriptors = Format().protocolVersion == 0;
    std::vector<std::uint8_t> descriptors;
    std::vector<std::uint8_t> points;
    for (const CEmuArchField& field : m_archive.Fields()) {
        descriptors.push_back(static_cast<std::uint8_t>(field.kind));
        // The bit count goes in the low nibble and the element type in the high nibble. The same
        // byte is sent by AnswerStructure.
        descriptors.push_back(static_cast<std::uint8_t>((field.bits & 0x0F) | (field.elementType << 4)));
        PutLittle(descriptors, field.address, shortDescriptors ? 2 : 4);
        PutLittle(descriptors, 0, shortDescriptors ? 2 : 4);
        // The divisor exponent goes in the low nibble and the multiplier exponent in the high
        // nibble. Example: divisor 2 with multiplier -1 gives 0xF2.
        points.push_back(static_cast<std::uint8_t>((field.divisorExponent & 0x0F) | (field.multiplierExponent << 4)));
    }
    descriptors.push_back(m_archive.GetLayout() == CEmuArchive::Layout::TimeFirst ? 0x00 : 0xFF);
    // The padding makes the end marker fill one whole descriptor: 1 + 5 = 6 bytes on version 0,
    // and 1 + 9 = 10 bytes later.
    descriptors.resize(descriptors.size() + (shortDescriptors ? 5 : 9), 0);
    Memory(0x02).Write(m_layout.archStructAddress, descriptors);
    Memory(0x02).Write(m_layout.archPointsAddress, points);

    std::vector<std::uint8_t> period;
    PutLittle(period, m_archive.Period(), 2);
    Memory(0x02).Write(m_layout.archPeriodAddress, period);

    // The geometry is the ring's start and end plus the area flag, 9 bytes in all, stored where
    // version 0 reads it.
    std::vector<std::uint8_t> geometry;
    PutLittle(geometry, m_layout.memStart, 4);
    PutLittle(geometry, RingEnd(), 4);
    geometry.push_back(m_layout.memAreaFlag ? 1 : 0);
    Memory(0x12).Write(kGeometryAddress, geometry);
}

// Replies carry this logger's address and echo the request's function. All other fields are left
// at their defaults for the caller to fill in.
CEmuFrame CEmuArchiveLogger::ReplyTo(const CEmuFrame& request) const
{
    CEmuFrame reply;
    reply.address = Address();
    reply.function = request.function;
    return reply;
}

std::vector<std::uint8_t> CEmuArchiveLogger::DeviceWord(std::uint16_t value) const
{
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value);
    // The order here follows only the big-endian flag, whatever the protocol version.
    return Format().bigEndian ? std::vector<std::uint8_t>{high, low} : std::vector<std::uint8_t>{low, high};
}

std::vector<CEmuFrame> CEmuArchiveLogger::AnswerPackets(const CEmuFrame& request)
{
    // Once silenced, the logger answers every request with no packets, for good.
    if (m_silent)
        return {};
    std::vector<CEmuFrame> packets;
    const std::uint8_t version = Format().protocolVersion;
    const std::string where = "address " + std::to_string(Address()) + ": ";
    switch (request.function) {
    case 0x22:
        if (version >= 1 && version <= 3)
            packets = AnswerGeometry(request);
        else
            NoteUnexpected(where + "function 0x22 on protocol version " + std::to_string(version));
        break;
    case 0x23:
        if (version >= 1 && version <= 3)
            packets = AnswerRecordsByNumber(request);
        else
            NoteUnexpected(where + "function 0x23 on protocol version " + std::to_string(version));
        break;
    case 0x24:
        if (version < 4)
            NoteUnexpected(where + "function 0x24 on protocol version " + std::to_string(version));
        else if (request.mode == kModeRecords)
            packets = AnswerRecordsByTime(request);
        else if (request.mode == kModeStructure)
            packets = AnswerStructure(request);
        else
            NoteUnexpected(where + "function 0x24 with mode " + std::to_string(request.mode));
        break;
    default:
        // Memory reads inside the ring are served from the archive. Everything else goes to the
        // plain logger.
        if (std::optional<std::vector<CEmuFrame>> ring = AnswerRingMemory(request))
            packets = std::move(*ring);
        else
            packets = CEmuLogger::AnswerPackets(request);
        break;
    }
    // When a reply reaches the remaining packet budget, it is cut there and the logger falls
    // silent. Example: with 2 packets left, a 5-packet reply sends its first 2 and then stops. A
    // budget of exactly the reply's size also silences the logger.
    if (m_packetsLeft && packets.size() >= *m_packetsLeft) {
        packets.resize(*m_packetsLeft);
        m_silent = true;
    }
    if (m_packetsLeft)
        *m_packetsLeft -= packets.size();
    m_packetsSent += packets.size();
    return packets;
}

std::vector<CEmuFrame> CEmuArchiveLogger::AnswerGeometry(const CEmuFrame& request)
{
    CEmuFrame reply = ReplyTo(request);
    PutLittle(reply.data, m_layout.memStart, 4);
    PutLittle(reply.data, RingEnd(), 4);
    PutLittle(reply.data, m_archive.Period(), 2);
    PutLittle(reply.data, static_cast<std::uint32_t>(m_archive.RecordSize()), 2);
    PutLittle(reply.data, m_archive.Capacity(), 4);
    PutLittle(reply.data, 0, 4);
    return {reply};
}

std::vector<CEmuFrame> CEmuArchiveLogger::AnswerRecordsByNumber(const CEmuFrame& request)
{
    const std::uint32_t first = request.recordNumber;
    // The count includes the extra records. The ring-crossing check runs only when there are no
    // extras. Example with capacity 100: 10 records from 95 end at 104, which is in another ring
    // turn, so the request is noted but still answered.
    const std::uint32_t count = request.recordCount + m_extraRecords;
    const std::uint32_t capacity = m_archive.Capacity();
    if (m_extraRecords == 0 && count > 0 && first / capacity != (first + count - 1) / capacity)
        NoteUnexpected("address " + std::to_string(Address()) + ": " + std::to_string(count) +
                       " records from number " + std::to_string(first) + " run across the end of a ring of " +
                       std::to_string(capacity));
    std::vector<CEmuFrame> packets;
    std::uint32_t sent = 0;
    // This is a do-while loop, so a count of 0 still produces one packet with no records.
    do {
        CEmuFrame packet = ReplyTo(request);
        const auto inPacket = static_cast<std::uint32_t>(std::min<std::size_t>(RecordsPerPacket(), count - sent));
        packet.recordNumber = first + sent;
        packet.recordCount = inPacket;
        for (std::uint32_t i = 0; i < inPacket; ++i) {
            // Numbers that are not held give the current content of their slot, as a real ring
            // would.
            const std::vector<std::uint8_t> record = m_archive.Record(first + sent + i);
            packet.data.insert(packet.data.end(), record.begin(), record.end());
        }
        sent += inPacket;
        packets.push_back(std::move(packet));
    } while (sent < count);
    return packets;
}

std::vector<CEmuFrame> CEmuArchiveLogger::AnswerRecordsByTime(const CEmuFrame& request)
{
    CEmuFrame end = ReplyTo(request);
    end.mode = kModeRecords;
    end.day = request.day;
    end.halfSeconds = request.halfSeconds;
    end.recordCount = kNoRecords;
    // The structure-change report is used once. The flag is cleared here, so the next request by
    // time is answered normally. This reply is the end packet in mode 4.
    if (m_structureChanged) {
        m_structureChanged = false;
        end.mode = kModeStructureChanged;
        return {end};
    }
    std::uint32_t next = m_archive.RecordAtOrAfter(request.day, request.halfSeconds);
    // An empty archive, or a start after the newest record, gets only the end packet, stamped with
    // the request's own time.
    if (m_archive.IsEmpty() || next > m_archive.Newest())
        return {end};
    next = std::max(next, m_archive.Oldest());
    // A start before the oldest record moves up to it, and extra records never reach past the
    // newest. Example: with 10..20 held, 4 records asked from record 5 are records 10..13, and the
    // end packet carries the time of record 14.
    std::uint32_t left = std::min(request.recordCount + m_extraRecords, m_archive.Newest() - next + 1);

    std::vector<CEmuFrame> packets;
    while (left > 0) {
        CEmuFrame packet = ReplyTo(request);
        packet.mode = kModeRecords;
        m_archive.TimeOf(next, packet.day, packet.halfSeconds);
        packet.period = m_archive.Period();
        packet.recordSize = static_cast<std::uint16_t>(m_archive.RecordSize());
        packet.recordCount = static_cast<std::uint32_t>(std::min<std::size_t>(RecordsPerPacket(), left));
        for (std::uint32_t i = 0; i < packet.recordCount; ++i) {
            const std::vector<std::uint8_t> record = m_archive.Record(next + i);
            packet.data.insert(packet.data.end(), record.begin(), record.end());
        }
        next += packet.recordCount;
        left -= packet.recordCount;
        packets.push_back(std::move(packet));
    }
    // The reply ends with a packet without records, stamped with the time of the next record.
    m_archive.TimeOf(next, end.day, end.halfSeconds);
    packets.push_back(end);
    return packets;
}

std::vector<CEmuFrame> CEmuArchiveLogger::AnswerStructure(const CEmuFrame& request)
{
    const std::vector<CEmuArchField>& fields = m_archive.Fields();
    std::vector<CEmuFrame> packets;
    // Listing starts at field wordA, so the master can resume from there. A wordA past the last
    // field gives only the end packet. Each packet carries its field index in wordA and the field
    // count in wordB.
    for (std::size_t i = request.wordA; i < fields.size(); ++i) {
        const CEmuArchField& field = fields[i];
        CEmuFrame packet = ReplyTo(request);
        packet.mode = kModeStructure;
        packet.day = request.day;
        packet.halfSeconds = request.halfSeconds;
        packet.wordA = static_cast<std::uint16_t>(i);
        packet.wordB = static_cast<std::uint16_t>(fields.size());
        packet.data = {static_cast<std::uint8_t>(field.kind),
                       static_cast<std::uint8_t>((field.bits & 0x0F) | (field.elementType << 4))};
        // The variable index is sent in device byte order, unlike the little-endian words written
        // to memory.
        const std::vector<std::uint8_t> index = DeviceWord(field.index);
        packet.data.insert(packet.data.end(), index.begin(), index.end());
        packet.data.push_back(field.channel);
        packet.data.push_back(static_cast<std::uint8_t>((field.divisorExponent & 0x0F) | (field.multiplierExponent << 4)));
        // The two zero bytes complete the 8-byte descriptor: kind, bits and type, 2 bytes of
        // index, channel, scaling, and then these two.
        packet.data.push_back(0);
        packet.data.push_back(0);
        packets.push_back(std::move(packet));
    }
    CEmuFrame end = ReplyTo(request);
    end.mode = kModeStructure;
    end.day = request.day;
    end.halfSeconds = request.halfSeconds;
    // 0xFFFF in both words marks the end of the field list.
    end.wordA = kEndOfList;
    end.wordB = kEndOfList;
    packets.push_back(end);
    return packets;
}

std::optional<std::vector<CEmuFrame>> CEmuArchiveLogger::AnswerRingMemory(const CEmuFrame& request)
{
    // Only the high nibble of the function is compared, so any memory-read function of the ring's
    // area group counts. Version 0 only, and the read must start inside the ring, though it may
    // run past its end.
    const std::uint8_t ringFunction = m_layout.memAreaFlag ? 0x42 : 0x12;
    const bool ringArea = (request.function & 0xF0) == (ringFunction & 0xF0);
    if (Format().protocolVersion != 0 || !CEmuFrameCodec::IsMemoryRead(request.function) || !ringArea ||
        request.memAddress < m_layout.memStart || request.memAddress >= RingEnd())
        return std::nullopt;
    const std::size_t size = m_archive.RecordSize();
    const std::size_t count = request.count * CEmuFrameCodec::ElementSize(request.type);
    // The reply is a copy of the request, so its area, type, address and count are echoed. Only
    // the bus address and the data are replaced.
    CEmuFrame reply = request;
    reply.address = Address();
    reply.data.clear();
    if (request.memAddress + count > RingEnd())
        NoteUnexpected("address " + std::to_string(Address()) + ": memory read of " + std::to_string(count) +
                       " bytes at " + std::to_string(request.memAddress) + " runs past the ring's end at " +
                       std::to_string(RingEnd()));
    // 0xFFFFFFFF matches no slot, so the first byte always loads a record. After that each slot is
    // built once, however many of its bytes are read.
    std::uint32_t slot = 0xFFFFFFFF;
    std::vector<std::uint8_t> record;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t at = std::uint64_t{request.memAddress} + i;
        // Bytes past the ring's end read as 0.
        if (at >= RingEnd()) {
            reply.data.push_back(0);
            continue;
        }
        // Example: memStart 0x8000 with 10-byte records. A 4-byte read at 0x8013 covers offsets
        // 19..22, which is the last byte of slot 1 and the first three of slot 2.
        const auto offset = static_cast<std::size_t>(at - m_layout.memStart);
        if (offset / size != slot) {
            slot = static_cast<std::uint32_t>(offset / size);
            record = m_archive.Slot(slot);
        }
        reply.data.push_back(record[offset % size]);
    }
    return std::vector<CEmuFrame>{reply};
}
