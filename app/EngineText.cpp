#include "app/EngineText.h"

#include "foundation/CharacterSetConvertTool.h"
#include "foundation/Utf8.h"

// Converts multibyte text to UTF-8 by way of wide text, and UTF-8 back to wide text.
std::string EngineText(const std::string& multiByte)
{
    return WideToUtf8(CharacterSetConvertTool::ToWide(multiByte));
}

std::wstring Utf8ToWideText(const std::string& utf8)
{
    return Utf8ToWide(utf8);
}
