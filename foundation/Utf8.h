// UTF-8 text: file-system paths and the compiled-in string tables.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A malformed sequence becomes U+FFFD; nothing after it is lost.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// File-system paths are UTF-8 bytes, whatever the process locale.
std::filesystem::path ToFileSystemPath(std::wstring_view path);
std::wstring FromFileSystemPath(const std::filesystem::path& path);
