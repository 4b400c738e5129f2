// The QBus request builder and reply parser, one byte per call.
#include "comm/CQBusQuery.h"

#include "comm/VariableTypeSize.h"

#include <algorithm>
#include <utility>

namespace {

// States of both machines, one bit each; the reply flag of the packet sits above them.
constexpr std::uint32_t StAddress = 0x2;
// Each state is one bit and StateBits() is compared as a whole value; 0 means idle, before a start
// byte or after a finished or failed packet.
constexpr std::uint32_t StFunction = 0x4;
constexpr std::uint32_t StMemAddress = 0x8;
constexpr std::uint32_t StCount = 0x10;
constexpr std::uint32_t StType = 0x20;
constexpr std::uint32_t StData = 0x40;
constexpr std::uint32_t StChecksum = 0x80;
constexpr std::uint32_t StRecordNumber = 0x100;
constexpr std::uint32_t StDateTime = 0x200;
constexpr std::uint32_t StRecordCount = 0x400;
constexpr std::uint32_t StWord1 = 0x800;
constexpr std::uint32_t StWord2 = 0x1000;
constexpr std::uint32_t StPeriod = 0x4000;
constexpr std::uint32_t StRecordSize = 0x8000;
constexpr std::uint32_t StWordA = 0x10000;
constexpr std::uint32_t StWordB = 0x20000;
constexpr std::uint32_t StMode = 0x40000;

// The 0x24 date-time on the line: 2 day bytes, then 4 half-second bytes, each part in the device's
// order on its own.
constexpr std::uint32_t kDateTimeBytes = 6;
// Data lengths that no reply field announces: 32 bytes for 0x20, 20 for 0x22, 21 per 0x25 list
// entry and 8 per 0x24 mode-2 structure item.
constexpr std::uint32_t kIdentityBytes = 32;
constexpr std::uint32_t kGeometryBytes = 20;
constexpr std::uint32_t kVarListEntryBytes = 21;
constexpr std::uint32_t kStructureItemBytes = 8;
// Marker a reply sends in place of an echoed or counted word: 0x24 word A, and words 1 and 2 of
// 0x25 and 0x26.
constexpr std::uint16_t kAbsent = 0xFFFF;
constexpr std::uint32_t kNoRecords = 0xFFFFFFFF;

// Callers pass the function code with bit 7 masked off, so 0x82 counts as a read as well.
bool IsMemoryRead(std::uint8_t code)
{
    return code == 0x02 || code == 0x12 || code == 0x42;
}

bool IsMemoryWrite(std::uint8_t code)
{
    return code == 0x03 || code == 0x13 || code == 0x43;
}

bool IsMemoryAccess(std::uint8_t code)
{
    return IsMemoryRead(code) || IsMemoryWrite(code);
}

bool IsKnownFunction(std::uint8_t code)
{
    // Memory codes plus 0x20 to 0x27; any other code stops a request before its start byte and a
    // reply at its function byte.
    return IsMemoryAccess(code) || (code >= 0x20 && code <= 0x27);
}

bool IsKnownChecksumKind(std::uint32_t kind)
{
    return kind <= CQBusPacket::kChecksumCrc8;
}

// Byte i of a field of the given width, in the device's order.
template <typename T>
std::uint8_t FieldByte(T value, std::uint32_t width, std::uint32_t index, bool bigEndian)
{
    // For 0x12345678 and width 4, index 0 is 0x12 big-endian and 0x78 little-endian; with width 2
    // only the low 16 bits go out, index 0 giving 0x56 big-endian.
    const std::uint32_t shift = 8 * (bigEndian ? width - 1 - index : index);
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> shift);
}

// Collects byte i of a field of the given width sent in the device's order; true at its last byte.
template <typename T>
bool TakeFieldByte(T& field, std::uint32_t& index, std::uint32_t width, bool bigEndian, std::uint8_t byte)
{
    // Index 0 starts from zero, so nothing of an earlier value survives; bytes 0x12, 0x34 give
    // 0x1234 big-endian and 0x3412 little-endian.
    std::uint64_t value = index == 0 ? 0 : static_cast<std::uint64_t>(field);
    if (bigEndian)
        value = (value << 8) | byte;
    else
        value |= static_cast<std::uint64_t>(byte) << (8 * index);
    field = static_cast<T>(value);
    // The index is the caller's, normally m_fieldIndex, so one field is collected across calls
    // until SetState restarts it for the next field.
    return ++index == width;
}

