// CSqlScriptSplitter: cuts an SQL script into statements the way the interactive SQL tool reads a script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One statement of a script, without its terminator.
struct CSqlScriptStatement
{
    enum class Kind
    {
        Sql,           // goes to the engine
        Commit,        // COMMIT [WORK]
        Rollback,      // ROLLBACK [WORK]
        ClientSetting  // a setting of the interactive tool (SET NAMES, SET SQL DIALECT, ...); nothing to run
    };

    Kind kind = Kind::Sql;
    // Leading blanks and comments removed, trailing blanks removed; inner comments kept.
    std::string text;
    // Line of the script (from 1) on which the statement's text begins.
    int line = 0;
    // A statement that changes metadata; its transaction is committed right after it.
    bool isDdl = false;
};

// Pure text, no state between calls; any thread may use its own instance.
// The terminator starts as ";" and "SET TERM <new> <current>" changes it; terminators inside quoted strings
// ('...' and "..." with doubled quotes), "--" line comments and "/* */" block comments do not count.
// Script bytes are code page 1251; keywords are matched without regard to letter case.
class CSqlScriptSplitter
{
public:
    // Fills `statements` (cleared first) and returns true; on a script it cannot read (an unclosed string or
    // comment, text after the last terminator, a SET TERM without a usable terminator) returns false with
    // `error` naming the line, and `statements` empty.
    bool Split(std::string_view script, std::vector<CSqlScriptStatement>& statements, std::string& error) const;
};
