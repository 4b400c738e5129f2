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
};

LanguageFileDifferences CompareStringTables(const CStringTable& own, const CStringTable& translated);

// Reads the language file at `path` and compares it with `own`; false with `error` set when the file is not a
// readable language file (no valid language line, a line of its table that does not parse).
bool CheckLanguageFile(const std::wstring& path, const CStringTable& own, LanguageFileDifferences& differences,
                       std::wstring& error);
