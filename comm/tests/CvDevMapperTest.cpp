// The device-map library: cache and library search, unavailable pairs, added maps, broken files.
#include "comm/CvDevMapper.h"

#include "DevMapTestSupport.h"
#include "foundation/ModulePath.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace devmap_test;
namespace fs = std::filesystem;

namespace {

// A program folder with the fixture maps as its "DevMaps" library and a mapper whose own and shared
// log lines are recorded.
class DevMapper : public ::testing::Test
{
protected:
    DevMapper()
    {
        // The program folder is the temp root, so DevMaps and Cache are looked for below it; every
        // fixture file becomes the library.
        SetProgramFolder(root.Wide());
        fs::create_directory(root.Path() / "DevMaps");
        for (const auto& entry : fs::directory_iterator(FixtureFolder()))
            fs::copy_file(entry.path(), root.Path() / "DevMaps" / entry.path().filename());
        // Attached before any mapper exists, the shared recorder holds the lines of every mapper
        // the test creates.
        sharedLog.Attach(sharedLogger);
        mapper = NewMapper();
    }
    ~DevMapper() override
    {
        // The mapper goes first, while the program folder still names the temp root; clearing it
        // then keeps later tests from inheriting it.
        mapper.reset();
        SetProgramFolder(L"");
    }

    std::unique_ptr<CvDevMapper> NewMapper()
    {
        auto created = std::make_unique<CvDevMapper>();
        // ownLog is emptied and moved to the newest mapper, so its counts cover that mapper alone,
        // while every mapper writes to the same shared logger.
        ownLog.Clear();
        ownLog.Attach(created->GetLogger());
        created->SetSharedLogger(&sharedLogger);
        return created;
    }

    CDevMap* Find(const std::string& name, const std::string& version, CvDevMapper* with = nullptr)
    {
        // A non-null pointer that is never dereferenced: a null result shows FindDevMap wrote it.
        // A pair not found still returns 0, as Unknown shows.
        CDevMap* map = reinterpret_cast<CDevMap*>(1);
        EXPECT_EQ((with ? with : mapper.get())->FindDevMap(name, version, map), 0);
        return map;
    }

    // Every file below the program folder, relative to it.
    std::set<std::string> Files() const
    {
        std::set<std::string> files;
        // Folders are listed too, which is how a new Cache folder shows up.
        for (const auto& entry : fs::recursive_directory_iterator(root.Path()))
            files.insert(fs::relative(entry.path(), root.Path()).string());
        return files;
    }

    TempFolder root;
    CLogger sharedLogger;
    LineRecorder sharedLog;
    LineRecorder ownLog;
    std::unique_ptr<CvDevMapper> mapper;
};

// Each fixture pair, the cache file it should be copied into and its variable count; the Cyrillic
// name goes through Cp1251 and lands under a Latin file name.
const struct {
    std::wstring name;
    const char* version;
    const char* cacheFile;
    std::size_t varCount;
} kLibrary[] = {
    {L"KT-100", "1.02", "Cache/KT-100_1.02.dm2", 10},
    {L"KT-100", "1.01", "Cache/KT-100_1.01.dm2", 4},
    {L"KT-200", "2.10", "Cache/KT-200_2.10.dm2", 5},
    {L"Термолог-3", "1.0", "Cache/Termolog-3_1.0.dm2", 4},
};

}

TEST_F(DevMapper, FindsLibraryMapsAndCopiesThemIntoTheCache)
{
    std::vector<std::vector<VarFields>> found;
    for (const auto& c : kLibrary) {
        SCOPED_TRACE(c.cacheFile);
        CDevMap* map = Find(Cp1251(c.name), c.version);
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(map->IsSameDevice(Cp1251(c.name), c.version));
        EXPECT_EQ(Fields(*map).size(), c.varCount);
        EXPECT_TRUE(fs::is_regular_file(root.Path() / c.cacheFile));
        found.push_back(Fields(*map));
    }
    // Four pairs loaded from the library give four 'found and loaded' lines and no error in the
    // shared log.
    EXPECT_EQ(sharedLog.Count(L"ERROR"), 0u);
    EXPECT_EQ(ownLog.Count(L"Device map has been found and loaded into memory"), 4u);

    // A new mapper without the library reads the same maps from the cache.
    fs::remove_all(root.Path() / "DevMaps");
    // A mapper without the library must find every pair in the cache with the same variables and
    // never search the library.
    mapper = NewMapper();
    for (std::size_t i = 0; i < std::size(kLibrary); ++i) {
        SCOPED_TRACE(kLibrary[i].cacheFile);
        CDevMap* map = Find(Cp1251(kLibrary[i].name), kLibrary[i].version);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(Fields(*map), found[i]);
    }
    EXPECT_EQ(ownLog.Count(L"Searching in the library..."), 0u);
}

