// Device maps: look-ups, the two file readers, the writer and cache file names.
#include "comm/CDevMap.h"

#include "DevMapTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace devmap_test;

namespace {

// A map under test with its shared logger recorded.
class DevMapFile : public ::testing::Test
{
protected:
    // The fixture map starts named Old, version 0, and every message it logs goes through shared
    // into log for counting.
    DevMapFile() : map("Old", "0")
    {
        log.Attach(shared);
        map.SetSharedLogger(&shared);
    }

    std::wstring Write(const std::string& fileName, const std::string& bytes)
    {
        WriteBytes(folder.Path() / fileName, bytes);
        return folder.Wide() + Utf8ToWide(fileName);
    }

    // shared is declared before map, so it outlives the map that holds its address.
    TempFolder folder;
    CLogger shared;
    LineRecorder log;
    CDevMap map;
};

// kDm2Head is the identity M/1 plus one variable, Good: type 2, count 1, address 0x10 read from
// hex. kIniHead is the same device, with the section name 1-0010 carrying the address.
const char kDm2Head[] = "[=DeviceID=]\r\nName=M\r\nVersion=1\r\n[Good]\r\nType=2\r\nCount=1\r\nAddress=10\r\n";
const char kIniHead[] = "[M/1]\r\nID=1\r\n[1-0010]\r\nName=Good\r\nType=2\r\nCount=1\r\n";

}

// Byte size = count × element size from GetVariableTypeSize. For example, type 3 × 8 = 16, type 8
// × 2 = 12, and types 7 and 10 give 0 whatever the count.
TEST(CDevVar, ByteSizeIsCountTimesElementSize)
{
    const struct { int type; int count; std::uint32_t bytes; } cases[] = {
        {0, 1, 1}, {3, 8, 16}, {6, 250, 1000}, {8, 2, 12}, {9, 3, 24}, {7, 5, 0}, {10, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(CDevVar("v", static_cast<std::uint8_t>(c.type), static_cast<std::uint8_t>(c.count), 0, 0).GetByteSize(),
                  c.bytes);
    }
}

// Name lookups are case-sensitive and take the first of two "Long" entries, so its kNoIndex wins
// over the later index 9.
TEST(CDevMap, LookupsTakeTheFirstMatch)
{
    CDevMap map("M", "1");
    Add(map, {"NoAddress", 5, 1, 0, 7, 0, ""});
    Add(map, {"Long", 5, 1, 0x1A00, CDevVar::kNoIndex, 0, ""});
    Add(map, {"Next", 5, 1, 0x1A04, 3, 0, ""});
    Add(map, {"Words", 3, 4, 0x1A00, 4, 0, ""});
    Add(map, {"Long", 2, 1, 0x2000, 9, 0, ""});
    Add(map, {"Top", 6, 2, 0xFFFFFFFC, 5, 0, ""});

    EXPECT_TRUE(map.HasVar("Words"));
    EXPECT_FALSE(map.HasVar("words"));
    EXPECT_EQ(map.GetIndexByName("Long"), CDevVar::kNoIndex);
    EXPECT_EQ(map.GetIndexByName("Next"), 3);
    EXPECT_EQ(map.GetIndexByName("Missing"), CDevVar::kNoIndex);
    EXPECT_EQ(map.GetAddressByName("Long"), 0x1A00u);
    EXPECT_EQ(map.GetAddressByName("Missing"), CDevVar::kNoAddress);
    EXPECT_EQ(map.GetNameByIndex(4), "Words");
    EXPECT_EQ(map.GetNameByIndex(8), "");

    // An address matches a variable only when the type code is equal and the address lies in
    // [address, address + byte size). Long (type 5, four bytes) covers 0x1A00 to 0x1A03, and Words
    // (type 3, 4 × 2 bytes) covers up to 0x1A07. A type with no variable finds nothing.
    const struct { std::uint32_t address; int type; const char* name; } byAddress[] = {
        {0x1A00, 5, "Long"}, {0x1A03, 5, "Long"}, {0x1A04, 5, "Next"}, {0x1A08, 5, ""},
        {0x1A07, 3, "Words"}, {0x1A08, 3, ""}, {0x19FF, 5, ""}, {0x1A00, 4, ""},
        // A variable without an address never covers address 0; a range at the top of memory does not wrap.
        {0, 5, ""}, {0xFFFFFFFF, 6, "Top"}, {3, 6, ""},
    };
    for (const auto& c : byAddress) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(map.GetNameByAddress(c.address, static_cast<std::uint8_t>(c.type)), c.name);
    }
}

