// CMemFile: a file held in memory that grows in steps.
#pragma once

#include "database/CFile.h"

#include <vector>

// Owns its bytes; copying is not offered (copy the bytes through Read and Write).
class CMemFile : public CFile
{
public:
    // `growBytes`: the step by which the reserved memory grows; below 1 counts as 1.
    explicit CMemFile(std::size_t growBytes = 1024);
    CMemFile(const CMemFile&) = delete;
    CMemFile& operator=(const CMemFile&) = delete;

    std::int64_t Read(void* buffer, std::size_t count) override;
    bool Write(const void* data, std::size_t count) override;
    bool Seek(std::uint64_t position) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    bool SetLength(std::uint64_t length) override;

private:
    void Reserve(std::size_t length);

    std::size_t m_growBytes;
    std::vector<unsigned char> m_bytes;
    std::size_t m_position = 0;
};
