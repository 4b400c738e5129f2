// One language's string table: message texts by numeric id.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Immutable once parsed; any thread may read it.
class CStringTable
{
public:
    CStringTable() = default;

    // Parses the table file format: one entry a line, "<id><TAB><text>", UTF-8, with the escapes
    // \n, \t and \\; blank lines and lines starting with '#' are skipped. A line that is not an entry
    // is reported in `error` ("line 12: ...") and the parse fails; a later duplicate id replaces the earlier.
    bool Parse(std::string_view text, std::wstring& error);

    // The text of an id, or nullptr when the table lacks it.
    const std::wstring* Find(std::uint32_t id) const;
    // Every id of the table, ascending.
    std::vector<std::uint32_t> Ids() const;

    // The language identifier its language file names (0x0422); 0 for a table that names none (the built-in one).
    std::uint16_t Language() const { return m_language; }
    void SetLanguage(std::uint16_t language) { m_language = language; }

private:
    std::map<std::uint32_t, std::wstring> m_entries;
    std::uint16_t m_language = 0;
};