// The six bytes of a device date-time: a 2-byte day, then a 4-byte half-second count.
std::uint8_t DateTimeByte(const CQBusPacket& packet, std::uint32_t index, bool bigEndian)
{
    // Indexes 0 and 1 are the day, 2 to 5 the half-seconds; a big-endian device sends each part
    // high byte first rather than the six bytes as one number.
    return index < 2 ? FieldByte(packet.m_dateDay, 2, index, bigEndian)
                     : FieldByte(packet.m_dateHalfSeconds, 4, index - 2, bigEndian);
}

bool TakeDateTimeByte(CQBusPacket& packet, bool bigEndian, std::uint8_t byte)
{
    std::uint32_t& index = packet.m_fieldIndex;
    if (index < 2) {
        TakeFieldByte(packet.m_dateDay, index, 2, bigEndian, byte);
        return false;
    }
    // The half-second part gets its own 0-based index, so TakeFieldByte clears the field at its
    // first byte and reports completion after four; it is then shifted back by 2.
    std::uint32_t part = index - 2;
    const bool done = TakeFieldByte(packet.m_dateHalfSeconds, part, 4, bigEndian, byte);
    index = part + 2;
    return done;
}

void ReverseBytes(std::uint8_t* first, std::uint32_t count)
{
    std::reverse(first, first + count);
}

// Reverses each element of count elements of the given size; a 6-byte element is a 2-byte day
// followed by a 4-byte count.
void ReverseElements(std::uint8_t* data, std::uint32_t dataLength, std::uint32_t count, std::uint32_t size)
{
    // Sizes other than 2, 4 and 6, such as 1 or 0, are left as they are.
    if (size != 2 && size != 4 && size != 6)
        return;
    // The data length bounds the loop: 10 elements of size 4 with 32 stored bytes reverse only 8.
    for (std::uint32_t i = 0; i < count && (i + 1) * size <= dataLength; ++i) {
        std::uint8_t* element = data + i * size;
        if (size == 6) {
            ReverseBytes(element, 2);
            ReverseBytes(element + 2, 4);
        } else {
            ReverseBytes(element, size);
        }
    }
}

} // namespace

void CQBusQuery::Reset()
{
    m_checksumKind = CQBusPacket::kChecksumCrc16;
    m_protocolVersion = 0;
    m_bigEndian = false;
    m_request.Reset();
    m_reply.Reset();
    // Cleared with the rest, so a 0x23 exchange needs it set again after Reset; left at 0, that
    // reply carries no data.
    m_archRecordSize = 0;
    ForgetAnswer();
}

void CQBusQuery::ForgetAnswer()
{
    m_answerBegun = false;
    m_addressRefused = false;
}

bool CQBusQuery::IsAnswerFunction(std::uint8_t function) const
{
    // The request's function as stored, bit 7 included, or 0xF0, the device's report of a bad
    // request checksum.
    return function == m_request.m_function || function == kBadChecksumFunction;
}

int CQBusQuery::FailBuild(std::uint8_t error)
{
    // Back at state 0, the next call starts the request over, checks included.
    m_request.m_error = error;
    m_request.SetState(0);
    return -1;
}

int CQBusQuery::FailParse(std::uint8_t error)
{
    m_reply.m_error = error;
    m_reply.SetState(0);
    return -1;
}

std::uint32_t CQBusQuery::MemAddressWidth(std::uint8_t function) const
{
    const std::uint8_t code = function & 0x7F;
    // Only 0x02 and 0x03 under protocol version 0 use a 2-byte address; 0x12, 0x13, 0x42, 0x43 and
    // any other version send 4 bytes.
    return (code == 0x02 || code == 0x03) && m_protocolVersion == 0 ? 2 : 4;
}

