// The string tables compiled into the program, as UTF-8 text in the string-table file format.
#pragma once

#include <string_view>

namespace kelvaro_resources {

// The table of a language folder ("en"); empty when the program has none for it.
std::string_view BuiltInStringTable(std::string_view language);

}
