// An INI file bound to one path.
#pragma once

#include "foundation/CIniFile.h"

#include <string>
#include <vector>

// The operations of CIniFile on the bound path. Reads the file anew on every call; owned by one
// thread at a time.
class CoIniFile : public CIniFile
{
public:
    using CIniFile::AddSection;
    using CIniFile::CreateEmptyFile;
    using CIniFile::DeleteSection;
    using CIniFile::GetRecord;
    using CIniFile::GetSectionNames;
    using CIniFile::SectionExists;
    using CIniFile::SetCommentMark;
    using CIniFile::SetSectionComment;
    using CIniFile::SetValue;

    CoIniFile() = default;
    ~CoIniFile() override = default;

    // Binds `path` after trimming blanks, tabs, CR and LF, then double quotes, at both ends, and
    // creates an empty file when none exists. False when the file is missing and cannot be created,
    // or the name is empty.
    bool SetFile(const std::string& path);
    // As above; false, with nothing bound, when code page 1251 lacks a character of `path`.
    bool SetFile(const std::wstring& path);
    const std::string& GetFile() const { return m_path; }

    IniRecords GetSections();
    std::vector<std::string> GetSectionNames();
    IniRecords GetRecord(const std::string& key, const std::string& section);
    bool SectionExists(const std::string& section);
    bool AddSection(const std::string& section);
    bool DeleteSection(const std::string& section);
    bool SetCommentMark(char mark, const std::string& section);
    bool SetSectionComment(const std::string& comment, const std::string& section);
    bool CreateEmptyFile();
    bool SetValue(const std::string& key, const std::string& value, const std::string& section);

    // The value of the first matching key, commented out or not; `defaultValue` when there is none
    // or the file cannot be read.
    std::string GetValue(const std::string& key, const std::string& section, const std::string& defaultValue);

    // The value read as a decimal number: leading white space is skipped and reading stops at the
    // first character that does not belong to the number ("12abc" gives 12); a value that does not
    // begin with a number gives -1, one beyond the range of int the nearest limit.
    // `defaultValue` when there is no such key.
    int GetIntValue(const std::string& key, const std::string& section, int defaultValue);

    bool SetIntValue(const std::string& key, int value, const std::string& section);

    // True when the first record of the section carries ';' or '#'; false when there is none.
    bool IsSectionCommented(const std::string& section);

protected:
    // The path given to CIniFile's operations; a subclass may bind a name that is not a disk file.
    void BindPath(const std::string& path) { m_path = path; }

private:
    std::string m_path;
};