TEST(CDevMap, CopyIsDeepAndWalksInOrder)
{
    CDevMap original("M", "1");
    Add(original, {"A", 2, 1, 0x10, 0, 0, "first"});
    Add(original, {"B", 3, 2, 0x20, 1, 1, "second"});
    // Clearing and refilling the original must leave the copy's variables as they were.
    CDevMap copy(original);
    original.ClearVars();
    Add(original, {"C", 6, 1, 0x30, 2, 0, ""});

    // IsSameDevice compares only name and version, so the copy matches although its variables
    // differ. "1" and "1.0" do not match.
    EXPECT_TRUE(copy.IsSameDevice(original));
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Fields(copy)[1], (VarFields{"B", 3, 2, 0x20, 1, 1, "second"}));
    EXPECT_FALSE(copy.IsSameDevice("M", "1.0"));
    EXPECT_EQ(CDevMap("M", "1").GetFirstVarPosition(), CDevMap::kEndPosition);
}

// The version-2 layout is exact: CRLF line ends and a "; -" line before each section. Keys appear
// in the order Type, Count, Writable, Address, Index, Comment. The address is written in eight
// uppercase hex digits and the index in decimal.
TEST_F(DevMapFile, WritesTheVersion2LayoutExactly)
{
    CDevMap written("KT-1", "2.0");
    Add(written, {"Temp", 3, 1, 0x1A00, CDevVar::kNoIndex, 0, ""});
    Add(written, {"Flow", 9, 2, 0, 4, 257, "m3/h"});
    const std::wstring path = folder.Wide() + L"out.dm2";
    ASSERT_TRUE(written.SaveToFile(path, 2));

    // Address 0 is written as FFFFFFFF and kNoIndex as 65535; the reader takes both to mean
    // absent.
    EXPECT_EQ(ReadBytes(folder.Path() / "out.dm2"),
              "[=DeviceID=]\r\nName=KT-1\r\nVersion=2.0\r\n"
              "; -\r\n[Temp]\r\nType=3\r\nCount=1\r\nWritable=0\r\nAddress=00001A00\r\nIndex=65535\r\nComment=\r\n"
              "; -\r\n[Flow]\r\nType=9\r\nCount=2\r\nWritable=257\r\nAddress=FFFFFFFF\r\nIndex=4\r\nComment=m3/h\r\n");
    // Nothing but the map is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST_F(DevMapFile, WrittenMapReadsBackEqual)
{
    // CP1251 texts, the largest writable value, index 65534 and an index-only variable must all
    // survive a save and reload unchanged.
    CDevMap written(Cp1251(L"Термолог"), "1.0");
    const std::vector<VarFields> vars = {
        {Cp1251(L"Температура"), 6, 4, 0x2000, 0, 0, Cp1251(L"каналы, °C")},
        {"Clock", 8, 1, 0x00ABCDEF, 1, 0xFFFF, ""},
        {"ByIndex", 0, 250, CDevVar::kNoAddress, 2, 1, "index only"},
        {"Signed", 1, 1, 0xFFFFFFF0, CDevVar::kNoIndex, 0, ""},
        {"Big", 5, 3, 0x10, 65534, 2, "x"},
    };
    for (const VarFields& v : vars)
        Add(written, v);
    const std::wstring path = folder.Wide() + L"map.dm2";
    ASSERT_TRUE(written.SaveToFile(path, 2));
    // Writing over an existing file replaces it.
    ASSERT_TRUE(written.SaveToFile(path, 2));

    ASSERT_TRUE(map.LoadDm2(path));
    EXPECT_EQ(map.GetName(), Cp1251(L"Термолог"));
    EXPECT_EQ(map.GetVersion(), "1.0");
    EXPECT_EQ(Fields(map), vars);
    // A clean round trip logs nothing.
    EXPECT_TRUE(log.Lines().empty());
}

// Texts a device reports can hold what the file layout cannot: a map is either written so that it reads
// back the same, or not written at all (with one message).
TEST_F(DevMapFile, WrittenMapReadsBackTheSameOrIsNotWritten)
{
    struct Case {
        const char* name;
        std::string device;
        std::string version;
        std::string variable;
    };
    const Case cases[] = {
        {"']' in a variable name", "M", "1", "T]x"},
        {"line break in a variable name", "M", "1", "T\nx"},
        {"variable named as the device id", "M", "1", "=DeviceID="},
        {"empty variable name", "M", "1", ""},
        {"two variables of one name", "M", "1", "Other"},
        {"line break in the version", "M", "1\r\n[T]", "T"},
        {"tab at the end of the device name", "M\t", "1", "T"},
        {"blank and separators inside names", " M;1", "1=2", " [T=1"},
        {"empty device name", "", "1", "T"},
        {"empty version", "M", "", "T"},
    };
    const std::wstring path = folder.Wide() + L"map.dm2";
    // The tail common to every refusal message; the count before and after each save shows whether
    // one was added.
    const std::wstring refused = L"] cannot be written, it would not read back the same: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file from an earlier case is removed, so a refused save can be seen to leave no
        // file.
        std::filesystem::remove(folder.Path() / "map.dm2");
        CDevMap written(c.device, c.version);
        written.SetSharedLogger(&shared);
        Add(written, {c.variable, 2, 1, 0x10, 0, 0, ""});
        // The second variable is named Other, so the case that renames the first to "Other"
        // produces a duplicate.
        Add(written, {"Other", 2, 1, 0x12, 1, 0, ""});
        const std::size_t messages = log.Count(refused);
        if (written.SaveToFile(path, 2)) {
            CDevMap reread("", "");
            ASSERT_TRUE(reread.LoadDm2(path));
            EXPECT_EQ(reread.GetName(), c.device);
            EXPECT_EQ(reread.GetVersion(), c.version);
            EXPECT_EQ(Fields(reread), Fields(written));
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder.Path() / "map.dm2"));
            EXPECT_EQ(log.Count(refused), messages + 1);
        }
    }
}

