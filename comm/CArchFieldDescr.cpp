// One measurement field of an archive record.
#include "comm/CArchFieldDescr.h"

std::uint32_t CArchFieldDescr::GetSize() const
{
    // Only kinds 3 and 4 look at m_bits, so a 9-bit kind-3 field takes 2 bytes and an 8-bit one
    // takes 1.
    switch (m_kind) {
    case -1:
    case 0:
    case 1:
    case 2:
    case 5:
    case 7:
        return 2;
    case 3:
    case 4:
        return m_bits > 8 ? 2 : 1;
    case 6:
        return 1;
    case 8:
        return 4;
    default:
        return 0;
    }
}

// These kinds alone go through Scale in CArchRecordCodec::Decode.
bool CArchFieldDescr::IsScaled() const
{
    return m_kind == 1 || m_kind == 2 || m_kind == 5;
}

bool CArchFieldDescr::IsUnsignedKind() const
{
    return m_kind == 3 || m_kind == 4;
}