// Everything that could stop the request is checked before its first byte goes out.
bool CQBusQuery::CanBuildRequest()
{
    const std::uint8_t code = m_request.m_function & 0x7F;
    if (!IsKnownChecksumKind(m_checksumKind)) {
        m_request.m_error = CQBusPacket::ErrChecksumKind;
        return false;
    }
    if (!IsKnownFunction(code)) {
        m_request.m_error = CQBusPacket::ErrFunction;
        return false;
    }
    // Function 0x27 sends count × type-size elements too; a type of size 8 passes up to count 128
    // (1024 bytes) and is refused at 129.
    if (IsMemoryAccess(code) || code == 0x27) {
        // A read whose reply could not fit is refused as well as a write that does not fit.
        const std::uint64_t length =
            static_cast<std::uint64_t>(m_request.m_count) * GetVariableTypeSize(m_request.m_type);
        if (length > CQBusPacket::kMaxData) {
            m_request.m_error = CQBusPacket::ErrDataSize;
            return false;
        }
    }
    return true;
}

// CRC-16 goes high byte first to a little-endian device and low byte first to a big-endian one.
std::uint8_t CQBusQuery::RequestChecksumByte(std::uint32_t index) const
{
    const std::uint16_t value = m_request.m_checksum;
    switch (m_checksumKind) {
    case CQBusPacket::kChecksumCrc16:
        // The comparison is true for index 0 of a little-endian device and index 1 of a big-endian
        // one, which both get the high byte.
        return (index == 0) != m_bigEndian ? static_cast<std::uint8_t>(value >> 8) : static_cast<std::uint8_t>(value);
    case CQBusPacket::kChecksumSum8:
        // Sum-8 sends 0xFF minus the sum, so sum plus this byte is 0xFF; a sum of 0x3A sends 0xC5.
        return static_cast<std::uint8_t>(0xFF - (value & 0xFF));
    default:
        // XOR-8 and CRC-8 send the low byte of the running value.
        return static_cast<std::uint8_t>(value);
    }
}

int CQBusQuery::BuildPacketByte(std::uint8_t& byte)
{
    CQBusPacket& rq = m_request;
    const std::uint8_t code = rq.m_function & 0x7F;
    const std::uint32_t state = rq.StateBits();

    if (state == 0) {
        if (!CanBuildRequest())
            return FailBuild(rq.m_error);
        // The start byte is emitted without feeding the checksum, which therefore begins with the
        // address byte.
        rq.InitChecksum(m_checksumKind);
        byte = kStartByte;
        rq.SetState(StAddress);
        return 1;
    }

    // Checksum bytes come from the finished value and are never fed back into it.
    if (state == StChecksum) {
        byte = RequestChecksumByte(rq.m_fieldIndex);
        const std::uint32_t width = m_checksumKind == CQBusPacket::kChecksumCrc16 ? 2 : 1;
        if (++rq.m_fieldIndex < width)
            return 1;
        // Being back at 0 after the last byte makes the next call begin a new request.
        rq.SetState(0);
        return 2;
    }

    // Emits byte i of a field; moves to the next state after its last byte.
    std::uint32_t next = state;
    // next changes only after a field's last byte; until then m_fieldIndex keeps counting within
    // the field.
    auto fieldDone = [&rq, &next](std::uint32_t width, std::uint32_t nextState) {
        if (++rq.m_fieldIndex == width)
            next = nextState;
    };
    // A zero length must skip StData, whose fieldDone would never see an index equal to 0 and
    // would run past the data.
    auto dataOrChecksum = [&rq](std::uint32_t length) {
        rq.m_dataLength = length;
        return length == 0 ? StChecksum : StData;
    };

    switch (state) {
    case StAddress:
        byte = rq.m_address;
        next = StFunction;
        break;
    case StFunction:
        // After the function: memory access sends address, count, type and any data; 0x20 and 0x22
        // nothing; 0x21 one data byte; 0x23 record number and count; 0x24 mode and date-time; 0x25
        // to 0x27 words 1 and 2.
        byte = rq.m_function;
        if (IsMemoryAccess(code))
            next = StMemAddress;
        else if (code == 0x20 || code == 0x22)
            next = StChecksum;
        else if (code == 0x21)
            next = dataOrChecksum(1);
        else if (code == 0x23)
            next = StRecordNumber;
        else if (code == 0x24)
            next = StMode;
        else
            next = StWord1;
        break;
    case StMemAddress: {
        // When the width is 2, FieldByte sends only the low 16 bits of m_memAddress.
        const std::uint32_t width = MemAddressWidth(code);
        byte = FieldByte(rq.m_memAddress, width, rq.m_fieldIndex, m_bigEndian);
        fieldDone(width, StCount);
        break;
    }
    case StCount:
        byte = rq.m_count;
        next = StType;
        break;
    case StType: {
        byte = rq.m_type;
        // CanBuildRequest has already bounded this product to the data area.
        const std::uint32_t length = rq.m_count * GetVariableTypeSize(rq.m_type);
        // Reads send no data; writes send count × size bytes, and zero bytes go straight to the
        // checksum.
        next = IsMemoryRead(code) ? StChecksum : dataOrChecksum(length);
        break;
    }
    case StData:
        byte = rq.m_data[rq.m_fieldIndex];
        fieldDone(rq.m_dataLength, StChecksum);
        break;
    case StRecordNumber:
        byte = FieldByte(rq.m_recordNumber, 4, rq.m_fieldIndex, m_bigEndian);
        fieldDone(4, StRecordCount);
        break;
    case StRecordCount:
        byte = FieldByte(rq.m_recordCount, 4, rq.m_fieldIndex, m_bigEndian);
        fieldDone(4, StChecksum);
        break;
    case StMode:
        byte = rq.m_mode;
        next = StDateTime;
        break;
    case StDateTime:
        byte = DateTimeByte(rq, rq.m_fieldIndex, m_bigEndian);
        // Request mode exactly 2 continues with words A and B; any other mode with a record count.
        fieldDone(kDateTimeBytes, rq.m_mode == 2 ? StWordA : StRecordCount);
        break;
    case StWordA:
        byte = FieldByte(rq.m_wordA, 2, rq.m_fieldIndex, m_bigEndian);
        fieldDone(2, StWordB);
        break;
    case StWordB:
        byte = FieldByte(rq.m_wordB, 2, rq.m_fieldIndex, m_bigEndian);
        fieldDone(2, StChecksum);
        break;
    case StWord1:
        byte = FieldByte(rq.m_word1, 2, rq.m_fieldIndex, m_bigEndian);
        fieldDone(2, StWord2);
        break;
    case StWord2:
        byte = FieldByte(rq.m_word2, 2, rq.m_fieldIndex, m_bigEndian);
        // 0x27 continues with count, type and data elements; 0x25 and 0x26 end here.
        fieldDone(2, code == 0x27 ? StCount : StChecksum);
        break;
    default:
        // A state bit the builder never sets; the request is abandoned at state 0.
        return FailBuild(CQBusPacket::ErrUnexpectedByte);
    }

    // Every byte from the address to the last data byte feeds the checksum.
    rq.UpdateChecksum(m_checksumKind, byte);
    // SetState restarts m_fieldIndex, so it is called only when the state changes.
    if (next != state)
        rq.SetState(next);
    return 1;
}

