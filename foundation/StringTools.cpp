// Upper-casing through a code page 1251 table, and blank trimming.
#include "foundation/StringTools.h"

#include <array>
#include <cstdint>

namespace {

// Code page 1251 lower-case bytes outside a-z and 0xE0-0xFF, with their upper-case bytes.
constexpr std::array<std::array<std::uint8_t, 2>, 15> kOtherCyrillic = {{
    {0x90, 0x80}, {0x83, 0x81}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},
    {0xA2, 0xA1}, {0xBC, 0xA3}, {0xB4, 0xA5}, {0xB8, 0xA8}, {0xBA, 0xAA}, {0xBF, 0xAF}, {0xB3, 0xB2}, {0xBE, 0xBD},
}};

// Built at compile time. It starts as the identity, then shifts a-z and 0xE0-0xFF down to their
// upper-case bytes, then applies the listed pairs.
constexpr std::array<std::uint8_t, 256> MakeUpperTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<std::uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b)
        table[b] = static_cast<std::uint8_t>(b - 'a' + 'A');
    for (int b = 0xE0; b <= 0xFF; ++b)
        table[b] = static_cast<std::uint8_t>(b - 0x20);
    // The pairs are applied last, so they decide the byte for each listed lower-case letter.
    for (const auto& [lower, upper] : kOtherCyrillic)
        table[lower] = upper;
    return table;
}

constexpr std::array<std::uint8_t, 256> kUpper = MakeUpperTable();

}

void StringTools::ToUpper(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(kUpper[static_cast<std::uint8_t>(c)]);
}

void StringTools::TrimSpaces(std::string& text)
{
    // A text of blanks only, or an empty text, has no non-blank character and is cleared.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    // The end is trimmed first, so the index `first` still points at the same character when the
    // front is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
}
