// The geometry and record structure of one device's archive.
#include "comm/CArchiveDescr.h"

#include <limits>

void CArchiveDescr::Reset()
{
    *this = CArchiveDescr();
}

void CArchiveDescr::ComputeGeometry()
{
    std::uint64_t fieldBytes = 0;
    for (const CArchFieldDescr& field : m_fields)
        fieldBytes += field.GetSize();
    const std::uint64_t recordSize = fieldBytes + kChecksumSize;
    // A record that would exceed 65535 bytes cannot be held in m_recordSize, so the geometry is
    // zeroed rather than truncated.
    if (fieldBytes == 0 || recordSize > std::numeric_limits<std::uint16_t>::max()) {
        m_recordSize = 0;
        m_recordCount = 0;
        return;
    }
    m_recordSize = static_cast<std::uint16_t>(recordSize);
    // Start 0x100, end 0x1100, record size 10: 4096 / 10 gives 409 records, and the last 6 bytes
    // are left unused.
    m_recordCount = m_memSize > m_memStart ? (m_memSize - m_memStart) / m_recordSize : 0;
}