TEST_F(DevMapper, LoadedAndUnavailablePairsAreAnsweredFromMemory)
{
    CDevMap* first = Find("KT-200", "2.10");
    ASSERT_NE(first, nullptr);
    // A missing pair is answered null and remembered as unavailable; the file written next would
    // match it, yet the later look-up ends in memory.
    EXPECT_EQ(Find("Unknown", "1"), nullptr);
    EXPECT_EQ(ownLog.Count(L"Device map is absent"), 1u);
    // Maps arriving now are not looked for again.
    WriteBytes(root.Path() / "DevMaps" / "unknown.dm2", "[=DeviceID=]\r\nName=Unknown\r\nVersion=1\r\n[V]\r\nType=2\r\nCount=1\r\nIndex=0\r\n");

    ownLog.Clear();
    EXPECT_EQ(Find("KT-200", "2.10"), first);
    EXPECT_EQ(Find("Unknown", "1"), nullptr);
    const std::vector<std::wstring> lines = ownLog.Lines();
    // Two lines per pair, a look-up and its answer, both answered from memory.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find(L"   INFO: Device map has been found among maps already loaded into memory"), std::wstring::npos);
    EXPECT_NE(lines[2].find(L"   INFO: Looking for device map [Unknown/1]"), std::wstring::npos);
    EXPECT_NE(lines[3].find(L"   INFO: Device map has been found among unavailable maps. Working with such devices is not "
                            L"supported"),
              std::wstring::npos);
}

TEST_F(DevMapper, CacheComesBeforeLibraryAndDm2BeforeIni)
{
    // The cache file's name is irrelevant: its DeviceID head claims KT-200/2.10, and that map wins
    // over the library's.
    WriteBytes(root.Path() / "Cache" / "any name.dm2",
               "[=DeviceID=]\r\nName=KT-200\r\nVersion=2.10\r\n[FromCache]\r\nType=2\r\nCount=1\r\nIndex=0\r\n");
    // a.ini also claims KT-100/1.02, but the fixture's map, whose first variable is SerialNumber,
    // is returned instead.
    WriteBytes(root.Path() / "DevMaps" / "a.ini", "[KT-100/1.02]\r\nID=1\r\n[1-10]\r\nName=FromIni\r\nType=2\r\nCount=1\r\n");

    CDevMap* cached = Find("KT-200", "2.10");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(Names(*cached), std::vector<std::string>{"FromCache"});
    // Taken from the cache, the map is not written there again.
    EXPECT_FALSE(fs::exists(root.Path() / "Cache" / "KT-200_2.10.dm2"));

    CDevMap* library = Find("KT-100", "1.02");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(Names(*library).front(), "SerialNumber");
}

TEST_F(DevMapper, BrokenFilesAreLoggedOnceAndHideNothing)
{
    // Non-text bytes with an embedded zero, so the string is built with an explicit length of 11.
    WriteBytes(root.Path() / "Cache" / "garbage.dm2", std::string("\0\xFFgarbage\r\n", 11));
    // A good head over a body without one valid variable: an empty map of its pair.
    WriteBytes(root.Path() / "Cache" / "KT-900_1.00.dm2",
               "[=DeviceID=]\r\nName=KT-900\r\nVersion=1.00\r\n[X]\r\nType=77\r\nCount=1\r\nIndex=0\r\n");
    WriteBytes(root.Path() / "DevMaps" / "broken.ini", "[no header here\r\n");
    const std::wstring cache = root.Wide() + L"Cache/";

    CDevMap* map = Find("KT-100", "1.02");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Fields(*map).size(), 10u);
    CDevMap* other = Find("KT-200", "2.10");
    ASSERT_NE(other, nullptr);
    CDevMap* empty = Find("KT-900", "1.00");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(Fields(*empty).empty());
    EXPECT_EQ(Find("Unknown", "1"), nullptr);

    // Four look-ups, yet each unreadable file appears once in the shared log.
    EXPECT_EQ(sharedLog.Count(L"  ERROR: Incorrect file format '" + cache + L"garbage.dm2'"), 1u);
    EXPECT_EQ(sharedLog.Count(L"Error while reading device map from the file"), 0u);
    EXPECT_EQ(sharedLog.Count(L"  ERROR: Incorrect file format '" + root.Wide() + L"DevMaps/broken.ini'"), 1u);
    // The map reader's own message reaches the shared log too.
    EXPECT_EQ(sharedLog.Count(L"Incorrect value of the 'X' variable type"), 1u);
    // Three errors in all: the two unreadable files and the refused 'X' variable.
    EXPECT_EQ(sharedLog.Count(L"ERROR"), 3u);

    // The library's map went into the cache and is found there.
    const std::vector<VarFields> library = Fields(*map);
    // A fresh mapper gets KT-100 from the cache with the same variables, so the broken neighbours
    // did not stop the copy.
    mapper = NewMapper();
    CDevMap* cached = Find("KT-100", "1.02");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(Fields(*cached), library);
}

