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

// If Format refuses, the test records a failure with Format's message but still returns whatever
// text holds.
std::string Formatted(const CSqlConnectionText& settings)
{
    std::string text;
    std::string error;
    EXPECT_TRUE(settings.Format(text, error)) << error;
    return text;
}

TEST(SqlConnectionTextTest, PlainValuesGiveTheRunnersFormat)
{
    // The server and the database share db_name, joined by ':', and the default fields follow with
    // their own keys.
    EXPECT_EQ(Formatted(Settings("localhost", "/var/db/LoggersDB.fdb", "pondlarix")),
              "db_name=localhost:/var/db/LoggersDB.fdb; password=pondlarix; user_name=SYSDBA; lc_ctype=win1251; "
              "sql_dialect=3;");
}

TEST(SqlConnectionTextTest, AwkwardValuesSurviveTheRoundTrip)
{
    // This case changes the fields Settings leaves at their defaults, so they must round-trip too;
    // the user name carries a semicolon, quotes and blanks at both ends.
    CSqlConnectionText otherAccount = Settings("db.example", "/a.fdb", "");
    otherAccount.user = " admin;\"x\" ";
    otherAccount.charset = "";
    otherAccount.dialect = 1;
    // Values are chosen to hold the text's own syntax: ';', '"', '=', blanks at the edges, bytes
    // above 0x7F, a '/' port after the server, and a stray ']'.
    const CSqlConnectionText cases[] = {
        Settings("", "/tmp/a.fdb", ""),
        Settings("db.example", "/data/semi;colon \"quoted\".fdb", "p;a\"ss=word"),
        Settings("", " /leading and trailing blanks/ ", " secret "),
        Settings("10.0.0.1", "/\xEC'\xFF\xF1\xEE/db.fdb", "\xEC'\xFF\xF1\xEE"),
        Settings("db.example/3051", "/var/db/a.fdb", "x"),
        Settings("a]b", "/var/db/a.fdb", "x"),
        otherAccount,
        // IPv6 servers between brackets, with or without a port; after the brackets the database may start with ':'.
        Settings("[::1]", "/var/db/a:b.fdb", "x"),
        Settings("[fe80::1]/3051", "/var/db/a.fdb", "x"),
        Settings("[::1]", ":/", "x"),
        Settings("[a[b]/3051", "]x", "x"),
        // Local paths that start with a colon or a bracket.
        Settings("", ":x", ""),
        Settings("", "::1:/odd.fdb", ""),
        Settings("", "[x]:y", ""),
    };
    // Each case is formatted, parsed into a fresh object, and all six fields are compared with the
    // original.
    for (const CSqlConnectionText& original : cases) {
        const std::string text = Formatted(original);
        SCOPED_TRACE(text);
        CSqlConnectionText parsed;
        std::string error;
        ASSERT_TRUE(parsed.Parse(text, error)) << error;
        EXPECT_EQ(parsed.server, original.server);
        EXPECT_EQ(parsed.database, original.database);
        EXPECT_EQ(parsed.password, original.password);
        EXPECT_EQ(parsed.user, original.user);
        EXPECT_EQ(parsed.charset, original.charset);
        EXPECT_EQ(parsed.dialect, original.dialect);
    }
}

