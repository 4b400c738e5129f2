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