bool CQBusQuery::ReplyAddressAccepted(std::uint8_t address) const
{
    // 0x21 must be answered from the address carried in its one data byte; other functions from
    // the requested address.
    switch (m_request.m_function & 0x7F) {
    case 0x20:
        // A broadcast is answered by whichever device hears it; a device asked by address answers from it.
        return m_request.m_address == kBroadcastAddress || address == m_request.m_address;
    case 0x21:
        return address == m_request.m_data[0];
    default:
        return address == m_request.m_address;
    }
}

// Sets the data length announced by the reply, in 64 bits so that no device number wraps.
bool CQBusQuery::EnterReplyData(std::uint64_t length)
{
    // Checked before any data byte is stored: 100 records of archive size 16 announce 1600 bytes
    // and are refused.
    if (length > CQBusPacket::kMaxData) {
        m_reply.m_error = CQBusPacket::ErrDataSize;
        return false;
    }
    m_reply.m_dataLength = static_cast<std::uint32_t>(length);
    // Zero length goes straight to the checksum, since StData would otherwise never end.
    m_reply.SetState(length == 0 ? StChecksum : StData);
    return true;
}

int CQBusQuery::CheckReplyChecksumByte(std::uint8_t byte)
{
    CQBusPacket& rp = m_reply;
    const std::uint16_t value = rp.m_checksum;
    bool right = false;
    bool last = true;
    switch (m_checksumKind) {
    case CQBusPacket::kChecksumCrc16: {
        const bool highFirst = !m_bigEndian;
        // Mirrors RequestChecksumByte: index 0 is the high byte for a little-endian device, the
        // low byte for a big-endian one.
        const bool high = (rp.m_fieldIndex == 0) == highFirst;
        right = byte == (high ? static_cast<std::uint8_t>(value >> 8) : static_cast<std::uint8_t>(value));
        // The 8-bit kinds keep last true and finish on their single byte.
        last = rp.m_fieldIndex == 1;
        break;
    }
    case CQBusPacket::kChecksumSum8:
        // Addition wraps in 8 bits: a running sum of 0x3A needs byte 0xC5.
        right = static_cast<std::uint8_t>(byte + value) == 0xFF;
        break;
    default:
        right = byte == static_cast<std::uint8_t>(value);
        break;
    }
    if (!right) {
        rp.m_error = CQBusPacket::ErrChecksum;
        rp.SetState(0);
        return -2;
    }
    if (!last) {
        ++rp.m_fieldIndex;
        return 1;
    }
    // An 0xF0 reply is still checked, then reported as -3 rather than as a complete answer.
    const bool deviceRefused = rp.m_function == kBadChecksumFunction;
    rp.SetState(0);
    return deviceRefused ? -3 : 2;
}

