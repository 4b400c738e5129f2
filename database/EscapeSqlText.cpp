// Escaping wide text for quoted SQL literals.
#include "database/EscapeSqlText.h"

std::wstring EscapeSqlText(std::wstring_view text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        if (c == L'\0')
            continue;
        escaped += c;
        if (c == L'\'')
            escaped += L'\'';
    }
    return escaped;
}
