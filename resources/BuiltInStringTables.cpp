// The compiled-in string table of a language; empty for a language the program has none of.
#include "resources/BuiltInStringTables.h"

namespace kelvaro_resources {

extern const char* const kStringTable_en;

std::string_view BuiltInStringTable(std::string_view language)
{
    if (language == "en")
        return kStringTable_en;
    return {};
}

}
