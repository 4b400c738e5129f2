// Tests of the first-run creation of the application database on the embedded engine.
#include "database/EnsureDatabaseFile.h"

#include "database/CdbAPIBase.h"
#include "database/DatabaseFileRoom.h"
#include "database/tests/FirebirdTestSql.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "foundation/tests/TempFolder.h"
#include "testing/firebird/CScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

TEST(EnsureDatabaseFileTest, CreatesOnceWithAnOptionsTableThenFindsIt)
{
    TempFolder folder;
    const std::string path = folder.Text() + "app.fdb";
    std::string error;
    ASSERT_EQ(EnsureDatabaseFile("", path, "SYSDBA", "pondlarix", error), DatabaseFileState::Created) << error;

    FBC::Database database = FBC::DatabaseFactory("", path, "SYSDBA", "pondlarix", "", "WIN1251", "");
    database->Connect();
    RunCommitted(database, "insert into OPTIONS (NAME, DATA) values ('VERSION_NUMB', '1.01.001')");
    database->Disconnect();

    EXPECT_EQ(EnsureDatabaseFile("", path, "SYSDBA", "pondlarix", error), DatabaseFileState::Existing);
    database->Connect();
    EXPECT_EQ(SelectIntegers(database, "select count(*) from OPTIONS").at(0), 1);
}

TEST(EnsureDatabaseFileTest, RefusesWhatItCannotOpenAndLosesNothing)
{
    TempFolder folder;
    const std::string garbage = "not a database, and it stays as it is\n";
    folder.Write("notes.fdb", garbage);
    using Kind = DatabaseOpenFailure::Kind;
    const struct
    {
        const char* name;
        std::string path;
        Kind kind;
    } cases[] = {
        {"a file that is not a database", folder.Text() + "notes.fdb", Kind::Other},
        {"a folder that does not exist", folder.Text() + "missing/app.fdb", Kind::FileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        DatabaseOpenFailure failure;
        EXPECT_EQ(EnsureDatabaseFile("", c.path, "SYSDBA", "pondlarix", error, &failure), DatabaseFileState::Failed);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("pondlarix"), std::string::npos);
        EXPECT_EQ(failure.kind, c.kind);
        // The engine's own words, which the error text holds too.
        ASSERT_FALSE(failure.engineMessage.empty());
        EXPECT_NE(error.find(failure.engineMessage.substr(0, failure.engineMessage.find('\n'))), std::string::npos);
    }
    EXPECT_EQ(folder.Read("notes.fdb"), garbage);
    EXPECT_FALSE(folder.Exists("missing"));
}

// Reproduces "Cannot transliterate character between character sets" for a program folder named in Cyrillic.
TEST(EnsureDatabaseFileTest, PathWithCyrillicFolderIsCreatedAndOpened)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path("Склад"));
    const std::string path = folder.Text() + "Склад/LoggersDB.fdb";
    std::string error;
    ASSERT_EQ(EnsureDatabaseFile("", path, "SYSDBA", "pondlarix", error), DatabaseFileState::Created) << error;
    EXPECT_TRUE(folder.Exists("Склад/LoggersDB.fdb"));
    EXPECT_EQ(EnsureDatabaseFile("", path, "SYSDBA", "pondlarix", error), DatabaseFileState::Existing) << error;

    CdbAPIBase db("", path);
    ASSERT_TRUE(db.Connect());
    ASSERT_TRUE(db.SetOption(L"VERSION_NUMB", L"1.01.001"));
    std::wstring value;
    ASSERT_TRUE(db.GetOption(L"VERSION_NUMB", value));
    EXPECT_EQ(value, L"1.01.001");
    // Numbers keep their decimal point.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// Reproduces a report of "File exists" for every file or folder that cannot be opened.
TEST(EnsureDatabaseFileTest, SomethingThatCannotBeOpenedIsReportedWithTheOpensOwnError)
{
    TempFolder folder;
    folder.Write("empty.fdb", "");
    folder.Write("locked.fdb", "not a database\n");
    std::filesystem::create_directories(folder.Path("folder.fdb"));
    std::filesystem::permissions(folder.Path("locked.fdb"), std::filesystem::perms::none);
    const bool canLock = access(folder.Path("locked.fdb").c_str(), R_OK) != 0;    // not as root
    const struct
    {
        const char* name;
        bool run;
    } cases[] = {
        {"empty.fdb", true},
        {"folder.fdb", true},
        {"locked.fdb", canLock},
    };
    for (const auto& c : cases) {
        if (!c.run)
            continue;
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(EnsureDatabaseFile("", folder.Text() + c.name, "SYSDBA", "pondlarix", error),
                  DatabaseFileState::Failed);
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_EQ(error.find("File exists"), std::string::npos) << error;
        EXPECT_EQ(error.find("creat"), std::string::npos) << error;
    }
    EXPECT_EQ(folder.Read("empty.fdb"), "");
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("folder.fdb")));
}

