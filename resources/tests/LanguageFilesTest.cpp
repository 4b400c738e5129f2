// The language files shipped with the program and the graph library, checked against the English tables. A
// missing file fails: the program would fall back to English without a word.
#include "foundation/CLanguageFiles.h"
#include "foundation/CStringTable.h"
#include "foundation/LanguageFileCheck.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

namespace {

// The accelerators that must differ: the entries of each menu, as the main frame and the panes build them. The
// dialogs and the graph library's menus mark no accelerators.
const std::vector<AcceleratorGroup> kProgramAcceleratorGroups = {
    {L"menu bar", {47400, 47405, 47409, 41120, 47417, 47423, 47428}},
    {L"File", {47401, 47402, 47403, 47404}},
    {L"User", {47406, 47407, 47408}},
    {L"View", {47410, 47411, 47412, 47413, 47414, 47415}},
    {L"Tools", {47418, 47419}},
    {L"Settings", {47424, 47425, 47426, 47427}},
    {L"Help", {47429}},
    // The commands of one connected logger.
    {L"connected logger", {47430, 47432, 47433, 47434, 47435, 47436}},
    {L"label pane menu", {47561, 47562}},
    // The data loggers pane's menu; 47562 deletes a logger there.
    {L"data loggers pane menu", {47562, 47564, 47565, 47566, 47567, 47568, 47569, 47570}},
};

// One shipped language file: where it lies, the language number its language line must carry, and
// which English table it is compared against.
struct ShippedFile
{
    // The path is relative to KELVARO_SOURCE_DIR, and its stem also names the test instance.
    const char* path;
    std::uint16_t language;
    // The English table: the program's own, or the graph library's file.
    const char* englishTable;
};

// Each entry becomes one instance of MatchesTheEnglishTable. The two program files have a null
// englishTable and so are compared with the built-in table and checked for accelerator clashes.
// The two library files are compared with the library's own text file.
const ShippedFile kShippedFiles[] = {
    {"resources/lang/KelvaroUKR.lng", 0x0422, nullptr},
    {"resources/lang/KelvaroRUS.lng", 0x0419, nullptr},
    {"graphlib/lang/QuorGraphUUKR.lng", 0x0422, "graphlib/strings/QuorGraphU.txt"},
    {"graphlib/lang/QuorGraphURUS.lng", 0x0419, "graphlib/strings/QuorGraphU.txt"},
};

// gtest calls PrintTo to show a parameter in failure output, so failures name the path instead of
// dumping the struct's bytes.
void PrintTo(const ShippedFile& file, std::ostream* out)
{
    *out << file.path;
}

// Returns null when the library's English file can't be read or parsed, and the caller's ASSERT_NE
// turns that into a failure.
std::shared_ptr<const CStringTable> EnglishTable(const ShippedFile& file)
{
    if (file.englishTable == nullptr)
        return BuiltInStringTable();
    // Binary mode hands the bytes to Parse exactly as stored.
    std::ifstream in(std::string(KELVARO_SOURCE_DIR "/") + file.englishTable, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto table = std::make_shared<CStringTable>();
    std::wstring error;
    // An empty read, which includes a file that failed to open, counts as failure without parsing.
    if (text.empty() || !table->Parse(text, error))
        return nullptr;
    return table;
}

// Ids given on more than one line of the file: the table keeps the last text silently.
std::vector<std::uint32_t> RepeatedIds(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // seen holds every id parsed so far. When insert reports a repeat, the id is listed again, so
    // an id given three times appears twice.
    std::set<std::uint32_t> seen;
    std::vector<std::uint32_t> repeated;
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        std::uint32_t id = 0;
        // std::min keeps the range inside the line when it has no tab. For "47401\tOpen" the parse
        // yields 47401 and stops at the tab. "47x\t…" stops at 'x', so end is not the tab and the
        // line is skipped.
        const auto [end, ec] = std::from_chars(line.data(), line.data() + std::min(tab, line.size()), id);
        if (tab != std::string::npos && ec == std::errc() && end == line.data() + tab && !seen.insert(id).second)
            repeated.push_back(id);
    }
    return repeated;
}

// Each id gets a leading space, so "ids given twice:" reads "ids given twice: 47401 47402". No ids
// gives an empty string.
std::string IdList(const std::vector<std::uint32_t>& ids)
{
    std::ostringstream out;
    for (const std::uint32_t id : ids)
        out << ' ' << id;
    return out.str();
}

// This fixture adds nothing. TEST_P needs it to receive a ShippedFile parameter.
class ShippedLanguageFile : public testing::TestWithParam<ShippedFile>
{
};

}

