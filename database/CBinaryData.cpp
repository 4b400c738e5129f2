// The blob holder.
#include "database/CBinaryData.h"

#include <array>

// m_bufferSize is declared before m_memFile, so it is already 256 when the memory file is made
// with that growth step.
CBinaryData::CBinaryData() : m_memFile(std::make_unique<CMemFile>(static_cast<std::size_t>(m_bufferSize))) {}

CBinaryData& CBinaryData::operator=(const CBinaryData& other)
{
    if (this == &other)
        return *this;
    m_columnName = other.m_columnName;
    // This empties or replaces this file first, so the copied bytes never follow bytes it held
    // before.
    SetBufferSize(other.m_bufferSize);
    CMemFile& source = *other.m_memFile;
    if (source.GetLength() == 0)
        return *this;
    // The source is read through its own position, which is put back afterwards.
    const std::uint64_t position = source.GetPosition();
    source.SeekToBegin();
    // The copy goes in fixed 256-byte pieces, whatever either buffer size is, and stops once Read
    // gives 0 or less.
    std::array<unsigned char, 256> chunk{};
    for (std::int64_t got = source.Read(chunk.data(), chunk.size()); got > 0;
         got = source.Read(chunk.data(), chunk.size()))
        m_memFile->Write(chunk.data(), static_cast<std::size_t>(got));
    source.Seek(position);
    return *this;
}

void CBinaryData::SetBufferSize(std::int32_t size)
{
    // A size of 0 or -5 is taken as 1.
    if (size < 1)
        size = 1;
    if (size == m_bufferSize) {
        m_memFile->SetLength(0);
        return;
    }
    m_bufferSize = size;
    m_memFile = std::make_unique<CMemFile>(static_cast<std::size_t>(size));
}
