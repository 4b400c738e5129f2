// The local date and time as the exchange texts show it.
#pragma once

#include "foundation/CTime.h"
#include "foundation/CharacterSetConvertTool.h"

#include <ctime>
#include <string>

namespace local_time_text {

// The local date and time as "%c" gives it; "?" when the calendar cannot be had.
inline std::wstring FormatLocalTime(CTime time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    char text[64] = {};
    if (localtime_r(&seconds, &local) == nullptr || std::strftime(text, sizeof text, "%c", &local) == 0)
        return L"?";
    return CharacterSetConvertTool::ToWide(text);
}

}  // namespace local_time_text