TEST_F(DevMapper, FolderThatCannotBeReadFailsTheLookupUntilItCan)
{
    fs::remove_all(root.Path() / "DevMaps");
    WriteBytes(root.Path() / "DevMaps", "not a folder");
    CDevMap* map = reinterpret_cast<CDevMap*>(1);
    // A DevMaps that is a plain file fails the look-up: -1, map set to null, and the read error
    // logged.
    EXPECT_EQ(mapper->FindDevMap("KT-200", "2.10", map), -1);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(sharedLog.Count(L"  ERROR: Can not read the folder '" + root.Wide() + L"DevMaps': "), 1u);

    fs::remove(root.Path() / "DevMaps");
    fs::create_directory(root.Path() / "DevMaps");
    fs::copy_file(FixtureFolder() / "KT-200_2.10.ini", root.Path() / "DevMaps" / "KT-200_2.10.ini");
    // The failure is not remembered as unavailable: once the folder holds the pair's file, the
    // same mapper finds it.
    EXPECT_NE(Find("KT-200", "2.10"), nullptr);
}

TEST_F(DevMapper, AddedMapIsCopiedAndCachedOnce)
{
    CDevMap built("Logger-X", "7");
    Add(built, {"A", 2, 1, 0x10, 0, 1, "first"});
    Add(built, {"B", 6, 2, 0, 1, 0, ""});
    // This look-up puts Logger-X/7 on the unavailable list, which AddDevMap then clears.
    EXPECT_EQ(Find("Logger-X", "7"), nullptr);

    // AddDevMap copies the map and returns its position, so the loaded map is another object with
    // equal variables; the next position holds nothing.
    const std::size_t position = mapper->AddDevMap(built);
    CDevMap* added = mapper->GetLoadedMap(position);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, &built);
    EXPECT_EQ(Fields(*added), Fields(built));
    EXPECT_EQ(ownLog.Count(L"Device map has been deleted from the list of unavailable maps"), 1u);
    EXPECT_EQ(Find("Logger-X", "7"), added);
    EXPECT_EQ(mapper->GetLoadedMap(position + 1), nullptr);

    const fs::path cacheFile = root.Path() / "Cache" / "Logger-X_7.dm2";
    CDevMap reread("", "");
    // The cache file written reads back through LoadDm2 into the same variables.
    ASSERT_TRUE(reread.LoadDm2(FromFileSystemPath(cacheFile)));
    EXPECT_EQ(Fields(reread), Fields(built));

    fs::remove(cacheFile);
    built.ClearVars();
    // Adding a loaded pair again returns the old position, leaves its two variables untouched and
    // writes no cache file, even with the variables cleared.
    EXPECT_EQ(mapper->AddDevMap(built), position);
    EXPECT_EQ(Fields(*added).size(), 2u);
    EXPECT_FALSE(fs::exists(cacheFile));
    EXPECT_EQ(ownLog.Count(L"Device map has not been added, because it was found among maps already loaded into memory"), 1u);
}

