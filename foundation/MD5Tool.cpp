// MD5 as RFC 1321 specifies it: padding, length and the four rounds over 64-byte blocks.
#include "foundation/MD5Tool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <string.h>

namespace {

// Per-step sine-derived constants and left-rotation amounts, rounds 1 to 4.
constexpr std::array<std::uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// Indexed as step / 16 * 4 + step % 4, so each round of 16 steps cycles through its own four
// amounts; step 17, for example, uses kShift[5].
constexpr std::array<unsigned, 16> kShift = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// `n` must lie in 1 to 31. An `n` of 0 would shift right by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t RotateLeft(std::uint32_t x, unsigned n)
{
    return (x << n) | (x >> (32 - n));
}

// The working state of one digest: chaining words, bit count and the partial block.
struct Context
{
    std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // Together with countHigh this is the message length in bits modulo 2^64. Bits 3 to 8 of
    // countLow give the number of bytes waiting in `block`.
    std::uint32_t countLow = 0;
    std::uint32_t countHigh = 0;
    // Holds the bytes of a block not yet full. Update runs Transform once all 64 are present.
    std::array<unsigned char, 64> block{};
};

// Runs the 64 steps over one block and adds the result into `state`; the caller must pass exactly
// 64 readable bytes.
void Transform(std::array<std::uint32_t, 4>& state, const unsigned char* block)
{
    std::array<std::uint32_t, 16> x{};
    for (std::size_t i = 0; i < 16; ++i) {
        // Words are little-endian, whatever the machine.
        x[i] = std::uint32_t{block[4 * i]} | std::uint32_t{block[4 * i + 1]} << 8 | std::uint32_t{block[4 * i + 2]} << 16
            | std::uint32_t{block[4 * i + 3]} << 24;
    }
    // The working copies a, b, c, d rotate one place per step, and `state` only changes at the
    // end.
    auto [a, b, c, d] = state;
    for (std::size_t step = 0; step < 64; ++step) {
        std::uint32_t f = 0;
        std::size_t word = 0;
        switch (step / 16) {
        case 0: f = (b & c) | (~b & d); word = step; break;
        // The message word is picked per round. Step 20 gives (5 * 20 + 1) % 16 = 5, step 33 in
        // round 3 gives (99 + 5) % 16 = 8, and step 50 in round 4 gives 350 % 16 = 14.
        case 1: f = (b & d) | (c & ~d); word = (5 * step + 1) % 16; break;
        case 2: f = b ^ c ^ d; word = (3 * step + 5) % 16; break;
        default: f = c ^ (b | ~d); word = (7 * step) % 16; break;
        }
        const std::uint32_t rotated = RotateLeft(a + f + kSine[step] + x[word], kShift[step / 16 * 4 + step % 4]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    // Wipes the decoded words so no copy of the input is left on the stack.
    explicit_bzero(x.data(), sizeof x);
}

void Update(Context& context, const unsigned char* data, std::size_t length)
{
    // The fill level is taken before the count grows, so it shows the bytes already buffered.
    std::size_t used = (context.countLow >> 3) & 0x3F;
    // The bit count is 64 bits wide, kept in two words.
    const std::uint64_t bits = (std::uint64_t{context.countHigh} << 32 | context.countLow) + std::uint64_t{length} * 8;
    context.countLow = static_cast<std::uint32_t>(bits);
    context.countHigh = static_cast<std::uint32_t>(bits >> 32);
    while (length > 0) {
        // Takes at most the room left in the block. Input of any length is thus cut into pieces
        // that each end at a block boundary or at the end of the data.
        const std::size_t take = std::min(length, context.block.size() - used);
        std::memcpy(context.block.data() + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (used == context.block.size()) {
            Transform(context.state, context.block.data());
            used = 0;
        }
    }
}

std::array<unsigned char, 16> Final(Context& context)
{
    // The bit count is read before padding, because the padding's own Update calls raise the
    // count.
    std::array<unsigned char, 8> length{};
    for (std::size_t i = 0; i < 4; ++i) {
        length[i] = static_cast<unsigned char>(context.countLow >> (8 * i));
        length[4 + i] = static_cast<unsigned char>(context.countHigh >> (8 * i));
    }
    // One 0x80 byte, then zeros up to 56 bytes modulo 64, then the length.
    static constexpr std::array<unsigned char, 64> kPadding = {0x80};
    const std::size_t used = (context.countLow >> 3) & 0x3F;
    // Pads so that the length field ends exactly on a block boundary. At used 60, 120 - 60 = 60
    // bytes bring the total to 56 modulo 64. For the empty text, 56 padding bytes plus 8 length
    // bytes make one block.
    Update(context, kPadding.data(), used < 56 ? 56 - used : 120 - used);
    Update(context, length.data(), length.size());

    std::array<unsigned char, 16> digest{};
    for (std::size_t i = 0; i < 16; ++i)
        digest[i] = static_cast<unsigned char>(context.state[i / 4] >> (8 * (i % 4)));
    // After this the context holds zeros, not the starting words, so it cannot be used for another
    // digest.
    explicit_bzero(&context, sizeof context);
    return digest;
}

}

std::unique_ptr<MD5Tool> MD5Tool::Create()
{
    return std::make_unique<MD5Tool>();
}

std::string MD5Tool::GetHexDigest(const std::string& text) const
{
    Context context;
    Update(context, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    const auto digest = Final(context);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (unsigned char byte : digest) {
        // High nibble first, so byte 0x3a becomes "3a".
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}