int CQBusQuery::ParsePacketByte(std::uint8_t byte)
{
    CQBusPacket& rp = m_reply;
    const CQBusPacket& rq = m_request;
    const std::uint32_t state = rp.StateBits();
    // std::exchange reads and clears the flag, so it speaks only for the byte right after a
    // refused address.
    const bool afterRefusedAddress = std::exchange(m_addressRefused, false);

    if (state == 0) {
        // A refused address leaves the parser idle; if the next byte is the request's function or
        // 0xF0, that packet still marks the answer as begun.
        if (afterRefusedAddress && IsAnswerFunction(byte))
            m_answerBegun = true;
        if (byte == kStartByte) {
            // Nothing of an earlier packet of the same reply may show through.
            const bool reply = rp.IsReply();
            // Reset clears the reply flag with every other field; it is restored only if it was
            // set.
            rp.Reset();
            if (reply)
                rp.SetReplyIdle();
            rp.SetState(StAddress);
            return 1;
        }
        // A 0x00 on an idle line is ignored; any other byte before a start byte is refused.
        if (byte == 0)
            return 0;
        return FailParse(CQBusPacket::ErrUnexpectedByte);
    }
    if (state == StChecksum)
        return CheckReplyChecksumByte(byte);

    if (state == StAddress) {
        rp.m_address = byte;
        // The address is stored before the check, so a refused one can still be read from m_reply.
        if (!ReplyAddressAccepted(byte)) {
            m_addressRefused = true;
            return FailParse(CQBusPacket::ErrMismatch);
        }
        // For a broadcast the address alone does not mark the answer; its function byte may.
        if (rq.m_address != kBroadcastAddress)
            m_answerBegun = true;
        // The checksum starts at the address byte, the first byte it covers.
        if (!rp.InitChecksum(m_checksumKind))
            return FailParse(CQBusPacket::ErrChecksumKind);
    }
    rp.UpdateChecksum(m_checksumKind, byte);

    // At the function byte this still holds the earlier value; that case reads the byte itself.
    const std::uint8_t code = rp.m_function & 0x7F;
    std::uint32_t& index = rp.m_fieldIndex;
    switch (state) {
    case StAddress:
        rp.SetState(StFunction);
        return 1;

    case StFunction:
        rp.m_function = byte;
        if (IsAnswerFunction(byte))
            m_answerBegun = true;
        // 0xF0 carries no fields; its checksum follows at once.
        if (byte == kBadChecksumFunction) {
            rp.SetState(StChecksum);
            return 1;
        }
        // The reply must repeat the request's function byte exactly, bit 7 included.
        if (!IsKnownFunction(byte & 0x7F) || byte != rq.m_function)
            return FailParse(CQBusPacket::ErrFunction);
        switch (byte & 0x7F) {
        case 0x20:
            return EnterReplyData(kIdentityBytes) ? 1 : FailParse(rp.m_error);
        case 0x21:
            return EnterReplyData(1) ? 1 : FailParse(rp.m_error);
        case 0x22:
            return EnterReplyData(kGeometryBytes) ? 1 : FailParse(rp.m_error);
        case 0x23:
            rp.SetState(StRecordNumber);
            return 1;
        case 0x24:
            rp.SetState(StMode);
            return 1;
        case 0x25:
        case 0x26:
        case 0x27:
            rp.SetState(StWord1);
            return 1;
        default:
            rp.SetState(StMemAddress);
            return 1;
        }

    case StMemAddress: {
        const std::uint32_t width = MemAddressWidth(code);
        if (!TakeFieldByte(rp.m_memAddress, index, width, m_bigEndian, byte))
            return 1;
        // A 2-byte address is compared with the low 16 bits of the request's: 0x00012345, sent as
        // 0x2345, expects 0x2345.
        const std::uint32_t expected = width == 2 ? rq.m_memAddress & 0xFFFF : rq.m_memAddress;
        if (rp.m_memAddress != expected)
            return FailParse(CQBusPacket::ErrMismatch);
        rp.SetState(StCount);
        return 1;
    }

    case StCount:
        rp.m_count = byte;
        rp.SetState(StType);
        return 1;

    case StType: {
        rp.m_type = byte;
        const std::uint32_t size = GetVariableTypeSize(byte);
        // A type whose size is 0 is refused.
        if (size == 0)
            return FailParse(CQBusPacket::ErrType);
        // A write reply ends after the type; only the type is compared, not the count.
        if (IsMemoryWrite(code)) {
            if (rp.m_type != rq.m_type)
                return FailParse(CQBusPacket::ErrMismatch);
            rp.SetState(StChecksum);
            return 1;
        }
        // 0x26 also reaches this point, but its count and type are not compared with the request.
        if (IsMemoryRead(code) || code == 0x27) {
            if (rp.m_count != rq.m_count || rp.m_type != rq.m_type)
                return FailParse(CQBusPacket::ErrMismatch);
        }
        // A 0x27 reply ends after the type, with no data.
        if (code == 0x27) {
            rp.SetState(StChecksum);
            return 1;
        }
        // Count × size: 4 elements of a 4-byte type announce 16 data bytes.
        return EnterReplyData(static_cast<std::uint64_t>(rp.m_count) * size) ? 1 : FailParse(rp.m_error);
    }

    case StData:
        // index stays below m_dataLength, which EnterReplyData capped at kMaxData.
        rp.m_data[index] = byte;
        if (++index == rp.m_dataLength)
            rp.SetState(StChecksum);
        return 1;

    case StRecordNumber:
        if (!TakeFieldByte(rp.m_recordNumber, index, 4, m_bigEndian, byte))
            return 1;
        // The echoed record number must equal the requested one.
        if (rp.m_recordNumber != rq.m_recordNumber)
            return FailParse(CQBusPacket::ErrMismatch);
        rp.SetState(StRecordCount);
        return 1;

    case StRecordCount:
        if (!TakeFieldByte(rp.m_recordCount, index, 4, m_bigEndian, byte))
            return 1;
        if (code == 0x23) {
            // The record size comes from m_archRecordSize; left at 0, a 0x23 reply carries no
            // data.
            const std::uint64_t length = static_cast<std::uint64_t>(rp.m_recordCount) * m_archRecordSize;
            return EnterReplyData(length) ? 1 : FailParse(rp.m_error);
        }
        // Function 0x24: a count of 0xFFFFFFFF carries no records and no record header.
        rp.SetState(rp.m_recordCount == kNoRecords ? StChecksum : StPeriod);
        return 1;

    case StMode:
        rp.m_mode = byte;
        // Only the low three bits of the mode may be set: 0x08 is refused.
        if ((byte & 0xF8) != 0)
            return FailParse(CQBusPacket::ErrMode);
        rp.SetState(StDateTime);
        return 1;

    case StDateTime:
        if (!TakeDateTimeByte(rp, m_bigEndian, byte))
            return 1;
        // The reply tests bit 0x02 of its mode: structure words when set, record count otherwise.
        rp.SetState((rp.m_mode & 0x02) != 0 ? StWordA : StRecordCount);
        return 1;

    case StWordA:
        if (TakeFieldByte(rp.m_wordA, index, 2, m_bigEndian, byte))
            rp.SetState(StWordB);
        return 1;

    case StWordB:
        if (!TakeFieldByte(rp.m_wordB, index, 2, m_bigEndian, byte))
            return 1;
        // Word A 0xFFFF carries no item; any other value carries one 8-byte item.
        return EnterReplyData(rp.m_wordA == kAbsent ? 0 : kStructureItemBytes) ? 1 : FailParse(rp.m_error);

    case StPeriod:
        if (TakeFieldByte(rp.m_period, index, 2, m_bigEndian, byte))
            rp.SetState(StRecordSize);
        return 1;

    case StRecordSize: {
        if (!TakeFieldByte(rp.m_recordSize, index, 2, m_bigEndian, byte))
            return 1;
        // 3 records of 300 bytes give 900 and are accepted; 4 give 1200 and are refused.
        const std::uint64_t length = static_cast<std::uint64_t>(rp.m_recordCount) * rp.m_recordSize;
        return EnterReplyData(length) ? 1 : FailParse(rp.m_error);
    }

    case StWord1:
        if (!TakeFieldByte(rp.m_word1, index, 2, m_bigEndian, byte))
            return 1;
        // Word 1 must echo the request or be the absent marker.
        if (rp.m_word1 != rq.m_word1 && rp.m_word1 != kAbsent)
            return FailParse(CQBusPacket::ErrMismatch);
        rp.SetState(StWord2);
        return 1;

    case StWord2: {
        // An absent marker in word 1 of a 0x25 reply makes the raw bytes of word 2 its data.
        if (code == 0x25)
            rp.m_data[index] = byte;
        // For 0x25 the raw byte was already stored at m_data[index], index 0 or 1, before
        // TakeFieldByte advances the index.
        if (!TakeFieldByte(rp.m_word2, index, 2, m_bigEndian, byte))
            return 1;
        if (code == 0x25) {
            if (rp.m_word1 == kAbsent) {
                rp.m_dataLength = 2;
                rp.SetState(StChecksum);
                return 1;
            }
            // A list of 48 entries gives 1008 bytes and fits; 49 give 1029 and are refused.
            const std::uint64_t length = static_cast<std::uint64_t>(rp.m_word2) * kVarListEntryBytes;
            return EnterReplyData(length) ? 1 : FailParse(rp.m_error);
        }
        if (code == 0x26) {
            // Both words absent: nothing follows; otherwise count, type and count × size data
            // follow, the count not compared with the request.
            rp.SetState(rp.m_word1 == kAbsent && rp.m_word2 == kAbsent ? StChecksum : StCount);
            return 1;
        }
        // 0x27 must echo word 2, then continues with count and type only.
        if (rp.m_word2 != rq.m_word2)
            return FailParse(CQBusPacket::ErrMismatch);
        rp.SetState(StCount);
        return 1;
    }

    default:
        return FailParse(CQBusPacket::ErrUnexpectedByte);
    }
}

