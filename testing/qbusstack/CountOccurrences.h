// How often a text occurs in captured log output.
#pragma once

#include <cstddef>
#include <string>

// Overlapping occurrences count; an empty needle counts nothing.
inline std::size_t CountOccurrences(const std::wstring& haystack, const std::wstring& needle)
{
    if (needle.empty())
        return 0;
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::wstring::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}
