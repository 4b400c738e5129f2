#include "foundation/CStringTable.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, RoundTripsAndReplacesMalformedBytes)
{
    const std::wstring text = L"Log/\u0429\u0443\u043A\u0430 \u20AC \U0001F600";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    // A lone 0xFF and a three-byte sequence cut short at the end each become one U+FFFD, and
    // decoding goes on with the next byte.
    EXPECT_EQ(Utf8ToWide("a\xFF" "b\xE2\x82"), L"a\uFFFDb\uFFFD");
    // An overlong two-byte form of NUL becomes a single replacement character, not a zero.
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
    // The fallback checks below compare against these texts, so both ids must exist in the
    // built-in table.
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
    // Clears the current table set above so that tests run later do not read this one.
    SetCurrentStringTable(nullptr);
}

// Regression: these texts were reworded to "variable list" and "description of variable"; the program shows them
// as they were given.
TEST(BuiltInStringTable, VariableListTextsKeepTheirWording)
{
    struct Case {
        std::uint32_t id;
        const wchar_t* text;
    };
    // Each text must match exactly, placeholders and line breaks included.
    const Case cases[] = {
        {40181, L"Specification of variables"},
        {40650, L"For device type [%1/%2] specification of variables is missing.\nCreate a specification?"},
        {40653, L"Delete the specification of variables for device type [%1/%2] from the database?"},
        {40654, L"You can not delete the specification of variables for devices that are in the database."},
        {40657, L"When you delete the specification of variables, the template will be removed too."},
        {40658, L"You sure to delete the specification of variables along with the template?"},
        {40659, L"A specification of variables for device type [%1/%2] created"},
        {40662, L"Specification of variables and template for device type [%1/%2] deleted"},
        {41112, L"Delete Specification of Variables"},
        {41113, L"Specification of Variables..."},
        {45163, L"Deleting the specification of variables for the device type [%1/%2]..."},
        {45165, L"The specification of variables deleted"},
        {45244, L"Synchronization with the database of specification of variables for the device type [%1/%2]..."},
        {45271, L"Not found variable with identificator %2!d! for the logical parameter '%1' in the specification of "
                L"variables for device."},
        {45272, L"Not found variable '%3' in the specification of variables for the device type [%1/%2]."},
        {45294, L"Error while deleting the existing specification of variables of device type [%1/%2]."},
        {45295, L"Error while writing the specification of variable '%1' to the database."},
        {45300, L"No specification of variables for device type [%1/%2]."},
        {45302, L"Error while reading the specification of variables for device type [%1/%2] from the database."},
        // The error box of 45302 carries its text.
        {41305, L"Error while reading the specification of variables for device type [%1/%2] from the database."},
    };
    const std::shared_ptr<const CStringTable> table = BuiltInStringTable();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.id);
        const std::wstring* text = table->Find(test.id);
        // ASSERT ends the test at the first id the table lacks, so the dereference below never
        // sees null.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, test.text);
    }
}
