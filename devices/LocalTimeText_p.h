// The local date and time as the exchange texts show it.
#pragma once

#include "foundation/CTime.h"

#include <ctime>
#include <cwchar>
#include <iterator>
#include <string>

namespace local_time_text {

// The local date and time as "%c" gives it in the user's locale; "?" when the calendar cannot be had. The wide
// form takes the locale's names as wide text, whatever its character set.
inline std::wstring FormatLocalTime(CTime time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    wchar_t text[128] = {};
    if (localtime_r(&seconds, &local) == nullptr || std::wcsftime(text, std::size(text), L"%c", &local) == 0)
        return L"?";
    return text;
}

}  // namespace local_time_text
