// Conversion between the program's wide text and code page 1251, the multibyte text of files and the database.
#pragma once

#include <string>

// Stateless; create one on the stack for a conversion. Works through its own table, never the process locale.
class CharacterSetConvertTool
{
public:
    virtual ~CharacterSetConvertTool() = default;

    // Every byte maps to one wide character (0x98 to U+0098), so this always succeeds.
    bool MultiByteToUnicode(const std::string& in, std::wstring& out) const;

    // A character that code page 1251 cannot hold is written as '?' and makes the result false;
    // the rest of the text is converted all the same.
    bool UnicodeToMultiByte(const std::wstring& in, std::string& out) const;

    // Shorthands for callers that only need the text.
    static std::wstring ToWide(const std::string& text);
    static std::string ToMultiByte(const std::wstring& text);
};
