// Text helpers and the reply-batch scope shared by the source files of the QBus master.
#pragma once

#include "comm/CoQBus.h"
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

// Turns the bus's discard-after-reply off for a reply of several packets, none of which may be drained as
// stray bytes, and restores the flag when the batch ends, however it ends.
class DiscardOffScope
{
public:
    explicit DiscardOffScope(CoQBus& bus) : m_bus(bus), m_saved(bus.GetDiscardAfterReply())
    {
        bus.SetDiscardAfterReply(false);
    }
    ~DiscardOffScope() { m_bus.SetDiscardAfterReply(m_saved); }
    DiscardOffScope(const DiscardOffScope&) = delete;
    DiscardOffScope& operator=(const DiscardOffScope&) = delete;

private:
    CoQBus& m_bus;
    bool m_saved;
};

}
