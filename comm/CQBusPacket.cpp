// One QBus packet: reset, state changes and the running checksum.
#include "comm/CQBusPacket.h"

#include "comm/QBusChecksum.h"

// Assigning a value-initialized packet returns every field to its member initializer: state and
// error 0, data zeroed, checksum 0xFFFF.
void CQBusPacket::Reset()
{
    *this = CQBusPacket{};
}

void CQBusPacket::SetState(std::uint32_t state)
{
    // Any other state ORs in the kept reply flag: from 0x80000004, SetState(0x8) gives 0x80000008.
    if (state == 0)
        m_state = 0;
    else
        m_state = state | (m_state & kReplyFlag);
    m_fieldIndex = 0;
}

bool CQBusPacket::InitChecksum(std::uint32_t checksumKind)
{
    switch (checksumKind) {
    case kChecksumCrc16:
        m_checksum = 0xFFFF;
        return true;
    case kChecksumXor8:
    case kChecksumSum8:
        m_checksum = 0;
        return true;
    case kChecksumCrc8:
        m_checksum = 0xFF;
        return true;
    default:
        m_error = ErrChecksumKind;
        return false;
    }
}

bool CQBusPacket::UpdateChecksum(std::uint32_t checksumKind, std::uint8_t byte)
{
    const std::span<const std::uint8_t> one(&byte, 1);
    // The 8-bit kinds run on the low byte of the running value only; CRC-16 uses all 16 bits.
    const auto low = static_cast<std::uint8_t>(m_checksum);
    switch (checksumKind) {
    case kChecksumCrc16:
        m_checksum = CalcCRC16(m_checksum, one);
        return true;
    case kChecksumXor8:
        m_checksum = CalcXor8(low, one);
        return true;
    case kChecksumSum8:
        m_checksum = CalcSum8(low, one);
        return true;
    case kChecksumCrc8:
        m_checksum = CalcCRC8(low, one);
        return true;
    // Unlike InitChecksum, an unknown kind leaves m_error as it is.
    default:
        return false;
    }
}
