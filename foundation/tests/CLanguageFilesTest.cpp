/*
 * Tests of the language files. CLanguageFiles looks in a folder for one program's files, lists the
 * languages whose file parses, and on a switch hands the parsed CStringTable to a sink, or nullptr
 * for the program's own language. A file whose first line is not a language number, or that holds
 * a line which is not an entry, is neither listed nor loaded, and a failed try leaves the table in
 * use. The check functions compare a translated table with the own one. They report missing and
 * unknown ids, placeholders that differ in kind or order, lost accelerators, and accelerator
 * letters that clash within a group.
 */
#include "foundation/CLanguageFiles.h"
#include "foundation/CStringTable.h"
#include "foundation/LanguageFileCheck.h"
#include "foundation/Utf8.h"
#include "foundation/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Language files of a program named "Prog", the chosen table recorded as the sink receives it.
class LanguageFilesTest : public testing::Test
{
protected:
    // 0x0409 is the own language, listed without any file.
    CLanguageFiles MakeFiles()
    {
        return CLanguageFiles(L"Prog", [this](std::shared_ptr<const CStringTable> table) { m_table = std::move(table); },
                              0x0409, m_folder.Wide(), m_folder.Wide() + L"Prog");
    }
    std::wstring Text(std::uint32_t id) const
    {
        if (!m_table)
            return L"(own)";
        const std::wstring* text = m_table->Find(id);
        return text != nullptr ? *text : L"???";
    }

    TempFolder m_folder;
    std::shared_ptr<const CStringTable> m_table;
};

}

TEST_F(LanguageFilesTest, BrokenFilesAreNeitherListedNorLoadedAndLeaveTheTableInUse)
{
    m_folder.Write("ProgUKR.lng", "0x0422\n1\tУкр\n");
    m_folder.Write("ProgRUS.lng", "0x0419\n1\tРус\nnot an entry\n");
    m_folder.Write("ProgDEU.lng", "hello\n1\tDeutsch\n");
    m_folder.Write("ProgLong.lng", "0x0407\n1\tLang\n");
    m_folder.Write("OtherFRA.lng", "0x040C\n1\tFrançais\n");
    // Only ProgUKR is whole. ProgRUS holds a line that is no entry, ProgDEU starts without a
    // language number, ProgLong is not listed, and OtherFRA belongs to another program.
    CLanguageFiles files = MakeFiles();
    files.Switch(0x0422, {});
    EXPECT_EQ(files.Languages(), (std::vector<std::uint16_t>{0x0409, 0x0422}));
    EXPECT_EQ(Text(1), L"Укр");
    // The table names its language, so the program can show dates the way that language writes them.
    EXPECT_EQ(m_table->Language(), 0x0422);
    // Russian is looked for under its abbreviation, found broken, and refused whole.
    EXPECT_FALSE(files.TryLanguage(0x0419));
    // 0x0407 has no listed file, so this try fails too and the Ukrainian table stays.
    EXPECT_FALSE(files.TryLanguage(0x0407));
    EXPECT_EQ(Text(1), L"Укр");
    // SatelliteFile still names the file in use.
    EXPECT_EQ(files.SatelliteFile(), m_folder.Wide() + L"ProgUKR.lng");
}

TEST_F(LanguageFilesTest, FileRemovedAfterListingFailsOnlyThatCandidate)
{
    m_folder.Write("ProgUKR.lng", "0x0422\n1\tУкр\n");
    m_folder.Write("ProgRUS.lng", "0x0419\n1\tРус\n");
    CLanguageFiles files = MakeFiles();
    // Lists both files now. The removal below happens after listing, so only loading finds the
    // file gone.
    files.RebuildLists();
    std::filesystem::remove(m_folder.Path("ProgUKR.lng"));
    EXPECT_FALSE(files.TryLanguage(0x0422));
    EXPECT_TRUE(files.TryLanguage(0x0419));
    EXPECT_EQ(Text(1), L"Рус");
    // The own language gives the sink nothing to hold.
    EXPECT_TRUE(files.TryLanguage(0x0409));
    EXPECT_EQ(m_table, nullptr);
}

TEST(LanguageChoiceTest, OnlyAWholeNumberFromOneTo0xFFFFIsAChoice)
{
    struct Case
    {
        const char* text;
        std::uint16_t language;
    };
    // Only decimal digits, making up the whole text, with a value from 1 to 0xFFFF, count;
    // anything else gives 0. "4294968354" is 2^32 + 1058 and must not wrap to 1058, which is
    // 0x0422.
    const Case cases[] = {{"1058", 0x0422}, {"65535", 0xFFFF}, {"1", 1},      {"0", 0},     {"", 0},
                          {"abc", 0},       {"-5", 0},         {"70000", 0},  {"65536", 0}, {"12x", 0},
                          {" 1058", 0},     {"1058.5", 0},     {"4294968354", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CLanguageFiles::LanguageChoice(c.text), c.language);
    }
}

TEST(LanguageChoiceTest, LocaleNamesOfLanguages)
{
    // Known languages map to a locale name, 0x0019 to a bare language name, and unknown numbers to
    // an empty name.
    EXPECT_EQ(CLanguageFiles::LocaleNameOfLanguage(0x0422), "uk_UA");
    EXPECT_EQ(CLanguageFiles::LocaleNameOfLanguage(0x0019), "ru");
    EXPECT_EQ(CLanguageFiles::LocaleNameOfLanguage(0x1234), "");
    EXPECT_EQ(CLanguageFiles::LocaleNameOfLanguage(0x0819), "");
}