// The writer keeps the readers' rules: a variable that a reader would skip is never written, so a map is
// written whole or not at all, and the log names the variable and the rule.
TEST_F(DevMapFile, WriterRefusesWhatTheReaderWouldSkip)
{
    const struct {
        const char* label;
        VarFields var;
        const wchar_t* reason;
    } cases[] = {
        {"type 7", {"T7", 7, 1, 0x10, CDevVar::kNoIndex, 0, ""}, L"variable 'T7' has the type code 7, not one of 0 to 6, 8, 9"},
        {"type 10", {"T10", 10, 1, CDevVar::kNoAddress, 3, 0, ""}, L"variable 'T10' has the type code 10"},
        {"count 0", {"C0", 2, 0, CDevVar::kNoAddress, 3, 0, ""}, L"variable 'C0' has 0 elements, not 1 to 250"},
        {"count 251", {"C251", 0, 251, 0x10, 3, 0, ""}, L"variable 'C251' has 251 elements, not 1 to 250"},
        {"address 0, no index", {"Zero", 2, 1, 0, CDevVar::kNoIndex, 0, ""},
         L"variable 'Zero' has neither a memory address nor an index"},
        {"no address, no index", {"None", 2, 1, CDevVar::kNoAddress, CDevVar::kNoIndex, 0, ""},
         L"variable 'None' has neither a memory address nor an index"},
    };
    const std::wstring path = folder.Wide() + L"map.dm2";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        log.Clear();
        CDevMap written("M", "1");
        written.SetSharedLogger(&shared);
        // Good alone would be written; the bad variable added after it makes the whole save fail
        // with exactly one log line.
        Add(written, {"Good", 2, 1, 0x10, CDevVar::kNoIndex, 0, ""});
        Add(written, c.var);
        EXPECT_FALSE(written.SaveToFile(path, 2));
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "map.dm2"));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(L"  ERROR: Device map [M/1] cannot be written, it would not read back the same: " +
                                      std::wstring(c.reason)),
                  std::wstring::npos)
            << WideToUtf8(log.Lines()[0]);

        // The same values in a file are skipped by the reader.
        char section[160];
        std::snprintf(section, sizeof section, "[%s]\r\nType=%d\r\nCount=%d\r\nAddress=%08X\r\nIndex=%u\r\n",
                      c.var.name.c_str(), c.var.type, c.var.count, static_cast<unsigned>(c.var.address),
                      static_cast<unsigned>(c.var.index));
        // The reader keeps Good and skips the hand-written section with the same bad values.
        ASSERT_TRUE(map.LoadDm2(Write("hand.dm2", std::string(kDm2Head) + section)));
        EXPECT_EQ(Names(map), std::vector<std::string>{"Good"});
    }
}