// What the cache gives back on the next run is what the first run had: a library variable the reader's rules
// refuse is refused on both runs, and a map built from a device that breaks them is kept in memory but not
// cached, with the reason in the log.
TEST_F(DevMapper, CacheNeverLosesAVariable)
{
    // Section 1-0 gives neither address nor index and is refused with a shared error; only Temp
    // from 1-10 is kept.
    WriteBytes(root.Path() / "DevMaps" / "Z-1_1.ini",
               "[Z-1/1]\r\nID=1\r\n[1-0]\r\nName=AtZero\r\nType=2\r\nCount=1\r\n"
               "[1-10]\r\nName=Temp\r\nType=2\r\nCount=1\r\n");
    CDevMap* fromLibrary = Find("Z-1", "1");
    ASSERT_NE(fromLibrary, nullptr);
    const std::vector<VarFields> firstRun = Fields(*fromLibrary);
    EXPECT_EQ(Names(*fromLibrary), std::vector<std::string>{"Temp"});
    EXPECT_EQ(sharedLog.Count(L"Nor address nor index of the variable does not specified - section: 1-0 ("), 1u);

    CDevMap built("Z-2", "4");
    Add(built, {"Good", 2, 1, CDevVar::kNoAddress, 0, 0, ""});
    // Type code 7 keeps Z-2 out of the cache: the map stays loaded with all three variables, and
    // the shared log gives the reason.
    Add(built, {"Odd", 7, 1, CDevVar::kNoAddress, 1, 0, ""});
    Add(built, {"Empty", 2, 0, CDevVar::kNoAddress, 2, 0, ""});
    CDevMap* added = mapper->GetLoadedMap(mapper->AddDevMap(built));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Fields(*added), Fields(built));
    EXPECT_FALSE(fs::exists(root.Path() / "Cache" / "Z-2_4.dm2"));
    EXPECT_EQ(sharedLog.Count(L"ERROR: Device map [Z-2/4] cannot be written, it would not read back the same: "
                              L"variable 'Odd' has the type code 7"),
              1u);

    fs::remove_all(root.Path() / "DevMaps");
    // On the next run Z-1 comes from the cache as the first run had it, and Z-2, never cached, is
    // not found.
    mapper = NewMapper();
    CDevMap* fromCache = Find("Z-1", "1");
    ASSERT_NE(fromCache, nullptr);
    EXPECT_EQ(Fields(*fromCache), firstRun);
    EXPECT_EQ(Find("Z-2", "4"), nullptr);
}

TEST_F(DevMapper, HostileNamesNeverWriteOutsideTheCache)
{
    const std::set<std::string> before = Files();
    CDevMap hostile("../../../outside", "1/../../x");
    Add(hostile, {"A", 2, 1, 0x10, 0, 0, ""});
    mapper->AddDevMap(hostile);

    std::set<std::string> expected = before;
    expected.insert("Cache");
    // The file name is name, '_', version, with each '/' and the leading '.' turned into '_':
    // '../../../outside' becomes '_._.._.._outside' and '1/../../x' becomes '1_.._.._x'.
    expected.insert("Cache/_._.._.._outside_1_.._.._x.dm2");
    EXPECT_EQ(Files(), expected);
    // Only Cache and that file are new, and nothing appeared beside the temp root.
    EXPECT_FALSE(fs::exists(root.Path().parent_path() / "outside"));
}

TEST_F(DevMapper, CacheFolderThatCannotBeCreatedIsLogged)
{
    SetProgramFolder(root.Wide() + L"missing/");
    mapper = NewMapper();
    CDevMap built("M", "1");
    Add(built, {"A", 2, 1, 0x10, 0, 0, ""});
    // With no program folder on disk the Cache folder cannot be made, yet the map is added at
    // position 0 and stays loaded; the failure goes to the shared log with its code.
    EXPECT_EQ(mapper->AddDevMap(built), 0u);
    EXPECT_NE(mapper->GetLoadedMap(0), nullptr);
    EXPECT_EQ(sharedLog.Count(L"  ERROR: The folder '" + root.Wide() +
                              L"missing/Cache' does not exist. An error occurred while trying to create it. Error: 2"),
              1u);
}

TEST_F(DevMapper, ThreadsSharingOneMapperGetOneMapPerPair)
{
    std::vector<std::vector<CDevMap*>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        // Four threads run three rounds over the four pairs, so each result vector holds twelve
        // pointers in kLibrary order.
        threads.emplace_back([this, &result] {
            for (int round = 0; round < 3; ++round) {
                for (const auto& c : kLibrary) {
                    CDevMap* map = nullptr;
                    mapper->FindDevMap(Cp1251(c.name), c.version, map);
                    result.push_back(map);
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results) {
        for (std::size_t i = 0; i < result.size(); ++i) {
            ASSERT_NE(result[i], nullptr);
            // Position i of any thread holds pair i % 4, which must be the same object as thread
            // 0's first answer for it.
            EXPECT_EQ(result[i], results[0][i % std::size(kLibrary)]);
        }
    }
    // Each pair was loaded once in all, whichever thread asked first.
    EXPECT_EQ(ownLog.Count(L"Device map has been found and loaded into memory"), 4u);
}
