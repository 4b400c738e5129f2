// A file held in memory.
#include "database/CMemFile.h"

#include <algorithm>
#include <cstring>

// A step of 0 becomes 1, so the rounding division in Reserve never divides by zero.
CMemFile::CMemFile(std::size_t growBytes) : m_growBytes(std::max<std::size_t>(growBytes, 1)) {}

std::int64_t CMemFile::Read(void* buffer, std::size_t count)
{
    // Seek and SetLength keep m_position at most the length, so this subtraction never wraps; at
    // the end it is 0 and Read returns 0.
    const std::size_t available = m_bytes.size() - m_position;
    const std::size_t taken = std::min(count, available);
    if (taken > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, taken);
    m_position += taken;
    return static_cast<std::int64_t>(taken);
}

bool CMemFile::Write(const void* data, std::size_t count)
{
    if (count == 0)
        return true;
    const std::size_t end = m_position + count;
    // A sum that wrapped past the top of size_t is refused before anything is written.
    if (end < m_position)
        return false;
    if (end > m_bytes.size()) {
        Reserve(end);
        m_bytes.resize(end);
    }
    std::memcpy(m_bytes.data() + m_position, data, count);
    m_position = end;
    return true;
}

bool CMemFile::Seek(std::uint64_t position)
{
    if (position > m_bytes.size())
        return false;
    m_position = static_cast<std::size_t>(position);
    return true;
}

std::uint64_t CMemFile::GetPosition() const
{
    return m_position;
}

std::uint64_t CMemFile::GetLength() const
{
    return m_bytes.size();
}

bool CMemFile::SetLength(std::uint64_t length)
{
    if (length > m_bytes.max_size())
        return false;
    const auto newLength = static_cast<std::size_t>(length);
    if (newLength > m_bytes.size())
        Reserve(newLength);
    m_bytes.resize(newLength);
    // Cutting the file below the position pulls the position back to the new end.
    m_position = std::min(m_position, newLength);
    return true;
}

void CMemFile::Reserve(std::size_t length)
{
    // Whole steps, so that a file written in small pieces is not copied for every piece.
    if (length <= m_bytes.capacity())
        return;
    // Rounds up to whole steps: with a 1024-byte step, a length of 1500 gives 2 steps and reserves
    // 2048 bytes.
    const std::size_t steps = (length + m_growBytes - 1) / m_growBytes;
    m_bytes.reserve(steps * m_growBytes);
}