TEST_P(ShippedLanguageFile, MatchesTheEnglishTable)
{
    const ShippedFile& file = GetParam();
    const std::string path = std::string(KELVARO_SOURCE_DIR "/") + file.path;
    // ASSERT ends the test here, so a missing file gives one clear message instead of a chain of
    // read failures.
    ASSERT_TRUE(std::filesystem::exists(path)) << file.path << " is missing";

    std::uint16_t language = 0;
    std::shared_ptr<const CStringTable> translated;
    ASSERT_TRUE(CLanguageFiles::ReadLanguageFile(Utf8ToWide(path), language, translated))
        << file.path << " is not a readable language file";
    EXPECT_EQ(language, file.language) << file.path << " has the wrong language line";
    const std::shared_ptr<const CStringTable> english = EnglishTable(file);
    ASSERT_NE(english, nullptr);

    const LanguageFileDifferences differences = CompareStringTables(*english, *translated);
    EXPECT_TRUE(differences.missing.empty()) << "ids without a text:" << IdList(differences.missing);
    EXPECT_TRUE(differences.unknown.empty()) << "ids the English table lacks:" << IdList(differences.unknown);
    // gtest evaluates a streamed message only when the check fails, so the file is read a second
    // time only to list the repeats.
    EXPECT_TRUE(RepeatedIds(path).empty()) << "ids given twice:" << IdList(RepeatedIds(path));
    // Each id whose placeholders differ gets its own failure, showing both texts side by side.
    for (const std::uint32_t id : differences.placeholders) {
        ADD_FAILURE() << "placeholders of " << id << " differ: \"" << WideToUtf8(*translated->Find(id))
                      << "\" against \"" << WideToUtf8(*english->Find(id)) << "\"";
    }
    EXPECT_TRUE(differences.accelerators.empty())
        << "ids without exactly one accelerator:" << IdList(differences.accelerators);
    // Only the program's files are checked for clashes, because kProgramAcceleratorGroups lists
    // only the program's menus.
    if (file.englishTable == nullptr) {
        for (const AcceleratorClash& clash : FindAcceleratorClashes(*translated, kProgramAcceleratorGroups)) {
            ADD_FAILURE() << "in the " << WideToUtf8(clash.group) << ", " << clash.first << " and " << clash.second
                          << " share the accelerator '" << WideToUtf8(std::wstring(1, clash.letter)) << "'";
        }
    }
}

// The groups themselves are checked here. English must have no clashes, and every id a group lists
// must exist in the built-in table.
TEST(ProgramAcceleratorGroups, HoldNoClashInEnglish)
{
    EXPECT_TRUE(FindAcceleratorClashes(*BuiltInStringTable(), kProgramAcceleratorGroups).empty());
    for (const AcceleratorGroup& group : kProgramAcceleratorGroups) {
        for (const std::uint32_t id : group.ids)
            EXPECT_NE(BuiltInStringTable()->Find(id), nullptr) << WideToUtf8(group.name) << " lists unknown " << id;
    }
}

// Each instance is named after its file's stem, for example
// Shipped/ShippedLanguageFile.MatchesTheEnglishTable/KelvaroUKR.
INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLanguageFile, testing::ValuesIn(kShippedFiles),
                         [](const testing::TestParamInfo<ShippedFile>& info) {
                             return std::filesystem::path(info.param.path).stem().string();
                         });
