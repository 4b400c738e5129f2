// CSqlConnectionText: the text that tells the script runner which database to attach and how.
#pragma once

#include <string>
#include <string_view>

// The settings of one attachment, written as
// "db_name=<server>:<database>; password=<password>; user_name=<user>; lc_ctype=<charset>; sql_dialect=<n>;".
// A value that holds ';' or '"', or starts or ends with a blank, is written between double quotes with its
// quotes doubled, so any path or password survives the round trip. A server holding ':' (an IPv6 address) must
// stand between brackets, the form the client library takes ("[fe80::1]", "[fe80::1]/3051"). An empty server
// means the embedded engine on a local file. Plain values; any thread may use its own.
class CSqlConnectionText
{
public:
    std::string server;
    std::string database;
    std::string user = "SYSDBA";
    std::string password;
    std::string charset = "win1251";
    int dialect = 3;

    // Writes `text` so that Parse gives back every field as it is. False, with `text` untouched and the reason
    // in `error` (never the password), for fields it cannot write so: a zero byte in any of them, an empty
    // database or user name, a dialect other than 1 or 3, a server holding ':' outside its brackets or opening a
    // bracket it does not close, a database starting with ':' on a server without brackets.
    bool Format(std::string& text, std::string& error) const;

    // Reads a text written by Format (keys in any order and letter case, blanks around items ignored). A db_name
    // that starts with ':' names a local file by the rest, whatever it holds. Refuses an unknown key, a missing
    // db_name or user_name, a server with an unbracketed ':' ("fe80::1:/db.fdb") or an unclosed bracket, a
    // dialect other than 1 or 3 and an unclosed quote; the error names the key but never shows the password.
    // Fields not named in the text keep their values. Whatever it accepts, Format writes: a zero byte in a value
    // (even one a later item replaces), or a kept field Format would refuse, fails with Format's own error.
    bool Parse(std::string_view text, std::string& error);
};
