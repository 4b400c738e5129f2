// One measurement field of an archive record.
#pragma once

#include <cstdint>

// A value describing where a field lies in a record, how it is decoded and which device variable it
// samples. Copied freely; used by the thread that owns its CArchiveDescr.
class CArchFieldDescr
{
public:
    virtual ~CArchFieldDescr() = default;

    // Bytes the field takes in a record: kinds -1, 0, 1, 2, 5, 7 -> 2; kinds 3 and 4 -> 1, or 2 with
    // more than 8 bits; kind 6 -> 1; kind 8 -> 4; any other kind 0 (unsupported).
    std::uint32_t GetSize() const;

    // Whether the decoded value is scaled by the two decimal exponents (kinds 1, 2 and 5).
    bool IsScaled() const;
    // Whether a 1-byte value (and a 2-byte one on protocol version 4) is unsigned (kinds 3 and 4).
    bool IsUnsignedKind() const;

    std::int8_t m_kind = 0;
    std::uint8_t m_bits = 0;                  // kinds 3 and 4: bits of the value
    std::uint8_t m_elementType = 0;           // of a 4-byte field: 4 unsigned, 5 signed, 6 float
    std::uint32_t m_address = 0xFFFFFFFF;     // variable sampled (protocol versions 0-3)
    std::uint16_t m_index = 0xFFFF;           // variable sampled (protocol version 4)
    std::uint8_t m_channel = 0;               // protocol version 4
    std::uint8_t m_divisorExponent = 0;       // the value is divided by 10 to this power
    std::int8_t m_multiplierExponent = 0;     // then multiplied by 10 to this power (-8..7)
};
