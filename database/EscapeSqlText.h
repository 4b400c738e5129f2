// EscapeSqlText for the program's wide texts, before they are formatted into quoted SQL literals.
#pragma once

#include <string>
#include <string_view>

// Doubles every single quote and drops NUL characters, so that L"'" + EscapeSqlText(text) + L"'" is one
// literal holding exactly the text. Every other character stays as it is.
std::wstring EscapeSqlText(std::wstring_view text);
