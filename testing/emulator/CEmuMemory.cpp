// One memory area of an emulated logger.
#include "testing/emulator/CEmuMemory.h"

#include <algorithm>

CEmuMemory::CEmuMemory(std::size_t sizeBytes)
    : m_bytes(sizeBytes, 0)
{
}

bool CEmuMemory::Fits(std::uint32_t address, std::size_t count) const
{
    // Checks the address against the size first and then the count against the room left, so
    // address + count is never computed. With 0x10000 bytes, 2 bytes at 0xFFFE fit and 3 do not.
    return address <= m_bytes.size() && count <= m_bytes.size() - address;
}

bool CEmuMemory::Read(std::uint32_t address, std::size_t count, std::vector<std::uint8_t>& out) const
{
    if (!Fits(address, count))
        return false;
    // The output is replaced, not appended to.
    out.assign(m_bytes.begin() + address, m_bytes.begin() + address + static_cast<std::ptrdiff_t>(count));
    return true;
}

bool CEmuMemory::Write(std::uint32_t address, std::span<const std::uint8_t> bytes)
{
    if (!Fits(address, bytes.size()))
        return false;
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + address);
    return true;
}
