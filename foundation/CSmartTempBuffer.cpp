// Allocation, zeroing and release of the temporary block.
#include "foundation/CSmartTempBuffer.h"

#include <cstdlib>
#include <cstring>

// calloc zero-fills the block. A size that is not positive is stored as 0. If calloc fails,
// m_sizeBytes keeps the size, and GetSize reports 0 instead.
CSmartTempBuffer::CSmartTempBuffer(std::int32_t sizeBytes)
    : m_sizeBytes(sizeBytes > 0 ? sizeBytes : 0)
    , m_buffer(sizeBytes > 0 ? std::calloc(static_cast<std::size_t>(sizeBytes), 1) : nullptr)
{
}

CSmartTempBuffer::~CSmartTempBuffer()
{
    // std::free(nullptr) does nothing.
    std::free(m_buffer);
}

void CSmartTempBuffer::Zero()
{
    if (m_buffer != nullptr)
        std::memset(m_buffer, 0, static_cast<std::size_t>(m_sizeBytes));
}