// Reproduces the embedded engine dying of SIGBUS under "ulimit -f 1": below the size of its lock table it is not
// called, neither to create nor to connect. Above it, a creation that runs out of room is reported as the limit and
// leaves no part of the file behind, so that the next try starts anew.
TEST(EnsureDatabaseFileTest, AFileSizeLimitIsNamedAndTheEngineIsNotCalledBelowItsLockTable)
{
    using Kind = DatabaseOpenFailure::Kind;
    TempFolder folder;
    const std::string existing = folder.Text() + "existing.fdb";
    const std::string cut = folder.Text() + "cut.fdb";
    std::string error;
    ASSERT_EQ(EnsureDatabaseFile("", existing, "SYSDBA", "pondlarix", error), DatabaseFileState::Created) << error;
    {
        CScopedFileSizeLimit limit(1024);
        DatabaseOpenFailure failure;
        EXPECT_EQ(EnsureDatabaseFile("", folder.Text() + "new.fdb", "SYSDBA", "pondlarix", error, &failure),
                  DatabaseFileState::Failed);
        EXPECT_EQ(failure.kind, Kind::FileSizeLimit);
        EXPECT_EQ(error, "The file-size limit of this process (1024 bytes) is below the 1048576 bytes of the embedded "
                         "database engine's lock table; the engine was not called");
        EXPECT_FALSE(folder.Exists("new.fdb"));

        CdbAPIBase db("", existing);
        EXPECT_FALSE(db.Connect());
        EXPECT_EQ(db.GetConnection().GetLastOpenFailure().kind, Kind::FileSizeLimit);
        // A server's engine runs under limits of its own.
        EXPECT_EQ(CheckEngineFileSizeLimit("127.0.0.1").kind, Kind::None);
    }
    {
        CScopedFileSizeLimit limit(1100 * 1024);
        DatabaseOpenFailure failure;
        EXPECT_EQ(EnsureDatabaseFile("", cut, "SYSDBA", "pondlarix", error, &failure), DatabaseFileState::Failed);
        EXPECT_EQ(failure.kind, Kind::FileSizeLimit) << error;
        EXPECT_FALSE(folder.Exists("cut.fdb"));
    }
    EXPECT_EQ(EnsureDatabaseFile("", cut, "SYSDBA", "pondlarix", error), DatabaseFileState::Created) << error;
    CdbAPIBase db("", existing);
    EXPECT_TRUE(db.Connect());

    // A write that failed without the engine's reason is put down to the limit when the file has reached it.
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(cut));
    {
        CScopedFileSizeLimit limit(size + 16 * 1024);
        EXPECT_EQ(CheckRoomLeft("", cut).kind, Kind::FileSizeLimit);
        EXPECT_EQ(CheckRoomLeft("127.0.0.1", cut).kind, Kind::None);
    }
    CScopedFileSizeLimit limit(size + 1024 * 1024);
    EXPECT_EQ(CheckRoomLeft("", cut).kind, Kind::None);
}

// A lock folder that cannot be used, refused before the engine starts or by the engine itself, is named with the
// reason, not the database file. The engine takes its lock folder once, when the library loads, so each case runs in
// a process of its own.
TEST(EnsureDatabaseFileDeathTest, ALockFolderThatCannotBeUsedIsNamedWithItsReasonNotTheFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    std::filesystem::create_directory(folder.Path("open"));
    std::filesystem::permissions(folder.Path("open"), std::filesystem::perms::all);
    // The engine's first file in its lock folder, taken by a folder of the same name.
    std::filesystem::create_directories(folder.Path("blocked/fb_init"));
    const struct {
        const char* name;
        const char* lockFolder;
        const char* said;
    } cases[] = {
        {"a folder every user may write to", "open",
         "failed 1, lock folder 1, '/.*/open': 'other users may write to it \\(mode 0777\\)', database made 0"},
        {"a folder the engine cannot use", "blocked",
         "failed 1, lock folder 1, '/.*/blocked': 'Is a directory', database made 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("FIREBIRD_LOCK", (folder.Text() + c.lockFolder).c_str(), 1);
        EXPECT_EXIT(
            {
                std::string error;
                DatabaseOpenFailure failure;
                const DatabaseFileState state =
                    EnsureDatabaseFile("", folder.Text() + "app.fdb", "SYSDBA", "pondlarix", error, &failure);
                const bool lockFolderKind = failure.kind == DatabaseOpenFailure::Kind::LockFolderUnusable;
                std::fprintf(stderr, "failed %d, lock folder %d, '%s': '%s', database made %d\n",
                             state == DatabaseFileState::Failed, lockFolderKind, failure.lockFolder.c_str(),
                             failure.lockFolderRefusal.Text().c_str(), folder.Exists("app.fdb"));
                // The child's own temporary folder goes: _Exit runs no destructor.
                std::error_code ignored;
                std::filesystem::remove_all(folder.Path(), ignored);
                std::_Exit(0);
            },
            // The child runs the test from its start, in a temporary folder of its own.
            ::testing::ExitedWithCode(0), c.said);
    }
    unsetenv("FIREBIRD_LOCK");
}

}  // namespace