// Reproduces fields that formatting took and parsing refused or read back as others: "h" with ":/" gave "h::/",
// "/:" became "[]/:", "[aa]a:" kept its colon outside the brackets, "[ab" took the database's "]".
TEST(SqlConnectionTextTest, FieldsThatWouldNotReadBackAreRefused)
{
    CSqlConnectionText noUser = Settings("", "/a.fdb", "hidden");
    noUser.user = "";
    CSqlConnectionText dialect2 = Settings("", "/a.fdb", "hidden");
    // Only dialects 1 and 3 are accepted, so 2 must be refused.
    dialect2.dialect = 2;
    // Each row pairs settings that Format must refuse with the exact message expected.
    const struct
    {
        CSqlConnectionText settings;
        const char* error;
    } cases[] = {
        {Settings("h", ":/", "hidden"),
         "The database ':/' on the server 'h' starts with ':', which the connection text would read as part of the "
         "server"},
        {Settings("/:", "/a.fdb", "hidden"),
         "The server '/:' for the connection text holds ':'; write an IPv6 address between brackets ([fe80::1])"},
        {Settings("fe80::1", "/a.fdb", "hidden"),
         "The server 'fe80::1' for the connection text holds ':'; write an IPv6 address between brackets ([fe80::1])"},
        {Settings("[aa]a:", "/a.fdb", "hidden"),
         "The server '[aa]a:' for the connection text holds ':' after its brackets"},
        {Settings("[ab", "/x]y", "hidden"), "The server '[ab' for the connection text opens a bracket it does not close"},
        {Settings("db.example", "", "hidden"), "The connection text needs a database name"},
        {noUser, "The connection text needs a user name"},
        {dialect2, "SQL dialect 2 for the connection text is not 1 or 3"},
        {Settings("", "/a.fdb", std::string("hid\0den", 7)), "The password for the connection text holds a zero byte"},
        {Settings("", std::string("/a\0.fdb", 7), "hidden"), "The database for the connection text holds a zero byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Text starts as "kept" to show that a refused Format leaves its output untouched.
        std::string text = "kept";
        std::string error;
        EXPECT_FALSE(c.settings.Format(text, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(text, "kept");
    }
}

// Reproduces a text that was read but could not be written back: "db_name=<NUL>;user_name='" parsed into a database
// name of one zero byte, which Format then refused.
TEST(SqlConnectionTextTest, ParseRefusesWhatFormatRefusesWithTheSameError)
{
    using namespace std::string_literals;
    CSqlConnectionText keptZero = Settings("keep", "/keep.fdb", "keep");
    // The s suffix keeps the trailing zero byte in the character set.
    keptZero.charset = "win\0"s;
    // Each row gives the object before parsing, a text that Parse must refuse, and the message,
    // which matches Format's for the same field.
    const struct
    {
        const char* name;
        CSqlConnectionText before;
        std::string text;
        const char* error;
    } cases[] = {
        {"a database of one zero byte", {}, "db_name=\0;user_name='"s,
         "The database for the connection text holds a zero byte"},
        {"a zero byte in the server", {}, "db_name=lo\0cal:/x.fdb; user_name=SYSDBA"s,
         "The server for the connection text holds a zero byte"},
        {"a zero byte in a quoted path", {}, "db_name=\":/a;\0b\"; user_name=SYSDBA"s,
         "The database for the connection text holds a zero byte"},
        {"a zero byte in the password", {}, "db_name=:/x.fdb; user_name=SYSDBA; password=hid\0den"s,
         "The password for the connection text holds a zero byte"},
        {"a zero byte in a password a later item replaces", {},
         "db_name=:/x.fdb; password=\0; user_name=SYSDBA; password=hidden"s,
         "The password for the connection text holds a zero byte"},
        {"a zero byte in the user name", {}, "db_name=:/x.fdb; user_name=SYS\0DBA"s,
         "The user name for the connection text holds a zero byte"},
        {"a zero byte in the character set", {}, "db_name=:/x.fdb; user_name=SYSDBA; lc_ctype=\0"s,
         "The character set for the connection text holds a zero byte"},
        {"a kept field that Format refuses", keptZero, "db_name=:/x.fdb; user_name=SYSDBA"s,
         "The character set for the connection text holds a zero byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The object starts from the row's settings, and a copy is kept to show that a refused
        // text changed nothing.
        CSqlConnectionText parsed = c.before;
        const CSqlConnectionText before = parsed;
        std::string error;
        EXPECT_FALSE(parsed.Parse(c.text, error));
        EXPECT_EQ(error, c.error);
        // Nothing of the text was taken.
        EXPECT_EQ(parsed.server, before.server);
        EXPECT_EQ(parsed.database, before.database);
        EXPECT_EQ(parsed.password, before.password);
    }
}

TEST(SqlConnectionTextTest, KeysInAnyOrderAndCase)
{
    CSqlConnectionText parsed;
    std::string error;
    // Keys match in any case and order, blanks around keys and values are dropped, the last item
    // needs no ';', and the password may be left out.
    ASSERT_TRUE(parsed.Parse("  SQL_Dialect = 1 ;User_Name=ADMIN;DB_NAME=/x.fdb", error)) << error;
    // A db_name without ':' is all database, with an empty server.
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
        {"db_name=[fe80::1:/x.fdb; user_name=SYSDBA; password=hidden;",
         "The server in db_name '[fe80::1:/x.fdb' of the connection text opens a bracket it does not close"},
        {"db_name=:/x.fdb; password=\"hid;den", "The value of 'password' in the connection text has no closing quote"},
        {"db_name=:/x.fdb; password=\"hid\"den;",
         "The quoted value of 'password' in the connection text is followed by more text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The object starts with "keep" values; after a refusal the database must still be
        // "/keep.fdb".
        CSqlConnectionText parsed = Settings("keep", "/keep.fdb", "keep");
        std::string error;
        EXPECT_FALSE(parsed.Parse(c.text, error));
        EXPECT_EQ(error, c.error);
        // Every secret here starts with "hid", so this check shows that no message contains any
        // part of it.
        EXPECT_EQ(error.find("hid"), std::string::npos);
        EXPECT_EQ(parsed.database, "/keep.fdb");
    }
}

}  // namespace
