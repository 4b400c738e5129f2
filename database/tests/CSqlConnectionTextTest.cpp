// Tests of writing and reading the script runner's connection text.
#include "database/CSqlConnectionText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CSqlConnectionText Settings(std::string server, std::string database, std::string password)
{
    CSqlConnectionText settings;
    settings.server = std::move(server);
    settings.database = std::move(database);
    settings.password = std::move(password);
    return settings;
}

TEST(SqlConnectionTextTest, PlainValuesGiveTheRunnersFormat)
{
    EXPECT_EQ(Settings("localhost", "/var/db/LoggersDB.fdb", "pondlarix").Format(),
              "db_name=localhost:/var/db/LoggersDB.fdb; password=pondlarix; user_name=SYSDBA; lc_ctype=win1251; "
              "sql_dialect=3;");
}

TEST(SqlConnectionTextTest, AwkwardValuesSurviveTheRoundTrip)
{
    const CSqlConnectionText cases[] = {
        Settings("", "/tmp/a.fdb", ""),
        Settings("db.example", "/data/semi;colon \"quoted\".fdb", "p;a\"ss=word"),
        Settings("", " /leading and trailing blanks/ ", " secret "),
        Settings("10.0.0.1", "/\xEC'\xFF\xF1\xEE/db.fdb", "\xEC'\xFF\xF1\xEE"),
        Settings("[::1]", "/var/db/a:b.fdb", "x"),
        Settings("db.example/3051", "/var/db/a.fdb", "x"),
        // Local paths that start with a colon.
        Settings("", ":x", ""),
        Settings("", "::1:/odd.fdb", ""),
    };
    for (const CSqlConnectionText& original : cases) {
        const std::string text = original.Format();
        SCOPED_TRACE(text);
        CSqlConnectionText parsed;
        std::string error;
        ASSERT_TRUE(parsed.Parse(text, error)) << error;
        EXPECT_EQ(parsed.server, original.server);
        EXPECT_EQ(parsed.database, original.database);
        EXPECT_EQ(parsed.password, original.password);
        EXPECT_EQ(parsed.user, "SYSDBA");
        EXPECT_EQ(parsed.charset, "win1251");
        EXPECT_EQ(parsed.dialect, 3);
    }
}

// Reproduces an IPv6 server that read back as "fe80" with the database ":1:/var/db/a.fdb".
TEST(SqlConnectionTextTest, ServerWithColonsReadsBackBetweenBrackets)
{
    const struct
    {
        const char* server;
        const char* readBack;
    } cases[] = {
        {"fe80::1", "[fe80::1]"},
        {"fe80::1/3051", "[fe80::1]/3051"},
        {"[::1]/3051", "[::1]/3051"},
    };
    for (const auto& c : cases) {
        const std::string text = Settings(c.server, "/var/db/a:b.fdb", "x").Format();
        SCOPED_TRACE(text);
        CSqlConnectionText parsed;
        std::string error;
        ASSERT_TRUE(parsed.Parse(text, error)) << error;
        EXPECT_EQ(parsed.server, c.readBack);
        EXPECT_EQ(parsed.database, "/var/db/a:b.fdb");
        EXPECT_EQ(parsed.Format(), text);
    }
}

TEST(SqlConnectionTextTest, KeysInAnyOrderAndCase)
{
    CSqlConnectionText parsed;
    std::string error;
    ASSERT_TRUE(parsed.Parse("  SQL_Dialect = 1 ;User_Name=ADMIN;DB_NAME=/x.fdb", error)) << error;
    EXPECT_EQ(parsed.server, "");
    EXPECT_EQ(parsed.database, "/x.fdb");
    EXPECT_EQ(parsed.user, "ADMIN");
    EXPECT_EQ(parsed.dialect, 1);
}

TEST(SqlConnectionTextTest, MalformedTextsAreRefusedWithoutShowingThePassword)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"password=hidden; user_name=SYSDBA;", "The connection text has no db_name"},
        {"db_name=:/x.fdb; password=hidden;", "The connection text has no user_name"},
        {"db_name=server:; user_name=SYSDBA; password=hidden;", "The connection text names no database file"},
        {"db_name=:/x.fdb; user_name=SYSDBA; password=hidden; role=ADMIN;", "Unknown key 'role' in the connection text"},
        {"db_name=:/x.fdb; user_name=SYSDBA; password=hidden; sql_dialect=2;",
         "sql_dialect '2' in the connection text is not 1 or 3"},
        {"db_name=:/x.fdb; hidden;", "Item 2 of the connection text has no '='"},
        {"db_name=fe80::1:/x.fdb; user_name=SYSDBA; password=hidden;",
         "The server in db_name 'fe80::1:/x.fdb' of the connection text holds ':'; write an IPv6 address between "
         "brackets ([fe80::1])"},
        {"db_name=:/x.fdb; password=\"hid;den", "The value of 'password' in the connection text has no closing quote"},
        {"db_name=:/x.fdb; password=\"hid\"den;",
         "The quoted value of 'password' in the connection text is followed by more text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CSqlConnectionText parsed = Settings("keep", "/keep.fdb", "keep");
        std::string error;
        EXPECT_FALSE(parsed.Parse(c.text, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(error.find("hid"), std::string::npos);
        EXPECT_EQ(parsed.database, "/keep.fdb");
    }
}

}  // namespace
