#include "foundation/CStringTable.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, RoundTripsAndReplacesMalformedBytes)
{
    const std::wstring text = L"Log/\u0429\u0443\u043A\u0430 \u20AC \U0001F600";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(Utf8ToWide("a\xFF" "b\xE2\x82"), L"a\uFFFDb\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xC0\x80"), L"\uFFFD");
}

TEST(CStringTable, ParsesEntriesEscapesAndComments)
{
    CStringTable table;
    std::wstring error;
    ASSERT_TRUE(table.Parse("# comment\n\n40001\tFirst\\nline\r\n40002\t\xD0\x9C\\\\x\n40003\t\n", error)) << WideToUtf8(error);
    ASSERT_NE(table.Find(40001), nullptr);
    EXPECT_EQ(*table.Find(40001), L"First\nline");
    EXPECT_EQ(*table.Find(40002), L"\u041C\\x");
    EXPECT_EQ(*table.Find(40003), L"");
    EXPECT_EQ(table.Find(40004), nullptr);
}

TEST(CStringTable, MalformedLineIsReportedWithItsNumber)
{
    for (const char* text : {"40001\tok\nnot an entry\n", "40001\tok\n12x\tvalue\n", "40001\tok\n400\n"}) {
        SCOPED_TRACE(text);
        CStringTable table;
        std::wstring error;
        EXPECT_FALSE(table.Parse(text, error));
        EXPECT_EQ(error.rfind(L"line 2:", 0), 0u) << WideToUtf8(error);
    }
}

TEST(LoadResourceString, LanguageTableGapsShowTheBuiltInTextAndUnknownIdsQuestionMarks)
{
    const std::shared_ptr<const CStringTable> builtIn = BuiltInStringTable();
    ASSERT_NE(builtIn->Find(40002), nullptr);
    ASSERT_NE(builtIn->Find(45001), nullptr);
    auto table = std::make_shared<CStringTable>();
    std::wstring error;
    ASSERT_TRUE(table->Parse("40001\tHello\n40002\t\n", error));
    SetCurrentStringTable(table);
    EXPECT_EQ(LoadResourceString(40001), L"Hello");
    // Empty in the language table, missing from it, known to neither.
    EXPECT_EQ(LoadResourceString(40002), *builtIn->Find(40002));
    EXPECT_EQ(LoadResourceString(45001), *builtIn->Find(45001));
    EXPECT_EQ(LoadResourceString(1), L"???");
    SetCurrentStringTable(nullptr);
}