TEST(LanguageFileCheckTest, ListsExactlyTheMissingAndTheUnknownIds)
{
    TempFolder folder;
    // Id 20 is present with empty text and counts as missing, like 30; 99 is not in the own table.
    folder.Write("ProgUKR.lng", "0x0422\n10\tДесять\n20\t\n99\tЗайве\n");
    CStringTable own;
    std::wstring error;
    ASSERT_TRUE(own.Parse("10\tTen\n20\tTwenty\n30\tThirty\n", error));
    LanguageFileDifferences differences;
    ASSERT_TRUE(CheckLanguageFile(folder.Wide() + L"ProgUKR.lng", own, differences, error));
    EXPECT_EQ(differences.missing, (std::vector<std::uint32_t>{20, 30}));
    EXPECT_EQ(differences.unknown, (std::vector<std::uint32_t>{99}));

    folder.Write("ProgRUS.lng", "hello\n10\tTen\n");
    // A file that does not parse returns false, with an error naming the file.
    EXPECT_FALSE(CheckLanguageFile(folder.Wide() + L"ProgRUS.lng", own, differences, error));
    EXPECT_NE(error.find(L"ProgRUS.lng"), std::wstring::npos);
}

TEST(LanguageFileCheckTest, PlaceholdersInTheirOrder)
{
    // Placeholders are %n with an optional !format!, %% as one placeholder, and printf specs with
    // flags, width, precision and length. A lone % counts on its own, and an unclosed !format
    // leaves just %n.
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"Label '%1' of logger #%2!u! [%3/%4]", {L"%1", L"%2!u!", L"%3", L"%4"}},
        {L"Read %1!u!%%", {L"%1!u!", L"%%"}},
        {L"Code %1!04X!h, %2!d!.", {L"%1!04X!", L"%2!d!"}},
        {L"%s: %d of %ld, %0.2f V, %-8s|", {L"%s", L"%d", L"%ld", L"%0.2f", L"%-8s"}},
        {L"Charge 50 %, %", {L"%", L"%"}},
        {L"No inserts at all", {}},
        {L"Unclosed %1!d format", {L"%1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Placeholders(c.text), c.expected) << WideToUtf8(c.text);
}

TEST(LanguageFileCheckTest, AcceleratorOfAText)
{
    // The accelerator is the character after a single '&', as '&&' is a literal '&'. No
    // accelerator gives 0, while more than one, or a '&' at the end, gives 0xFFFF.
    EXPECT_EQ(AcceleratorOf(L"&Файл"), L'Ф');
    EXPECT_EQ(AcceleratorOf(L"Print Pre&view"), L'v');
    EXPECT_EQ(AcceleratorOf(L"Save && close"), 0);
    EXPECT_EQ(AcceleratorOf(L"&Save && &close"), 0xFFFF);
    EXPECT_EQ(AcceleratorOf(L"Lone &"), 0xFFFF);
}

TEST(LanguageFileCheckTest, FindsPlaceholderAndAcceleratorFaults)
{
    CStringTable own;
    CStringTable translated;
    std::wstring error;
    // Entry 2 swaps %2 and %3, so order counts. Entry 3 changes !u! to !d! and %% to %. Entry 1
    // loses its accelerator, while entry 5 gaining one is not flagged.
    ASSERT_TRUE(own.Parse("1\t&File\n2\tLogger #%1 [%2/%3]\n3\tRead %1!u!%%\n4\t&Open\n5\tPlain\n6\t%s of %d\n", error));
    ASSERT_TRUE(translated.Parse("1\tФайл\n2\tРеєстратор №%1 [%3/%2]\n3\tПрочитано %1!d!%\n4\t&Відкрити\n"
                                 "5\t&Просто\n6\t%s з %d\n",
                                 error));
    const LanguageFileDifferences differences = CompareStringTables(own, translated);
    EXPECT_EQ(differences.placeholders, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(differences.accelerators, (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(differences.missing.empty());
    EXPECT_TRUE(differences.unknown.empty());
}

TEST(LanguageFileCheckTest, AcceleratorClashesWithinAGroupInEitherCase)
{
    CStringTable table;
    std::wstring error;
    ASSERT_TRUE(table.Parse("1\t&Файл\n2\t&фільтр\n3\tВ&ихід\n4\tВ&ид\n5\t&Друк\n6\t&Друк\n", error));
    // In the menu bar, Ф and ф clash as one letter in either case. The same letter in different
    // groups does not clash: 'и' in items 3 and 4, and Д in items 5 and 6. Id 77, absent from the
    // table, is skipped.
    const std::vector<AcceleratorGroup> groups = {{L"menu bar", {1, 2, 3}}, {L"file", {4, 5, 77}}, {L"view", {6, 1}}};
    const std::vector<AcceleratorClash> clashes = FindAcceleratorClashes(table, groups);
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_EQ(clashes[0].group, L"menu bar");
    EXPECT_EQ(clashes[0].first, 1u);
    EXPECT_EQ(clashes[0].second, 2u);
    EXPECT_EQ(clashes[0].letter, L'ф');
}