void CQBusQuery::ConvertElements(CQBusPacket& packet) const
{
    // Element size comes from the packet's type, the element count from m_count.
    ReverseElements(packet.m_data.data(), packet.m_dataLength, packet.m_count, GetVariableTypeSize(packet.m_type));
}

void CQBusQuery::RequestToDeviceOrder()
{
    // The builder sets m_dataLength only at the type byte, so it is set here first, capped at the
    // data area so the reversal stays inside m_data.
    if (m_bigEndian && (m_request.m_function & 0x7F) == 0x27) {
        m_request.m_dataLength = std::min<std::uint32_t>(
            m_request.m_count * GetVariableTypeSize(m_request.m_type), CQBusPacket::kMaxData);
        ConvertElements(m_request);
    }
}

void CQBusQuery::ReplyToHostOrder()
{
    if (!m_bigEndian)
        return;
    const std::uint8_t code = m_reply.m_function & 0x7F;
    // 0x26 elements are reversed per type size: a 4-byte element 01 02 03 04 becomes 04 03 02 01;
    // for 0x24 mode-2 items, bytes 2 and 3 are swapped and an item not wholly inside m_dataLength
    // is skipped.
    if (code == 0x26) {
        ConvertElements(m_reply);
    } else if (code == 0x24 && (m_reply.m_mode & 0x02) != 0) {
        // Each 8-byte structure item keeps its variable index, bytes 2 and 3, in device order.
        for (std::uint32_t at = 0; at + kStructureItemBytes <= m_reply.m_dataLength; at += kStructureItemBytes)
            ReverseBytes(m_reply.m_data.data() + at + 2, 2);
    }
}
