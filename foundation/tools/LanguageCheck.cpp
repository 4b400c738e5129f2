// Lists what a language file lacks against the program's own string table, what it has that the table does not
// know and the texts whose placeholders or accelerator differ from the own text's: "missing <id>", "unknown <id>",
// "placeholders <id>" and "accelerator <id>" lines, then a count line. Status 2 when the file is unreadable.
#include "foundation/CStringTable.h"
#include "foundation/LanguageFileCheck.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <language file>\n", argv[0]);
        return 2;
    }
    LanguageFileDifferences differences;
    std::wstring error;
    if (!CheckLanguageFile(Utf8ToWide(argv[1]), *BuiltInStringTable(), differences, error)) {
        std::fprintf(stderr, "%s\n", WideToUtf8(error).c_str());
        return 2;
    }
    for (const std::uint32_t id : differences.missing)
        std::printf("missing %u\n", id);
    for (const std::uint32_t id : differences.unknown)
        std::printf("unknown %u\n", id);
    for (const std::uint32_t id : differences.placeholders)
        std::printf("placeholders %u\n", id);
    for (const std::uint32_t id : differences.accelerators)
        std::printf("accelerator %u\n", id);
    std::printf("%zu missing, %zu unknown, %zu placeholders, %zu accelerators\n", differences.missing.size(),
                differences.unknown.size(), differences.placeholders.size(), differences.accelerators.size());
    return 0;
}
