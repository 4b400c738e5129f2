// Numbered inserts, bad inserts and missing ids of formatted messages.
#include "foundation/CStringTable.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// A table entry paired with the text it must format to.
struct Case
{
    // Raw table text; the two characters backslash and n become a line break, as the first\nsecond
    // case expects.
    const char* entry; // as written in a table file
    const wchar_t* expected;
};

// Every entry is formatted with the arguments (L"Dev", 10, -1, 50u, L"x").
const Case kCases[] = {
    {"Read %4!u!%%", L"Read 50%"},
    {"%2!04X!", L"000A"},
    {"%2!X! %2!x! %2!#x!", L"A a 0xa"},
    {"%3!X!", L"FFFFFFFF"},
    {"%3!d!/%3!u!/%3!+d!", L"-1/4294967295/-1"},
    {"%1: %2!d! %2", L"Dev: 10 10"},
    {"%5%1%5", L"xDevx"},
    {"first\\nsecond %1!s!", L"first\nsecond Dev"},
    {"[%1!5s!][%1!-5s!][%1!.2s!][%1!.s!][%2!4s!]", L"[  Dev][Dev  ][De][][  10]"},
    {"[%2!5d!][%2!-5d!][%2!.3d!]", L"[   10][10   ][010]"},
    {"%1!%", L"Dev!%"},
    // Not inserts: they stay as they stand.
    {"100% sure, % %0 50%", L"100% sure, % %0 50%"},
    // Bad inserts stay as they stand; the good ones beside them are filled.
    {"%6 and %99!d! of %1", L"%6 and %99!d! of Dev"},
    {"%1!d! %2!q! %2!ld! %2!1234d! %2", L"%1!d! %2!q! %2!ld! %2!1234d! 10"},
};

class FormatResourceStringTest : public ::testing::Test
{
protected:
    // Builds tab-separated table text with ids in kCases order from kFirstId, plus one entry with
    // empty text, then makes it the current table; TearDown removes it so other tests do not see
    // it.
    void SetUp() override
    {
        std::string text;
        for (std::size_t i = 0; i < std::size(kCases); ++i)
            text += std::to_string(kFirstId + i) + '\t' + kCases[i].entry + '\n';
        text += std::to_string(kEmptyId) + "\t\n";
        auto table = std::make_shared<CStringTable>();
        std::wstring error;
        ASSERT_TRUE(table->Parse(text, error)) << WideToUtf8(error);
        SetCurrentStringTable(table);
    }
    void TearDown() override { SetCurrentStringTable(nullptr); }

    static constexpr std::uint32_t kFirstId = 50001;
    // Far above the last case id (50001 + 14 cases = 50014), so the two never collide.
    static constexpr std::uint32_t kEmptyId = 50999;
};

}

TEST_F(FormatResourceStringTest, FillsNumberedInserts)
{
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].entry);
        // -1 is passed as an int, which is why %3!X! gives eight F digits and %3!u! gives
        // 4294967295.
        EXPECT_EQ(FormatResourceString(static_cast<std::uint32_t>(kFirstId + i), L"Dev", 10, -1, 50u, std::wstring(L"x")),
                  kCases[i].expected);
    }
}

TEST_F(FormatResourceStringTest, MissingOrEmptyEntryReadsQuestionMarks)
{
    EXPECT_EQ(FormatResourceString(1, L"%1", 5), L"???");
    EXPECT_EQ(FormatResourceString(kEmptyId, L"Dev"), L"???");
}

TEST(FormatInserts, NumbersKeepTheWidthOfTheirType)
{
    // Each value becomes a CFormatArgument that keeps its type's width: int16 -1 prints FFFF and
    // int8 -2 prints 254 as unsigned.
    struct NumberCase { CFormatArgument arg; const wchar_t* pattern; const wchar_t* expected; };
    const NumberCase cases[] = {
        {std::int16_t{-1}, L"%1!X!", L"FFFF"},
        {std::int8_t{-2}, L"%1!u!", L"254"},
        {std::uint8_t{200}, L"%1", L"200"},
        {std::numeric_limits<std::int64_t>::min(), L"%1!d!", L"-9223372036854775808"},
        {std::numeric_limits<std::uint64_t>::max(), L"%1!d!", L"18446744073709551615"},
        {std::numeric_limits<std::uint32_t>::max(), L"%1!04X!", L"FFFFFFFF"},
        {static_cast<const wchar_t*>(nullptr), L"[%1]", L"[]"},
        {std::wstring_view(L"\u0429\u0443\u043A\u0430"), L"%1!s!", L"\u0429\u0443\u043A\u0430"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.expected));
        // Formats with a span over this single argument.
        EXPECT_EQ(FormatInserts(c.pattern, std::span(&c.arg, 1)), c.expected);
    }
}

TEST(FormatInserts, TwoDigitArgumentNumbers)
{
    std::vector<CFormatArgument> args;
    for (int i = 1; i <= 12; ++i)
        args.emplace_back(i);
    // At most two digits are read, so %100 is argument 10 followed by a literal 0, giving "100".
    EXPECT_EQ(FormatInserts(L"%12 %10 %100 %1", args), L"12 10 100 1");
}
