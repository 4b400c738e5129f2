/*
 * Tests the conversion between single-byte text and wide text. Every nonzero byte must round trip,
 * one wide character per byte. A table of byte and character pairs is checked in both directions,
 * empty input must clear the output, and characters with no byte must become '?' with a false
 * result.
 */
#include "foundation/CharacterSetConvertTool.h"

#include <gtest/gtest.h>

TEST(CharacterSetConvertTool, EveryByteRoundTrips)
{
    std::string all;
    // Starts at 1 because the zero byte is left out.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    CharacterSetConvertTool tool;
    std::wstring wide;
    ASSERT_TRUE(tool.MultiByteToUnicode(all, wide));
    ASSERT_EQ(wide.size(), all.size());
    std::string back;
    ASSERT_TRUE(tool.UnicodeToMultiByte(wide, back));
    EXPECT_EQ(back, all);
}

TEST(CharacterSetConvertTool, KnownCharacters)
{
    struct Case { unsigned char byte; wchar_t ch; };
    const Case cases[] = {
        {0x88, L'\u20AC'}, {0x98, L'\u0098'}, {0xA8, L'\u0401'}, {0xB8, L'\u0451'}, {0xB9, L'\u2116'},
        {0xC0, L'\u0410'}, {0xFF, L'\u044F'}, {0xB2, L'\u0406'}, {0xAF, L'\u0407'}, {0x41, L'A'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(CharacterSetConvertTool::ToWide(std::string(1, static_cast<char>(c.byte))), std::wstring(1, c.ch));
        EXPECT_EQ(CharacterSetConvertTool::ToMultiByte(std::wstring(1, c.ch)), std::string(1, static_cast<char>(c.byte)));
    }
}

TEST(CharacterSetConvertTool, EmptyTextConverts)
{
    CharacterSetConvertTool tool;
    std::wstring wide = L"old";
    EXPECT_TRUE(tool.MultiByteToUnicode("", wide));
    EXPECT_TRUE(wide.empty());
    std::string narrow = "old";
    EXPECT_TRUE(tool.UnicodeToMultiByte(L"", narrow));
    EXPECT_TRUE(narrow.empty());
}

TEST(CharacterSetConvertTool, UnrepresentableCharacterBecomesQuestionMarkAndIsReported)
{
    CharacterSetConvertTool tool;
    std::string out;
    // Each character with no byte, including one outside the 16-bit range, gives a single '?'; the
    // output is still filled even though the call returns false.
    EXPECT_FALSE(tool.UnicodeToMultiByte(L"\u041C\u2603x\U0001F600", out));
    EXPECT_EQ(out, "\xCC?x?");
}
