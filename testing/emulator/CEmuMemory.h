// One memory area of an emulated logger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Flat bytes from address 0, zero-filled, in the device's own byte order. Accesses that do not
// fit are refused whole.
class CEmuMemory
{
public:
    explicit CEmuMemory(std::size_t sizeBytes = 0x10000);

    std::size_t Size() const { return m_bytes.size(); }

    // False, and nothing copied, when [address, address + count) does not fit.
    bool Read(std::uint32_t address, std::size_t count, std::vector<std::uint8_t>& out) const;
    bool Write(std::uint32_t address, std::span<const std::uint8_t> bytes);

private:
    bool Fits(std::uint32_t address, std::size_t count) const;

    std::vector<std::uint8_t> m_bytes;
};
