// Little-endian fields of settings images and profile files, read from and written to fixed-size byte blocks.
#pragma once

#include "comm/DevDateTime.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <span>
#include <string>

namespace image_fields {

// Size of a device date-time on the wire: day number (u16), then half-seconds within the day (u32).
inline constexpr std::size_t kDateTimeBytes = 6;

inline std::uint16_t GetU16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    assert(offset + 2 <= bytes.size());
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    assert(offset + 4 <= bytes.size());
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8)
           | (static_cast<std::uint32_t>(bytes[offset + 2]) << 16)
           | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::int8_t GetS8(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::int8_t>(bytes[offset]);
}

// IEEE 754 single precision, little-endian like every number of the image.
inline float GetF32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return std::bit_cast<float>(GetU32(bytes, offset));
}

inline DevDateTime GetDateTime(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return {GetU16(bytes, offset), GetU32(bytes, offset + 2)};
}

// A byte that stands for a flag holds it only when it is exactly 1.
inline bool GetByteFlag(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return bytes[offset] == 1;
}

inline void PutU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    assert(offset + 2 <= bytes.size());
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    assert(offset + 4 <= bytes.size());
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void PutS8(std::span<std::uint8_t> bytes, std::size_t offset, std::int8_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
}

inline void PutF32(std::span<std::uint8_t> bytes, std::size_t offset, float value)
{
    PutU32(bytes, offset, std::bit_cast<std::uint32_t>(value));
}

inline void PutDateTime(std::span<std::uint8_t> bytes, std::size_t offset, const DevDateTime& value)
{
    PutU16(bytes, offset, value.day);
    PutU32(bytes, offset + 2, value.halfSeconds);
}

// Stores `text` in `error` when the caller asked for it; always false, so a failing check can return it.
inline bool Fail(std::wstring* error, std::wstring text)
{
    if (error != nullptr)
        *error = std::move(text);
    return false;
}

}