TEST_F(DevMapFile, WriteFailuresAreReported)
{
    // Only format version 2 can be written; asking for version 1 logs this and creates no file.
    EXPECT_FALSE(map.SaveToFile(folder.Wide() + L"v1.ini", 1));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "v1.ini"));
    EXPECT_EQ(log.Count(L"  ERROR: Device map file format version 1 cannot be written, only version 2."), 1u);

    // A path into a missing folder fails to write, and SaveToFolder fails without creating that
    // folder.
    EXPECT_FALSE(map.SaveToFile(folder.Wide() + L"missing/map.dm2", 2));
    EXPECT_EQ(log.Count(L"  ERROR: Failed to write the device map file '" + folder.Wide() + L"missing/map.dm2'"), 1u);
    EXPECT_FALSE(map.SaveToFolder(folder.Wide() + L"missing", L""));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "missing"));
}

// Each bad section sits between Good and Last. The reader skips only that section, keeps the first
// Good unchanged, and logs one line carrying the severity word. The severity words are padded to
// the same nine characters.
TEST_F(DevMapFile, Dm2SkipsBadVariablesWithOneMessageEach)
{
    const struct {
        const char* label;
        const char* section;
        const wchar_t* word;
        const wchar_t* message;
    } cases[] = {
        {"commented out", ";[Bad]\r\nType=2\r\nCount=1\r\nAddress=20\r\n", L"   INFO: ",
         L"The commented out variable 'Bad' is in the device map [M/1], file: "},
        {"type 7", "[Bad]\r\nType=7\r\nCount=1\r\nAddress=20\r\n", L"  ERROR: ",
         L"Incorrect value of the 'Bad' variable type in the device map [M/1], file: "},
        {"type 10", "[Bad]\r\nType=10\r\nCount=1\r\nAddress=20\r\n", L"  ERROR: ", L"'Bad' variable type"},
        {"type missing", "[Bad]\r\nCount=1\r\nAddress=20\r\n", L"  ERROR: ", L"'Bad' variable type"},
        // 259 would pass as type 3 if only the low byte were checked.
        {"type 259", "[Bad]\r\nType=259\r\nCount=1\r\nAddress=20\r\n", L"  ERROR: ", L"'Bad' variable type"},
        {"count 0", "[Bad]\r\nType=2\r\nCount=0\r\nAddress=20\r\n", L"  ERROR: ",
         L"Incorrect value of the 'Bad' variable size in the device map [M/1], file: "},
        {"count 251", "[Bad]\r\nType=2\r\nCount=251\r\nAddress=20\r\n", L"  ERROR: ", L"'Bad' variable size"},
        {"count text", "[Bad]\r\nType=2\r\nCount=many\r\nAddress=20\r\n", L"  ERROR: ", L"'Bad' variable size"},
        {"no address, no index", "[Bad]\r\nType=2\r\nCount=1\r\nAddress=0\r\n", L"  ERROR: ",
         L"Nor address nor index of the variable 'Bad' does not specified in the device map [M/1], file: "},
        {"address -1, no index", "[Bad]\r\nType=2\r\nCount=1\r\nAddress=FFFFFFFF\r\nIndex=65535\r\n", L"  ERROR: ",
         L"Nor address nor index of the variable 'Bad'"},
        {"address beyond 32 bits", "[Bad]\r\nType=2\r\nCount=1\r\nAddress=100000000\r\n", L"  ERROR: ",
         L"'Bad' variable address"},
        {"negative address", "[Bad]\r\nType=2\r\nCount=1\r\nAddress=-20\r\n", L"  ERROR: ", L"'Bad' variable address"},
        {"index beyond 16 bits", "[Bad]\r\nType=2\r\nCount=1\r\nIndex=70000\r\n", L"  ERROR: ", L"'Bad' variable index"},
        {"index not a number", "[Bad]\r\nType=2\r\nCount=1\r\nIndex=none\r\n", L"  ERROR: ", L"'Bad' variable index"},
        {"negative attribute", "[Bad]\r\nType=2\r\nCount=1\r\nAddress=20\r\nWritable=-1\r\n", L"  ERROR: ",
         L"'Bad' variable attribute"},
        {"no name", "[]\r\nType=2\r\nCount=1\r\nAddress=20\r\n", L"  ERROR: ", L"Variable name does not specified. File: "},
        {"duplicate", "[Good]\r\nType=6\r\nCount=2\r\nAddress=20\r\n", L"WARNING: ",
         L"Duplicated variable name 'Good' in the device map [M/1], file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        log.Clear();
        const std::wstring path = Write("bad.dm2", std::string(kDm2Head) + c.section + "[Last]\r\nType=0\r\nCount=1\r\nIndex=3\r\n");
        ASSERT_TRUE(map.LoadDm2(path));
        EXPECT_EQ(Names(map), (std::vector<std::string>{"Good", "Last"}));
        EXPECT_EQ(Fields(map)[0], (VarFields{"Good", 2, 1, 0x10, CDevVar::kNoIndex, 0, ""}));
        const std::vector<std::wstring> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.word), std::wstring::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.message), std::wstring::npos) << lines[0];
    }
}

