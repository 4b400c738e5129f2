// Escaping text for quoted SQL literals.
#include "dbclient/FBCEscapeSqlText.h"

namespace FBC {

std::string EscapeSqlText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      continue;
    }
    escaped += c;
    if (c == '\'') {
      escaped += '\'';
    }
  }
  return escaped;
}

}  // namespace FBC
