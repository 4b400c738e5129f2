// FBC::EscapeSqlText, the one way a text goes into a quoted SQL literal.
#pragma once

#include <string>
#include <string_view>

namespace FBC {

// Doubles every single quote and drops NUL characters, so that "'" + EscapeSqlText(text) + "'" is one literal
// holding exactly the text. Every other byte stays as it is.
std::string EscapeSqlText(std::string_view text);

}  // namespace FBC
