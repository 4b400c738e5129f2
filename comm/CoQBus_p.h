// Text helpers shared by the source files of the QBus master.
#pragma once

#include "foundation/CharacterSetConvertTool.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace qbus_internal {

constexpr int kDebug = 0;
constexpr int kInfo = 1;
constexpr int kWarning = 2;
constexpr int kError = 3;

// printf-style wide text of at most 511 characters; the pattern itself when formatting fails.
inline std::wstring Format(const wchar_t* pattern, ...)
{
    wchar_t text[512];
    va_list args;
    va_start(args, pattern);
    const int length = std::vswprintf(text, std::size(text), pattern, args);
    va_end(args);
    return length < 0 ? std::wstring(pattern) : std::wstring(text, static_cast<std::size_t>(length));
}

// Device names and versions are code page 1251.
inline std::wstring Wide(const std::string& text)
{
    return CharacterSetConvertTool::ToWide(text);
}

}
