// Latin letters for Russian ones, the letter set and the replacement loop.
#include "foundation/Transliterator.h"

#include "foundation/CharacterSetConvertTool.h"

#include <gtest/gtest.h>

TEST(Transliterator, ApplyWritesRussianLettersInLatin)
{
    struct Case { const wchar_t* text; const char* expected; };
    // Texts are turned into multi-byte (code page 1251) bytes first, since Apply works on those
    // bytes; a capital letter becomes all-capital Latin, so the first case starts with "SCH", and
    // digits, Latin letters and signs pass through.
    const Case cases[] = {
        {L"\u0429\u0443\u043A\u0430", "SCHuka"},
        {L"\u041E\u0431\u044A\u0451\u043C", "Ob'yom"},
        {L"\u0410\u0411\u0412\u0413\u0414\u0415\u0401\u0416\u0417\u0418\u0419\u041A\u041B\u041C\u041D\u041E\u041F"
         L"\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042A\u042B\u042C\u042D\u042E\u042F",
         "ABVGDEYOZHZIJKLMNOPRSTUFHCCHSHSCH'Y'`EJUJA"},
        {L"\u0430\u0431\u0432\u0433\u0434\u0435\u0451\u0436\u0437\u0438\u0439\u043A\u043B\u043C\u043D\u043E\u043F"
         L"\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044A\u044B\u044C\u044D\u044E\u044F",
         "abvgdeyozhzijklmnoprstufhcchshsch'y'`ejuja"},
        {L"\u0422\u041C-5 v2.01", "TM-5 v2.01"},
        // Ukrainian letters are not in the table and stay
        {L"\u0407\u0436\u0430\u043A \u0406\u0404\u0490", "\xAFzhak \xB2\xAA\xA5"},
        {L"", ""},
    };
    const Transliterator transliterator;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // SCOPED_TRACE above names each case by its expected result, since the input is wide text.
        std::string text = CharacterSetConvertTool::ToMultiByte(c.text);
        transliterator.Apply(text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(Transliterator, ContainsCyrillicSeesOnlyRussianLetters)
{
    struct Case { const wchar_t* text; bool expected; };
    // Only Russian letters count: the last case holds Ukrainian letters and the numero sign, which
    // the code page also has, and it must give false.
    const Case cases[] = {
        {L"Logger 5", false}, {L"", false}, {L"x\u0451", true}, {L"\u0401", true}, {L"\u042F", true},
        {L"\u0430", true}, {L"\u0406\u0456\u0407\u0457\u0404\u0454\u0490\u0491\u2116", false},
    };
    const Transliterator transliterator;
    for (const auto& c : cases) {
        SCOPED_TRACE(CharacterSetConvertTool::ToMultiByte(c.text));
        EXPECT_EQ(transliterator.ContainsCyrillic(CharacterSetConvertTool::ToMultiByte(c.text)), c.expected);
    }
}

TEST(Transliterator, ReplaceAllContinuesAfterTheInsertedText)
{
    struct Case { const char* text; const char* from; const char* to; const char* expected; };
    // Replacement resumes after the inserted text, so "a" to "aa" doubles each letter once instead
    // of looping, and "xy" to "yx" does not match again across the join; an empty pattern leaves
    // the text as it is.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"abcabc", "bc", "", "aa"},
        {"", "a", "b", ""},
        {"abc", "", "x", "abc"},
        {"xyxy", "xy", "yx", "yxyx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        Transliterator::ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.expected);
    }
}
