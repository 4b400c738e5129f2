// Binding the INI file's path, creating the file when missing, and reading and writing its entries through that path.
#include "foundation/CoIniFile.h"

#include "foundation/CharacterSetConvertTool.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Reads a number the way "%d" does; false when the text does not begin with one.
bool ParseLeadingInt(const std::string& text, int& value)
{
    // Skips the same white space as isspace does in the C locale, so empty or all-blank text is no
    // number.
    std::size_t pos = text.find_first_not_of(" \t\r\n\v\f");
    if (pos == std::string::npos)
        return false;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    // A sign with no digit after it, as in "-x" or a lone "+", is no number.
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
        return false;
    std::int64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        magnitude = magnitude * 10 + (text[pos] - '0');
        // Capping at INT_MAX + 1 stops long digit runs from overflowing and still lets
        // "-2147483648" reach INT_MIN exactly.
        if (magnitude > static_cast<std::int64_t>(INT_MAX) + 1)
            magnitude = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    // Only the positive side can pass the range here: "99999999999" is capped at 2147483648 and
    // then clamped to 2147483647.
    value = static_cast<int>(std::clamp<std::int64_t>(signedValue, INT_MIN, INT_MAX));
    return true;
}

}

bool CoIniFile::SetFile(const std::string& path)
{
    // Blanks are trimmed first, then quotes, so a quoted name with blanks outside the quotes binds
    // the bare name, but a blank inside the quotes is kept.
    m_path = Trim(Trim(path, " \t\r\n"), "\"");
    if (m_path.empty())
        return false;
    // The trimmed path stays bound even when the file is missing and cannot be created.
    return FileExists(m_path) || CreateEmptyFile(m_path);
}

bool CoIniFile::SetFile(const std::wstring& path)
{
    std::string multiByte;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(path, multiByte)) {
        // A '?' in place of a character would bind, and create, a different file.
        m_path.clear();
        return false;
    }
    return SetFile(multiByte);
}

// Each of these passes the bound path to the CIniFile overload of the same name; an empty path, as
// left by a failed wide SetFile, is passed on as it is.
IniRecords CoIniFile::GetSections()
{
    return GetSectionRecords(m_path);
}

std::vector<std::string> CoIniFile::GetSectionNames()
{
    return GetSectionNames(m_path);
}

IniRecords CoIniFile::GetRecord(const std::string& key, const std::string& section)
{
    return GetRecord(key, section, m_path);
}

bool CoIniFile::SectionExists(const std::string& section)
{
    return SectionExists(section, m_path);
}

bool CoIniFile::AddSection(const std::string& section)
{
    return AddSection(section, m_path);
}

bool CoIniFile::DeleteSection(const std::string& section)
{
    return DeleteSection(section, m_path);
}

bool CoIniFile::SetCommentMark(char mark, const std::string& section)
{
    return SetCommentMark(mark, section, m_path);
}

bool CoIniFile::SetSectionComment(const std::string& comment, const std::string& section)
{
    return SetSectionComment(comment, section, m_path);
}

bool CoIniFile::CreateEmptyFile()
{
    return CreateEmptyFile(m_path);
}

bool CoIniFile::SetValue(const std::string& key, const std::string& value, const std::string& section)
{
    return SetValue(key, value, section, m_path);
}

std::string CoIniFile::GetValue(const std::string& key, const std::string& section, const std::string& defaultValue)
{
    const IniRecords found = GetRecord(key, section);
    return found.empty() ? defaultValue : found.front().value;
}

int CoIniFile::GetIntValue(const std::string& key, const std::string& section, int defaultValue)
{
    const IniRecords found = GetRecord(key, section);
    if (found.empty())
        return defaultValue;
    int value = 0;
    // A missing key gives defaultValue, but a present value that is not a number gives -1: "
    // 42px" reads 42 and "abc" reads -1, whatever the default.
    return ParseLeadingInt(found.front().value, value) ? value : -1;
}

bool CoIniFile::SetIntValue(const std::string& key, int value, const std::string& section)
{
    // std::to_string writes plain decimal with a leading '-', which ParseLeadingInt reads back to
    // the same value.
    return SetValue(key, std::to_string(value), section);
}

bool CoIniFile::IsSectionCommented(const std::string& section)
{
    IniRecords records;
    // Load is virtual, so a subclass that overrides it supplies the records; an unreadable file
    // counts as not commented.
    if (!Load(m_path, records))
        return false;
    for (const IniRecord& record : records) {
        // Only the section's first record decides; its later records are not looked at.
        if (record.section == section)
            return record.commentMark == ';' || record.commentMark == '#';
    }
    return false;
}
