// A zero-filled temporary heap block that frees itself.
#pragma once

#include <cstdint>

// Owns its block; not copyable. One thread uses it at a time.
class CSmartTempBuffer
{
public:
    // A size that is not positive, or an allocation that fails, leaves the buffer without a block.
    explicit CSmartTempBuffer(std::int32_t sizeBytes);
    virtual ~CSmartTempBuffer();

    CSmartTempBuffer(const CSmartTempBuffer&) = delete;
    CSmartTempBuffer& operator=(const CSmartTempBuffer&) = delete;

    bool IsValid() const { return m_buffer != nullptr; }
    // Null when there is no block.
    void* GetBuffer() const { return m_buffer; }
    // Bytes in the block; 0 when there is none.
    std::int32_t GetSize() const { return m_buffer != nullptr ? m_sizeBytes : 0; }
    // Fills the block with zero bytes again; nothing when there is no block.
    void Zero();

private:
    std::int32_t m_sizeBytes;
    void* m_buffer;
};
