// errno texts through strerror_r.
#include "foundation/SystemErrorText.h"

#include "foundation/Utf8.h"

#include <string.h>

std::wstring GetSystemErrorText(int code)
{
    // strerror_r invents "Unknown error N" for numbers without a text of their own.
    if (strerrorname_np(code) == nullptr)
        return {};
    char buffer[256];
    std::string text = strerror_r(code, buffer, sizeof buffer);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return Utf8ToWide(text);
}
