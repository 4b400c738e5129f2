// INI text files held as a list of line records that keeps comments, commented-out entries and line order.
#pragma once

#include <string>
#include <vector>

// One line of an INI file together with the comment lines that stood directly above it.
struct IniRecord
{
    enum class Kind
    {
        Section,  // "[name]"; section holds the name, key and value are empty
        Key,      // "key=value" inside section
        Text      // a line that is neither: value holds it as read; empty value holds only trailing comments
    };

    std::string comment;     // the comment lines above, each with its line feed, mark included
    char commentMark = ' ';  // ' ' for an active line, ';' or '#' for a commented-out one
    std::string section;
    std::string key;
    std::string value;
    Kind kind = Kind::Key;
    std::string trailer;     // a header line's text after "]", written back as read

    bool IsSection() const { return kind == Kind::Section; }
    bool IsKey() const { return kind == Kind::Key; }
};

using IniRecords = std::vector<IniRecord>;

// Reads and rewrites whole INI files; every operation loads the file anew through Load and writes
// it back through Save, so a subclass overriding those two changes where all operations work.
// Names, values and paths are code page 1251 text; paths are stored on disk as UTF-8.
// Holds no state; no locking: two writers of one file can overwrite each other's change.
class CIniFile
{
public:
    virtual ~CIniFile() = default;

    // The header records, commented ones included, in file order; empty when the file cannot be read.
    virtual IniRecords GetSectionRecords(const std::string& path);

    // False when the file cannot be read; `records` is then left untouched.
    // Lines may end in CR LF or LF; empty lines and white space at the ends of lines are dropped.
    virtual bool Load(const std::string& path, IniRecords& records);

    // Writes through a temporary file that replaces `path`, with CR LF line ends, so a failed
    // write leaves the old file as it was. False when the file cannot be written, and false without
    // writing when a record would not read back as written: a line feed in a name, value or header
    // text, a "]" in a section name, a "=" in a key, a key that starts with a blank, '[', ';' or '#',
    // a value or header text that ends in a blank or tab, a comment line that is not a ';' or '#'
    // line free of '[' and '=' (it would read as an entry) or that has blanks at its ends, a text
    // record with neither text nor comment lines (it would write nothing), a text record with comment
    // lines but no text anywhere but last (its lines would join the next record) or with a mark, a
    // record other than a header whose section is not that of the header above it ("" before the
    // first).
    virtual bool Save(const std::string& path, const IniRecords& records);

    std::vector<std::string> GetSectionNames(const std::string& path);

    // The first key record of that section and key (commented-out ones too), or an empty vector.
    IniRecords GetRecord(const std::string& key, const std::string& section, const std::string& path);

    bool SectionExists(const std::string& section, const std::string& path);
    bool KeyExists(const std::string& key, const std::string& section, const std::string& path);

    // Changes the first matching key (its mark and comment stay); a new key goes directly below the
    // first record of its section; a new section is appended with its key. Comment lines that ended
    // the file go above what follows them. False when the file cannot be read or written.
    bool SetValue(const std::string& key, const std::string& value, const std::string& section,
                  const std::string& path);

    // Appends a header without looking for an existing one; comment lines that ended the file go
    // above it.
    bool AddSection(const std::string& section, const std::string& path);

    // Removes every record of the section, commented or not, with the comment lines above them.
    bool DeleteSection(const std::string& section, const std::string& path);

    // ';' or '#' comments every line of the section out, ' ' brings them back.
    bool SetCommentMark(char mark, const std::string& section, const std::string& path);

    // Puts `comment` directly above the section's header, with a closing line feed when it lacks one.
    // False without saving when the header is missing.
    bool SetSectionComment(const std::string& comment, const std::string& section, const std::string& path);

    // Creates the file, or empties it.
    bool CreateEmptyFile(const std::string& path);

    enum TrimMode
    {
        TrimBoth = 0,
        TrimStart = 1,
        TrimEnd = 2
    };

    // Removes the characters of `set` at the ends `mode` names.
    static std::string Trim(const std::string& text, const std::string& set, int mode = TrimBoth);

protected:
    static bool FileExists(const std::string& path);
};
