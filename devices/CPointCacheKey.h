// A logging point of an archive: the point's address and the channel index.
#pragma once

#include <cstdint>

class CPointCacheKey
{
public:
    CPointCacheKey() = default;
    CPointCacheKey(std::int32_t address, std::uint8_t channel) : Address(address), Channel(channel) {}
    CPointCacheKey(const CPointCacheKey&) = default;
    CPointCacheKey& operator=(const CPointCacheKey&) = default;
    virtual ~CPointCacheKey() = default;

    bool operator==(const CPointCacheKey& other) const
    {
        return Address == other.Address && Channel == other.Channel;
    }

    // Channel + 16 x Address, wrapping in 32 bits.
    std::uint32_t Hash() const { return Channel + 16u * static_cast<std::uint32_t>(Address); }

    std::int32_t Address = 0;
    std::uint8_t Channel = 0;
};
