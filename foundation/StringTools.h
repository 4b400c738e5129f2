// In-place operations on multibyte text in code page 1251.
#pragma once

#include <string>

// Stateless; any thread may use it. Works through its own tables, never the process locale.
class StringTools
{
public:
    virtual ~StringTools() = default;

    // Latin and Cyrillic letters of code page 1251 to upper case; every other byte stays.
    static void ToUpper(std::string& text);

    // Removes blanks (character 32 only, not tabs) at both ends; blanks only give an empty text.
    static void TrimSpaces(std::string& text);
};
