// Upper-casing of every code page 1251 byte and blank trimming.
#include "foundation/StringTools.h"

#include "foundation/CharacterSetConvertTool.h"

#include <gtest/gtest.h>

namespace {

// Unicode upper case of the letters code page 1251 holds.
wchar_t UnicodeUpper(wchar_t ch)
{
    if (ch >= L'a' && ch <= L'z')
        return ch - L'a' + L'A';
    // Lower-case Cyrillic letters in this range sit 0x20 above their capitals.
    if (ch >= 0x0430 && ch <= 0x044F)
        return ch - 0x20;
    // These letters sit 0x50 above their capitals at 0x0400 to 0x040F.
    if (ch >= 0x0450 && ch <= 0x045F)
        return ch - 0x50;
    if (ch == 0x0491)
        return 0x0490;
    return ch;
}

}

TEST(StringTools, ToUpperFollowsUnicodeForEveryByte)
{
    // Each of the 256 byte values is tried alone, so a byte whose wide form has no capital, such
    // as a digit or a sign, must come back unchanged.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        std::string text(1, static_cast<char>(b));
        // The expected letter is taken before ToUpper changes text in place.
        const wchar_t expected = UnicodeUpper(CharacterSetConvertTool::ToWide(text)[0]);
        StringTools::ToUpper(text);
        EXPECT_EQ(CharacterSetConvertTool::ToWide(text), std::wstring(1, expected));
    }
}

TEST(StringTools, ToUpperOfCyrillicName)
{
    std::string text = CharacterSetConvertTool::ToMultiByte(L"\u041E\u0431\u044A\u0451\u043C sysdba-5");
    StringTools::ToUpper(text);
    EXPECT_EQ(CharacterSetConvertTool::ToWide(text), L"\u041E\u0411\u042A\u0401\u041C SYSDBA-5");
}

TEST(StringTools, TrimSpacesRemovesBlanksOnly)
{
    struct Case { const char* text; const char* expected; };
    // Only spaces count as blanks: tabs at either end stay, and a text of spaces alone becomes
    // empty.
    const Case cases[] = {
        {"  ab c  ", "ab c"}, {"   ", ""}, {"", ""}, {"ab", "ab"}, {"\tab \t", "\tab \t"}, {" \tab\t ", "\tab\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        StringTools::TrimSpaces(text);
        EXPECT_EQ(text, c.expected);
    }
}
