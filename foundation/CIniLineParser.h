// Turns the lines of an INI file into records, one line at a time.
#pragma once

#include "foundation/CIniFile.h"

#include <string>

// The one reading of INI lines: the file reader and every quick reader of a file's head go through it, so a
// comment means the same to all of them. Keeps the comment lines and the section met so far; one object per
// file read, used by one thread.
class CIniLineParser
{
public:
    // Takes one line without its line feed. True when the line made a record, which is then in `record`;
    // false for an empty line and a comment line, which waits to go above the next record.
    bool Feed(const std::string& line, IniRecord& record);

    // After the last line: true, with a text record holding them, when comment lines are still waiting.
    bool Finish(IniRecord& record);

    // Whether a trimmed, non-empty line is a comment line: a mark and neither '[' nor '='.
    static bool IsCommentLine(const std::string& trimmedLine);

private:
    std::string m_pendingComment;
    std::string m_currentSection;
};
