// Parsing a string table's "<id><TAB><text>" lines with their escapes, and looking texts up by id.
#include "foundation/CStringTable.h"

#include "foundation/Utf8.h"

#include <charconv>

namespace {

std::wstring Unescape(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char next = raw[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                text.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : '\\');
                ++i;
                continue;
            }
        }
        text.push_back(raw[i]);
    }
    return Utf8ToWide(text);
}

}

bool CStringTable::Parse(std::string_view text, std::wstring& error)
{
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no line feed is consumed whole, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        // Dropping a trailing carriage return lets files with CR LF line ends parse like LF files.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;

        const auto tab = line.find('\t');
        std::uint32_t id = 0;
        const auto idText = line.substr(0, tab);
        // from_chars rejects a sign, leading blanks and values above the uint32 range. The `next`
        // test rejects trailing characters, so "12a\tx" fails. When there is no tab, idText is the
        // whole line, but the tab test fails first.
        const auto [next, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        if (tab == std::string_view::npos || ec != std::errc() || next != idText.data() + idText.size()) {
            error = L"line " + std::to_wstring(lineNumber) + L": expected \"<id><TAB><text>\", found \""
                + Utf8ToWide(line) + L"\"";
            return false;
        }
        // Entries from lines before a failing line remain in the table.
        m_entries[id] = Unescape(line.substr(tab + 1));
    }
    return true;
}

const std::wstring* CStringTable::Find(std::uint32_t id) const
{
    const auto it = m_entries.find(id);
    // The pointer stays valid while the table is not modified.
    return it == m_entries.end() ? nullptr : &it->second;
}

std::vector<std::uint32_t> CStringTable::Ids() const
{
    std::vector<std::uint32_t> ids;
    ids.reserve(m_entries.size());
    // std::map iterates keys in ascending order, so the ids come out sorted.
    for (const auto& entry : m_entries)
        ids.push_back(entry.first);
    return ids;
}
