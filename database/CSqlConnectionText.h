// CSqlConnectionText: the text that tells the script runner which database to attach and how.
#pragma once

#include <string>
#include <string_view>

// The settings of one attachment, written as
// "db_name=<server>:<database>; password=<password>; user_name=<user>; lc_ctype=<charset>; sql_dialect=<n>;".
// A value that holds ';' or '"', or starts or ends with a blank, is written between double quotes with its
// quotes doubled, so any path or password survives the round trip. A server holding ':' (an IPv6 address) is
// written between brackets unless it is already ("fe80::1" reads back as "[fe80::1]", the form the client
// library takes). An empty server means the embedded engine on a local file. Plain values; any thread may use
// its own.
class CSqlConnectionText
{
public:
    std::string server;
    std::string database;
    std::string user = "SYSDBA";
    std::string password;
    std::string charset = "win1251";
    int dialect = 3;

    std::string Format() const;

    // Reads a text written by Format (keys in any order and letter case, blanks around items ignored). A db_name
    // that starts with ':' names a local file by the rest, whatever it holds. Refuses an unknown key, a missing
    // db_name or user_name, a server with an unbracketed ':' ("fe80::1:/db.fdb"), a
    // dialect other than 1 or 3 and an unclosed quote; the error names the key but never shows the password. Fields not named in the text keep their values.
    bool Parse(std::string_view text, std::string& error);
};
