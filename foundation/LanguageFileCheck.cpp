#include "foundation/LanguageFileCheck.h"

#include "foundation/CLanguageFiles.h"
#include "foundation/CStringTable.h"

#include <memory>

LanguageFileDifferences CompareStringTables(const CStringTable& own, const CStringTable& translated)
{
    LanguageFileDifferences differences;
    for (const std::uint32_t id : own.Ids()) {
        const std::wstring* text = translated.Find(id);
        if (text == nullptr || text->empty())
            differences.missing.push_back(id);
    }
    for (const std::uint32_t id : translated.Ids()) {
        if (own.Find(id) == nullptr)
            differences.unknown.push_back(id);
    }
    return differences;
}

bool CheckLanguageFile(const std::wstring& path, const CStringTable& own, LanguageFileDifferences& differences,
                       std::wstring& error)
{
    std::uint16_t language = 0;
    std::shared_ptr<const CStringTable> table;
    if (!CLanguageFiles::ReadLanguageFile(path, language, table)) {
        error = path + L" is not a readable language file (a language line such as \"0x0422\", then the table)";
        return false;
    }
    differences = CompareStringTables(own, *table);
    return true;
}