// Here the identity section comes last, so the full reader does not need it first, unlike the head
// reader. The address is parsed as hex with or without 0x and with a leading blank, and parsing
// stops at the first character that is not a hex digit.
TEST_F(DevMapFile, Dm2AcceptsTheValueFormsItAllows)
{
    const struct {
        const char* label;
        const char* section;
        VarFields expected;
    } cases[] = {
        {"0x prefix", "Type=5\r\nCount=1\r\nAddress=0x1A00\r\n", {"V", 5, 1, 0x1A00, CDevVar::kNoIndex, 0, ""}},
        {"bare hex", "Type=5\r\nCount=1\r\nAddress=1A00\r\n", {"V", 5, 1, 0x1A00, CDevVar::kNoIndex, 0, ""}},
        {"hex stops at junk", "Type=5\r\nCount=1\r\nAddress= 0X1a00zz\r\n", {"V", 5, 1, 0x1A00, CDevVar::kNoIndex, 0, ""}},
        // Address 0 in a file is no address.
        {"index only", "Type=5\r\nCount=1\r\nIndex=5\r\n", {"V", 5, 1, CDevVar::kNoAddress, 5, 0, ""}},
        {"address 0 and an index", "Type=5\r\nCount=1\r\nAddress=0\r\nIndex=5\r\n", {"V", 5, 1, CDevVar::kNoAddress, 5, 0, ""}},
        {"count 250", "Type=0\r\nCount=250\r\nIndex=0\r\nWritable=1\r\nComment=a=b\r\n",
         {"V", 0, 250, CDevVar::kNoAddress, 0, 1, "a=b"}},
        {"commented key still read", ";Type=9\r\nCount=1\r\nIndex=1\r\n", {"V", 9, 1, CDevVar::kNoAddress, 1, 0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring path = Write("ok.dm2", std::string("[V]\r\n") + c.section + "[=DeviceID=]\r\nName=N\r\nVersion=2\r\n");
        ASSERT_TRUE(map.LoadDm2(path));
        EXPECT_EQ(map.GetName(), "N");
        EXPECT_EQ(map.GetVersion(), "2");
        EXPECT_EQ(Fields(map), std::vector<VarFields>{c.expected});
    }
}

// Each case first loads the good map, so the failed load must also clear the Good variable it left
// behind.
TEST_F(DevMapFile, FailedReadLeavesNoVariables)
{
    const std::wstring good = Write("good.dm2", kDm2Head);
    std::filesystem::create_directory(folder.Path() / "folder.dm2");
    const struct {
        std::wstring path;
        const wchar_t* message;
    } cases[] = {
        {folder.Wide() + L"missing.dm2", L"  ERROR: The device map file '"},
        {folder.Wide() + L"folder.dm2", L"  ERROR: Failed to load file '"},
        {folder.Wide() + L"\u4E2D.dm2", L"  ERROR: Ошибка преобразования в мультибайт строки с названием файла: '"},
    };
    WriteBytes(folder.Path() / WideToUtf8(L"\u4E2D.dm2"), kDm2Head);
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        ASSERT_TRUE(map.LoadDm2(good));
        log.Clear();
        EXPECT_FALSE(map.LoadDm2(c.path));
        EXPECT_EQ(map.GetFirstVarPosition(), CDevMap::kEndPosition);
        EXPECT_EQ(log.Count(c.message), 1u);
    }
}

// The fixture's header section is also seen as a section with no variable form. It is the one
// warning, and every variable section loads.
TEST_F(DevMapFile, IniReadsTheFixture)
{
    ASSERT_TRUE(map.LoadIni(FromFileSystemPath(FixtureFolder() / "KT-200_2.10.ini")));
    EXPECT_EQ(map.GetName(), "KT-200");
    EXPECT_EQ(map.GetVersion(), "2.10");
    const std::vector<VarFields> expected = {
        {"SerialNumber", 4, 1, 0x0100, CDevVar::kNoIndex, 0, "Serial number"},
        {"Clock", 8, 1, 0x0104, CDevVar::kNoIndex, 0x11, "Device clock, UTC"},
        {"Pressure", 6, 2, 0x3000, CDevVar::kNoIndex, 0, "Inlet and outlet pressure, kPa"},
        {"Flow", 9, 1, 0x3008, CDevVar::kNoIndex, 0, "Flow, m3/h"},
        {"Alarms", 2, 4, 0x3010, CDevVar::kNoIndex, 1, "Alarm thresholds"},
    };
    EXPECT_EQ(Fields(map), expected);
    // The header is no variable section.
    EXPECT_EQ(log.Count(L"WARNING: Unknown variable 'KT-200/2.10' has been found in the device map file KT-200/2.10 ("), 1u);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// Ini variable sections are named "1-" plus a hex address, and Func is also parsed as hex. Each
// case gives two log lines: the header warning first and the bad variable's message second.
TEST_F(DevMapFile, IniSkipsBadVariablesWithOneMessageEach)
{
    const struct {
        const char* label;
        const char* section;
        const wchar_t* word;
        const wchar_t* message;
    } cases[] = {
        {"not a variable", "[Settings]\r\nName=X\r\n", L"WARNING: ",
         L"Unknown variable 'Settings' has been found in the device map file M/1 ("},
        {"commented out", ";[1-20]\r\nName=X\r\nType=2\r\nCount=1\r\n", L"   INFO: ",
         L"The commented out variable '1-20' is in the device map file M/1 ("},
        {"address 0", "[1-0]\r\nName=X\r\nType=2\r\nCount=1\r\n", L"  ERROR: ",
         L"Nor address nor index of the variable does not specified - section: 1-0 ("},
        {"bad hex digit", "[1-00001A0G]\r\nName=X\r\nType=2\r\nCount=1\r\n", L"  ERROR: ",
         L"Cannot conver '00001A0G' from hex to dec (index 7) - section: 1-00001A0G ("},
        {"address beyond 32 bits", "[1-100000000]\r\nName=X\r\nType=2\r\nCount=1\r\n", L"  ERROR: ",
         L" - section: 1-100000000 ("},
        {"bad type", "[1-20]\r\nName=X\r\nType=seven\r\nCount=1\r\n", L"  ERROR: ",
         L"Incorrect value of the variable type - section: 1-20 ("},
        {"bad count", "[1-20]\r\nName=X\r\nType=2\r\n", L"  ERROR: ",
         L"Incorrect value of the variable size - section: 1-20 ("},
        {"bad func", "[1-20]\r\nName=X\r\nType=2\r\nCount=1\r\nFunc=1Z\r\n", L"  ERROR: ",
         L"Cannot conver '1Z' from hex to dec (index 1) - section: 1-20 ("},
        {"func beyond 16 bits", "[1-20]\r\nName=X\r\nType=2\r\nCount=1\r\nFunc=10000\r\n", L"  ERROR: ",
         L" - section: 1-20 ("},
        {"no name", "[1-20]\r\nType=2\r\nCount=1\r\n", L"  ERROR: ",
         L"Variable name does not specified - section: 1-20 ("},
        {"duplicate", "[1-20]\r\nName=Good\r\nType=2\r\nCount=1\r\n", L"WARNING: ",
         L"Duplicated variable name 'Good' in the device map file M/1 ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        log.Clear();
        const std::wstring path = Write("bad.ini", std::string(kIniHead) + c.section + "[1-30]\r\nName=Last\r\nType=0\r\nCount=1\r\n");
        ASSERT_TRUE(map.LoadIni(path));
        EXPECT_EQ(map.GetName(), "M");
        EXPECT_EQ(Names(map), (std::vector<std::string>{"Good", "Last"}));
        // One line for the header section, one for the bad variable.
        const std::vector<std::wstring> lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[1].find(c.word), std::wstring::npos) << lines[1];
        EXPECT_NE(lines[1].find(c.message), std::wstring::npos) << lines[1];
    }
}

TEST_F(DevMapFile, IniFailsAsAWholeOnAWrongHeader)
{
    // A section before the header draws a warning, and a header with ID=2 fails the whole load and
    // leaves no variables.
    const std::wstring wrongId = Write("id2.ini", "[Notes]\r\nText=x\r\n[M/1]\r\nID=2\r\n[1-10]\r\nName=A\r\nType=2\r\nCount=1\r\n");
    EXPECT_FALSE(map.LoadIni(wrongId));
    EXPECT_EQ(map.GetFirstVarPosition(), CDevMap::kEndPosition);
    EXPECT_EQ(log.Count(L"WARNING: Unknown section 'Notes' has been found in the device map file ("), 1u);
    EXPECT_EQ(log.Count(L"  ERROR: Wrong file format of the device map file: '" + wrongId + L"'"), 1u);

    // An unreadable file is a failure, not an empty map.
    std::filesystem::create_directory(folder.Path() / "folder.ini");
    EXPECT_FALSE(map.LoadIni(folder.Wide() + L"folder.ini"));
    EXPECT_EQ(log.Count(L"  ERROR: Failed to load file '"), 1u);

    // A file without a header has no device name to give: an empty map.
    EXPECT_TRUE(map.LoadIni(Write("none.ini", "[1-10]\r\nName=A\r\nType=2\r\nCount=1\r\n")));
    EXPECT_EQ(map.GetFirstVarPosition(), CDevMap::kEndPosition);
}

// The file name is name_version.dm2 from the CP1251 texts. Cyrillic letters are transliterated: Щ
// becomes SCH, ъ becomes _, ё becomes yo. '/', '\\', ':', control characters, characters with no
// transliteration and a leading dot of the name become '_'. Inner dots and blanks are kept.
TEST_F(DevMapFile, CacheFileNameIsTransliteratedAndSanitised)
{
    const struct {
        std::wstring name;
        std::wstring version;
        const char* fileName;
    } cases[] = {
        {L"Щука", L"1.0", "SCHuka_1.0.dm2"},
        {L"Термолог-3", L"в2", "Termolog-3_v2.dm2"},
        {L"Объём", L"1", "Ob_yom_1.dm2"},
        {L"../../etc/passwd", L"1", "_._.._etc_passwd_1.dm2"},
        {L"..", L"..", "_._...dm2"},
        {L"C:\\x", L"a/b", "C__x_a_b.dm2"},
        {L"tab\there\x01", L"v:1", "tab_here__v_1.dm2"},
        {L".hidden", L"2", "_hidden_2.dm2"},
        {L"Ї\u0098", L"1 2", "___1 2.dm2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        TempFolder root;
        const std::filesystem::path cache = root.Path() / "Cache";
        std::filesystem::create_directory(cache);
        CDevMap named(Cp1251(c.name), Cp1251(c.version));
        Add(named, {"V", 2, 1, 0x10, 0, 0, ""});
        // The folder is given in quotes with a doubled trailing slash and must still resolve to
        // Cache.
        ASSERT_TRUE(named.SaveToFolder(L"\"" + root.Wide() + L"Cache//\"", L""));
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Path()))
            files.push_back(std::filesystem::relative(entry.path(), root.Path()).string());
        // Only the one map file is created, directly in Cache, with no extra folders.
        EXPECT_EQ(files, (std::vector<std::string>{"Cache", std::string("Cache/") + c.fileName}));
        ASSERT_TRUE(map.LoadDm2(root.Wide() + L"Cache/" + Utf8ToWide(c.fileName)));
        // Reloading the saved file must give back the same device name and version.
        EXPECT_TRUE(map.IsSameDevice(named));
    }
}
