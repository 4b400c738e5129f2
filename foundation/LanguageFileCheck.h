// Compares a language file with the program's own string table, for the translators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CStringTable;

struct LanguageFileDifferences
{
    // Ids of the own table that the file lacks (or holds empty), ascending.
    std::vector<std::uint32_t> missing;
    // Ids of the file that the own table does not know, ascending.
    std::vector<std::uint32_t> unknown;
    // Ids whose text holds other placeholders than the own text, or the same in another order, ascending.
    std::vector<std::uint32_t> placeholders;
    // Ids whose own text marks an accelerator ('&') and whose translation marks none or several, ascending.
    std::vector<std::uint32_t> accelerators;
};

// The entries of one menu or dialog: their accelerators must differ.
struct AcceleratorGroup
{
    std::wstring name;
    std::vector<std::uint32_t> ids;
};

// Two entries of a group that mark the same accelerator letter (either case).
struct AcceleratorClash
{
    std::wstring group;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    wchar_t letter = 0;
};

// The placeholders of a text in order: "%%", "%1" to "%9" with an optional "!format!" ("%2!d!"), printf
// conversions ("%s", "%0.2f", "%ld", "%-8s"), and a '%' that starts none of these as "%".
std::vector<std::wstring> Placeholders(const std::wstring& text);

// The accelerator letter of a menu or dialog text: the character after a single '&' ("&&" is a literal
// ampersand); 0 when the text marks none; U+FFFF when it marks several or ends in a lone '&'.
wchar_t AcceleratorOf(const std::wstring& text);

LanguageFileDifferences CompareStringTables(const CStringTable& own, const CStringTable& translated);

// The clashes of `table`'s accelerators within each group; ids the table lacks are left out.
std::vector<AcceleratorClash> FindAcceleratorClashes(const CStringTable& table,
                                                     const std::vector<AcceleratorGroup>& groups);

// Reads the language file at `path` and compares it with `own`; false with `error` set when the file is not a
// readable language file (no valid language line, a line of its table that does not parse).
bool CheckLanguageFile(const std::wstring& path, const CStringTable& own, LanguageFileDifferences& differences,
                       std::wstring& error);
