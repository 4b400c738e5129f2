// Settings images for tests, written byte by byte at the offsets the loggers use.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace settings_test {

using Bytes = std::vector<std::uint8_t>;

// Filler of the bytes between and after the blocks, which no field covers.
inline constexpr std::uint8_t kGapByte = 0xA5;

inline void Put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    // Little-endian: 0x1234 at `at` becomes 0x34 then 0x12.
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    // Least significant byte first, like Put16.
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutFloat(Bytes& b, std::size_t at, float v)
{
    std::uint32_t bits = 0;
    // memcpy takes the float's bit pattern without breaking aliasing rules; the bytes then go out
    // little-endian like the integers.
    std::memcpy(&bits, &v, 4);
    Put32(b, at, bits);
}

inline void PutDate(Bytes& b, std::size_t at, std::uint16_t day, std::uint32_t halfSeconds)
{
    // Six bytes: the 16-bit day, then the 32-bit half-second count.
    Put16(b, at, day);
    Put32(b, at + 2, halfSeconds);
}

inline std::uint16_t Get16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t Get32(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8)
           | (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Where the pieces of a built image lie.
struct SettingsImage
{
    Bytes bytes;
    std::uint32_t headerLength = 0;
    std::uint32_t commonAt = 0;
    std::vector<std::uint32_t> processingAt;
    std::vector<std::uint32_t> sensorAt;
    // BuildImage fills these with kGapByte and leaves every other byte to the fields.
    std::vector<std::uint32_t> gaps;    // one byte of every gap
};

// Day 46000 is 2025-12-09; the odd half-second count keeps a half second the clock value drops.
inline constexpr std::uint16_t kStartDay = 46000;
inline constexpr std::uint32_t kStartHalfSeconds = 86401;

// A canonical image (every byte that a field does not cover in a block is 0, so packing gives it back):
// header, descriptor table, common part, a gap, then the channels' blocks in reverse channel order with
// gaps between them, and a gap at the end.
inline SettingsImage BuildImage(std::uint8_t headerVersion, std::uint8_t bodyVersion, int channels)
{
    SettingsImage image;
    // Any headerVersion other than 0 gives the 80-byte header.
    image.headerLength = headerVersion == 0 ? 76 : 80;
    const std::uint32_t processingBytes = bodyVersion == 0 ? 72 : 92;
    // Body version 0 has no sensor block; only version 3 has the 32-byte one.
    const std::uint32_t sensorBytes = bodyVersion == 0 ? 0 : (bodyVersion == 3 ? 32 : 16);
    // A 16-byte descriptor per channel follows the header, then the 24-byte common part.
    image.commonAt = image.headerLength + 16 * channels;
    std::uint32_t at = image.commonAt + 24;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> gapRanges;
    auto gap = [&](std::uint32_t count) {
        gapRanges.emplace_back(at, count);
        image.gaps.push_back(at);
        at += count;
    };
    // With header 0, body 1 and 2 channels: common part at 108, gap 132-136, channel 1 at 137 and
    // 232, channel 0 at 248 and 343, end gap at 359, 366 bytes in all.
    gap(5);
    image.processingAt.resize(channels);
    image.sensorAt.resize(channels);
    for (int i = channels - 1; i >= 0; --i) {
        image.processingAt[i] = at;
        at += processingBytes;
        gap(3);
        image.sensorAt[i] = at;
        at += sensorBytes;
    }
    gap(7);
    Bytes& b = image.bytes;
    // Zeroed first, then only the gap ranges get kGapByte, so a field left unset reads 0.
    b.assign(at, 0);
    for (const auto& [from, count] : gapRanges)
        std::memset(b.data() + from, kGapByte, count);

    // The image's own length goes into the first two bytes, cut to 16 bits.
    Put16(b, 0, static_cast<std::uint16_t>(at));
    b[2] = bodyVersion;
    b[3] = static_cast<std::uint8_t>(channels);
    // Half the channel count rounded up: 3 channels give 2.
    b[4] = static_cast<std::uint8_t>((channels + 1) / 2);
    b[5] = 0x5A;
    b[6] = 3;
    b[7] = 2;
    Put32(b, 8, 123456);
    Put32(b, 12, 65000);
    Put16(b, 16, 2);
    Put16(b, 18, 7200);
    PutDate(b, 20, kStartDay, kStartHalfSeconds);
    // AuxTime1 stays all zero; AuxTime2 lies in 1899, which the clock cannot show.
    PutDate(b, 32, 1, 5);
    // Negative values go in as two's-complement bytes: -20 is 0xEC.
    b[38] = static_cast<std::uint8_t>(-20);
    b[39] = 60;
    PutFloat(b, 40, 12.5f);
    PutFloat(b, 44, 3.25f);
    PutFloat(b, 48, 0.75f);
    PutFloat(b, 52, 2400.0f);
    PutDate(b, 56, 46500, 0);
    // Six characters with no terminator; the bytes after them stay zero up to offset 74.
    std::memcpy(b.data() + 62, "AB-123", 6);
    Put16(b, 74, 0x0005);
    // Only version 1 sets bytes 76 and 77; any other non-zero version leaves them zero.
    if (headerVersion == 1) {
        b[76] = 1;
        b[77] = 1;
    }

    const std::uint32_t c = image.commonAt;
    Put16(b, c + 0, 120);
    b[c + 2] = 1;
    b[c + 3] = 2;
    Put32(b, c + 4, 3600);
    Put32(b, c + 8, 60);
    PutDate(b, c + 12, kStartDay + 1, 3);
    b[c + 18] = 1;
    b[c + 19] = 3;
    b[c + 20] = static_cast<std::uint8_t>(-5);
    // The fields of later body versions stay zero for earlier ones, which keeps the image
    // canonical.
    if (bodyVersion >= 1) {
        b[c + 21] = 2;
        b[c + 22] = 1;
    }
    if (bodyVersion >= 2)
        b[c + 23] = 1;

    for (int i = 0; i < channels; ++i) {
        // Descriptor i lies at the header's end plus 16 x i and points to its processing block at
        // d + 4.
        const std::uint32_t d = image.headerLength + 16 * i;
        Put16(b, d, static_cast<std::uint16_t>(0x1000 + i));
        b[d + 2] = static_cast<std::uint8_t>(i);
        Put32(b, d + 4, image.processingAt[i]);
        // Version 0 descriptors hold two floats where later ones hold the sensor block's offset.
        if (bodyVersion == 0) {
            b[d + 3] = static_cast<std::uint8_t>(i & 1);
            PutFloat(b, d + 8, 1.5f + i);
            PutFloat(b, d + 12, -0.5f);
        } else {
            b[d + 3] = static_cast<std::uint8_t>(i & 0x0F);
            Put32(b, d + 8, image.sensorAt[i]);
            b[d + 12] = static_cast<std::uint8_t>(i + 1);
        }

        const std::uint32_t p = image.processingAt[i];
        b[p + 0] = static_cast<std::uint8_t>(i % 3);
        if (bodyVersion >= 1)
            b[p + 1] = static_cast<std::uint8_t>(13 + i);
        b[p + 3] = 0;
        PutFloat(b, p + 4, -10.0f);
        PutFloat(b, p + 8, 40.0f + i);
        Put32(b, p + 12, 300);
        b[p + 16] = 1;
        b[p + 17] = 0;
        b[p + 18] = 1;
        b[p + 19] = static_cast<std::uint8_t>(i & 1);
        for (int k = 0; k < 5; ++k) {
            // With k 2 and channel 1 the float is -20 + 20 + 1 = 1.0.
            PutFloat(b, p + 20 + 4 * k, -20.0f + 10.0f * k + i);
            Put32(b, p + 40 + 4 * k, 10u * (k + 1));
            b[p + 60 + k] = static_cast<std::uint8_t>(k & 1);
            b[p + 65 + k] = static_cast<std::uint8_t>(k + 1);
        }
        if (bodyVersion >= 1) {
            Put16(b, p + 70, 3);
            b[p + 72] = static_cast<std::uint8_t>(-3);
            PutFloat(b, p + 76, 1.01f);
            PutFloat(b, p + 80, 0.2f);
            PutFloat(b, p + 84, -40.0f);
            PutFloat(b, p + 88, 125.0f);

            const std::uint32_t s = image.sensorAt[i];
            PutFloat(b, s + 0, 0.98f);
            PutFloat(b, s + 4, -0.1f);
            b[s + 8] = static_cast<std::uint8_t>(i);
            b[s + 9] = 1;
            // Codes 0 (bit 0), 13 (bit 13), 20 (bit 14), 254 (bit 43), 255 (bit 47).
            b[s + 10] = 0x01;
            // 0x60 sets bits 5 and 6 of byte 11, bits 13 and 14 overall; 0x88 at byte 15 sets bits
            // 43 and 47.
            b[s + 11] = 0x60;
            b[s + 15] = 0x88;
            // Only the 32-byte sensor block of version 3 has room for the seven 16-bit values at
            // offsets 16 to 29.
            if (bodyVersion == 3) {
                for (int k = 0; k < 7; ++k)
                    Put16(b, s + 16 + 2 * k, static_cast<std::uint16_t>(100 + k));
            }
        }
    }
    return image;
}

}
