// Tests of the first-run creation of the application database on the embedded engine.
#include "database/EnsureDatabaseFile.h"

#include "database/tests/FirebirdTestSql.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "foundation/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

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
    const struct
    {
        const char* name;
        std::string path;
    } cases[] = {
        {"a file that is not a database", folder.Text() + "notes.fdb"},
        {"a folder that does not exist", folder.Text() + "missing/app.fdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(EnsureDatabaseFile("", c.path, "SYSDBA", "pondlarix", error), DatabaseFileState::Failed);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("pondlarix"), std::string::npos);
    }
    EXPECT_EQ(folder.Read("notes.fdb"), garbage);
    EXPECT_FALSE(folder.Exists("missing"));
}

}  // namespace
