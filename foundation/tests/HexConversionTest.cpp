// Hex text to number with its failing index, and byte dumps.
#include "foundation/HexConversion.h"

#include "foundation/Utf8.h"

#include <gtest/gtest.h>

#include <array>

TEST(HexToNumber, ReadsAtMostTheGivenNumberOfDigits)
{
    struct Case { const char* text; int maxChars; std::uint32_t expected; };
    const Case cases[] = {
        {"1A", 2, 26}, {"1A", 1, 1}, {"1a", -1, 26}, {"1A", 0, 0}, {"", 4, 0},
        {"09afAF", 6, 0x09AFAF}, {"DEADBEEF", 8, 0xDEADBEEF},
        // digits beyond the eighth shift the first ones out
        {"123456789", -1, 0x23456789},
        // a bad character past the limit is never looked at
        {"1G", 1, 1}, {"FF", 10, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.maxChars));
        EXPECT_EQ(HexToNumber(c.text, c.maxChars), c.expected);
    }
    EXPECT_EQ(HexToNumber(nullptr, 4), 0u);
}

TEST(HexToNumber, BadCharacterRaisesTextWithWholeInputAndIndex)
{
    struct Case { std::string text; std::wstring expected; };
    const Case cases[] = {
        {"1G", L"Cannot conver '1G' from hex to dec (index 1)"},
        {" 1", L"Cannot conver ' 1' from hex to dec (index 0)"},
        {"12x4", L"Cannot conver '12x4' from hex to dec (index 2)"},
        {"1A\xC6", L"Cannot conver '1A\u0416' from hex to dec (index 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            HexToNumber(c.text.c_str(), 8);
            ADD_FAILURE() << "no exception";
        } catch (const CHexConvertException& e) {
            EXPECT_EQ(e.GetText(), c.expected);
            EXPECT_EQ(e.what(), WideToUtf8(c.expected));
        }
    }
}

TEST(BytesToHexString, DumpsTheRequestedBytes)
{
    const std::array<std::uint8_t, 4> data = {0x01, 0xA0, 0xFF, 0x3C};
    struct Case { std::size_t start; std::size_t count; const wchar_t* expected; };
    const Case cases[] = {
        {0, 3, L"01 A0 FF "}, {0, 0, L""}, {1, 1, L"A0 "}, {3, 1, L"3C "},
        // a range past the end shows only the bytes that exist
        {2, 10, L"FF 3C "}, {4, 1, L""}, {100, 2, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.count));
        EXPECT_EQ(BytesToHexString(data, c.start, c.count), c.expected);
    }
}
